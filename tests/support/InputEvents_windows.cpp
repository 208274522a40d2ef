/*
 * Produces the input through SendInput. Each mouse event carries absolute coordinates over the
 * whole virtual desktop together with the move flag, so every press or release also places the
 * pointer. Each key event carries both the virtual key and its scan code. Key names use the X
 * spellings and are translated by a small table; a name the table does not know fails the call
 * before anything is sent.
 */
#include "InputEvents.h"

#include <windows.h>

#include <cstring>
#include <vector>

namespace testing_input
{
namespace
{
    /** A point of the screen in SendInput's absolute units: 0 to 65535 across the desktop. */
    INPUT mouseInput (juce::Point<int> p, DWORD flags)
    {
        const auto left = ::GetSystemMetrics (SM_XVIRTUALSCREEN), top = ::GetSystemMetrics (SM_YVIRTUALSCREEN);
        // At least 2, so the divisor width - 1 below is never zero.
        const auto width = juce::jmax (2, ::GetSystemMetrics (SM_CXVIRTUALSCREEN));
        const auto height = juce::jmax (2, ::GetSystemMetrics (SM_CYVIRTUALSCREEN));

        INPUT input {};
        input.type = INPUT_MOUSE;
        // Maps the first pixel to 0 and the last to 65535, rounding to the nearest unit. On a
        // 1920-wide desktop at left 0, x 1919 gives (1919 × 65535 + 959) / 1919 = 65535.
        input.mi.dx = (LONG) (((p.x - left) * 65535 + (width - 1) / 2) / (width - 1));
        input.mi.dy = (LONG) (((p.y - top) * 65535 + (height - 1) / 2) / (height - 1));
        input.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK | MOUSEEVENTF_MOVE;
        return input;
    }

    bool send (INPUT* inputs, UINT count)
    {
        // True only if every input was inserted, since SendInput returns how many were.
        return ::SendInput (count, inputs, sizeof (INPUT)) == count;
    }

    /** The virtual key of a key named as X names it. */
    WORD virtualKey (const char* keyName)
    {
        struct Name { const char* name; WORD key; };

        // Names are matched exactly, case included.
        for (const auto& n : { Name { "Tab", VK_TAB }, Name { "Escape", VK_ESCAPE }, Name { "Return", VK_RETURN },
                               Name { "space", VK_SPACE }, Name { "Up", VK_UP }, Name { "Down", VK_DOWN },
                               Name { "Left", VK_LEFT }, Name { "Right", VK_RIGHT },
                               Name { "Shift_L", VK_LSHIFT }, Name { "Shift_R", VK_RSHIFT },
                               Name { "Control_L", VK_LCONTROL } })
            if (std::strcmp (n.name, keyName) == 0)
                return n.key;

        // A letter key: X names it by its lower-case letter.
        if (keyName[0] >= 'a' && keyName[0] <= 'z' && keyName[1] == 0)
            return (WORD) (keyName[0] - 'a' + 'A');

        // Any other name gives 0, which every caller treats as failure.
        return 0;
    }

    // The key's scan code, which a keyboard's own messages carry too.
    WORD scanCode (WORD virtualKey)
    {
        return (WORD) ::MapVirtualKeyW (virtualKey, MAPVK_VK_TO_VSC);
    }
}

bool moveTo (juce::Point<int> p)
{
    auto move = mouseInput (p, 0);
    return send (&move, 1);
}

bool click (juce::Point<int> p)
{
    INPUT inputs[] { mouseInput (p, 0), mouseInput (p, MOUSEEVENTF_LEFTDOWN), mouseInput (p, MOUSEEVENTF_LEFTUP) };
    return send (inputs, 3);
}

// SendInput queues the three at once: already one burst.
bool clickInOneBurst (juce::Point<int> p)
{
    return click (p);
}

bool drag (juce::Point<int> from, juce::Point<int> to, int steps)
{
    std::vector<INPUT> inputs { mouseInput (from, 0), mouseInput (from, MOUSEEVENTF_LEFTDOWN) };

    // Intermediate points are computed as integer steps ending exactly at the target. Everything
    // goes out in one SendInput call, so no pause separates the moves.
    for (int i = 1; i <= steps; ++i)
        inputs.push_back (mouseInput (from + (to - from) * i / steps, 0));

    // The release also moves the pointer to the target, so with zero steps the drag still ends
    // there.
    inputs.push_back (mouseInput (to, MOUSEEVENTF_LEFTUP));
    return send (inputs.data(), (UINT) inputs.size());
}

bool pressKey (const char* keyName)
{
    const auto key = virtualKey (keyName);

    if (key == 0)
        return false;

    INPUT inputs[2] {};
    inputs[0].type = inputs[1].type = INPUT_KEYBOARD;
    inputs[0].ki.wVk = inputs[1].ki.wVk = key;
    // Key up differs from key down only by KEYEVENTF_KEYUP on the second input.
    inputs[0].ki.wScan = inputs[1].ki.wScan = scanCode (key);
    inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
    return send (inputs, 2);
}

bool pressKey (const char* keyName, const char* modifierName)
{
    const auto key = virtualKey (keyName), modifier = virtualKey (modifierName);

    if (key == 0 || modifier == 0)
        return false;

    INPUT inputs[4] {};

    for (auto& input : inputs)
        input.type = INPUT_KEYBOARD;

    inputs[0].ki.wVk = inputs[3].ki.wVk = modifier;
    inputs[0].ki.wScan = inputs[3].ki.wScan = scanCode (modifier);
    inputs[1].ki.wVk = inputs[2].ki.wVk = key;
    inputs[1].ki.wScan = inputs[2].ki.wScan = scanCode (key);
    // The order is modifier down, key down, key up, modifier up, all in one call.
    inputs[2].ki.dwFlags = inputs[3].ki.dwFlags = KEYEVENTF_KEYUP;
    return send (inputs, 4);
}

bool setKey (const char* keyName, bool down)
{
    const auto key = virtualKey (keyName);

    if (key == 0)
        return false;

    INPUT input {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.wScan = scanCode (key);
    // A flag of 0 makes this a key-down event.
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    return send (&input, 1);
}
}
