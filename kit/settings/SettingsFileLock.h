#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace tavoli
{
    /** The settings store's cross-process lock: one named lock per settings file, shared with
        every process and module that computes the same name. Unlike JUCE's InterProcessLock on
        Linux it also excludes a second holder in the same process, and closing another handle
        never releases it. */
    class SettingsFileLock
    {
    public:
        /** Longest wait for the lock: a peer that hangs while holding it costs a settings call
            this long at most. */
        static constexpr int defaultTimeoutMs = 2000;

        explicit SettingsFileLock (juce::String lockName);
        ~SettingsFileLock();

        /** Waits at most timeoutMs, and gives up at once when the calling thread is a
            juce::Thread that has been asked to exit (its owner is stopping it); false when the
            lock cannot be created or entered in time. */
        bool enter (int timeoutMs = defaultTimeoutMs);
        void exit();

        /** Where the lock file lives: in a folder of the user's own that no product keeps its
            settings in; empty where the platform's lock is no file. */
        static juce::File lockFile (const juce::String& lockName);

    private:
        struct Native;

        juce::String name;
        std::unique_ptr<Native> native;

        JUCE_DECLARE_NON_COPYABLE (SettingsFileLock)
    };
}
