// The kit's theme controls in a real window on the tests' display (the CTest fixture
// "display"), driven by real mouse and keyboard input; what the screen shows is saved.
#include "kit/settings/Settings.h"
#include "kit/ui/ColourMeasures.h"
#include "kit/ui/PopupMenuPlacement.h"
#include "kit/ui/ThemeAttachment.h"
#include "kit/ui/ThemeButton.h"
#include "kit/ui/ThemeMenu.h"
#include "kit/ui/ThemeSelection.h"
#include "support/InputEvents.h"
#include "support/MessagePump.h"
#include "support/Pixels.h"
#include "support/ScreenCapture.h"
#include "support/Screenshots.h"
#include "support/ShownWindow.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

using namespace tavoli;
using namespace tavoli::theme;

namespace
{
    const char* currentId()   { return themeTable[(size_t) currentPalette().tableRow].id; }

    /** The editor's look for the header buttons: the theme menu draws its own text. */
    struct HeaderLookAndFeel : RoundedShapes<juce::LookAndFeel_V4>
    {
        void drawButtonText (juce::Graphics& g, juce::TextButton& b, bool highlighted, bool down) override
        {
            if (dynamic_cast<ThemeMenu*> (&b) == nullptr)
                RoundedShapes::drawButtonText (g, b, highlighted, down);
        }
    };

    /** An editor's content at its logical size: a header with a focusable button, the theme
        menu, the theme button and the pop-up host, and the theme attachment that applies the
        stored theme and recolours on every change. */
    struct Content : juce::Component
    {
        Content (int height, const juce::File& settingsBase)
            : themeMenu ("TAVOLI/Sostra", settingsBase),
              attachment (*this, themeMenu.settingsKey)
        {
            setSize (460, height);
            applyToLookAndFeel (lookAndFeel);
            setLookAndFeel (&lookAndFeel);
            attachment.onThemeChanged = [this] { applyToLookAndFeel (lookAndFeel); };

            other.setWantsKeyboardFocus (true);
            addAndMakeVisible (other);
            addAndMakeVisible (themeMenu);
            addAndMakeVisible (themeButton);
            addAndMakeVisible (host);

            other.setBounds (10, 8, 60, 24);
            themeMenu.setBounds (90, 8, 190, 24);
            themeButton.setBounds (360, 8, 90, 24);
        }

        ~Content() override   { setLookAndFeel (nullptr); }

        void paint (juce::Graphics& g) override   { g.fillAll (currentPalette().colour (base)); }

        HeaderLookAndFeel lookAndFeel;
        juce::TextButton other { "Other" };
        ThemeMenu themeMenu;
        ThemeButton themeButton { &themeMenu };
        PopupMenuPlacement::Host host;
        ThemeAttachment attachment;
    };

    /** The content at its logical size in a frame, drawn through a scale transform as the
        editor draws its content. */
    struct ScaledFrame
    {
        ScaledFrame (Content& content, int scale)
        {
            frame.setSize (content.getWidth() * scale, content.getHeight() * scale);
            frame.addAndMakeVisible (content);
            content.setTransform (juce::AffineTransform::scale ((float) scale));
        }

        ~ScaledFrame()   { frame.removeAllChildren(); }

        juce::Component frame;
    };

    /** A window that shows the content through a scale transform, as the editor does. */
    struct Window : ScaledFrame, testing_window::ShownWindow
    {
        Window (Content& content, int scale)
            : ScaledFrame (content, scale), ShownWindow (frame, "Themes")
        {
        }
    };

    using testing_window::menuItems;

    class ThemeWindowTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty())
                << "run on the tests' display (tests/support/test-display.sh)";
        }

        void TearDown() override
        {
            apply ({ 0, 0 }, true);
            testing_input::moveTo ({ 1279, 1023 });   // out of the way of the next window test
        }

        SettingsKey key() const   { return { "TAVOLI/Sostra", temp.folder }; }

        struct Case
        {
            Selection theme;
            int scale;

            juce::String name() const
            {
                return juce::String (theme.mode == 0 ? "dark" : "light") + "-" + juce::String (scale) + "x";
            }
        };

        /** Runs the body in a fresh window per case: dark and light, at 1x and 2x, with the
            case's theme stored and the content at the given height. */
        template <typename Body>
        void inEachCase (int height, Body&& body)
        {
            for (const auto& c : { Case { { 0, 0 }, 1 }, Case { { 0, 1 }, 1 }, Case { { 0, 0 }, 2 }, Case { { 0, 1 }, 2 } })
            {
                SCOPED_TRACE (c.name());

                writeSelection (key(), c.theme);
                Content content (height, temp.folder);
                Window window (content, c.scale);
                ASSERT_TRUE (window.waitUntilShowing());

                body (c, content, window);
            }
        }

        TemporaryFolder temp;
    };
}

// A real pop-up menu inside the host: two columns when the host is short, one when it is tall;
// a click on a family chooses it.
TEST_F (ThemeWindowTest, TheThemeMenuOpensInsideTheHost)
{
    for (auto [height, twoColumns] : { std::pair { 378, true }, std::pair { 430, false } })
    {
        inEachCase (height, [&, twoColumns = twoColumns] (const Case& c, Content& content, Window& window)
        {
            const auto name = c.name() + (twoColumns ? "-two-columns" : "-one-column");

            ASSERT_TRUE (window.clickUntil (content.themeMenu, [&] { return menuItems (content.host).size() >= 13; }))
                << "no menu in the host";
            EXPECT_TRUE (content.themeMenu.menuOpen);

            const auto shot = window.capture();
            testing_screenshots::save (shot, "theme-menu-" + name + ".png");

            const auto items = menuItems (content.host);
            auto* menuWindow = items.front()->getParentComponent();
            EXPECT_TRUE (content.host.getLocalBounds().contains (menuWindow->getBounds())) << menuWindow->getBounds().toString();
            EXPECT_GE (content.host.getY(), content.themeMenu.getBottom()) << "below the button";

            // Right under the button, its left edge within the menu's border of the button's.
            const auto menuArea = content.getLocalArea (menuWindow, menuWindow->getLocalBounds());
            EXPECT_NEAR (menuArea.getX(), content.themeMenu.getX(), 4) << menuArea.toString();
            EXPECT_NEAR (menuArea.getY(), content.themeMenu.getBottom(), 4) << menuArea.toString();

            std::set<int> columns;
            for (auto* item : items)
                columns.insert (item->getX());
            EXPECT_EQ (columns.size(), twoColumns ? 2u : 1u);

            // The menu's own background, in the theme's mantle, in the middle of its first item.
            const auto mantleColour = currentPalette().colour (mantle);
            EXPECT_TRUE (testing_gui::isNear (window.pixelAt (shot, *items.front(), { items.front()->getWidth() - 4, 2 }), mantleColour, 3));

            // Outside the rounded outline the content shows through, at every corner.
            const auto w = menuWindow->getWidth(), h = menuWindow->getHeight();

            for (auto corner : { juce::Point<int> { 0, 0 }, { w - 1, 0 }, { 0, h - 1 }, { w - 1, h - 1 } })
                EXPECT_TRUE (testing_gui::isNear (window.pixelAt (shot, *menuWindow, corner), currentPalette().colour (base), 3))
                    << "corner " << corner.toString() << ": " << window.pixelAt (shot, *menuWindow, corner);

            // Gruvbox: after the three modes, and the separator in one column.
            auto* gruvbox = items[(twoColumns ? 3u : 4u) + 3u];
            ASSERT_TRUE (testing_input::click (window.onScreen (*gruvbox, gruvbox->getLocalBounds().getCentre())));
            EXPECT_TRUE (message_pump::until ([&] { return std::strncmp (currentId(), "gruvbox", 7) == 0; }, 5000)) << currentId();
            EXPECT_FALSE (content.themeMenu.menuOpen);
            EXPECT_EQ (readSelection (content.themeMenu.settingsKey), (Selection { 3, c.theme.mode }));
            EXPECT_TRUE (message_pump::until ([&] { return menuItems (content.host).empty(); }, 5000));
        });
    }
}

// The ring shows only for focus that came with the Tab key, and goes with the next click.
TEST_F (ThemeWindowTest, FocusRingOnlyAfterTab)
{
    inEachCase (378, [&] (const Case& c, Content& content, Window& window)
    {
        auto& button = content.themeMenu;
        const juce::Point<int> ringPoint { 1, button.getHeight() / 2 };
        const auto ringColour = button.findColour (juce::TextButton::textColourOffId);
        const auto baseColour = currentPalette().colour (base);

        button.grabKeyboardFocus();
        ASSERT_TRUE (button.hasKeyboardFocus (false));
        auto shot = window.capture();
        EXPECT_FALSE (button.focusFromKeyboard);
        EXPECT_FALSE (testing_gui::isNear (window.pixelAt (shot, button, ringPoint), ringColour, 24)) << "focus set directly";

        ASSERT_TRUE (window.tabFrom (content.other, { &button })) << "Tab did not reach the button";
        EXPECT_TRUE (button.focusFromKeyboard);

        shot = window.capture();
        testing_screenshots::save (shot, "theme-focus-ring-" + c.name() + ".png");
        EXPECT_TRUE (testing_gui::isNear (window.pixelAt (shot, button, ringPoint), ringColour, 24)) << window.pixelAt (shot, button, ringPoint);

        // The next Tab takes the ring on to the theme button.
        auto& themeButton = content.themeButton;
        EXPECT_TRUE (testing_gui::isNear (window.pixelAt (shot, themeButton, ringPoint), baseColour, 3)) << "no ring yet";
        ASSERT_TRUE (testing_input::pressKey ("Tab"));
        ASSERT_TRUE (message_pump::until ([&] { return themeButton.hasKeyboardFocus (false); }, 5000));
        EXPECT_TRUE (themeButton.focusFromKeyboard);

        shot = window.capture();
        testing_screenshots::save (shot, "theme-button-focus-ring-" + c.name() + ".png");
        EXPECT_TRUE (testing_gui::isNear (window.pixelAt (shot, themeButton, ringPoint), ringColour, 24)) << window.pixelAt (shot, themeButton, ringPoint);
        EXPECT_FALSE (testing_gui::isNear (window.pixelAt (shot, button, ringPoint), ringColour, 24)) << "the menu lost its ring";
        button.grabKeyboardFocus();

        // A press on the button clears the mark (and opens its menu, which the test closes).
        ASSERT_TRUE (window.clickUntil (button, [&] { return button.menuOpen; }));
        EXPECT_FALSE (button.focusFromKeyboard);
        juce::PopupMenu::dismissAllActiveMenus();
        ASSERT_TRUE (message_pump::until ([&] { return ! button.menuOpen; }, 5000));

        shot = window.capture();
        EXPECT_FALSE (testing_gui::isNear (window.pixelAt (shot, button, ringPoint), ringColour, 24)) << "after the click";
    });
}

// The picker opened by a click, driven by the keyboard, and kept by a click beside it; an
// installed sibling plug-in sees the previews.
TEST_F (ThemeWindowTest, ThePickerOpensWithAClick)
{
    const SettingsKey sibling { "TAVOLI/Ornaty", temp.folder };
    const juce::String siblingText = R"({"ui": {"theme": "nord", "themeMode": "dim", "scale": 1.5}})";

    inEachCase (378, [&] (const Case& c, Content& content, Window& window)
    {
        const auto siblingFile = settings::settingsFile (sibling);
        siblingFile.getParentDirectory().createDirectory();
        ASSERT_TRUE (siblingFile.replaceWithText (siblingText, false, false, nullptr));

        auto& button = content.themeButton;
        ASSERT_TRUE (window.clickUntil (button, [&] { return button.picker != nullptr && button.picker->isShowing(); }));

        auto& picker = *button.picker;
        EXPECT_TRUE (picker.shareToggle.isVisible());
        EXPECT_TRUE (message_pump::until ([&] { return picker.hasKeyboardFocus (true); }, 5000)) << "the picker takes the keys";
        EXPECT_EQ (picker.getBounds(), picker.getBounds().withPosition (button.getRight() - picker.getWidth(), button.getBottom() + 4));
        EXPECT_EQ (picker.unitSize, 24);

        testing_screenshots::save (window.capture(), "theme-picker-" + c.name() + ".png");

        // Down previews the next family in every open editor; Escape puts the first one back.
        ASSERT_TRUE (testing_input::pressKey ("Down"));
        ASSERT_TRUE (message_pump::until ([] { return currentPalette().selection.family == 1; }, 5000));
        EXPECT_EQ (readSelection (sibling), (Selection { 1, c.theme.mode }));
        testing_screenshots::save (window.capture(), "theme-picker-preview-" + c.name() + ".png");

        ASSERT_TRUE (testing_input::pressKey ("Escape"));
        ASSERT_TRUE (message_pump::until ([&] { return button.picker == nullptr && openPickerCount == 0; }, 5000));
        EXPECT_EQ (currentPalette().selection, c.theme);
        EXPECT_EQ (readSelection (content.themeMenu.settingsKey), c.theme) << "nothing stored";
        EXPECT_EQ (siblingFile.loadFileAsString(), siblingText) << "the sibling has its own theme back";

        // A preview kept by a click outside the panel is stored.
        ASSERT_TRUE (window.clickUntil (button, [&] { return button.picker != nullptr && button.picker->isShowing(); }));
        ASSERT_TRUE (testing_input::pressKey ("Up"));
        ASSERT_TRUE (message_pump::until ([] { return currentPalette().selection.family == 9; }, 5000));
        ASSERT_TRUE (testing_input::click (window.onScreen (content, { 30, 300 })));
        ASSERT_TRUE (message_pump::until ([&] { return button.picker == nullptr && openPickerCount == 0; }, 5000));
        EXPECT_EQ (readSelection (content.themeMenu.settingsKey), (Selection { 9, c.theme.mode }));
        EXPECT_EQ (readSelection (sibling), (Selection { 9, c.theme.mode }));
        EXPECT_EQ (content.themeMenu.getButtonText(), c.theme.mode == 0 ? "Redmond Dark" : "Redmond Light");
    });
}

// A theme stored elsewhere shows as soon as the mouse enters the editor or any of its children.
TEST_F (ThemeWindowTest, AMouseEnterLooksAtTheFile)
{
    writeSelection (key(), { 0, 0 });
    Content content (378, temp.folder);
    Window window (content, 1);
    ASSERT_TRUE (window.waitUntilShowing());
    ASSERT_TRUE (testing_input::moveTo (window.onScreen (content, { 200, 300 })));
    message_pump::run (300);

    content.attachment.stopTimer();
    writeSelection (key(), { 6, 1 });
    message_pump::run (300);
    ASSERT_STREQ (currentId(), "catppuccin-mocha") << "no look without the timer or the mouse";

    ASSERT_TRUE (testing_input::moveTo (window.onScreen (content.other, content.other.getLocalBounds().getCentre())));
    EXPECT_TRUE (message_pump::until ([] { return std::strcmp (currentId(), "solarized-light") == 0; }, 5000));
    testing_screenshots::save (window.capture(), "theme-attachment-mouse-enter.png");
}

// Looking is not choosing: the picker opened and dismissed with real clicks, by a click beside
// it and by a second click on its button, without any theme tried, leaves every file as it was.
TEST_F (ThemeWindowTest, APickerOnlyLookedAtWritesNothing)
{
    const SettingsKey sibling { "TAVOLI/Ornaty", temp.folder };
    const juce::String siblingText = R"({"schema":7,"ui":{"theme":"future-theme-id","themeMode":"system","other":1},"extra":true})";

    inEachCase (378, [&] (const Case&, Content& content, Window& window)
    {
        const auto siblingFile = settings::settingsFile (sibling);
        siblingFile.getParentDirectory().createDirectory();
        ASSERT_TRUE (siblingFile.replaceWithText (siblingText, false, false, nullptr));

        const auto ownFile = settings::settingsFile (content.themeMenu.settingsKey);
        const auto ownText = ownFile.loadFileAsString();
        auto& button = content.themeButton;

        const std::function<bool()> dismissals[]
        {
            [&] { return testing_input::click (window.onScreen (content, { 30, 300 })); },
            [&] { return testing_input::click (window.onScreen (button, button.getLocalBounds().getCentre())); },
        };

        for (const auto& dismiss : dismissals)
        {
            ASSERT_TRUE (window.clickUntil (button, [&] { return button.picker != nullptr && button.picker->isShowing(); }));
            ASSERT_TRUE (button.picker->shareToggle.isVisible());
            ASSERT_TRUE (dismiss());
            ASSERT_TRUE (message_pump::until ([&] { return button.picker == nullptr && openPickerCount == 0; }, 5000));

            EXPECT_EQ (siblingFile.loadFileAsString(), siblingText);
            EXPECT_EQ (ownFile.loadFileAsString(), ownText);
        }
    });
}
