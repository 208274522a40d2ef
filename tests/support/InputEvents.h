#pragma once

#include <juce_graphics/juce_graphics.h>

/** Real input on the tests' display, as a person's mouse and keyboard give it: the X display's
    XTEST extension on Linux, Windows' SendInput under wine. The window under the pointer
    receives it like any other event. One implementation per platform. */
namespace testing_input
{
    /** Moves the pointer to a point of the screen and clicks the left button there. */
    bool click (juce::Point<int> screenPoint);

    /** Moves the pointer there, presses and releases the left button, all in one burst with
        no pause: a quick click or a touchpad tap. */
    bool clickInOneBurst (juce::Point<int> screenPoint);

    /** Presses the left button at one point, moves the pointer to another in steps with the
        button held, and releases it there. */
    bool drag (juce::Point<int> from, juce::Point<int> to, int steps = 8);

    /** Moves the pointer there without clicking. */
    bool moveTo (juce::Point<int> screenPoint);

    /** Presses and releases one key, named as X names it ("Tab", "Escape", "Down", "Return"). */
    bool pressKey (const char* keyName);

    /** The same with a modifier key held down around it ("Shift_L" for Shift+Tab). */
    bool pressKey (const char* keyName, const char* modifierName);

    /** Presses a key, or releases it: held in between, it repeats as the system repeats keys. */
    bool setKey (const char* keyName, bool down);
}
