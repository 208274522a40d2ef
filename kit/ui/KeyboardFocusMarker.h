#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavoli
{
    /** The kit's header buttons show a keyboard-focus ring only while the focus came with the
        Tab key: focusFromKeyboard is set by Tab, cleared by a mouse click or a press on the
        button, and kept when the focus is moved directly. Paint the ring while
        showsKeyboardFocus() holds. */
    template <typename ButtonType>
    class KeyboardFocusMarker : public ButtonType
    {
    public:
        using ButtonType::ButtonType;

        void focusGained (juce::Component::FocusChangeType cause) override
        {
            if (cause != juce::Component::focusChangedDirectly)
                focusFromKeyboard = cause == juce::Component::focusChangedByTabKey;

            ButtonType::focusGained (cause);
        }

        void mouseDown (const juce::MouseEvent& e) override
        {
            focusFromKeyboard = false;
            this->repaint();
            ButtonType::mouseDown (e);
        }

        bool showsKeyboardFocus() const   { return focusFromKeyboard && this->hasKeyboardFocus (false); }

        bool focusFromKeyboard = false;
    };
}
