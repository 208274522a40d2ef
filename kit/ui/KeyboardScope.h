#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Keeping the keyboard inside a part of the window: an overlay that takes the clicks keeps the
    keys too, and the editor keeps Tab among its own controls. */
namespace tavoli::focus
{
    /** Makes the component a keyboard focus container, so that Tab and Shift+Tab from one of
        its controls go to the next or previous control inside it, wrapping round. */
    void keepTabInside (juce::Component& container);

    /** Tab or Shift+Tab, pressed with the focus on the container itself or on one of its
        controls: moves the focus to the next or previous control inside it as the Tab key does
        (from the container itself, to its first or last control) and returns true. JUCE alone
        would look for the next control outside a container that has the focus itself. Any other
        key returns false. */
    bool moveFocusInside (juce::Component& container, const juce::KeyPress& key);

    /** An overlay's answer to a key that none of its controls used: Tab and Shift+Tab move
        inside it, and a Return or Space typed into one of its text fields stays there, so that
        no shortcut of the host acts while the user types. Other keys return false: the focus
        is inside the overlay, so they cannot reach the controls behind it, and go on to the
        host (Space runs its transport). */
    bool keepOverlayKey (juce::Component& overlay, const juce::KeyPress& key);
}
