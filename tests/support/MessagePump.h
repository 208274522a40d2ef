#pragma once

#include <juce_events/juce_events.h>

namespace juce
{
    // JUCE's own step of its dispatch loop (what runDispatchLoopUntil runs), which this JUCE
    // build does not offer publicly.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

/** Runs the JUCE message loop from a test on the message thread, so that timers, change
    messages, asynchronous calls, window events and repaints are delivered. */
namespace message_pump
{
    /** Pumps until the condition holds; false when it still does not after the time-out. */
    template <typename Condition>
    bool until (Condition&& condition, int timeoutMilliseconds = 10000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;

        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;

            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
        }

        return true;
    }

    inline void run (int milliseconds)
    {
        until ([] { return false; }, milliseconds);
    }
}
