#pragma once

#include <juce_core/juce_core.h>

/** JUCE's assertions, in a build that logs them (JUCE_LOG_ASSERTIONS), recorded while this
    logger is installed so that a test fails on them; other lines go on to the logger that was
    there before. Assertions can come from any thread. */
class AssertionLog : public juce::Logger
{
public:
    AssertionLog() : previous (juce::Logger::getCurrentLogger())   { juce::Logger::setCurrentLogger (this); }
    ~AssertionLog() override                                        { juce::Logger::setCurrentLogger (previous); }

    void logMessage (const juce::String& message) override
    {
        if (message.startsWith ("JUCE Assertion failure"))
        {
            const juce::ScopedLock sl (lock);
            assertions.add (message);
        }
        else
        {
            juce::Logger::outputDebugString (message);
        }
    }

    juce::StringArray get() const
    {
        const juce::ScopedLock sl (lock);
        return assertions;
    }

private:
    juce::Logger* const previous;
    juce::CriticalSection lock;
    juce::StringArray assertions;
};
