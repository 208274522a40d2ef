/*
 * Produces the input through the XTEST extension. Every call opens its own connection to the
 * default X display, checks that the extension is there, sends fake events and flushes them before
 * closing. The numeric delays on the fake events are milliseconds the server waits before acting
 * on each one, so click spaces the press and the release while clickInOneBurst sends them with no
 * delay.
 */
#include "InputEvents.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace testing_input
{
namespace
{
    template <typename Action>
    bool withDisplay (Action&& action)
    {
        auto* display = XOpenDisplay (nullptr);

        // With no display to open, every function here returns false without sending anything.
        if (display == nullptr)
            return false;

        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        // The action runs only when the extension is present. XSync makes sure every queued fake
        // event has reached the server before the connection closes.
        const auto ok = XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor) && action (display);
        XSync (display, False);
        XCloseDisplay (display);
        return ok;
    }
}

bool moveTo (juce::Point<int> p)
{
    // Screen -1 means the screen the pointer is already on.
    return withDisplay ([&] (Display* d) { return XTestFakeMotionEvent (d, -1, p.x, p.y, CurrentTime) != 0; });
}

bool click (juce::Point<int> p)
{
    return withDisplay ([&] (Display* d)
    {
        return XTestFakeMotionEvent (d, -1, p.x, p.y, CurrentTime) != 0
            && XTestFakeButtonEvent (d, 1, True, 30) != 0
            && XTestFakeButtonEvent (d, 1, False, 30) != 0;
    });
}

bool clickInOneBurst (juce::Point<int> p)
{
    return withDisplay ([&] (Display* d)
    {
        return XTestFakeMotionEvent (d, -1, p.x, p.y, CurrentTime) != 0
            && XTestFakeButtonEvent (d, 1, True, CurrentTime) != 0
            && XTestFakeButtonEvent (d, 1, False, CurrentTime) != 0;
    });
}

bool drag (juce::Point<int> from, juce::Point<int> to, int steps)
{
    return withDisplay ([&] (Display* d)
    {
        auto ok = XTestFakeMotionEvent (d, -1, from.x, from.y, CurrentTime) != 0
               && XTestFakeButtonEvent (d, 1, True, 30) != 0;

        for (int i = 1; ok && i <= steps; ++i)
        {
            // Integer steps that land exactly on the target at the last one: from x 0 to 10 in 3
            // steps gives 3, 6 and 10.
            const auto p = from + (to - from) * i / steps;
            ok = XTestFakeMotionEvent (d, -1, p.x, p.y, 20) != 0;
        }

        return ok && XTestFakeButtonEvent (d, 1, False, 30) != 0;
    });
}

bool pressKey (const char* keyName, const char* modifierName)
{
    return withDisplay ([&] (Display* d)
    {
        // An unknown name gives keycode 0, and the call then fails without sending anything.
        const auto code = XKeysymToKeycode (d, XStringToKeysym (keyName));
        const auto modifier = XKeysymToKeycode (d, XStringToKeysym (modifierName));

        // The order is modifier down, key down 10 ms later, key up after 30 ms, then modifier up
        // after 10 ms.
        return code != 0 && modifier != 0
            && XTestFakeKeyEvent (d, modifier, True, CurrentTime) != 0
            && XTestFakeKeyEvent (d, code, True, 10) != 0
            && XTestFakeKeyEvent (d, code, False, 30) != 0
            && XTestFakeKeyEvent (d, modifier, False, 10) != 0;
    });
}

bool pressKey (const char* keyName)
{
    return withDisplay ([&] (Display* d)
    {
        const auto code = XKeysymToKeycode (d, XStringToKeysym (keyName));

        return code != 0
            && XTestFakeKeyEvent (d, code, True, CurrentTime) != 0
            && XTestFakeKeyEvent (d, code, False, 30) != 0;
    });
}

bool setKey (const char* keyName, bool down)
{
    return withDisplay ([&] (Display* d)
    {
        const auto code = XKeysymToKeycode (d, XStringToKeysym (keyName));
        return code != 0 && XTestFakeKeyEvent (d, code, down ? True : False, CurrentTime) != 0;
    });
}
}
