/*
 * Tests theme sharing between installed sibling plug-ins. findSiblingPlugins lists the other
 * products' folders under a base folder. writeSiblingSelection, readSiblingTheme and
 * restoreSiblingTheme touch only the theme keys in a sibling file's "ui" section. While its share
 * toggle is on, a ThemePicker writes each preview into every sibling. On cancel or destruction it
 * puts back what each sibling held. The fixture resets the applied theme and openPickerCount
 * around every test, so a preview or open picker from one test cannot change the next.
 */
#include "kit/settings/Settings.h"
#include "kit/ui/ThemeButton.h"
#include "kit/ui/ThemeMenu.h"
#include "kit/ui/ThemePicker.h"
#include "kit/ui/ThemeSelection.h"
#include "kit/ui/ThemeSharing.h"
#include "support/MessagePump.h"
#include "support/StrictJson.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace tavoli;
using namespace tavoli::theme;

namespace
{
    /** The maker's plug-in folders under a fresh base folder, this product's among them. */
    class ThemeSharingTest : public ::testing::Test
    {
    protected:
        // Every test starts from the default theme applied globally.
        void SetUp() override      { apply ({ 0, 0 }, true); }
        // openPickerCount is zeroed because a picker shares only when no other picker is open; a
        // leftover count would hide every sibling.
        void TearDown() override   { openPickerCount = 0; apply ({ 0, 0 }, true); }

        // The bare product name is placed under the maker folder; keyOf below takes the same name
        // but includes the maker prefix in the key's path.
        juce::File folderOf (const juce::String& product) const   { return temp.folder.getChildFile ("TAVOLI").getChildFile (product); }
        juce::File fileOf (const juce::String& product) const     { return folderOf (product).getChildFile ("settings.json"); }
        SettingsKey keyOf (const juce::String& product) const     { return { "TAVOLI/" + product, temp.folder }; }

        // Installing only creates the folder; a folder without a settings file still counts as a
        // sibling.
        void install (const juce::String& product) const   { folderOf (product).createDirectory(); }

        void writeFile (const juce::String& product, const juce::String& text) const
        {
            install (product);
            ASSERT_TRUE (fileOf (product).replaceWithText (text, false, false, nullptr));
        }

        juce::String textOf (const juce::String& product) const   { return fileOf (product).loadFileAsString(); }

        // The siblings as the fixture's own product sees them from the temporary base.
        std::vector<SiblingPlugin> siblings() const   { return findSiblingPlugins ("TAVOLI/Sostra", temp.folder); }

        /** An editor's content with the theme button in its header. */
        struct Header
        {
            // The content is sized like an editor and the button is placed in its header, so
            // openPicker works on a laid-out button.
            explicit Header (ThemeMenu& owner) : button (std::make_unique<ThemeButton> (&owner))
            {
                content.setSize (460, 378);
                content.addAndMakeVisible (*button);
                button->setBounds (360, 8, 90, 24);
            }

            ThemePicker& open()
            {
                button->openPicker();
                EXPECT_NE (button->picker, nullptr);
                return *button->picker;
            }

            juce::Component content;
            std::unique_ptr<ThemeButton> button;
        };

        TemporaryFolder temp;
        ThemeMenu owner { "TAVOLI/Sostra", temp.folder };
    };

    // Keeps the order of the found siblings, so the tests check the order as well as the
    // membership.
    juce::StringArray foldersOf (const std::vector<SiblingPlugin>& siblings)
    {
        juce::StringArray folders;

        for (const auto& s : siblings)
            folders.add (s.settingsFolder);

        return folders;
    }
}

TEST_F (ThemeSharingTest, FindsTheOtherInstalledProductsInTableOrder)
{
    struct Row { const char* name; juce::String product; juce::StringArray installed, expected; };

    // The result follows the product table's order, not install order, and this product is always
    // skipped. Folder names match whole and case-sensitively. A product path with a further part
    // looks for that same part under each sibling.
    const Row rows[]
    {
        { "only this product installed", "TAVOLI/Sostra", { "TAVOLI/Sostra" }, {} },
        { "others in table order, this one skipped", "TAVOLI/Sostra",
          { "TAVOLI/Quessa", "TAVOLI/Sostra", "TAVOLI/Ambrit", "TAVOLI/Ornaty" },
          { "TAVOLI/Ornaty", "TAVOLI/Ambrit", "TAVOLI/Quessa" } },
        { "a folder without a settings file counts", "TAVOLI/Sostra", { "TAVOLI/ZelkaM" }, { "TAVOLI/ZelkaM" } },
        { "a product outside the table shares with nobody", "TAVOLI/Other", { "TAVOLI/Ornaty" }, {} },
        { "a folder that merely begins with a table folder", "TAVOLI/SostraBeta", { "TAVOLI/Ornaty" }, {} },
        { "a further part looks for the same part elsewhere", "TAVOLI/Sostra/beta",
          { "TAVOLI/Ornaty", "TAVOLI/Ambrit/beta", "TAVOLI/Sostra" }, { "TAVOLI/Ambrit/beta" } },
        { "folder names are case-sensitive", "tavoli/sostra", { "TAVOLI/Ornaty" }, {} },
        { "another product finds this one", "TAVOLI/Kessam", { "TAVOLI/Sostra", "TAVOLI/Kessam" }, { "TAVOLI/Sostra" } },
    };

    for (const auto& row : rows)
    {
        // A fresh base for each row, so one row's folders never show up in another.
        TemporaryFolder base;

        for (const auto& folder : row.installed)
            base.folder.getChildFile (folder).createDirectory();

        const auto found = findSiblingPlugins (row.product, base.folder);
        EXPECT_EQ (foldersOf (found), row.expected) << row.name;
    }

    install ("ZelkaP");
    const auto found = siblings();
    ASSERT_EQ (found.size(), 1u);
    // The display name comes from the table and differs from the folder name.
    EXPECT_EQ (found.front().displayName, "Zelka-P");
}

TEST_F (ThemeSharingTest, FindsSiblingsInTheUsersApplicationDataFolder)
{
    // With an empty base the search falls back to the user's application data folder. The assert
    // keeps this create-and-delete inside the test's home.
    const auto appData = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("TAVOLI");
    ASSERT_TRUE (appData.isAChildOf (juce::File::getSpecialLocation (juce::File::userHomeDirectory))) << "the test's home";
    appData.getChildFile ("Dorvel").createDirectory();

    const auto found = findSiblingPlugins ("TAVOLI/Sostra", {});
    // The folder is deleted before the check, so a failed expectation leaves nothing behind.
    appData.deleteRecursively();

    EXPECT_EQ (foldersOf (found), juce::StringArray ("TAVOLI/Dorvel"));
}

// Writing into another product's file changes its "ui" theme keys and nothing else.
TEST_F (ThemeSharingTest, ASiblingsFileKeepsEverythingElse)
{
    struct Row { const char* name; juce::String before; juce::String after; };

    const Row rows[]
    {
        { "others' keys and sections, and a newer schema, are kept",
          R"({"schema": 2, "ui": {"scale": 1.5, "theme": "dracula", "openGL": false}, "telemetry": {"install_id": "x"}})",
          R"({"schema": 2, "ui": {"scale": 1.5, "theme": "gruvbox", "openGL": false, "themeMode": "light"}, "telemetry": {"install_id": "x"}})" },
        { "a file without a schema gets none",
          R"({"ui": {"themeMode": "dark"}})",
          R"({"ui": {"themeMode": "light", "theme": "gruvbox"}})" },
        { "a missing ui is added",
          R"({"updates": {"latest_version": "2.0"}, "schema": 1})",
          R"({"updates": {"latest_version": "2.0"}, "schema": 1, "ui": {"theme": "gruvbox", "themeMode": "light"}})" },
        { "control characters stay JSON escapes (JUCE would write \\a)",
          R"({"ui": {"note": "a\u0007b\u001f"}, "label": "tab\u0009\u000a"})",
          R"({"ui": {"note": "a\u0007b\u001f", "theme": "gruvbox", "themeMode": "light"}, "label": "tab\u0009\u000a"})" },
    };

    for (const auto& row : rows)
    {
        writeFile ("Ornaty", row.before);
        // Obsolete files are planted beside the sibling's settings file to show that a sibling
        // write never removes them; only this product's own store may.
        for (auto* name : settings::obsoleteFiles)
            folderOf ("Ornaty").getChildFile (name).replaceWithText ("{}");

        // Family 3 with mode 1 becomes "gruvbox" and "light" in every expected text. Existing keys
        // stay in place and missing ones are appended. The schema stays as it was, including when
        // there is none.
        EXPECT_TRUE (writeSiblingSelection (keyOf ("Ornaty"), { 3, 1 })) << row.name;
        EXPECT_EQ (textOf ("Ornaty"), row.after) << row.name;
        // The output must also be standard JSON, which the control-character row checks for.
        EXPECT_TRUE (strict_json::isValid (textOf ("Ornaty"))) << row.name;

        for (auto* name : settings::obsoleteFiles)
            EXPECT_TRUE (folderOf ("Ornaty").getChildFile (name).exists()) << row.name << ": " << name << " is the sibling's";
    }

    // A folder without a settings file gets one with only the two keys.
    install ("Ambrit");
    // A file is created for an installed folder that has none, with a schema entry after ui.
    EXPECT_TRUE (writeSiblingSelection (keyOf ("Ambrit"), { 5, 2 }));
    EXPECT_EQ (textOf ("Ambrit"), R"({"ui": {"theme": "rose-pine", "themeMode": "system"}, "schema": 1})");

    // No folder is created for a product that is not installed.
    EXPECT_FALSE (writeSiblingSelection (keyOf ("Kessam"), { 5, 2 }));
    EXPECT_FALSE (folderOf ("Kessam").exists());
}

// A file the kit cannot read as an object is not its to judge: it is left as it is.
TEST_F (ThemeSharingTest, AnUnreadableSiblingFileIsLeftAlone)
{
    // Each text is either invalid JSON, not an object, or has a "ui" that is not an object; each
    // one makes read, write and restore fail.
    const juce::String texts[] { "{", "[1, 2]", "", "   ", "42", R"({"ui": "compact"})", R"({"ui": [1]})" };

    for (const auto& text : texts)
    {
        writeFile ("Ornaty", text);

        StoredTheme stored;
        EXPECT_FALSE (readSiblingTheme (keyOf ("Ornaty"), stored)) << text;
        EXPECT_FALSE (writeSiblingSelection (keyOf ("Ornaty"), { 1, 1 })) << text;
        EXPECT_FALSE (restoreSiblingTheme (keyOf ("Ornaty"), {}, { 0, 0 })) << text;
        EXPECT_EQ (textOf ("Ornaty"), text);
        // A count of one means no temporary or backup copy was left beside the file.
        EXPECT_EQ (folderOf ("Ornaty").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1) << text << ": nothing kept aside";

        // Nor is it shared with.
        ThemePicker picker (&owner, siblings());
        EXPECT_TRUE (picker.siblings.empty()) << text;
        EXPECT_FALSE (picker.shareToggle.isVisible()) << text;
        picker.selectFamily (4);
        picker.close (true);
        EXPECT_EQ (textOf ("Ornaty"), text);
    }
}

TEST_F (ThemeSharingTest, ThePickerSharesPreviewsAndApply)
{
    writeFile ("Ornaty", R"({"ui": {"theme": "dracula", "themeMode": "light", "scale": 2}, "schema": 1})");
    install ("Quessa");

    // Two siblings are found, one with a file and one that is only a folder. The share toggle
    // starts visible and on.
    ThemePicker picker (&owner, siblings());
    ASSERT_EQ (picker.siblings.size(), 2u);
    EXPECT_TRUE (picker.shareToggle.isVisible());
    EXPECT_TRUE (picker.shareToggle.getToggleState());
    EXPECT_EQ (picker.shareToggle.getName(), "Share theme");
    EXPECT_EQ (picker.shareToggle.getButtonText(), "Use it in my other TAVOLI plugins too");
    EXPECT_EQ (picker.preferredSize (24).height, 256);
    // At unit 18 this works out to max(180, 170) + 16 = 196.
    EXPECT_EQ (picker.preferredSize (18).height, std::max (180, 116 + 54) + 16);
    // The folder-only sibling gets no file until a preview is shared.
    EXPECT_FALSE (fileOf ("Quessa").exists()) << "opening writes nothing";

    int writes = 0;
    juce::String lastText;
    // Counts a write only when the file's text changed since the last look, so a repeated
    // selection can be shown to write nothing.
    const auto countWrites = [&]
    {
        if (textOf ("Ornaty") != lastText)
            ++writes;
        lastText = textOf ("Ornaty");
    };
    lastText = textOf ("Ornaty");

    picker.selectFamily (3);
    countWrites();
    // The preview keeps this product's mode 0 and reaches both siblings, and the sibling's own
    // "scale" survives.
    EXPECT_EQ (readSelection (keyOf ("Ornaty")), (Selection { 3, 0 }));
    EXPECT_EQ (readSelection (keyOf ("Quessa")), (Selection { 3, 0 }));
    EXPECT_EQ (settings::getValue (keyOf ("Ornaty"), keys::ui, "scale"), juce::var (2));

    picker.selectFamily (3);   // the selection shared last: no write
    countWrites();
    picker.selectMode (1);
    countWrites();
    // One write for family 3 and one for mode 1; the repeated family 3 wrote nothing.
    EXPECT_EQ (writes, 2);

    // The toggle off puts the earlier themes back; on again shares the preview.
    picker.shareToggle.setToggleState (false, juce::dontSendNotification);
    picker.shareToggle.onClick();
    // Turning the toggle off restores the first sibling's original values, which read as {1, 1}.
    // The folder-only sibling reads the defaults.
    EXPECT_EQ (readSelection (keyOf ("Ornaty")), (Selection { 1, 1 }));
    EXPECT_EQ (readSelection (keyOf ("Quessa")), (Selection { 0, 0 }));
    picker.selectFamily (6);
    EXPECT_EQ (readSelection (keyOf ("Ornaty")), (Selection { 1, 1 })) << "no sharing while off";
    picker.shareToggle.setToggleState (true, juce::dontSendNotification);
    picker.shareToggle.onClick();
    // Turning it on again writes the current preview: family 6 with the mode 1 chosen earlier.
    EXPECT_EQ (readSelection (keyOf ("Ornaty")), (Selection { 6, 1 }));

    picker.close (true);
    EXPECT_EQ (readSelection (keyOf ("Ornaty")), (Selection { 6, 1 }));
    // Apply keeps the shared preview in the sibling and also stores it for this product.
    EXPECT_EQ (readSelection (owner.settingsKey), (Selection { 6, 1 }));
}

TEST_F (ThemeSharingTest, ApplyWithoutAPreviewSharesTheCurrentTheme)
{
    install ("Dorvel");
    // A theme is applied before the picker opens; closing with apply and no preview still shares
    // it.
    apply ({ 8, 1 }, true);

    ThemePicker picker (&owner, siblings());
    picker.close (true);
    EXPECT_EQ (readSelection (keyOf ("Dorvel")), (Selection { 8, 1 }));
}

// Cancel gives every sibling back exactly what it had, even what this kit does not know.
TEST_F (ThemeSharingTest, CancelPutsBackTheSiblingsOwnValues)
{
    struct Row { const char* name; juce::String before, after; };

    // Cancel puts back the raw values, even unknown ids and non-text values. Keys that were
    // missing stay, with the default values, after the preview added them.
    const Row rows[]
    {
        { "a family this kit does not know", R"({"ui": {"theme": "nord", "themeMode": "dim"}})",
          R"({"ui": {"theme": "nord", "themeMode": "dim"}})" },
        { "values that are not text", R"({"ui": {"theme": 7, "themeMode": true}})",
          R"({"ui": {"theme": 7, "themeMode": true}})" },
        { "missing keys get the defaults", R"({"ui": {"scale": 1.25}})",
          R"({"ui": {"scale": 1.25, "theme": "catppuccin", "themeMode": "dark"}})" },
    };

    for (const auto& row : rows)
    {
        writeFile ("Ambrit", row.before);

        {
            // The picker is scoped so it is destroyed after Escape and before the file is read.
            ThemePicker picker (&owner, siblings());
            picker.selectFamily (2);
            picker.selectMode (1);
            ASSERT_EQ (readSelection (keyOf ("Ambrit")), (Selection { 2, 1 })) << row.name;
            picker.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        }

        EXPECT_EQ (textOf ("Ambrit"), row.after) << row.name;
    }

    // A folder without a file: the preview made one, Cancel leaves the defaults in it.
    fileOf ("Ambrit").deleteFile();
    {
        ThemePicker picker (&owner, siblings());
        picker.selectFamily (2);
        picker.close (false);
    }
    EXPECT_EQ (textOf ("Ambrit"), R"({"ui": {"theme": "catppuccin", "themeMode": "dark"}, "schema": 1})");
}

TEST_F (ThemeSharingTest, CancelWithoutASharedPreviewWritesNothing)
{
    writeFile ("Ambrit", R"({"ui": {"theme": "retro"}})");
    // The modification time is compared as well, so a rewrite of the same text would also be
    // caught.
    const auto before = fileOf ("Ambrit").getLastModificationTime();

    ThemePicker picker (&owner, siblings());
    // The toggle is off before any preview, so closing with cancel has nothing to put back and
    // must not touch the file.
    picker.shareToggle.setToggleState (false, juce::dontSendNotification);
    picker.selectFamily (5);
    picker.close (false);

    EXPECT_EQ (textOf ("Ambrit"), R"({"ui": {"theme": "retro"}})");
    EXPECT_EQ (fileOf ("Ambrit").getLastModificationTime(), before);
}

TEST_F (ThemeSharingTest, APickerDestroyedWhileOpenPutsTheSiblingsBack)
{
    writeFile ("Ornaty", R"({"ui": {"theme": "solarized", "themeMode": "light"}})");

    {
        // The picker is destroyed without close. Its destructor restores the sibling and reverts
        // the palette to the theme applied in SetUp.
        ThemePicker picker (&owner, siblings());
        picker.selectFamily (7);
    }

    EXPECT_EQ (textOf ("Ornaty"), R"({"ui": {"theme": "solarized", "themeMode": "light"}})");
    EXPECT_EQ (currentPalette().selection, (Selection { 0, 0 }));
}

// A choice made in the sibling while the picker is open is the sibling user's: Cancel keeps it.
TEST_F (ThemeSharingTest, CancelKeepsAChoiceMadeInTheSiblingMeanwhile)
{
    writeFile ("Ornaty", R"({"ui": {"theme": "dracula", "themeMode": "dark"}})");
    writeFile ("Ambrit", R"({"ui": {"theme": "dracula", "themeMode": "dark"}})");

    ThemePicker picker (&owner, siblings());
    picker.selectFamily (4);

    // A choice made by the sibling itself while the picker is open. Cancel restores only a sibling
    // whose file still holds the shared preview.
    ASSERT_TRUE (settings::updateSection (keyOf ("Ambrit"), keys::ui, [] (juce::DynamicObject& ui) { writeSelectionTo (ui, { 9, 1 }); }));
    picker.close (false);

    // Restored to the sibling's original values, which read as {1, 0}.
    EXPECT_EQ (readSelection (keyOf ("Ornaty")), (Selection { 1, 0 })) << "restored";
    EXPECT_EQ (readSelection (keyOf ("Ambrit")), (Selection { 9, 1 })) << "kept";
}

// Two pickers in one process: the second shares with nobody, so neither restores over the other.
TEST_F (ThemeSharingTest, ASecondPickerSharesWithNobody)
{
    writeFile ("Ornaty", R"({"ui": {"theme": "everforest", "themeMode": "dark"}})");

    ThemePicker first (&owner, siblings());
    ThemeMenu otherEditorsMenu { "TAVOLI/Sostra", temp.folder };
    // The first picker still counts as open, so the second one gets an empty sibling list.
    ThemePicker second (&otherEditorsMenu, siblings());

    EXPECT_EQ (first.siblings.size(), 1u);
    EXPECT_TRUE (second.siblings.empty());
    EXPECT_FALSE (second.shareToggle.isVisible());

    first.selectFamily (6);
    second.selectFamily (2);
    second.close (false);
    // The second picker's cancel did not restore over the first picker's preview of family 6.
    EXPECT_EQ (readSelection (keyOf ("Ornaty")), (Selection { 6, 0 })) << "the second picker left the first one's preview";

    first.close (false);
    // The first picker's cancel puts back the sibling's original values, which parse as {2, 0}.
    EXPECT_EQ (readSelection (keyOf ("Ornaty")), (Selection { 2, 0 }));
}

// Looking is not choosing: a picker dismissed before any theme or mode was tried (a click
// outside it, the button again, the editor closing) writes nothing into any file, this
// product's included. After a try, a click outside or on the button keeps and shares the
// theme, and the editor closing puts everything back.
TEST_F (ThemeSharingTest, LookingIsNotChoosing)
{
    // The sibling file carries an id this kit does not know, a newer schema and extra keys, so an
    // untouched file can be compared byte for byte.
    const juce::String ornaty = R"({"schema":7,"ui":{"theme":"future-theme-id","themeMode":"system","other":1},"extra":true})";
    const juce::String sostra = R"({"ui": {"theme": "gruvbox", "themeMode": "light", "scale": 1.5}, "schema": 1})";

    using Button = std::unique_ptr<ThemeButton>;

    // Each dismissal route, with whether it keeps a theme that was tried.
    struct Route { const char* name; std::function<void (Button&)> dismiss; bool keepsATriedTheme; };

    const Route routes[]
    {
        { "a click outside the panel", [] (Button& b)
            {
                auto& backdrop = *b->backdrop;
                // The mouse event is built directly at (2, 300), a point on the backdrop left of
                // the panel, which stands for a click outside it.
                backdrop.mouseDown ({ juce::Desktop::getInstance().getMainMouseSource(), { 2.0f, 300.0f }, {}, 0.0f, 0.0f, 0.0f,
                                      0.0f, 0.0f, &backdrop, &backdrop, juce::Time::getCurrentTime(), { 2.0f, 300.0f },
                                      juce::Time::getCurrentTime(), 1, false });
            }, true },
        { "a second click on the button", [] (Button& b) { b->onClick(); }, true },
        { "the owner closing the editor", [] (Button& b) { b->cancelPicker(); b.reset(); }, false },
        { "the button destroyed with the picker open", [] (Button& b) { b.reset(); }, false },
    };

    for (const auto& route : routes)
    {
        for (const bool tried : { false, true })
        {
            const auto name = juce::String (route.name) + (tried ? ", after a try" : ", only looking");
            writeFile ("Ornaty", ornaty);
            writeFile ("Sostra", sostra);
            // Family 3 in light mode is current before each opening, so a reverted palette can be
            // told apart from a kept preview.
            apply ({ 3, 1 }, true);

            Header header (owner);
            auto& picker = header.open();
            ASSERT_TRUE (picker.shareToggle.isVisible()) << name;

            if (tried)
                picker.selectFamily (5);

            route.dismiss (header.button);
            // Every route must end with the picker gone, or with the button itself gone.
            ASSERT_TRUE (header.button == nullptr || header.button->picker == nullptr) << name;

            StoredTheme sibling;
            ASSERT_TRUE (readSiblingTheme (keyOf ("Ornaty"), sibling)) << name;

            // The kept preview, family 5 in light mode, is applied, stored and shared. The
            // sibling's "other" key stays.
            if (tried && route.keepsATriedTheme)
            {
                EXPECT_EQ (currentPalette().selection, (Selection { 5, 1 })) << name;
                EXPECT_EQ (readSelection (owner.settingsKey), (Selection { 5, 1 })) << name;
                EXPECT_EQ (sibling.theme.toString(), "rose-pine") << name;
                EXPECT_EQ (sibling.themeMode.toString(), "light") << name;
                EXPECT_EQ (settings::readSection (keyOf ("Ornaty"), keys::ui).getProperty ("other", {}), juce::var (1)) << name;
            }
            else
            {
                // Otherwise the palette and this product's file are back as before, and the
                // sibling holds its original values again.
                EXPECT_EQ (currentPalette().selection, (Selection { 3, 1 })) << name;
                EXPECT_EQ (textOf ("Sostra"), sostra) << name;
                EXPECT_EQ (sibling.theme.toString(), "future-theme-id") << name;
                EXPECT_EQ (sibling.themeMode.toString(), "system") << name;

                // The sibling's text is byte-identical only when nothing was tried. After a try
                // and a restore only its values are checked.
                if (! tried)
                {
                    EXPECT_EQ (textOf ("Ornaty"), ornaty) << name;
                }
            }
        }
    }
}

// Only open pickers count: one reopened while the closed one still waits for its deletion
// shares as the first one did.
TEST_F (ThemeSharingTest, APickerReopenedAtOnceStillShares)
{
    writeFile ("Ornaty", R"({"ui": {"theme": "dracula", "themeMode": "light"}})");

    Header header (owner);
    header.open().selectFamily (2);
    // Apply closes the picker, but its deletion waits for a later message; openPickerCount is
    // already 0.
    header.button->picker->applyButton.onClick();
    ASSERT_NE (header.button->closingPicker, nullptr) << "deleted on a later message";
    EXPECT_EQ (openPickerCount, 0);

    // The reopened picker is the only open one, so it shares even while the closed one still
    // exists.
    auto& reopened = header.open();
    EXPECT_EQ (openPickerCount, 1);
    EXPECT_TRUE (reopened.shareToggle.isVisible());
    ASSERT_EQ (reopened.siblings.size(), 1u);

    reopened.selectFamily (7);
    EXPECT_EQ (readSelection (keyOf ("Ornaty")), (Selection { 7, 0 }));
    header.button->cancelPicker();
    // Cancel restores what the sibling held when this picker opened, which is the first picker's
    // applied family 2.
    EXPECT_EQ (readSelection (keyOf ("Ornaty")), (Selection { 2, 0 })) << "what the first picker left there";

    // Pumps messages for up to 5000 ms until the deferred deletion has run, so no closing picker
    // outlives the test.
    ASSERT_TRUE (message_pump::until ([&] { return header.button->closingPicker == nullptr; }, 5000));
}

#if JUCE_LINUX
// Without a runtime folder the store's locks live in the user's cache: a picker that opened,
// shared and was cancelled, and one that applied, leave nothing in any product's folder but
// its settings file.
TEST_F (ThemeSharingTest, NoLockFileInAnyProductFolder)
{
    // The runtime folder variable is saved and unset so the store's locks go to the user's cache.
    // It is set again before the checks.
    const auto runtime = juce::SystemStats::getEnvironmentVariable ("XDG_RUNTIME_DIR", {});
    unsetenv ("XDG_RUNTIME_DIR");

    writeFile ("Ornaty", R"({"ui": {"theme": "dracula", "themeMode": "light"}})");
    writeFile ("Sostra", R"({"ui": {"theme": "gruvbox", "themeMode": "dark"}, "schema": 1})");
    install ("Quessa");

    // One picker cancels its preview of family 4 and the next applies it.
    for (const bool applies : { false, true })
    {
        ThemePicker picker (&owner, siblings());
        picker.selectFamily (4);
        picker.close (applies);
    }

    setenv ("XDG_RUNTIME_DIR", runtime.toRawUTF8(), 1);

    for (auto* product : { "Ornaty", "Sostra", "Quessa" })
    {
        juce::StringArray names;

        // Each product folder is listed non-recursively; only "settings.json" may be in it.
        for (const auto& f : folderOf (product).findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            names.add (f.getFileName());

        EXPECT_EQ (names.joinIntoString (", "), "settings.json") << product;
    }

    // After the cancel and then the apply, this product and the folder-only sibling both hold
    // family 4 with mode 0.
    EXPECT_EQ (readSelection (keyOf ("Sostra")), (Selection { 4, 0 }));
    EXPECT_EQ (readSelection (keyOf ("Quessa")), (Selection { 4, 0 }));
}
#endif
