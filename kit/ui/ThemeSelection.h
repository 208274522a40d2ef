#pragma once

#include "Palette.h"
#include "kit/settings/SettingsKey.h"

#include <optional>

/** The stored theme choice: "ui" "theme" (a family id) and "themeMode" ("dark", "light" or
    "system") in a settings file. */
namespace tavoli::theme
{
    namespace keys
    {
        inline const juce::Identifier ui { "ui" };
        inline const juce::Identifier theme { "theme" };
        inline const juce::Identifier themeMode { "themeMode" };
    }

    /** The stored family id of a family (clamped to the table) and the stored text of a mode
        ("dark" for anything but light and system). */
    juce::String familyIdOf (int family);
    juce::String modeTextOf (int mode);

    /** The choice stored in the key's file, through two locked reads; {0, 0} when missing. */
    Selection readSelection (const SettingsKey& key);

    /** Exact, case-sensitive ids; anything else gives family 0 and mode 0 (dark). */
    Selection parseSelection (const juce::var& theme, const juce::var& themeMode);

    /** The choice a settings file's text holds; none when the text is not a JSON object. */
    std::optional<Selection> selectionInText (const juce::String& text);

    /** Sets "theme" and then "themeMode" on the "ui" section being edited. */
    void writeSelectionTo (juce::DynamicObject& section, Selection selection);

    /** Stores the choice in the key's own file (an update of "ui"); true when it was written.
        A choice whose save failed is remembered for keepsUnsavedChoice; a successful save of
        the same file forgets it. */
    bool writeSelection (const SettingsKey& key, Selection selection);

    /** Whether the choice found in the file must not replace the palette's: the palette holds
        a choice whose save into this file failed, and the file still holds what it held then
        (other changes to the file do not count). A new choice in the file, or a palette that
        moved on, ends this. Message thread only. */
    bool keepsUnsavedChoice (const juce::File& settingsFile, Selection fileChoice);
}
