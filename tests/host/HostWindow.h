#pragma once

#include "support/MessagePump.h"

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <ostream>
#include <vector>

namespace Steinberg
{
    class IPlugFrame;
}

/** A host's own top-level window, made with a host toolkit's calls and none of JUCE's, to which
    a plug-in's view is attached as a host attaches one. It records the keys that reach the host
    as the host's code would see them: those pressed while it has the focus, and those a plug-in
    window inside it passes on. The host's loop serves the plug-in: on Linux the frame offers the
    plug-in the host's run loop, which the host runs; on Windows the thread's loop delivers the
    messages. */
class HostWindow
{
public:
    enum class Toolkit
    {
        xlib,        // Xlib: the view sits in the top-level window, which listens for keys
        xlibChild,   // Xlib: the view sits in a child window; keys are read on the top level only
        gtk3,        // GTK3: the view sits in a native child window; keys as GTK hands them to the window
        win32        // Win32: the view sits in the top-level window, which gets the key messages
    };

    /** The toolkits of this platform. */
    static std::vector<Toolkit> toolkits();
    static const char* nameOf (Toolkit);

    /** How test parameters show a toolkit: by its name. */
    friend void PrintTo (Toolkit toolkit, std::ostream* out)   { *out << nameOf (toolkit); }

    /** Shown at once, with the focus, with a client area of this size at this place of the
        screen. */
    HostWindow (Toolkit, juce::Rectangle<int> clientArea);
    ~HostWindow();

    /** What IPlugView::attached takes (null when the window could not be made), and the
        platform type it is of. */
    void* nativeHandle() const;
    static const char* platformType();

    /** The frame the host gives the view before attaching it. */
    Steinberg::IPlugFrame* frame();

    /** Where the client area's top left corner is on the screen. */
    juce::Point<int> clientOrigin() const;

    /** A key message or event as it reached the host: its key in the platform's code (an X key
        symbol, unshifted, on Linux; a virtual key or a character on Windows), and whether Ctrl
        was held. */
    struct Key
    {
        enum class Kind { down, character, up };

        Kind kind;
        int code;
        bool ctrl;
    };

    const std::vector<Key>& keys() const;
    void forgetKeys();

    /** How many keys of this kind and code (with Ctrl held, when asked) reached the host since
        forgetKeys. */
    int count (Key::Kind kind, int code, bool withCtrl = false) const
    {
        int n = 0;

        for (const auto& k : keys())
            if (k.kind == kind && k.code == code && (k.ctrl || ! withCtrl))
                ++n;

        return n;
    }

    /** The platform's codes of the keys the tests press. */
    static const int space, returnKey, tab, escape, letterS, shift;

   #if JUCE_WINDOWS
    /** Posts a character to the plug-in's window with no key-down before it, as an input method
        does. */
    void postCharacterToView (wchar_t character);
   #endif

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
        return message_pump::stepUntil (condition, timeoutMilliseconds, [this] { native->step(); });
    }

    /** One toolkit's window. */
    struct Native
    {
        virtual ~Native() = default;
        virtual void* handle() const = 0;
        virtual Steinberg::IPlugFrame* frame() = 0;
        virtual juce::Point<int> clientOrigin() const = 0;

        /** Takes in the keys that reached the host and are not recorded yet. */
        virtual void readKeys() {}

        /** Delivers what is waiting, or waits a few milliseconds for something to come. */
        virtual void step() = 0;

        std::vector<Key> keys;
    };

private:
    static std::unique_ptr<Native> make (Toolkit, juce::Rectangle<int> clientArea);

    std::unique_ptr<Native> native;
};
