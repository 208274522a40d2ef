// Helper processes for the settings store's cross-process tests:
//   SettingsWorker <base folder> <worker name> <count>
//     runs updateSection increments against one settings file;
//   SettingsWorker --hold <settings folder> <marker file>
//     takes the lock of the user's settings file in that folder, then creates the marker file
//     and holds the lock until it is killed, as a peer process that hangs would.
#include "kit/settings/Settings.h"
#include "kit/settings/SettingsFileLock.h"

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

    if (argc != 4)
        return 2;

    const tavoli::SettingsKey key ("TAVOLI/Stress", juce::File (juce::CharPointer_UTF8 (argv[1])));
    const juce::Identifier worker (argv[2]);
    const int count = juce::String (argv[3]).getIntValue();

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
