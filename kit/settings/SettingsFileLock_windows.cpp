#include "SettingsFileLock.h"

namespace tavoli
{
    // A named mutex (JUCE's InterProcessLock on Windows): it excludes other threads and processes,
    // and the store's process-wide lock keeps one thread from taking it twice.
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

    bool SettingsFileLock::enter()
    {
        if (native->lock != nullptr)
            return true;

        auto lock = std::make_unique<juce::InterProcessLock> (name);

        if (! lock->enter (-1))
            return false;

        native->lock = std::move (lock);
        return true;
    }

    void SettingsFileLock::exit()
    {
        if (native->lock == nullptr)
            return;

        native->lock->exit();
        native->lock.reset();
    }
}
