/*
 * Reads, parses and writes the stored theme choice in a settings file's "ui" section, and
 * remembers one choice whose save failed. writeSelection updates the key's file through
 * settings::updateSection. When that fails, makeUnsavedChoice records the file, the choice and
 * what the file held at that moment. keepsUnsavedChoice later compares a fresh read of that file
 * with the record, so the old value still in the file does not overwrite the palette's unsaved
 * choice. The record is process-wide and holds at most one choice; a successful write to the same
 * file drops it, and so does a change on either side.
 */
#include "ThemeSelection.h"

#include "kit/settings/Json.h"
#include "kit/settings/Settings.h"

namespace tavoli::theme
{
namespace
{
    // A choice this process could not store, and what its file held when the save failed.
    struct UnsavedChoice
    {
        juce::File file;
        Selection choice;
        bool fileChoiceKnown = false;           // false: the file could not be read then
        std::optional<Selection> fileChoice;    // none: the file held no choice
    };

    // At most one record in the process; a failed save to any other file replaces it.
    std::optional<UnsavedChoice> unsavedChoice;

    UnsavedChoice makeUnsavedChoice (const juce::File& file, Selection choice)
    {
        UnsavedChoice unsaved;
        unsaved.file = file;
        unsaved.choice = choice;
        juce::FileInputStream in (file);

        // fileChoiceKnown is set when the file is missing (it held no choice, so fileChoice stays
        // empty) or when it opened. Only an existing file that failed to open leaves it unknown,
        // to be filled in by the first keepsUnsavedChoice call.
        if (! file.exists() || ! in.failedToOpen())
        {
            unsaved.fileChoiceKnown = true;

            if (in.openedOk())
                unsaved.fileChoice = selectionInText (in.readEntireStreamAsString());
        }

        return unsaved;
    }
}

juce::String familyIdOf (int family)
{
    // Out-of-range families are clamped: -1 gives the table's first id, 12 gives its last.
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

    // An id that matches no row leaves selection.family at its default.
    for (int i = 0; i < numFamilies; ++i)
        if (id == familyTable[(size_t) i].id)
            selection.family = i;

    const auto mode = themeMode.toString();
    selection.mode = mode == "light" ? 1 : mode == "system" ? 2 : 0;
    return selection;
}

std::optional<Selection> selectionInText (const juce::String& text)
{
    const auto root = json::parse (text);

    if (! json::isObject (root))
        return std::nullopt;

    const auto ui = root.getProperty (keys::ui, {});
    return parseSelection (ui.getProperty (keys::theme, {}), ui.getProperty (keys::themeMode, {}));
}

void writeSelectionTo (juce::DynamicObject& section, Selection selection)
{
    section.setProperty (keys::theme, familyIdOf (selection.family));
    section.setProperty (keys::themeMode, modeTextOf (selection.mode));
}

bool writeSelection (const SettingsKey& key, Selection selection)
{
    const auto written = settings::updateSection (key, keys::ui, [selection] (juce::DynamicObject& section)
    {
        writeSelectionTo (section, selection);
    });

    const auto file = settings::settingsFile (key);

    if (! written)
        unsavedChoice = makeUnsavedChoice (file, selection);
    else if (unsavedChoice.has_value() && unsavedChoice->file == file)
        unsavedChoice.reset();

    return written;
}

bool keepsUnsavedChoice (const juce::File& settingsFile, Selection fileChoice)
{
    if (! unsavedChoice.has_value() || unsavedChoice->file != settingsFile)
        return false;

    // The file could not be read when the save failed: what it holds at the first look is
    // what it held then.
    if (! unsavedChoice->fileChoiceKnown)
    {
        unsavedChoice->fileChoiceKnown = true;
        unsavedChoice->fileChoice = fileChoice;
    }

    // Example: the save of family 3 failed while the file held family 1. A later read that still
    // finds 1, with the palette still on 3, keeps the palette; a read that finds 2, or a palette
    // now on 4, drops the record.
    if (unsavedChoice->fileChoice != fileChoice || currentPalette().selection != unsavedChoice->choice)
    {
        unsavedChoice.reset();
        return false;
    }

    return true;
}
}
