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

    SettingsFileLock::SettingsFileLock (juce::String lockName)
        : name (std::move (lockName)), native (std::make_unique<Native>())
    {
    }

    SettingsFileLock::~SettingsFileLock()
    {
        exit();
    }

    juce::File SettingsFileLock::lockFile (const juce::String&)
    {
        return {};
    }

    bool SettingsFileLock::enter (int timeoutMs)
    {
        if (native->lock != nullptr)
            return true;

        auto lock = std::make_unique<juce::InterProcessLock> (name);
        const auto giveUpAt = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

        // JUCE's lock gives up at once for a time-out of 0 whenever the mutex exists, held or
        // not, so every try waits at least a millisecond.
        for (;;)
        {
            if (juce::Thread::currentThreadShouldExit())
                return false;

            const auto left = giveUpAt - juce::Time::getMillisecondCounterHiRes();

            if (lock->enter (juce::jlimit (1, 20, (int) left)))
            {
                native->lock = std::move (lock);
                return true;
            }

            if (left <= 0)
                return false;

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
