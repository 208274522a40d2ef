#pragma once

#include <juce_events/juce_events.h>

namespace juce
{
    // JUCE's own step of its message loop (one pending message or window event).
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace testing_gui
{
    /** Runs the message loop until the predicate holds or the time is up; true if it held. */
    template <typename Predicate>
    bool pumpUntil (Predicate&& done, int timeoutMs)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (! done())
        {
            if (juce::Time::getMillisecondCounter() >= deadline)
                return false;

            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
        }

        return true;
    }

    /** Runs the message loop for a while: timers, async calls, window events, repaints. */
    inline void pumpMessages (int milliseconds)
    {
        pumpUntil ([] { return false; }, milliseconds);
    }
}
