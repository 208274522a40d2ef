/*
 * Tests how a theme selection is parsed from stored values, written into a JSON object and stored
 * in a product's settings file. parseSelection turns the raw theme and mode values into family and
 * mode indices, and writeSelectionTo puts both keys into a section. readSelection and
 * writeSelection go through the settings store under a temporary folder. Each table row's name is
 * streamed into its expectations, so a failure names its row.
 */
#include "kit/settings/Settings.h"
#include "kit/ui/ThemeSelection.h"
#include "support/JsonKeys.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

using namespace tavoli;
using namespace tavoli::theme;

TEST (ThemeSelection, ParseAcceptsOnlyExactIds)
{
    // The theme and mode are raw vars so that numbers, booleans and objects can be fed in beside
    // strings.
    struct Row { const char* name; juce::var theme, mode; Selection expected; };

    // Only an exact, case-sensitive family id picks a family, and anything else gives family 0.
    // Only exactly "light" or "system" give modes 1 and 2, and every other mode value gives 0.
    const Row rows[]
    {
        { "nothing stored", {}, {}, { 0, 0 } },
        { "the defaults spelt out", "catppuccin", "dark", { 0, 0 } },
        { "a light family", "gruvbox", "light", { 3, 1 } },
        { "following the system", "rose-pine", "system", { 5, 2 } },
        { "the last family", "redmond", "dark", { 9, 0 } },
        { "a capital letter is another id", "Dracula", "light", { 0, 1 } },
        { "a misspelt id", "dracla", "dark", { 0, 0 } },
        { "a capital mode is dark", "solarized", "Light", { 6, 0 } },
        { "a mode with a blank is dark", "solarized", "system ", { 6, 0 } },
        { "a numeric mode is dark", "tokyo-night", 1, { 7, 0 } },
        { "a numeric family is the first", 3, "light", { 0, 1 } },
        { "a boolean family is the first", true, "light", { 0, 1 } },
        { "a display name is not an id", juce::String::fromUTF8 ("Ros\xc3\xa9 Pine"), "dark", { 0, 0 } },
        { "an object is neither", juce::var (new juce::DynamicObject()), juce::var (new juce::DynamicObject()), { 0, 0 } },
    };

    for (const auto& row : rows)
    {
        const auto s = parseSelection (row.theme, row.mode);
        EXPECT_EQ (s.family, row.expected.family) << row.name;
        EXPECT_EQ (s.mode, row.expected.mode) << row.name;
    }

    // Parses every table id back to its own index, so a family added to the table is covered
    // without a new row.
    for (int family = 0; family < numFamilies; ++family)
        EXPECT_EQ (parseSelection (familyTable[(size_t) family].id, {}).family, family) << familyTable[(size_t) family].id;
}

TEST (ThemeSelection, WriteSetsBothKeysAndKeepsTheirPlaces)
{
    struct Row { const char* name; juce::String existing; Selection selection; juce::String expected; };

    // A family outside the table is clamped (12 becomes the last family, -3 the first) and an
    // unknown mode is stored as dark. A key already present keeps its place; a missing key is
    // appended after the others.
    const Row rows[]
    {
        { "into an empty section", "{}", { 5, 2 }, R"({"theme": "rose-pine", "themeMode": "system"})" },
        { "an unknown mode is stored as dark", "{}", { 1, 9 }, R"({"theme": "dracula", "themeMode": "dark"})" },
        { "a family above the table is clamped", "{}", { 12, 1 }, R"({"theme": "redmond", "themeMode": "light"})" },
        { "a family below the table is clamped", "{}", { -3, 0 }, R"({"theme": "catppuccin", "themeMode": "dark"})" },
        { "existing keys keep their places, others survive",
          R"({"scale": 1.25, "themeMode": "light", "openGL": true})", { 3, 0 },
          R"({"scale": 1.25, "themeMode": "dark", "openGL": true, "theme": "gruvbox"})" },
        { "a numeric or void value is replaced", R"({"theme": 4, "themeMode": null})", { 4, 1 },
          R"({"theme": "retro", "themeMode": "light"})" },
    };

    for (const auto& row : rows)
    {
        auto section = juce::JSON::parse (row.existing);
        ASSERT_NE (section.getDynamicObject(), nullptr) << row.name;
        writeSelectionTo (*section.getDynamicObject(), row.selection);
        // The text is compared on one line, so key order is part of the check.
        EXPECT_EQ (juce::JSON::toString (section, true), row.expected) << row.name;
    }
}

TEST (ThemeSelection, StoresInTheProductsFileAndReadsBack)
{
    TemporaryFolder temp;
    const SettingsKey key { "TAVOLI/Sostra", temp.folder };
    const auto file = settings::settingsFile (key);

    // With no file yet, the defaults come back.
    EXPECT_EQ (readSelection (key), (Selection { 0, 0 })) << "no file";

    ASSERT_TRUE (writeSelection (key, { 7, 1 }));
    // The first write creates the file with the selection in the "ui" section, followed by a
    // schema entry.
    EXPECT_EQ (file.loadFileAsString(), R"({"ui": {"theme": "tokyo-night", "themeMode": "light"}, "schema": 1})");
    EXPECT_EQ (readSelection (key), (Selection { 7, 1 }));

    ASSERT_TRUE (settings::setValue (key, keys::ui, "scale", 1.5));
    // After "scale" is added to ui, a second write updates theme and themeMode where they already
    // are, and scale stays after them.
    ASSERT_TRUE (writeSelection (key, { 2, 2 }));
    EXPECT_EQ (keysOf (settings::readSection (key, keys::ui)), juce::StringArray ("theme", "themeMode", "scale"));
    EXPECT_EQ (readSelection (key), (Selection { 2, 2 }));

    // A key whose product path is empty makes writeSelection return false.
    EXPECT_FALSE (writeSelection ({ "", temp.folder }, { 1, 1 })) << "an empty folder switches the store off";
}
