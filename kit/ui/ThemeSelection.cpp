#include "ThemeSelection.h"

#include "kit/settings/Settings.h"

namespace tavoli::theme
{
juce::String familyIdOf (int family)
{
    return familyTable[(size_t) juce::jlimit (0, numFamilies - 1, family)].id;
}

juce::String modeTextOf (int mode)
{
    return mode == 1 ? "light" : mode == 2 ? "system" : "dark";
}

Selection readSelection (const SettingsKey& key)
{
    const auto mode = settings::getValue (key, keys::ui, keys::themeMode);
    const auto theme = settings::getValue (key, keys::ui, keys::theme);
    return parseSelection (theme, mode);
}

Selection parseSelection (const juce::var& theme, const juce::var& themeMode)
{
    Selection selection;
    const auto id = theme.toString();

    for (int i = 0; i < numFamilies; ++i)
        if (id == familyTable[(size_t) i].id)
            selection.family = i;

    const auto mode = themeMode.toString();
    selection.mode = mode == "light" ? 1 : mode == "system" ? 2 : 0;
    return selection;
}

void writeSelectionTo (juce::DynamicObject& section, Selection selection)
{
    section.setProperty (keys::theme, familyIdOf (selection.family));
    section.setProperty (keys::themeMode, modeTextOf (selection.mode));
}

bool writeSelection (const SettingsKey& key, Selection selection)
{
    return settings::updateSection (key, keys::ui, [selection] (juce::DynamicObject& section)
    {
        writeSelectionTo (section, selection);
    });
}
}
