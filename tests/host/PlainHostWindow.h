#pragma once

#include "support/MessagePump.h"

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <vector>

namespace Steinberg
{
    class IPlugFrame;
}

/** A host's own top-level window, made with the platform's plain window calls and none of
    JUCE's, to which a plug-in's view is attached as a host attaches one. It records the keys
    that reach it: those pressed while it has the focus, and those a plug-in window inside it
    passes on. On Linux it is an Xlib window whose frame offers the plug-in the host's run loop,
    which the host runs; on Windows a Win32 window, whose messages the thread's loop delivers.
    One implementation per platform. */
class PlainHostWindow
{
public:
    /** Shown at once, with the focus, with a client area of this size at this place of the
        screen. */
    explicit PlainHostWindow (juce::Rectangle<int> clientArea);
    ~PlainHostWindow();

    /** What IPlugView::attached takes, and the platform type it is of. */
    void* nativeHandle() const;
    static const char* platformType();

    /** The frame the host gives the view before attaching it. */
    Steinberg::IPlugFrame* frame();

    /** Where the client area's top left corner is on the screen. */
    juce::Point<int> clientOrigin() const;

    /** A key message or event as it reached the window: its key in the platform's code (an X
        key symbol on Linux, a virtual key or a character on Windows), and whether Ctrl was
        held. */
    struct Key
    {
        enum class Kind { down, character, up };

        Kind kind;
        int code;
        bool ctrl;
    };

    const std::vector<Key>& keys() const;
    void forgetKeys();

    /** Whether a key of this kind and code (with Ctrl held, when asked) reached the window
        since forgetKeys. */
    bool saw (Key::Kind kind, int code, bool withCtrl = false) const
    {
        for (const auto& k : keys())
            if (k.kind == kind && k.code == code && (k.ctrl || ! withCtrl))
                return true;

        return false;
    }

    /** The platform's codes of the keys the tests press. */
    static const int space, returnKey, tab, escape, letterS, shift;

    /** Runs the host's loop for a while: the plug-in's events, this window's own, the test's
        messages. */
    void run (int milliseconds)
    {
        until ([] { return false; }, milliseconds);
    }

    /** Runs the loop until the condition holds; false when it still does not after the time-out. */
    template <typename Condition>
    bool until (Condition&& condition, int timeoutMilliseconds = 10000)
    {
        return message_pump::stepUntil (condition, timeoutMilliseconds, [this] { step(); });
    }

private:
    /** Delivers what is waiting, or waits a few milliseconds for something to come. */
    void step();

    struct Native;
    std::unique_ptr<Native> native;
};
