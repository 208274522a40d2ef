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
    /** Runs a loop, one step at a time, until the condition holds; false when it still does
        not after the time-out. */
    template <typename Condition, typename Step>
    bool stepUntil (Condition&& condition, int timeoutMilliseconds, Step&& step)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;

        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;

            step();
        }

        return true;
    }

    /** Delivers one waiting message, or waits a millisecond when none is waiting. */
    inline void step()
    {
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }

    /** Pumps until the condition holds; false when it still does not after the time-out. */
    template <typename Condition>
    bool until (Condition&& condition, int timeoutMilliseconds = 10000)
    {
        return stepUntil (condition, timeoutMilliseconds, [] { step(); });
    }

    inline void run (int milliseconds)
    {
        until ([] { return false; }, milliseconds);
    }
}
