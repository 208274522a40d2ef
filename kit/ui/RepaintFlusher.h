#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tavoli
{
    /** Keeps what every window of ours shows up to date on a display that gives no vertical
        blank.

        JUCE 7.0.5's Windows windows only note their repaints and hand them to Windows at the
        display's vertical blank, which a thread waits for through DXGI. Where that wait fails
        (wine's is a stub; an output without a usable vertical blank), nothing painted after the
        first frame ever shows. So on Windows a timer looks at every window of the process on the
        desktop (editors, pop-ups, tooltips) and paints the pending repaints of each one that has
        had no vertical blank for vblankWaitMs; a window whose vertical blanks arrive is left to
        them. On Linux, where repaints never wait for a vertical blank, it does nothing.

        Since each one looks at every window of the process, the editors of a process share one
        (juce::SharedResourcePointer), which lives while any of them is open. */
    class RepaintFlusher
    {
    public:
        static constexpr double vblankWaitMs = 50.0;
        static constexpr int checkIntervalMs = 15;

        enum class Checks
        {
            byTimer,    // every checkIntervalMs, at the current time
            byCaller    // only when check is called (tests)
        };

        explicit RepaintFlusher (Checks checks = Checks::byTimer);
        ~RepaintFlusher();

        /** One look at every window on the desktop at the time given (as
            juce::Time::getMillisecondCounterHiRes counts): each one without a vertical blank
            since vblankWaitMs before it has its pending repaints painted now. Returns how many
            windows were flushed. */
        int check (double nowMs);

        /** A vertical blank of a window; its own listener reports them. */
        void vblankArrived (juce::Component& window, double nowMs);

        /** How many flushers exist in the process now. */
        static int running();

    private:
        class Watch;
        std::unique_ptr<Watch> watch;

        JUCE_DECLARE_NON_COPYABLE (RepaintFlusher)
    };
}
