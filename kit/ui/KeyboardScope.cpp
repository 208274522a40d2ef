/*
 * Keeps Tab and typed keys inside a part of the window. One call makes the container wrap Tab
 * itself through JUCE. The other two answer a key that reached the container unused, claiming it
 * so that it goes neither outside nor to the host.
 */
#include "KeyboardScope.h"

#include <algorithm>

namespace tavoli::focus
{
    void keepTabInside (juce::Component& container)
    {
        container.setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
    }

    bool moveFocusInside (juce::Component& container, const juce::KeyPress& key)
    {
        if (! key.isKeyCode (juce::KeyPress::tabKey))
            return false;

        const auto forward = ! key.getModifiers().isShiftDown();
        const auto controls = juce::KeyboardFocusTraverser().getAllComponents (&container);

        // With no control to move to, Tab is still claimed, so it cannot leave the container.
        if (controls.empty())
            return true;

        auto* focused = juce::Component::getCurrentlyFocusedComponent();

        if (std::find (controls.begin(), controls.end(), focused) != controls.end())
            focused->moveKeyboardFocusToSibling (forward);
        else   // from the far end, wrapping round to the first (or last) control
            (forward ? controls.back() : controls.front())->moveKeyboardFocusToSibling (forward);

        return true;
    }

    bool keepOverlayKey (juce::Component& overlay, const juce::KeyPress& key)
    {
        if (moveFocusInside (overlay, key))
            return true;

        if (! key.isKeyCode (juce::KeyPress::returnKey) && ! key.isKeyCode (juce::KeyPress::spaceKey))
            return false;

        auto* field = dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent());
        // Kept only while the focus is a text field inside this overlay; false lets the key go on.
        return field != nullptr && overlay.isParentOf (field);
    }
}
