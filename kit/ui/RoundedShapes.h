#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavoli::theme
{
    /** Rounded text fields, pop-up menus and menu frames over a JUCE look-and-feel. It sets no
        colours: applyToLookAndFeel does, and gives the menu background alpha 254, which is what
        switches the rounded menu drawing on (a fully opaque one gets JUCE's own back). */
    template <typename Base>
    class RoundedShapes : public Base
    {
    public:
        RoundedShapes() = default;
        ~RoundedShapes() override = default;

        void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
        void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

        void drawPopupMenuBackgroundWithOptions (juce::Graphics&, int width, int height,
                                                 const juce::PopupMenu::Options&) override;
        void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area,
                                bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                                bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText,
                                const juce::Drawable* icon, const juce::Colour* textColour) override;
        void drawPopupMenuUpDownArrowWithOptions (juce::Graphics&, int width, int height, bool isScrollUpArrow,
                                                  const juce::PopupMenu::Options&) override;

        /** A menu window inside a component is made see-through, so that what lies beneath
            shows outside the rounded shape: JUCE makes it opaque and white wherever the system
            cannot show see-through desktop windows, even inside a component. */
        void preparePopupMenuWindow (juce::Component& newWindow) override;

        void drawResizableFrame (juce::Graphics&, int w, int h, const juce::BorderSize<int>&) override;

    private:
        bool isMenuBackgroundOpaque() const;
    };

    extern template class RoundedShapes<juce::LookAndFeel_V4>;

    /** Colours any look-and-feel from the current palette; call again after every theme change. */
    void applyToLookAndFeel (juce::LookAndFeel& lf);
}
