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

    /** The folder under the user's application-data folder (JUCE's: the roaming folder on
        Windows, ~/.config on Linux), split at "/" and "\". */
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

    /** Another product's file (a sibling plug-in's), read before an edit of its section. False,
        with a void result, when that file must be left alone: the lock cannot be had, or the
        file exists but is unreadable or not a JSON object, or it holds the section as something
        other than an object. A missing file or section gives true and a void result. */
    bool readOtherProductSection (const SettingsKey& key, const juce::Identifier& section, juce::var& result);

    /** Another product's file: lets the callback edit the section (an empty one when missing)
        and writes the file only when the callback returns true. Unlike the product's own writes
        it leaves alone what readOtherProductSection refuses, creates no folder, keeps the
        root's "schema" (setting it only in a file it creates), deletes no obsolete file and
        keeps nothing aside. True when the file was written. */
    bool updateOtherProductSection (const SettingsKey& key, const juce::Identifier& section,
                                    std::function<bool (juce::DynamicObject&)> edit);

    /** Obsolete files of earlier versions, deleted after every successful write. */
    inline constexpr const char* obsoleteFiles[] { "telemetry.json", "update-check.json", "ui_scale.json" };

    /** Where an existing file that is not a JSON object is kept before it is replaced. */
    inline constexpr const char* keptAsideName = "settings.json.bad";
}
