#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavoli
{
    /** Keeps a window's input from waiting in the window system's queue. JUCE 7.0.5's Linux
        message loop hands X input to its windows only when the X connection's socket turns
        readable, but Xlib calls made outside its event handler (pointer queries and repaint
        checks of JUCE's own timers on the message thread, GLX round trips on the OpenGL thread)
        read input that has already arrived into Xlib's queue, where it then waits until more
        data arrives. While any of these exists, the message thread looks into that queue every
        few milliseconds and hands what waits there to JUCE's own X event handler; one look per
        process however many exist. Elsewhere it does nothing: one implementation per platform. */
    class QueuedInputDispatch
    {
    public:
        QueuedInputDispatch();
        ~QueuedInputDispatch();

        static constexpr int checkIntervalMs = 10;

    private:
        struct Check;
        juce::SharedResourcePointer<Check> check;

        JUCE_DECLARE_NON_COPYABLE (QueuedInputDispatch)
    };
}
