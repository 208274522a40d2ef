/*
 * Tests the theme palette: a table of twenty theme rows in ten families, a process-wide current
 * palette that apply() picks from a family and mode selection plus the system's darkness, an
 * accent colour derived from a slot, and listeners told when the row changes. The palette is
 * shared global state, so the fixture resets it before and after every test to keep one test from
 * leaking into the next. RecordingListener writes its id into a journal when told, which lets
 * tests check the order in which listeners are told and which ones are skipped.
 */
#include "kit/ui/Palette.h"
#include "support/Pixels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace tavoli::theme;

namespace
{
    class PaletteTest : public ::testing::Test
    {
    protected:
        void SetUp() override      { reset(); }
        void TearDown() override   { reset(); }

        // Restores family 0, mode 0 with a dark system and the mauve slot. updateAccent follows
        // the slot change so that the accent colour matches the slot again.
        static void reset()
        {
            apply ({ 0, 0 }, true);
            currentPalette().accentSlot = mauve;
            updateAccent();
        }

        // Maps the current table row back to its theme id, used to label failing expectations.
        static const char* currentId()   { return themeTable[(size_t) currentPalette().tableRow].id; }
    };

    /** Records its calls in a shared journal and can act on the list while being told. */
    struct RecordingListener : Listener
    {
        // Adds itself straight to the palette's listener list and leaves through removeListener in
        // the destructor, so it is registered exactly while it is in scope.
        RecordingListener (std::vector<int>& journalIn, int idIn) : journal (journalIn), id (idIn)
        {
            currentPalette().listeners.add (this);
        }

        ~RecordingListener() override   { removeListener (this); }

        // Journals before running the optional callback, so a listener that removes itself or
        // another is still recorded for this round.
        void themeChanged() override
        {
            journal.push_back (id);

            if (onChange)
                onChange();
        }

        std::vector<int>& journal;
        int id;
        std::function<void()> onChange;
    };
}

// Even rows are dark variants and odd rows light ones, so a row is family * 2, plus 1 for light;
// the other tests rely on this layout.
TEST_F (PaletteTest, ThemeTableHasTwentyRowsOfTwentySixOpaqueColoursWithDarkEvenRows)
{
    ASSERT_EQ (themeTable.size(), 20u);
    ASSERT_EQ (familyTable.size(), 10u);

    for (size_t row = 0; row < themeTable.size(); ++row)
    {
        const auto& def = themeTable[row];
        EXPECT_EQ (def.isDark, row % 2 == 0 ? 1 : 0) << def.id;
        EXPECT_EQ (def.colours.size(), 26u);

        for (auto argb : def.colours)
            EXPECT_EQ (argb >> 24, 0xffu) << def.id;
    }

    EXPECT_STREQ (themeTable[0].id, "catppuccin-mocha");
    EXPECT_EQ (themeTable[0].colours[base], 0xff1e1e2eu);
    EXPECT_EQ (themeTable[3].colours[text], 0xff1f1f1fu);
    EXPECT_EQ (themeTable[19].colours[crust], 0xffe1e1e1u);
    EXPECT_EQ (juce::String::fromUTF8 (familyTable[5].displayName), juce::String (juce::CharPointer_UTF8 ("Ros\xc3\xa9 Pine")));
    EXPECT_STREQ (familyTable[7].id, "tokyo-night");
}

TEST_F (PaletteTest, FirstUseHoldsCatppuccinMochaWithMauveAccent)
{
    const auto& p = currentPalette();
    EXPECT_EQ (p.tableRow, 0);
    EXPECT_TRUE (p.isDark);
    EXPECT_EQ (p.colour (base), juce::Colour (0xff1e1e2e));
    EXPECT_EQ (p.accentColour, juce::Colour (0xffcba6f7));
}

// Mode 0 is dark, 1 light and 2 follows the system; any other mode gives the light row and is
// stored as given. Worked case: { 12, 0 } clamps to family 9, dark, row 18, and the clamped { 9, 0
// } is stored. A change is reported, and the listeners are told in the order they were added, only
// when the table row differs. { 0, 2 } on a dark system stays at row 0 but still stores the new
// selection.
TEST_F (PaletteTest, ApplyClampsTheFamilyPicksTheVariantAndReportsARowChange)
{
    struct Row
    {
        const char* name;
        Selection before, selection;
        bool systemIsDark;
        int expectedRow;
        bool expectedChange;
        Selection expectedStored;
    };

    const Row rows[]
    {
        { "family above the table clamps to redmond", { 0, 0 }, { 12, 0 }, false, 18, true, { 9, 0 } },
        { "negative family clamps to catppuccin", { 3, 0 }, { -3, 0 }, false, 0, true, { 0, 0 } },
        { "follow the system while it is dark", { 1, 1 }, { 2, 2 }, true, 4, true, { 2, 2 } },
        { "follow the system while it is light", { 0, 0 }, { 2, 2 }, false, 5, true, { 2, 2 } },
        { "light mode ignores a dark system", { 0, 0 }, { 3, 1 }, true, 7, true, { 3, 1 } },
        { "unknown mode gives the light row and is stored as is", { 0, 0 }, { 3, 7 }, true, 7, true, { 3, 7 } },
        { "the selection in force changes nothing", { 4, 0 }, { 4, 0 }, false, 8, false, { 4, 0 } },
        { "same row by another mode: only the selection is stored", { 0, 0 }, { 0, 2 }, true, 0, false, { 0, 2 } },
        { "dracula light is alucard", { 1, 0 }, { 1, 1 }, false, 3, true, { 1, 1 } },
    };

    for (const auto& row : rows)
    {
        // Sets the starting row before the listeners exist, so this apply is not journalled.
        apply (row.before, true);

        std::vector<int> journal;
        RecordingListener a (journal, 1), b (journal, 2);

        EXPECT_EQ (apply (row.selection, row.systemIsDark), row.expectedChange) << row.name;

        const auto& p = currentPalette();
        EXPECT_EQ (p.tableRow, row.expectedRow) << row.name;
        EXPECT_EQ (p.selection, row.expectedStored) << row.name;
        EXPECT_EQ (p.isDark, row.expectedRow % 2 == 0) << row.name;
        EXPECT_EQ (p.colour (text), juce::Colour (themeTable[(size_t) row.expectedRow].colours[text])) << row.name;
        EXPECT_EQ (journal, (row.expectedChange ? std::vector<int> { 1, 2 } : std::vector<int> {})) << row.name;
    }
}

// The slot is remapped per family, so the same teal slot yields teal, sky or mauve. apply
// recomputes the accent for each new row without another updateAccent.
TEST_F (PaletteTest, ProductAccentFollowsEachFamilysRule)
{
    currentPalette().accentSlot = teal;
    updateAccent();

    struct Row { Selection selection; juce::uint32 expectedAccent; };
    const Row rows[]
    {
        { { 0, 0 }, 0xff94e2d5 },   // catppuccin-mocha: teal
        { { 3, 0 }, 0xff8ec07c },   // gruvbox-dark: teal
        { { 1, 0 }, 0xff8be9fd },   // dracula: sky
        { { 1, 1 }, 0xff036a96 },   // alucard: sky
        { { 5, 0 }, 0xff9ccfd8 },   // rose-pine-main: sky
        { { 4, 1 }, 0xff1f4f80 },   // retro-light: mauve
        { { 9, 0 }, 0xff60cdff },   // redmond-dark: mauve
        { { 8, 1 }, 0xff007aff },   // cupertino-light: mauve
        { { 6, 0 }, 0xff2aa198 },   // solarized-dark: teal
        { { 2, 1 }, 0xff35a77c },   // everforest-light: teal
        { { 7, 0 }, 0xff1abc9c },   // tokyo-night: teal
    };

    for (const auto& row : rows)
    {
        apply (row.selection, true);
        EXPECT_EQ (currentPalette().accentColour, juce::Colour (row.expectedAccent)) << currentId();
    }

    // The default slot gives mauve everywhere.
    currentPalette().accentSlot = mauve;

    // With mauve as the slot, the accent equals the row's own mauve in the dark variant of every
    // family.
    for (int family = 0; family < numFamilies; ++family)
    {
        apply ({ family, 0 }, true);
        EXPECT_EQ (currentPalette().accentColour, currentPalette().colour (mauve)) << currentId();
    }
}

// Remapping depends only on the family, so both modes are checked. Slots other than teal, sky and
// lavender, such as text and red, pass through unchanged, and cupertino and redmond send all three
// to mauve.
TEST_F (PaletteTest, RemapAccentSlotOnlyMovesTealSkyAndLavender)
{
    struct Row { int family; int teal, sky, lavender; };
    const Row rows[]
    {
        { 0, teal, sky, lavender },    // catppuccin
        { 1, sky, sky, lavender },     // dracula
        { 2, teal, blue, blue },       // everforest
        { 3, teal, blue, blue },       // gruvbox
        { 4, blue, sky, lavender },    // retro
        { 5, sky, sky, mauve },        // rose-pine
        { 6, teal, teal, blue },       // solarized
        { 7, teal, sky, lavender },    // tokyo-night
        { 8, mauve, mauve, mauve },    // cupertino
        { 9, mauve, mauve, mauve },    // redmond
    };

    for (const auto& row : rows)
    {
        for (int mode : { 0, 1 })
        {
            apply ({ row.family, mode }, true);
            EXPECT_EQ (remapAccentSlot (teal), row.teal) << currentId();
            EXPECT_EQ (remapAccentSlot (sky), row.sky) << currentId();
            EXPECT_EQ (remapAccentSlot (lavender), row.lavender) << currentId();
            EXPECT_EQ (remapAccentSlot (text), (int) text) << currentId();
            EXPECT_EQ (remapAccentSlot (red), (int) red) << currentId();
        }
    }
}

// Families 8 and 9 are the system families, checked here in their light variants.
TEST_F (PaletteTest, SystemFamilyTestCoversCupertinoAndRedmondOnly)
{
    for (int family = 0; family < numFamilies; ++family)
    {
        apply ({ family, 1 }, true);
        EXPECT_EQ (isSystemFamily(), family >= 8) << currentId();
    }
}

// The third dot shows the family's accent hue, which is not always the accent colour. For retro
// the dot is blue, while the accent checked after the loop is another colour.
TEST_F (PaletteTest, PaletteDotsShowBaseMauveAndTheFamilysAccentHue)
{
    struct Row { Selection selection; juce::uint32 third; };
    const Row rows[]
    {
        { { 4, 0 }, 0xff5e9ad6 },   // retro-dark: blue, while the accent stays mauve
        { { 5, 0 }, 0xff9ccfd8 },   // rose-pine-main: sky
    };

    for (const auto& row : rows)
    {
        apply (row.selection, true);
        currentPalette().accentSlot = teal;
        updateAccent();
        const auto& p = currentPalette();

        auto image = testing_gui::blankImage (40, 20, juce::Colours::white);
        {
            juce::Graphics g (image);
            // The dots are drawn in a 30 by 20 area starting at x 2. Samples sit at each dot's
            // start plus 3: 5, 14 and 23.
            drawPaletteDots (g, { 2.0f, 0.0f, 30.0f, 20.0f });
        }

        // Dots of 7 pixels at x 2, 11 and 20, centred on y 10.
        EXPECT_TRUE (testing_gui::isNear (image.getPixelAt (5, 10), p.colour (base))) << currentId();
        EXPECT_TRUE (testing_gui::isNear (image.getPixelAt (14, 10), p.colour (mauve))) << currentId();
        EXPECT_TRUE (testing_gui::isNear (image.getPixelAt (23, 10), juce::Colour (row.third))) << currentId();
        // y 2 is 8 pixels above the centre, beyond a 7-pixel dot, so the white background must be
        // untouched there.
        EXPECT_EQ (image.getPixelAt (5, 2), juce::Colour (0xffffffff)) << "outside the dots";
    }

    apply ({ 4, 0 }, true);
    EXPECT_EQ (currentPalette().accentColour, juce::Colour (0xffe6d6ae));
}

TEST_F (PaletteTest, ListenersAreToldInTheOrderTheyWereAdded)
{
    std::vector<int> journal;
    RecordingListener first (journal, 1), second (journal, 2), third (journal, 3);
    currentPalette().listeners.add (&second);   // already present: no second entry

    apply ({ 6, 0 }, true);
    // Listeners are told in the order they were added, and the repeated add leaves no second
    // entry.
    EXPECT_EQ (journal, (std::vector<int> { 1, 2, 3 }));
}

TEST_F (PaletteTest, ListenerRemovedDuringNotificationIsSkipped)
{
    std::vector<int> journal;
    RecordingListener first (journal, 1), second (journal, 2), third (journal, 3), fourth (journal, 4);

    // The second leaves by itself; the first takes the third out before it is reached.
    second.onChange = [&] { removeListener (&second); };
    first.onChange = [&] { removeListener (&third); };

    apply ({ 6, 0 }, true);
    EXPECT_EQ (journal, (std::vector<int> { 1, 2, 4 }));

    // first no longer removes anything, and second and third are already gone. Mode 1 moves the
    // row from 12 to 13, so a change is told, and only 1 and 4 hear it.
    journal.clear();
    first.onChange = nullptr;
    apply ({ 6, 1 }, true);
    EXPECT_EQ (journal, (std::vector<int> { 1, 4 }));
}

// Only bounds are checked: the width stays above 118 even at size 10 and grows strictly with the
// font size.
TEST_F (PaletteTest, FamilyColumnWidthGrowsWithTheFontSize)
{
    const auto small = familyColumnWidth (10), large = familyColumnWidth (40);
    EXPECT_GT (small, 118);
    EXPECT_GT (large, small);
}
