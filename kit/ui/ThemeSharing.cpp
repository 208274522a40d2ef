/*
 * Finds the other installed products in the table and reads, writes and restores the theme in
 * their settings files. findSiblingPlugins matches this product's folder against the table to get
 * an ending, then keeps each other table folder with that ending whose settings directory exists.
 * Writes and restores go through settings::updateOtherProductSection and touch only "theme" and
 * "themeMode" in "ui". A restore writes only while the file still holds exactly the selection that
 * was written, so a choice made in the sibling meanwhile survives.
 */
#include "ThemeSharing.h"
#include "ThemeSelection.h"
#include "kit/settings/Settings.h"

namespace tavoli::theme
{
const std::array<SiblingDefinition, 8> siblingPluginTable { {
    { "TAVOLI/Ornaty", "Ornaty" },
    { "TAVOLI/Ambrit", "Ambrit" },
    { "TAVOLI/ZelkaP", "Zelka-P" },
    { "TAVOLI/Dorvel", "Dorvel" },
    { "TAVOLI/Sostra", "Sostra" },
    { "TAVOLI/Kessam", "Kessam" },
    { "TAVOLI/ZelkaM", "Zelka-M" },
    { "TAVOLI/Quessa", "Quessa" },
} };

std::vector<SiblingPlugin> findSiblingPlugins (const juce::String& folder, const juce::File& overrideBaseDir)
{
    juce::String suffix;
    bool found = false;

    for (const auto& row : siblingPluginTable)
    {
        const juce::String rowFolder (row.settingsFolder);

        // Example: a folder that is a table folder followed by "/Beta" gives the suffix "/Beta".
        // If several rows match, the last one wins.
        if (folder == rowFolder || folder.startsWith (rowFolder + "/"))
        {
            suffix = folder.substring (rowFolder.length());
            found = true;
        }
    }

    std::vector<SiblingPlugin> siblings;

    if (! found)
        return siblings;

    for (const auto& row : siblingPluginTable)
    {
        const auto candidate = juce::String (row.settingsFolder) + suffix;

        // This product's own folder is skipped, and a sibling counts only when its settings
        // directory already exists.
        if (candidate != folder
              && settings::settingsFile ({ candidate, overrideBaseDir }).getParentDirectory().isDirectory())
            siblings.push_back ({ candidate, juce::String::fromUTF8 (row.displayName) });
    }

    return siblings;
}

bool readSiblingTheme (const SettingsKey& key, StoredTheme& result)
{
    juce::var ui;
    // Cleared first, so a failed read leaves no stale values in result.
    result = {};

    if (! settings::readOtherProductSection (key, keys::ui, ui))
        return false;

    result.theme = ui.getProperty (keys::theme, {});
    result.themeMode = ui.getProperty (keys::themeMode, {});
    return true;
}

bool writeSiblingSelection (const SettingsKey& key, Selection selection)
{
    return settings::updateOtherProductSection (key, keys::ui, [selection] (juce::DynamicObject& ui)
    {
        writeSelectionTo (ui, selection);
        return true;
    });
}

bool restoreSiblingTheme (const SettingsKey& key, const StoredTheme& original, Selection written)
{
    return settings::updateOtherProductSection (key, keys::ui, [&] (juce::DynamicObject& ui)
    {
        const auto holds = [&ui] (const juce::Identifier& name, const juce::String& text)
        {
            const auto value = ui.getProperty (name);
            // A non-string value never matches, so a file holding one is left as it is.
            return value.isString() && value.toString() == text;
        };

        if (! holds (keys::theme, familyIdOf (written.family)) || ! holds (keys::themeMode, modeTextOf (written.mode)))
            return false;

        // A key missing from the original is written as the default: the first family's id, or
        // modeTextOf(0), which is "dark".
        ui.setProperty (keys::theme, original.theme.isVoid() ? juce::var (familyIdOf (0)) : original.theme);
        ui.setProperty (keys::themeMode, original.themeMode.isVoid() ? juce::var (modeTextOf (0)) : original.themeMode);
        return true;
    });
}
}
