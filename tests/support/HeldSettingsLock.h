#pragma once

#include "kit/settings/Settings.h"
#include "kit/settings/SettingsFileLock.h"

#include <future>
#include <thread>

namespace testing_settings
{
    /** Another holder of a settings file's lock, from a thread of its own (on Windows the named
        lock lets its owner thread in again), from construction until release. */
    class HeldSettingsLock
    {
    public:
        explicit HeldSettingsLock (const juce::File& settingsFile)
            : peer ([this, name = tavoli::settings::lockName (settingsFile)]
              {
                  tavoli::SettingsFileLock lock (name);
                  const bool entered = lock.enter (0);
                  held.set_value();
                  released.get_future().wait();

                  if (entered)
                      lock.exit();
              })
        {
            held.get_future().wait();
        }

        ~HeldSettingsLock()   { release(); }

        void release()
        {
            if (! peer.joinable())
                return;

            released.set_value();
            peer.join();
        }

    private:
        std::promise<void> held, released;
        std::thread peer;
    };
}
