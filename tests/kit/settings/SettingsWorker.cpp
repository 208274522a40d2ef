// Helper processes for the settings store's cross-process tests:
//   SettingsWorker <base folder> <worker name> <count> [<start file>]
//     runs updateSection increments against one settings file; with a start file, first
//     creates "<start file>.<worker name>" to say it is ready and waits until the start file
//     exists, so that several workers begin at the same moment (for two minutes at most: a
//     test that failed before making it leaves no worker behind, which then exits with 4);
//   SettingsWorker --hold <settings folder> <marker file>
//     takes the lock of the user's settings file in that folder, then creates the marker file
//     and holds the lock until it is killed, as a peer process that hangs would.
#include "kit/settings/Settings.h"
#include "kit/settings/SettingsFileLock.h"

#include <thread>

static int holdForever (const juce::String& folder, const juce::File& marker)
{
    const auto file = tavoli::settings::settingsFile ({ folder });
    file.getParentDirectory().createDirectory();

    tavoli::SettingsFileLock lock (tavoli::settings::lockName (file));

    while (! lock.enter())
    {
    }

    marker.create();

    for (;;)
        juce::Thread::sleep (1000);
}

int main (int argc, char** argv)
{
    if (argc == 4 && juce::String (argv[1]) == "--hold")
        return holdForever (juce::CharPointer_UTF8 (argv[2]), juce::File (juce::CharPointer_UTF8 (argv[3])));

    if (argc != 4 && argc != 5)
        return 2;

    const tavoli::SettingsKey key ("TAVOLI/Stress", juce::File (juce::CharPointer_UTF8 (argv[1])));
    const juce::Identifier worker (argv[2]);
    const int count = juce::String (argv[3]).getIntValue();

    if (argc == 5)
    {
        const juce::File start { juce::String (juce::CharPointer_UTF8 (argv[4])) };

        if (! start.getSiblingFile (start.getFileName() + "." + worker.toString()).create())
            return 3;

        const auto deadline = juce::Time::getMillisecondCounter() + 120000;

        // No sleep: every worker sees the start within microseconds of the others.
        while (! start.exists())
        {
            if (juce::Time::getMillisecondCounter() > deadline)
                return 4;

            std::this_thread::yield();
        }
    }

    for (int i = 0; i < count; ++i)
    {
        const bool ok = tavoli::settings::updateSection (key, "counters", [&] (juce::DynamicObject& section)
        {
            section.setProperty ("total", (int) section.getProperty ("total") + 1);
            section.setProperty (worker, (int) section.getProperty (worker) + 1);
        });

        if (! ok)
            return 1;
    }

    return 0;
}
