/*
 * Tests the theme drop-down: its name and button text, the items buildMenu lays out, how showMenu
 * sizes a pop-up host and picks one or two columns, what a chosen item applies and writes to the
 * settings file, and how its pop-up look-and-feel copies colours and paints family swatches. The
 * fixture replaces the system dark-mode source and the pop-up launcher with lambdas. As a result,
 * showMenu stores the menu, its options and its completion callback in shown instead of opening a
 * window. Tests then call done with an item id to act as the user. Each test starts and ends on
 * selection {0, 0}, so the global palette does not carry from one test to the next.
 */
#include "kit/settings/Settings.h"
#include "kit/ui/PopupMenuPlacement.h"
#include "kit/ui/SystemDarkMode.h"
#include "kit/ui/ThemeMenu.h"
#include "kit/ui/ThemeSelection.h"
#include "support/Pixels.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

using namespace tavoli;
using namespace tavoli::theme;

namespace
{
    // Looks up the id of the table row the global palette now uses, so tests can compare it with
    // ids such as catppuccin-mocha.
    const char* currentId()   { return themeTable[(size_t) currentPalette().tableRow].id; }

    // What the replaced launcher catches: the menu, the options it would open with, and the
    // callback a real menu calls with the chosen id, 0 when dismissed.
    struct ShownMenu
    {
        juce::PopupMenu menu;
        juce::PopupMenu::Options options;
        std::function<void (int)> done;
    };

    /** A theme menu on the product's settings file in a fresh folder, in a content with a pop-up
        host; menus are caught instead of shown. */
    class ThemeMenuTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Selection {0, 0} with a dark system is the starting palette every test expects;
            // TearDown restores the same, so tests do not depend on their order.
            apply ({ 0, 0 }, true);
            setSystemDarkSource ([this] { return systemDark; });
            // Stands in for the real pop-up; each showMenu overwrites shown, so a test resets it
            // first to tell whether a new menu was launched.
            PopupMenuPlacement::setLauncher ([this] (juce::PopupMenu& m, const juce::PopupMenu::Options& o, std::function<void (int)> done)
            {
                shown = ShownMenu { m, o, std::move (done) };
            });

            // The same size as the default area in the placement test; the menu button sits at the
            // top right, so the host below it gets the height left over.
            content.setBounds (0, 0, 460, 378);
            content.addAndMakeVisible (host);
            content.addAndMakeVisible (menu);
            applyToLookAndFeel (lookAndFeel);
            menu.setLookAndFeel (&lookAndFeel);
            menu.setBounds (300, 4, 150, 24);
        }

        void TearDown() override
        {
            // Undoes the look-and-feel and the two hooks from SetUp, so later tests see the
            // default launcher and system source.
            menu.setLookAndFeel (nullptr);
            PopupMenuPlacement::setLauncher ({});
            setSystemDarkSource ({});
            apply ({ 0, 0 }, true);
        }

        // Only the item fields the tests check: id, text, tick, separator flag and the column
        // break after the item.
        struct Item { int id; juce::String text; bool ticked, separator, breakAfter; };

        // Flattens the menu's top-level items in order with JUCE's iterator, separators included,
        // so an index matches a row as laid out.
        static std::vector<Item> itemsOf (const juce::PopupMenu& m)
        {
            std::vector<Item> items;

            for (juce::PopupMenu::MenuItemIterator it (m); it.next();)
            {
                const auto& i = it.getItem();
                items.push_back ({ i.itemID, i.text, i.isTicked, i.isSeparator, i.shouldBreakAfter });
            }

            return items;
        }

        bool systemDark = true;
        TemporaryFolder temp;
        // The settings file the menu should write, derived from the same key and folder the menu
        // is built with, so file.exists() tells whether a choice was stored.
        const juce::File file { settings::settingsFile ({ "TAVOLI/Sostra", temp.folder }) };
        juce::Component content;
        PopupMenuPlacement::Host host;
        RoundedShapes<juce::LookAndFeel_V4> lookAndFeel;
        ThemeMenu menu { "TAVOLI/Sostra", temp.folder };
        std::optional<ShownMenu> shown;
    };
}

TEST_F (ThemeMenuTest, NamesTheCurrentThemeAndCarriesTheSettingsKey)
{
    EXPECT_EQ (menu.getName(), "Colour theme");
    EXPECT_EQ (menu.getButtonText(), "Catppuccin Mocha");
    EXPECT_EQ (menu.getTooltip(), "Choose the colour theme. Your choice is remembered.");
    EXPECT_EQ (settings::settingsFile (menu.settingsKey), file);
    EXPECT_EQ (menu.settingsFolder, "TAVOLI/Sostra");
    EXPECT_EQ (menu.overrideBaseDir, temp.folder);

    // Selection {5, 1} is family 5 in light mode; the button text follows the palette without any
    // menu interaction.
    apply ({ 5, 1 }, true);
    EXPECT_EQ (menu.getButtonText(), juce::String::fromUTF8 ("Ros\xc3\xa9 Pine Dawn"));
}

TEST_F (ThemeMenuTest, ModesThenFamiliesWithTheCurrentOnesTicked)
{
    // Mode 2 is Follow system, so the third mode item is the ticked one, and family 5 is the
    // ticked family.
    apply ({ 5, 2 }, true);

    for (auto compact : { false, true })
    {
        const auto items = itemsOf (menu.buildMenu (compact));
        // Full menu: 3 modes, a separator and 10 families. The compact menu drops the separator
        // and breaks after the last mode instead.
        ASSERT_EQ (items.size(), compact ? 13u : 14u);

        const std::vector<std::pair<int, const char*>> modes { { 1, "Dark" }, { 2, "Light" }, { 3, "Follow system" } };

        for (size_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ (items[i].id, modes[i].first);
            EXPECT_EQ (items[i].text, modes[i].second);
            EXPECT_EQ (items[i].ticked, i == 2);
            EXPECT_EQ (items[i].breakAfter, compact && i == 2) << "compact: the families form a second column";
        }

        // Families start after the separator in the full menu and directly after the modes in the
        // compact one; their ids run from 100 to 109 in family table order.
        const auto first = compact ? 3u : 4u;
        EXPECT_EQ (items[3].separator, ! compact);

        for (size_t f = 0; f < 10; ++f)
        {
            const auto& item = items[first + f];
            EXPECT_EQ (item.id, 100 + (int) f);
            EXPECT_EQ (item.text, juce::String::fromUTF8 (familyTable[f].displayName));
            EXPECT_EQ (item.ticked, f == 5);
        }
    }
}

// The full menu (3 x 24 + 2 + 10 x 24 + 4 = 318) needs a host taller than 347 pixels.
TEST_F (ThemeMenuTest, TwoColumnsWhenTheHostIsTooShort)
{
    struct Row { int contentHeight, hostHeight; bool twoColumns; };

    // The button sits at the top: the host spans from its bottom edge to the area's.
    const Row rows[] { { 379, 347, true }, { 380, 348, false }, { 300, 268, true }, { 600, 568, false } };

    for (const auto& row : rows)
    {
        content.setSize (460, row.contentHeight);
        // Cleared so that ASSERT_TRUE proves this iteration's showMenu launched a menu.
        shown.reset();
        menu.showMenu (menu);

        ASSERT_TRUE (shown.has_value());
        EXPECT_EQ (host.getHeight(), row.hostHeight);
        EXPECT_EQ (shown->options.getParentComponent(), &host);
        EXPECT_EQ (shown->options.getStandardItemHeight(), 24);
        // Columns come from the break after the third item, not from the options, so the maximum
        // stays at one.
        EXPECT_EQ (shown->options.getMaximumNumColumns(), 1);

        const auto items = itemsOf (shown->menu);
        EXPECT_EQ (items[2].breakAfter, row.twoColumns) << "content " << row.contentHeight;
        EXPECT_TRUE (menu.menuOpen);
        // Calling done with 0 acts as a dismissal, which must clear menuOpen.
        shown->done (0);
        EXPECT_FALSE (menu.menuOpen);
    }

    // In the compact menu the taller column is the 10 families, 10 x 24 + 4 = 244, against 318 for
    // the single column.
    EXPECT_EQ (menu.lookAndFeel.estimateMenuHeight (menu.buildMenu (false), shown->options), 318);
    EXPECT_EQ (menu.lookAndFeel.estimateMenuHeight (menu.buildMenu (true), shown->options), 244);
}

TEST_F (ThemeMenuTest, WithoutAHostTheFullMenuShows)
{
    // With no host in the content, showMenu passes no parent and builds the one-column menu even
    // in a 100-pixel area.
    content.removeChildComponent (&host);
    content.setSize (460, 100);
    menu.showMenu (menu);

    ASSERT_TRUE (shown.has_value());
    EXPECT_EQ (shown->options.getParentComponent(), nullptr);
    EXPECT_FALSE (itemsOf (shown->menu)[2].breakAfter);
}

TEST_F (ThemeMenuTest, AChoiceIsAppliedAndStoredOnce)
{
    struct Row
    {
        const char* name;
        Selection before;
        bool systemIsDark;
        int result;
        const char* expectedRow;
        const char* expectedFile;   // null: not written
    };

    // Mode ids are mode + 1 and family ids are 100 + family. Choosing what is already ticked, or
    // an id the menu lacks, changes nothing and writes nothing. Example: from {3, 1}, id 2 is
    // Light, mode 1, which is already current.
    const Row rows[]
    {
        { "dismissed", { 0, 0 }, true, 0, "catppuccin-mocha", nullptr },
        { "the ticked mode", { 3, 1 }, true, 2, "gruvbox-light", nullptr },
        { "the ticked family", { 3, 1 }, true, 103, "gruvbox-light", nullptr },
        { "an id the menu does not have", { 3, 1 }, true, 4, "gruvbox-light", nullptr },
        { "a family", { 0, 0 }, true, 102, "everforest-dark", R"({"ui": {"theme": "everforest", "themeMode": "dark"}, "schema": 1})" },
        { "a mode", { 7, 0 }, true, 2, "tokyo-night-day", R"({"ui": {"theme": "tokyo-night", "themeMode": "light"}, "schema": 1})" },
        { "follow a light system", { 9, 0 }, false, 3, "redmond-light", R"({"ui": {"theme": "redmond", "themeMode": "system"}, "schema": 1})" },
        { "follow a dark system", { 9, 1 }, true, 3, "redmond-dark", R"({"ui": {"theme": "redmond", "themeMode": "system"}, "schema": 1})" },
    };

    for (const auto& row : rows)
    {
        // Deleted so each row's file check sees only a write made in that row.
        file.deleteFile();
        // The same value goes to the source and to apply, so Follow system resolves the same way
        // before and after the choice.
        systemDark = row.systemIsDark;
        apply (row.before, row.systemIsDark);

        menu.showMenu (menu);
        ASSERT_TRUE (shown.has_value());
        shown->done (row.result);

        EXPECT_FALSE (menu.menuOpen) << row.name;
        // Example, follow a light system: from Redmond in dark mode, id 3 picks mode 2, and with
        // the system light the palette becomes redmond-light while themeMode stores system.
        EXPECT_STREQ (currentId(), row.expectedRow) << row.name;
        EXPECT_EQ (menu.getButtonText(), juce::String::fromUTF8 (themeTable[(size_t) currentPalette().tableRow].displayName)) << row.name;

        if (row.expectedFile == nullptr)
            EXPECT_FALSE (file.exists()) << row.name;
        else
            EXPECT_EQ (file.loadFileAsString(), row.expectedFile) << row.name;
    }
}

TEST_F (ThemeMenuTest, AResultAfterTheMenuIsGoneDoesNothing)
{
    // A second menu on the same settings, so destroying it leaves the fixture's menu alone.
    auto doomed = std::make_unique<ThemeMenu> ("TAVOLI/Sostra", temp.folder);
    content.addAndMakeVisible (*doomed);
    doomed->showMenu (*doomed);
    ASSERT_TRUE (shown.has_value());

    auto done = shown->done;
    shown.reset();   // the pop-up goes with its button, as a real one is dismissed
    doomed.reset();
    // Id 104 would pick a family, yet with the menu destroyed neither the palette nor the file
    // changes.
    done (104);

    EXPECT_STREQ (currentId(), "catppuccin-mocha");
    EXPECT_FALSE (file.exists());
}

TEST_F (ThemeMenuTest, ThePopupTakesTheButtonsColoursAndShowsSwatches)
{
    struct Row { Selection selection; bool systemIsDark; int variant; };
    // Mode 2 takes variant 0 on a dark system and 1 on a light one, matching the explicit modes 0
    // and 1.
    const Row rows[] { { { 2, 0 }, true, 0 }, { { 2, 1 }, true, 1 }, { { 2, 2 }, true, 0 }, { { 2, 2 }, false, 1 } };

    for (const auto& row : rows)
    {
        systemDark = row.systemIsDark;
        apply (row.selection, row.systemIsDark);
        applyToLookAndFeel (lookAndFeel);
        applyToPopupMenuLookAndFeel (menu.lookAndFeel, menu);

        auto& lf = menu.lookAndFeel;

        for (auto id : { juce::PopupMenu::backgroundColourId, juce::PopupMenu::textColourId, juce::PopupMenu::headerTextColourId,
                         juce::PopupMenu::highlightedBackgroundColourId, juce::PopupMenu::highlightedTextColourId })
            EXPECT_EQ (lf.findColour (id), lookAndFeel.findColour (id));

        EXPECT_EQ (lf.swatchOutline, lookAndFeel.findColour (juce::PopupMenu::textColourId).withAlpha (0.35f));
        ASSERT_EQ (lf.familySwatches.size(), 10u);
        ASSERT_EQ (lf.widenedItemTexts.size(), 10);

        for (int f = 0; f < 10; ++f)
        {
            // Swatches are keyed by item id; family f's variant sits at table row f * 2 + variant,
            // and dark means variant 0.
            EXPECT_EQ (lf.familySwatches[100 + f].colours[base], juce::Colour (themeTable[(size_t) (f * 2 + row.variant)].colours[base]));
            EXPECT_EQ (lf.familySwatches[100 + f].isDark, row.variant == 0);
        }
    }

    // Family items are 60 pixels wider than JUCE's ideal; modes and separators are not.
    auto& lf = menu.lookAndFeel;
    const juce::PopupMenu::Options options;
    int plainW = 0, plainH = 0, familyW = 0, familyH = 0, sepW = 0, sepH = 0;
    // The qualified call reaches the base class's sizing, which is the width a plain item gets;
    // the unqualified call goes to the menu look-and-feel's override.
    lf.juce::LookAndFeel_V4::getIdealPopupMenuItemSizeWithOptions ("Gruvbox", false, 24, plainW, plainH, options);
    lf.getIdealPopupMenuItemSizeWithOptions ("Gruvbox", false, 24, familyW, familyH, options);
    EXPECT_EQ (familyW, plainW + 60);
    EXPECT_EQ (familyH, 24);
    lf.juce::LookAndFeel_V4::getIdealPopupMenuItemSizeWithOptions ("Dark", false, 24, plainW, plainH, options);
    lf.getIdealPopupMenuItemSizeWithOptions ("Dark", false, 24, familyW, familyH, options);
    EXPECT_EQ (familyW, plainW);
    // A separator keeps a height of 2 whatever the standard item height.
    lf.getIdealPopupMenuItemSizeWithOptions ("Gruvbox", true, 24, sepW, sepH, options);
    EXPECT_EQ (sepH, 2);
}

TEST_F (ThemeMenuTest, FamilyItemsPaintFiveSwatchesAtTheirRightEnd)
{
    apply ({ 0, 0 }, true);
    applyToLookAndFeel (lookAndFeel);
    applyToPopupMenuLookAndFeel (menu.lookAndFeel, menu);

    // Painted on the pop-up's background colour, so any pixel that differs is ink from the item.
    const auto background = currentPalette().colour (mantle);
    const auto paintItem = [&] (int id, const juce::String& text)
    {
        auto image = testing_gui::blankImage (200, 24, background);
        juce::Graphics g (image);
        juce::PopupMenu::Item item (text);
        item.itemID = id;
        menu.lookAndFeel.drawPopupMenuItemWithOptions (g, { 0, 0, 200, 24 }, false, item, {});
        return image;
    };

    const auto family = paintItem (106, "Solarized");
    const auto& swatches = menu.lookAndFeel.familySwatches[106].colours;
    // Palette slots shown in the swatches, left to right.
    const int slots[] { base, surface0, mauve, teal, peach };

    for (int i = 0; i < 5; ++i)
    {
        // Swatch i starts 58 pixels from the right edge plus 10 per swatch, and +4 samples near
        // its middle. The last swatch starts at 182 and ends before the 10 empty pixels checked
        // below.
        const auto centre = family.getPixelAt (200 - 58 + 10 * i + 4, 12);
        EXPECT_TRUE (testing_gui::isNear (centre, swatches[(size_t) slots[i]], 2)) << "swatch " << i << ": " << centre;
    }

    EXPECT_EQ (testing_gui::countInk (family, { 190, 0, 10, 24 }, background, 3), 0) << "10 pixels free on the right";

    const auto mode = paintItem (1, "Dark");
    // Mode items get no swatches, so the 70 rightmost pixels must stay blank.
    EXPECT_EQ (testing_gui::countInk (mode, { 130, 0, 70, 24 }, background, 3), 0) << "no swatches on a mode item";
}
