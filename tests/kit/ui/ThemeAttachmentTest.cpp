#include "kit/settings/Settings.h"
#include "kit/ui/SystemDarkMode.h"
#include "kit/ui/ThemeAttachment.h"
#include "kit/ui/ThemeSelection.h"
#include "support/MessagePump.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace tavoli;
using namespace tavoli::theme;

namespace
{
    const char* currentId()   { return themeTable[(size_t) currentPalette().tableRow].id; }

    /** A product's settings file in a fresh folder, an owner for the attachment and a system
        whose dark mode the test sets. */
    class ThemeAttachmentTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            apply ({ 0, 0 }, true);
            setSystemDarkSource ([this] { return systemDark; });
        }

        void TearDown() override
        {
            setSystemDarkSource ({});
            openPickerCount = 0;
            apply ({ 0, 0 }, true);
        }

        /** Another process's whole-file write. */
        void writeFile (const juce::String& text) const
        {
            file.getParentDirectory().createDirectory();
            ASSERT_TRUE (file.replaceWithText (text, false, false, nullptr));
        }

        void writeUi (const char* theme, const char* mode, const juce::String& more = {}) const
        {
            writeFile (juce::String (R"({"ui": {"theme": ")") + theme + R"(", "themeMode": ")" + mode + "\"}" + more + "}");
        }

        bool systemDark = true;
        TemporaryFolder temp;
        const SettingsKey key { "TAVOLI/Sostra", temp.folder };
        const juce::File file { settings::settingsFile (key) };
        juce::Component owner;
    };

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
    EXPECT_EQ (juce::Desktop::getInstance().getDefaultLookAndFeel().findColour (juce::PopupMenu::backgroundColourId),
               currentPalette().colour (mantle).withAlpha ((juce::uint8) 254));

    int told = 0;
    attachment.onThemeChanged = [&] { ++told; };
    apply ({ 1, 0 }, true);
    EXPECT_EQ (told, 1);
    EXPECT_EQ (juce::Desktop::getInstance().getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
               currentPalette().colour (base));
}

TEST_F (ThemeAttachmentTest, TheTimerPicksUpAThemeStoredElsewhere)
{
    ThemeAttachment attachment (owner, key);
    writeUi ("dracula", "light");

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

    for (const auto& row : rows)
    {
        apply ({ 0, 0 }, true);
        file.deleteFile();
        ThemeAttachment attachment (owner, key);

        for (const auto& step : row.steps)
        {
            writeFile (step.text);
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

    // The palette moved on without the file (a preview elsewhere in the process, say).
    apply ({ 2, 0 }, true);
    ASSERT_EQ (changes.count, 1);

    writeUi ("solarized", "dark", R"(, "telemetry": {"install_id": "x"})");
    attachment.syncWithSharedTheme();
    writeUi ("solarized", "dark", R"(, "ui2": {"scale": 2})");
    attachment.syncWithSharedTheme();

    EXPECT_EQ (changes.count, 1);
    EXPECT_STREQ (currentId(), "everforest-dark");
}

// A theme whose save failed stays for the running process.
TEST_F (ThemeAttachmentTest, AFailedSaveIsNotUndoneByTheOlderChoice)
{
    writeUi ("gruvbox", "dark");
    ThemeAttachment attachment (owner, key);

    apply ({ 8, 1 }, true);   // chosen here; the write did not reach the file
    attachment.syncWithSharedTheme();
    attachment.timerCallback();
    EXPECT_STREQ (currentId(), "cupertino-light");

    writeUi ("gruvbox", "dark", R"(, "telemetry": {"install_id": "x"})");
    attachment.syncWithSharedTheme();
    EXPECT_STREQ (currentId(), "cupertino-light") << "other changes to the file";

    writeUi ("tokyo-night", "light");
    attachment.syncWithSharedTheme();
    EXPECT_STREQ (currentId(), "tokyo-night-day") << "a new choice in the file still counts";
}

// A write that lands while the attachment is being built: here another editor of the process,
// told of the theme the attachment applies, stores a choice of its own.
TEST_F (ThemeAttachmentTest, AWriteDuringConstructionIsSeenAtTheFirstLook)
{
    writeUi ("rose-pine", "dark");

    ChangeCounter otherEditor;
    otherEditor.onChange = [&] { if (otherEditor.count == 1) writeUi ("rose-pine", "light"); };

    ThemeAttachment attachment (owner, key);
    ASSERT_STREQ (currentId(), "rose-pine-main");

    attachment.timerCallback();
    EXPECT_STREQ (currentId(), "rose-pine-dawn");
}

TEST_F (ThemeAttachmentTest, NothingIsReadWhileAPickerExists)
{
    ThemeAttachment attachment (owner, key);

    openPickerCount = 1;
    writeUi ("redmond", "light");
    attachment.syncWithSharedTheme();
    attachment.mouseEnter ({ juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &owner, &owner, juce::Time(), {}, juce::Time(), 1, false });
    EXPECT_STREQ (currentId(), "catppuccin-mocha");

    openPickerCount = 0;
    attachment.syncWithSharedTheme();
    EXPECT_STREQ (currentId(), "redmond-light");
}

TEST_F (ThemeAttachmentTest, FollowSystemSwitchesWithTheSystem)
{
    writeUi ("dracula", "system");
    systemDark = false;

    ThemeAttachment attachment (owner, key);
    EXPECT_STREQ (currentId(), "alucard");

    systemDark = true;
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
    systemDarkModeChanged();   // would call a destroyed listener
}
