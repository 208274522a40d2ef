#pragma once

#include "SettingsKey.h"

#include <functional>

/** The kit's settings store: one JSON object per product in "settings.json", read and rewritten
    whole by every call under the store's process-wide lock and then the file's cross-process
    lock. Reads never fail loudly (a missing or invalid file reads as empty); writes return
    whether the file was replaced. */
namespace tavoli::settings
{
    /** Serialises this module's threads; taken before the cross-process lock. */
    extern juce::CriticalSection storeLock;

    /** The folder under the user's application-data folder, split at "/" and "\". */
    juce::File defaultFolder (const juce::String& folder);

    /** Where the key's "settings.json" lives; takes no lock and touches no file. */
    juce::File settingsFile (const SettingsKey& key);

    /** "tavoli-settings-" and the hexadecimal 64-bit hash of the file's full path. */
    juce::String lockName (const juce::File& file);

    juce::var readSection (const SettingsKey& key, const juce::Identifier& section);
    juce::var getValue (const SettingsKey& key, const juce::Identifier& section, const juce::Identifier& name);
    double getDouble (const SettingsKey& key, const juce::Identifier& section, const juce::Identifier& name, double fallback);

    bool setValue (const SettingsKey& key, const juce::Identifier& section, const juce::Identifier& name, const juce::var& value);
    bool writeSection (const SettingsKey& key, const juce::Identifier& section, const juce::var& object);
    bool updateSection (const SettingsKey& key, const juce::Identifier& section, std::function<void (juce::DynamicObject&)> edit);

    /** Obsolete files of earlier versions, deleted after every successful write. */
    inline constexpr const char* obsoleteFiles[] { "telemetry.json", "update-check.json", "ui_scale.json" };

    /** Where an existing file that is not a JSON object is kept before it is replaced. */
    inline constexpr const char* keptAsideName = "settings.json.bad";
}
