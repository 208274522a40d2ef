// Runs updateSection increments against one settings file, for the cross-process test:
// SettingsWorker <base folder> <worker name> <count>
#include "kit/settings/Settings.h"

int main (int argc, char** argv)
{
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
