#pragma once

#include "Palette.h"
#include "kit/settings/SettingsKey.h"

#include <vector>

/** Sharing a theme with the maker's other plug-ins (the siblings) through their settings files. */
namespace tavoli::theme
{
    /** An installed sibling: the folder of its settings file and its display name. */
    struct SiblingPlugin
    {
        juce::String settingsFolder;
        juce::String displayName;
    };

    /** A sibling's "ui" "theme" and "themeMode" exactly as its file holds them (void when missing). */
    struct StoredTheme
    {
        juce::var theme, themeMode;
    };

    /** A row of the sibling table: a product's settings folder and display name. */
    struct SiblingDefinition
    {
        const char* settingsFolder;
        const char* displayName;
    };

    /** The maker's plug-ins that carry this kit, this product among them. */
    extern const std::array<SiblingDefinition, 8> siblingPluginTable;

    /** The other products of the table whose settings folder exists, in table order. A product
        folder that is a table folder followed by "/" and more looks for the same ending under
        the other table folders; a product that is not in the table shares with nobody. */
    std::vector<SiblingPlugin> findSiblingPlugins (const juce::String& settingsFolder, const juce::File& overrideBaseDir);

    /** A sibling's stored theme, in one locked read; false when its file must be left alone
        (it exists but is unreadable or not a JSON object, or its "ui" is not an object). */
    bool readSiblingTheme (const SettingsKey& key, StoredTheme& result);

    /** Writes the selection into a sibling's file, touching nothing but "ui" "theme" and
        "themeMode"; true when the file was written. */
    bool writeSiblingSelection (const SettingsKey& key, Selection selection);

    /** Puts a sibling's earlier theme back verbatim (a missing key as its default), but only
        while its file still holds the selection written there: a choice made in the sibling
        meanwhile is kept. True when the file was written. */
    bool restoreSiblingTheme (const SettingsKey& key, const StoredTheme& original, Selection written);
}
