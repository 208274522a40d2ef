#include "SettingsFileLock.h"

namespace tavoli
{
    // A named mutex (JUCE's InterProcessLock on Windows): it excludes other threads and processes,
    // and the store's process-wide lock keeps one thread from taking it twice. It is waited for in
    // short slices, so that a wait can end when the thread is stopped.
    struct SettingsFileLock::Native
    {
        std::unique_ptr<juce::InterProcessLock> lock;
    };

    SettingsFileLock::SettingsFileLock (juce::String lockName, juce::File settingsFolder)
        : name (std::move (lockName)), folder (std::move (settingsFolder)), native (std::make_unique<Native>())
    {
    }

    SettingsFileLock::~SettingsFileLock()
    {
        exit();
    }

    juce::File SettingsFileLock::lockFile (const juce::String&, const juce::File&)
    {
        return {};
    }

    bool SettingsFileLock::enter (int timeoutMs)
    {
        if (native->lock != nullptr)
            return true;

        auto lock = std::make_unique<juce::InterProcessLock> (name);
        const auto giveUpAt = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

        for (;;)
        {
            if (juce::Thread::currentThreadShouldExit())
                return false;

            const auto left = giveUpAt - juce::Time::getMillisecondCounterHiRes();

            if (left <= 0)
                return false;

            if (lock->enter (juce::jlimit (1, 20, (int) left)))
            {
                native->lock = std::move (lock);
                return true;
            }

            juce::Thread::sleep (1);   // a mutex that cannot be created fails at once
        }
    }

    void SettingsFileLock::exit()
    {
        if (native->lock == nullptr)
            return;

        native->lock->exit();
        native->lock.reset();
    }
}
