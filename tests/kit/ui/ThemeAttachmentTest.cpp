/*
 * Tests for ThemeAttachment, which keeps the process's current palette in step with the theme
 * choice stored in a product's settings file. Each test builds an attachment over a fixture's
 * temporary settings file, then writes that file the way other processes would. It triggers a look
 * through syncWithSharedTheme, timerCallback, mouseEnter or systemDarkModeChanged, and checks the
 * current palette's table id. The checks cover when a look rereads the file, which file states it
 * skips, and how a failed save or an open picker changes what is applied. The fixture resets the
 * palette before and after each test and installs a system dark-mode source the test controls.
 */
#include "kit/settings/AtomicReplace.h"
#include "kit/settings/Settings.h"
#include "kit/ui/SystemDarkMode.h"
#include "kit/ui/ThemeAttachment.h"
#include "kit/ui/ThemeMenu.h"
#include "kit/ui/ThemePicker.h"
#include "kit/ui/ThemeSelection.h"
#include "support/HeldSettingsLock.h"
#include "support/MessagePump.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace tavoli;
using namespace tavoli::theme;

namespace
{
    // Looks up the current palette's table row and returns that row's id, the string every check
    // below compares against.
    const char* currentId()   { return themeTable[(size_t) currentPalette().tableRow].id; }

    /** A product's settings file in a fresh folder, an owner for the attachment and a system
        whose dark mode the test sets. */
    class ThemeAttachmentTest : public ::testing::Test
    {
    protected:
        // Starts each test from the selection the tests read as "catppuccin-mocha" and routes
        // dark-mode queries to this fixture's systemDark flag.
        void SetUp() override
        {
            apply ({ 0, 0 }, true);
            // The lambda captures this, so TearDown must clear the source before the fixture is
            // destroyed.
            setSystemDarkSource ([this] { return systemDark; });
        }

        void TearDown() override
        {
            // Clears the source first, because the installed lambda points into a fixture that is
            // about to go away, then resets the picker count one test raises.
            setSystemDarkSource ({});
            openPickerCount = 0;
            apply ({ 0, 0 }, true);
        }

        /** Another process's whole-file write. */
        void writeFile (const juce::String& text) const
        {
            // The settings file's folder may not exist yet in a fresh temporary folder, and the
            // write fails without it.
            file.getParentDirectory().createDirectory();
            ASSERT_TRUE (file.replaceWithText (text, false, false, nullptr));
        }

        void writeUi (const char* theme, const char* mode, const juce::String& more = {}) const
        {
            writeFile (uiText (theme, mode, more));
        }

        static juce::String uiText (const char* theme, const char* mode, const juce::String& more = {})
        {
            // For example, uiText ("gruvbox", "light") gives {"ui": {"theme": "gruvbox",
            // "themeMode": "light"}}. Any more text goes after the ui object and before the last
            // brace, so it must begin with a comma.
            return juce::String (R"({"ui": {"theme": ")") + theme + R"(", "themeMode": ")" + mode + "\"}" + more + "}";
        }

        // Read by the dark-mode source installed in SetUp, so a test flips the system's answer by
        // assigning this.
        bool systemDark = true;
        TemporaryFolder temp;
        const SettingsKey key { "TAVOLI/Sostra", temp.folder };
        // The settings path is derived from the key, so it points into the temporary folder.
        const juce::File file { settings::settingsFile (key) };
        juce::Component owner;
    };

    // Counts palette change notifications. It joins the listener list on construction and leaves
    // it on destruction, so it must not outlive the palette. onChange runs after the increment, so
    // it sees count == 1 on the first call.
    struct ChangeCounter : Listener
    {
        ChangeCounter()            { currentPalette().listeners.add (this); }
        ~ChangeCounter() override  { removeListener (this); }
        void themeChanged() override   { ++count; if (onChange) onChange(); }
        int count = 0;
        std::function<void()> onChange;
    };
}

TEST_F (ThemeAttachmentTest, AppliesTheStoredChoiceAndRecoloursOnChanges)
{
    writeUi ("gruvbox", "light");

    ThemeAttachment attachment (owner, key);
    EXPECT_STREQ (currentId(), "gruvbox-light");
    // Popup menus get the palette's mantle colour at alpha 254, not fully opaque.
    EXPECT_EQ (juce::Desktop::getInstance().getDefaultLookAndFeel().findColour (juce::PopupMenu::backgroundColourId),
               currentPalette().colour (mantle).withAlpha ((juce::uint8) 254));

    int told = 0;
    attachment.onThemeChanged = [&] { ++told; };
    // A palette change made elsewhere reaches the attachment, which calls onThemeChanged once and
    // recolours the default look and feel.
    apply ({ 1, 0 }, true);
    EXPECT_EQ (told, 1);
    EXPECT_EQ (juce::Desktop::getInstance().getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
               currentPalette().colour (base));
}

TEST_F (ThemeAttachmentTest, TheTimerPicksUpAThemeStoredElsewhere)
{
    ThemeAttachment attachment (owner, key);
    // Written after construction, so only the attachment's own timer can pick it up. Dracula in
    // light mode has the id "alucard".
    writeUi ("dracula", "light");

    // Pumps messages for up to 5000 ms until the timer has applied the file.
    EXPECT_TRUE (message_pump::until ([] { return std::strcmp (currentId(), "alucard") == 0; }, 5000));
}

// Each row is a sequence of file states, one look at the file after each.
TEST_F (ThemeAttachmentTest, LooksAtTheFile)
{
    struct Step { juce::String text; const char* expectedRow; };
    struct Row { const char* name; std::vector<Step> steps; };

    const juce::String telemetry = R"(, "telemetry": {"install_id": "x"})";

    const std::vector<Row> rows
    {
        { "another writer's theme is applied at the next look",
          { { R"({"ui": {"theme": "gruvbox", "themeMode": "light"}})", "gruvbox-light" } } },
        { "a file cut after its brace is skipped until it is whole",
          { { "{", "catppuccin-mocha" },
            { "{", "catppuccin-mocha" },
            { R"({"ui": {"theme": "everforest", "themeMode": "dark"}})", "everforest-dark" } } },
        { "text that is not an object is skipped",
          { { "[1, 2]", "catppuccin-mocha" }, { "", "catppuccin-mocha" } } },
        { "unknown ids read as the defaults",
          { { R"({"ui": {"theme": "retro", "themeMode": "dark"}})", "retro-dark" },
            { R"({"ui": {"theme": "Retro", "themeMode": "Dark"}})", "catppuccin-mocha" } } },
        { "a file without ui reads as the defaults",
          { { R"({"ui": {"theme": "retro", "themeMode": "dark"}})", "retro-dark" },
            { R"({"schema": 1})", "catppuccin-mocha" } } },
    };

    // Each row gets a reset palette, no file and a new attachment, so nothing a row reads carries
    // into the next.
    for (const auto& row : rows)
    {
        apply ({ 0, 0 }, true);
        file.deleteFile();
        ThemeAttachment attachment (owner, key);

        for (const auto& step : row.steps)
        {
            writeFile (step.text);
            // A look happens after every write, so a skipped state leaves the previous palette in
            // place.
            attachment.syncWithSharedTheme();
            EXPECT_STREQ (currentId(), step.expectedRow) << row.name << " after " << step.text;
        }
    }
}

TEST_F (ThemeAttachmentTest, TheSameChoiceWithOtherChangesAppliesNothing)
{
    writeUi ("solarized", "dark");
    ThemeAttachment attachment (owner, key);
    ChangeCounter changes;

    // The extra keys change the file's text but not its choice, so no listener may be told.
    writeUi ("solarized", "dark", R"(, "telemetry": {"install_id": "x"})");
    attachment.syncWithSharedTheme();
    writeUi ("solarized", "dark", R"(, "ui2": {"scale": 2})");
    attachment.syncWithSharedTheme();

    EXPECT_EQ (changes.count, 0);
    EXPECT_STREQ (currentId(), "solarized-dark");
}

// The palette is brought back to the file's choice whenever the two differ, whoever moved it:
// nothing this process stored or previewed earlier counts against a later file.
TEST_F (ThemeAttachmentTest, ThePaletteFollowsTheFile)
{
    {
        SCOPED_TRACE ("this instance stores a choice, another stores the earlier one again before the next look");
        writeUi ("gruvbox", "dark");
        ThemeAttachment attachment (owner, key);
        ASSERT_STREQ (currentId(), "gruvbox-dark");

        // This instance stores a different choice and applies it. The file is then rewritten to
        // the text it held when the attachment was built, and the look must still bring the
        // palette back to it.
        ASSERT_TRUE (writeSelection (key, { 6, 1 }));
        apply ({ 6, 1 }, true);
        writeUi ("gruvbox", "dark");

        attachment.syncWithSharedTheme();
        EXPECT_STREQ (currentId(), "gruvbox-dark");
    }

    {
        SCOPED_TRACE ("two editors' pickers cancelled in turn");
        apply ({ 0, 0 }, true);
        writeUi ("catppuccin", "dark");
        // Two menus over the same product and folder stand for two editors sharing one palette.
        ThemeMenu menuA ("TAVOLI/Sostra", temp.folder), menuB ("TAVOLI/Sostra", temp.folder);
        ThemeAttachment attachmentA (owner, key);
        juce::Component ownerB;
        ThemeAttachment attachmentB (ownerB, key);

        {
            ThemePicker a (&menuA, {});
            a.selectFamily (1);
            // B is opened while A's preview of family 1 is current, so cancelling B restores that
            // preview rather than the file's choice.
            ThemePicker b (&menuB, {});   // opens on A's preview
            a.close (false);
            b.close (false);
            ASSERT_STREQ (currentId(), "dracula") << "what B opened with";
        }

        // Both looks must restore the file's choice even though neither attachment moved the
        // palette.
        attachmentA.syncWithSharedTheme();
        attachmentB.syncWithSharedTheme();
        EXPECT_STREQ (currentId(), "catppuccin-mocha");
        // Cancelling must not write, so the file text is unchanged.
        EXPECT_EQ (file.loadFileAsString(), uiText ("catppuccin", "dark")) << "nothing stored";
    }
}

// A theme whose save failed stays for the running process: the older choice still in the file
// does not undo it, even after other changes to the file, but a new choice in the file counts.
TEST_F (ThemeAttachmentTest, AFailedSaveIsNotUndoneByTheOlderChoice)
{
    writeUi ("gruvbox", "dark");
    ThemeAttachment attachment (owner, key);

    // Another holder keeps the file's lock, so the store gives up.
    testing_settings::HeldSettingsLock peer (file);
    // The peer holds the file's lock, so this store returns false. The lock is released at once so
    // the test's later writes can proceed.
    const bool saved = writeSelection (key, { 8, 1 });
    peer.release();
    ASSERT_FALSE (saved);
    apply ({ 8, 1 }, true);

    attachment.syncWithSharedTheme();
    // Neither the direct look nor the timer may put back the gruvbox choice still in the file.
    attachment.timerCallback();
    EXPECT_STREQ (currentId(), "cupertino-light");

    writeUi ("gruvbox", "dark", R"(, "telemetry": {"install_id": "x"})");
    attachment.syncWithSharedTheme();
    EXPECT_STREQ (currentId(), "cupertino-light") << "other changes to the file";

    writeUi ("tokyo-night", "light");
    attachment.syncWithSharedTheme();
    EXPECT_STREQ (currentId(), "tokyo-night-day") << "a new choice in the file still counts";

    // Once a different choice has been read from the file, the old one counts as new again.
    writeUi ("gruvbox", "dark");
    attachment.syncWithSharedTheme();
    EXPECT_STREQ (currentId(), "gruvbox-dark") << "and so does the older one, once the failed choice is gone";
}

// An unchanged file is neither read nor parsed again: a text changed in place behind the
// look's back, with its size, its identity and its time kept, is not seen. Any change of
// these is seen at the next look, a replaced file of the same size in the same second too.
TEST_F (ThemeAttachmentTest, LooksAtTheFileOnlyWhenItChanged)
{
    // Pads text with spaces up to size, for example a 50-character text padded to 60 gets 10
    // spaces, so different texts share one file size.
    const auto sameSize = [] (juce::String text, int size) { return text + juce::String::repeatedString (" ", size - text.length()); };
    // Dropping the last 9 characters leaves JSON cut before its end, which the attachment must
    // skip.
    const auto cut = uiText ("everforest", "dark").dropLastCharacters (9);
    const auto valid = uiText ("gruvbox", "dark");
    // The extra 4 characters leave room for the later size - 1 rewrites to still fit the padding.
    const auto size = std::max (cut.length(), valid.length()) + 4;
    // A whole second one minute in the past. Every write below is stamped with it, so the time
    // differs only where a test sets another.
    const juce::Time second (juce::Time::getCurrentTime().toMilliseconds() / 1000 * 1000 - 60000);

    // Behind the look's back: the same file, size and time.
    const auto rewriteInPlace = [&] (const juce::String& text)
    {
        {
            // Opening the existing file and truncating it keeps the same file identity, unlike the
            // replace below.
            juce::FileOutputStream out (file);
            ASSERT_TRUE (out.openedOk());
            out.setPosition (0);
            ASSERT_TRUE (out.truncate().wasOk());
            ASSERT_TRUE (out.writeText (text, false, false, nullptr));
        }

        ASSERT_TRUE (file.setLastModificationTime (second));
    };

    // As every writer of the kit does: a new file put in place in one step.
    const auto replace = [&] (const juce::String& text)
    {
        // Writes a sibling temporary file and swaps it in, so the file's identity changes while
        // its size and time stay the same.
        juce::TemporaryFile temp (file);
        ASSERT_TRUE (temp.getFile().replaceWithText (text, false, false, nullptr));
        ASSERT_TRUE (temp.getFile().setLastModificationTime (second));
        ASSERT_TRUE (settings::replaceAtomically (temp));
    };

    struct Row { const char* name; juce::String first; const char* expectedFirst; };

    const Row rows[]
    {
        { "a valid file", sameSize (valid, size), "gruvbox-dark" },
        { "a file cut before its end", sameSize (cut, size), "catppuccin-mocha" },
    };

    file.getParentDirectory().createDirectory();

    for (const auto& row : rows)
    {
        apply ({ 0, 0 }, true);
        file.deleteFile();
        ThemeAttachment attachment (owner, key);

        replace (row.first);
        attachment.syncWithSharedTheme();
        ASSERT_STREQ (currentId(), row.expectedFirst) << row.name;

        rewriteInPlace (sameSize (uiText ("dracula", "light"), size));
        // Only the content differs from the previous state, which is what must go unnoticed.
        ASSERT_EQ (file.getSize(), size) << row.name;
        attachment.syncWithSharedTheme();
        // mouseEnter is another trigger for a look, and it must not reread an unchanged file
        // either.
        attachment.mouseEnter ({ juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &owner, &owner, juce::Time(), {}, juce::Time(), 1, false });
        EXPECT_STREQ (currentId(), row.expectedFirst) << row.name << ": not read again";

        replace (sameSize (uiText ("retro", "light"), size));
        attachment.syncWithSharedTheme();
        EXPECT_STREQ (currentId(), "retro-light") << row.name << ": a new file of the same size and time";

        rewriteInPlace (sameSize (uiText ("solarized", "light"), size - 1));
        attachment.syncWithSharedTheme();
        EXPECT_STREQ (currentId(), "solarized-light") << row.name << ": another size";

        rewriteInPlace (sameSize (uiText ("redmond", "light"), size - 1));
        // The same size as the previous rewrite, so only the one-second time change can reveal it.
        ASSERT_TRUE (file.setLastModificationTime (second + juce::RelativeTime::seconds (1)));
        attachment.syncWithSharedTheme();
        EXPECT_STREQ (currentId(), "redmond-light") << row.name << ": another time";
    }
}

// A write that lands while the attachment is being built: here another editor of the process,
// told of the theme the attachment applies, stores a choice of its own.
TEST_F (ThemeAttachmentTest, AWriteDuringConstructionIsSeenAtTheFirstLook)
{
    writeUi ("rose-pine", "dark");

    ChangeCounter otherEditor;
    // The first notification comes from the attachment's constructor applying rose-pine dark, and
    // this listener then stores light while construction is still under way.
    otherEditor.onChange = [&] { if (otherEditor.count == 1) writeUi ("rose-pine", "light"); };

    ThemeAttachment attachment (owner, key);
    // Rose-pine in dark mode has the id "rose-pine-main".
    ASSERT_STREQ (currentId(), "rose-pine-main");

    // The first timer look must see the write made during construction, giving "rose-pine-dawn".
    attachment.timerCallback();
    EXPECT_STREQ (currentId(), "rose-pine-dawn");
}

TEST_F (ThemeAttachmentTest, NothingIsReadWhileAPickerExists)
{
    ThemeAttachment attachment (owner, key);

    // While the count is nonzero, neither sync nor mouseEnter reads the file, so the palette keeps
    // its reset value.
    openPickerCount = 1;
    writeUi ("redmond", "light");
    attachment.syncWithSharedTheme();
    attachment.mouseEnter ({ juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &owner, &owner, juce::Time(), {}, juce::Time(), 1, false });
    EXPECT_STREQ (currentId(), "catppuccin-mocha");

    openPickerCount = 0;
    // Once no picker is open, the next look applies the choice written meanwhile.
    attachment.syncWithSharedTheme();
    EXPECT_STREQ (currentId(), "redmond-light");
}

TEST_F (ThemeAttachmentTest, FollowSystemSwitchesWithTheSystem)
{
    writeUi ("dracula", "system");
    // In system mode the light variant follows from systemDark being false, so dracula reads as
    // "alucard".
    systemDark = false;

    ThemeAttachment attachment (owner, key);
    EXPECT_STREQ (currentId(), "alucard");

    systemDark = true;
    // The attachment reapplies the stored family with the new system answer.
    systemDarkModeChanged();
    EXPECT_STREQ (currentId(), "dracula");

    // A fixed mode does not follow.
    apply ({ 1, 1 }, true);
    systemDark = false;
    systemDarkModeChanged();
    EXPECT_STREQ (currentId(), "alucard");
    systemDark = true;
    systemDarkModeChanged();
    EXPECT_STREQ (currentId(), "alucard");

    // Following the system only changes the palette and never writes the file.
    EXPECT_EQ (file.loadFileAsString(), R"({"ui": {"theme": "dracula", "themeMode": "system"}})") << "the file is not touched";
}

TEST_F (ThemeAttachmentTest, LeavesEveryListOnDestruction)
{
    const auto listenersBefore = currentPalette().listeners.size();

    {
        ThemeAttachment attachment (owner, key);
        EXPECT_EQ (currentPalette().listeners.size(), listenersBefore + 1);
    }

    EXPECT_EQ (currentPalette().listeners.size(), listenersBefore);
    // After destruction, a system change must not reach the attachment, which has already left the
    // listener lists.
    systemDarkModeChanged();   // would call a destroyed listener
}
