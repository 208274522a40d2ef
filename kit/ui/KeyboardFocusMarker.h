#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <type_traits>

namespace tavoli
{
    namespace focus
    {
        /** The colour of the focus ring, as the kit's palette colouring sets it in every
            look-and-feel: the palette's text colour, which stands out from every background
            the kit draws on. */
        constexpr int ringColourId = 0x7a01f0c5;

        /** A look-and-feel whose controls need a ring colour of their own (a control that it
            fills with a colour close to the text colour). */
        class RingColours
        {
        public:
            virtual ~RingColours() = default;
            virtual juce::Colour getFocusRingColour (juce::Component& control) = 0;
        };

        /** A control with no background of its own (a link, a toggle, a list) draws nothing in this
            margin along its edges, where its ring lies, and is laid out that much larger than
            what it shows. */
        constexpr int ringMargin = 4;

        /** The bounds of such a control: the area it shows grown by dx and dy for its ring; an
            area squeezed to nothing stays empty. */
        inline juce::Rectangle<int> roomForRing (juce::Rectangle<int> area, int dx, int dy)
        {
            return area.isEmpty() ? area : area.expanded (dx, dy);
        }

        /** The kit's keyboard-focus ring: a 2-pixel outline 1 pixel inside the bounds, square
            for a corner size of 0, rounded otherwise. */
        void drawRing (juce::Graphics& g, juce::Rectangle<int> bounds, juce::Colour colour, float cornerSize);

        /** The palette's text colour: the ring of a control that has no text colour of its own. */
        juce::Colour textColour();

        /** Scrolls the viewports the control lies in, nearest first, until it is in view. */
        void scrollIntoView (juce::Component& control);
    }

    /** Every control of the kit and the editor that takes the keyboard focus is one of these,
        so that all of them show the same focus ring, and only while the focus came with the Tab
        key: focusFromKeyboard is set by Tab, cleared by any mouse click in the plug-in's windows,
        and kept when the focus is moved directly (a dialog giving it back to the control that
        opened it). The ring is drawn over whatever the control paints, in the look-and-feel's
        ring colour (else in the control's own text colour); a control that Tab reaches in a
        scrolled part is scrolled into view.

        A button is pressed by Space as by Return, but only while it shows the ring: the user
        reached it with the keyboard. Otherwise both keys go on to the host, whose transport
        Space runs, even when the button has the focus (given by a click, or by a card that
        opens). */
    template <typename ComponentType>
    class KeyboardFocusMarker : public ComponentType
    {
    public:
        using ComponentType::ComponentType;

        ~KeyboardFocusMarker() override
        {
            clickWatch.stop();
        }

        void focusGained (juce::Component::FocusChangeType cause) override
        {
            if (cause != juce::Component::focusChangedDirectly)
                focusFromKeyboard = cause == juce::Component::focusChangedByTabKey;

            // The keyboard is in use until the next click.
            if (focusFromKeyboard)
                clickWatch.start();

            ComponentType::focusGained (cause);

            if (cause == juce::Component::focusChangedByTabKey)
                focus::scrollIntoView (*this);

            this->repaint();
        }

        void focusLost (juce::Component::FocusChangeType cause) override
        {
            ComponentType::focusLost (cause);
            this->repaint();
        }

        void mouseDown (const juce::MouseEvent& e) override
        {
            clickWatch.stop();
            focusFromKeyboard = false;
            this->repaint();
            ComponentType::mouseDown (e);
        }

        bool keyPressed (const juce::KeyPress& key) override
        {
            if constexpr (std::is_base_of_v<juce::Button, ComponentType>)
            {
                if (key.isKeyCode (juce::KeyPress::spaceKey) || key.isKeyCode (juce::KeyPress::returnKey))
                {
                    const auto mods = key.getModifiers();

                    if (mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown() || ! showsKeyboardFocus())
                        return false;

                    if (this->isEnabled())
                        this->triggerClick();

                    return true;
                }
            }

            return ComponentType::keyPressed (key);
        }

        void paintOverChildren (juce::Graphics& g) override
        {
            ComponentType::paintOverChildren (g);

            if (showsKeyboardFocus())
                focus::drawRing (g, this->getLocalBounds(), focusRingColour(), focusRingCornerSize);
        }

        bool showsKeyboardFocus() const   { return focusFromKeyboard && this->hasKeyboardFocus (false); }

        /** The look-and-feel's ring colour for the control; without one, its text colour. */
        virtual juce::Colour focusRingColour()
        {
            auto& lookAndFeel = this->getLookAndFeel();

            if (auto* colours = dynamic_cast<focus::RingColours*> (&lookAndFeel))
                return colours->getFocusRingColour (*this);

            if (this->isColourSpecified (focus::ringColourId) || lookAndFeel.isColourSpecified (focus::ringColourId))
                return this->findColour (focus::ringColourId);

            if constexpr (std::is_base_of_v<juce::ToggleButton, ComponentType>)
                return this->findColour (juce::ToggleButton::textColourId);
            else if constexpr (std::is_base_of_v<juce::HyperlinkButton, ComponentType>)
                return this->findColour (juce::HyperlinkButton::textColourId);
            else if constexpr (std::is_base_of_v<juce::TextButton, ComponentType>)
                return this->findColour (this->getToggleState() ? juce::TextButton::textColourOnId
                                                                : juce::TextButton::textColourOffId);
            else
                return focus::textColour();
        }

        float focusRingCornerSize = 4.0f;
        bool focusFromKeyboard = false;

    private:
        /** While the keyboard is in use, looks out for the next mouse click in any of the
            process's windows, which ends it. */
        struct ClickWatch : private juce::MouseListener
        {
            explicit ClickWatch (KeyboardFocusMarker& o) : owner (o) {}

            void start()
            {
                if (! watching)
                    juce::Desktop::getInstance().addGlobalMouseListener (this);

                watching = true;
            }

            void stop()
            {
                if (watching)
                    juce::Desktop::getInstance().removeGlobalMouseListener (this);

                watching = false;
            }

            void mouseDown (const juce::MouseEvent&) override
            {
                stop();
                owner.focusFromKeyboard = false;
                owner.repaint();
            }

            KeyboardFocusMarker& owner;
            bool watching = false;
        };

        ClickWatch clickWatch { *this };
    };
}
