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
        explicit SettingsFileLock (juce::String lockName);
        ~SettingsFileLock();

        /** Waits without a time-out; false when the lock cannot be created or entered. */
        bool enter();
        void exit();

    private:
        struct Native;

        juce::String name;
        std::unique_ptr<Native> native;

        JUCE_DECLARE_NON_COPYABLE (SettingsFileLock)
    };
}
