// The display controls in real windows on the tests' X display: OpenGL through Mesa, real
// pop-up menus driven by real input. The tests named WithoutGlx run on a display that offers
// no GLX at all.
#include "ScaledEditor.h"
#include "editor/TenuvoEditor.h"
#include "kit/ui/ColourMeasures.h"
#include "kit/ui/DisplayMenu.h"
#include "kit/ui/OpenGLRendering.h"
#include "kit/ui/PopupMenuPlacement.h"
#include "kit/ui/ThemeMenu.h"
#include "support/Pixels.h"
#include "support/Screenshots.h"
#include "support/ShownWindow.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdlib>

using namespace testing_scaling;
using namespace tavoli;
using namespace tavoli::theme;
using testing_window::ShownWindow;

namespace
{
    /** Every line written through JUCE's logger, with whether the message thread wrote it. */
    class RecordingLogger : public juce::Logger
    {
    public:
        struct Line
        {
            juce::String text;
            bool onMessageThread;
        };

        RecordingLogger()             { juce::Logger::setCurrentLogger (this); }
        ~RecordingLogger() override   { juce::Logger::setCurrentLogger (nullptr); }

        void logMessage (const juce::String& message) override
        {
            const juce::ScopedLock sl (lock);
            lines.push_back ({ message, juce::MessageManager::getInstance()->isThisTheMessageThread() });
        }

        std::vector<Line> get() const
        {
            const juce::ScopedLock sl (lock);
            return lines;
        }

        std::vector<Line> rendererLines() const
        {
            std::vector<Line> result;

            for (const auto& line : get())
                if (line.text.startsWith (OpenGLRendering::logPrefix))
                    result.push_back (line);

            return result;
        }

    private:
        juce::CriticalSection lock;
        std::vector<Line> lines;
    };

    /** The renderer variable as every window test sets it. */
    struct RendererVariable
    {
        explicit RendererVariable (const char* value)   { ::setenv (OpenGLRendering::environmentVariable, value, 1); }
        ~RendererVariable()                             { ::unsetenv (OpenGLRendering::environmentVariable); }
    };

    bool displayHasGlx()
    {
        auto* display = XOpenDisplay (nullptr);

        if (display == nullptr)
            return false;

        int opcode = 0, event = 0, error = 0;
        const auto has = XQueryExtension (display, "GLX", &opcode, &event, &error) != 0;
        XCloseDisplay (display);
        return has;
    }

    /** An editor as the product builds its header: the content at 460 x 378 in one wrapper
        drawn through the scale transform, the hidden scaling, renderer and theme-menu buttons,
        the display menu with its theme button, "?" at the right, a focusable button at the left
        and the pop-up host. */
    class HeaderEditor : public ScaledEditor
    {
    public:
        HeaderEditor (juce::AudioProcessor& p, const juce::String& settingsFolder)
            : ScaledEditor (p, settingsFolder),
              themeMenu (settingsFolder, {})
        {
            applyToLookAndFeel (lookAndFeel);

            removeChildComponent (scaling.get());
            rendering = std::make_unique<OpenGLRendering> (*this, settingsFolder, juce::File());
            displayMenu = std::make_unique<DisplayMenu> (scaling.get(), &themeMenu, rendering.get());

            for (auto* button : std::initializer_list<juce::Button*> { &other, &help, scaling.get(), rendering.get(), &themeMenu,
                                                                       displayMenu.get(), &displayMenu->getThemeButton() })
                button->setLookAndFeel (&lookAndFeel);

            other.setWantsKeyboardFocus (true);
            wrapper.addAndMakeVisible (other);
            wrapper.addAndMakeVisible (help);
            wrapper.addChildComponent (*scaling);
            wrapper.addChildComponent (*rendering);
            wrapper.addChildComponent (themeMenu);
            wrapper.addAndMakeVisible (*displayMenu);
            wrapper.addAndMakeVisible (host);
            addAndMakeVisible (wrapper);
            recolour();

            scaling->start();
        }

        ~HeaderEditor() override
        {
            for (auto* button : std::initializer_list<juce::Button*> { &other, &help, scaling.get(), rendering.get(), &themeMenu })
                if (button != nullptr)
                    button->setLookAndFeel (nullptr);

            if (displayMenu != nullptr)
                displayMenu->getThemeButton().setLookAndFeel (nullptr);

            displayMenu.reset();
            rendering.reset();
        }

        void recolour()
        {
            applyToLookAndFeel (lookAndFeel);

            if (displayMenu != nullptr)
                displayMenu->setColour (juce::TextButton::textColourOffId, currentPalette().colour (text));

            wrapper.repaint();
        }

        void resized() override
        {
            ScaledEditor::resized();

            if (getWidth() > 0)
                wrapper.setTransform (juce::AffineTransform::scale ((float) getWidth() / (float) logicalWidth));

            wrapper.setBounds (0, 0, logicalWidth, logicalHeight);

            juce::Rectangle<int> row (34, 14, logicalWidth - 68, 30);
            const auto helpSlot = row.removeFromRight (26);
            help.setBounds (helpSlot.getX(), 16, 26, 26);
            row.removeFromRight (6);
            other.setBounds (row.removeFromLeft (60).withSizeKeepingCentre (60, 24));

            if (displayMenu != nullptr)
                displayMenu->placeInRow (row);
        }

        struct Wrapper : juce::Component
        {
            void paint (juce::Graphics& g) override   { g.fillAll (currentPalette().colour (base)); }
        };

        TenuvoEditor::HelpButtonLookAndFeel lookAndFeel;
        Wrapper wrapper;
        juce::TextButton other { "Other" }, help { "?" };
        ThemeMenu themeMenu;
        std::unique_ptr<OpenGLRendering> rendering;
        std::unique_ptr<DisplayMenu> displayMenu;
        PopupMenuPlacement::Host host;
    };

    class DisplayWindow : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty())
                << "run on the tests' display (tests/support/test-display.sh)";
        }

        void TearDown() override   { apply ({ 0, 0 }, true); }

        juce::var stored (const char* name) const
        {
            return settings::getValue (SettingsKey (folder), "ui", name);
        }

        struct Case
        {
            int mode;
            int scale;

            juce::String name() const   { return juce::String (mode == 0 ? "dark" : "light") + "-" + juce::String (scale) + "x"; }
        };

        /** Runs the body in a fresh window per case: dark and light, at 1x and 2x (the scale
            stored, so the scaling opens at it). */
        template <typename Body>
        void inEachCase (Body&& body)
        {
            for (const auto& c : { Case { 0, 1 }, Case { 1, 1 }, Case { 0, 2 }, Case { 1, 2 } })
            {
                SCOPED_TRACE (c.name());

                folder = freshSettingsFolder();
                writeSettingsText (folder, "{\"ui\":{\"scale\":" + juce::String (c.scale) + "}}");
                apply ({ 0, c.mode }, true);

                HeaderEditor editor (processor, folder);
                editor.rendering->applyStartupChoice();
                ShownWindow shown (editor);
                ASSERT_TRUE (shown.waitUntilShowing());
                ASSERT_EQ (editor.getWidth(), 460 * c.scale);

                body (c, editor, shown);
            }
        }

        bool openDisplayMenu (HeaderEditor& editor, ShownWindow& shown)
        {
            return shown.clickUntil (*editor.displayMenu, [&] { return testing_window::menuItems (editor.host).size() == 11; });
        }

        /** Clicks an item of the open menu; JUCE's menus ignore a click in their first 250 ms. */
        static bool clickItem (HeaderEditor& editor, ShownWindow& shown, size_t index)
        {
            message_pump::run (300);
            auto* item = testing_window::menuItems (editor.host)[index];
            return testing_input::click (shown.onScreen (*item, item->getLocalBounds().getCentre()));
        }

        RecordingLogger logger;
        NullProcessor processor;
        juce::String folder = freshSettingsFolder();
    };

    class WithoutGlx : public DisplayWindow
    {
    };

    /** Run where Mesa's OpenGL offers no shaders, as an old driver or Windows' own OpenGL 1.1:
        JUCE then puts nothing of the editor into the window (test-display.sh run with
        MESA_EXTENSION_OVERRIDE taking the shader extensions away). */
    class WithoutShaders : public DisplayWindow
    {
    };

    // Longer than a few poll intervals of the renderer.
    constexpr int settleMs = 4 * OpenGLRendering::pollIntervalMs;

    // Menu items in the host: the "UI size" header, eight presets, a separator, the renderer.
    constexpr size_t preset150Item = 6, rendererItem = 10;
}

//==============================================================================
TEST_F (DisplayWindow, OpenGLLogsItsRendererOnceFromAThreadOtherThanTheMessageThread)
{
    const RendererVariable variable ("1");
    ASSERT_TRUE (displayHasGlx());

    HeaderEditor editor (processor, folder);
    ShownWindow shown (editor);
    ASSERT_TRUE (shown.waitUntilShowing());

    editor.rendering->applyStartupChoice();
    ASSERT_TRUE (editor.rendering->isOn());

    ASSERT_TRUE (message_pump::until ([&] { return ! logger.rendererLines().empty(); }, 10000)) << "no renderer line";
    message_pump::run (settleMs);

    const auto lines = logger.rendererLines();
    ASSERT_EQ (lines.size(), 1u);
    EXPECT_FALSE (lines[0].onMessageThread);
    EXPECT_GT (lines[0].text.length(), juce::String (OpenGLRendering::logPrefix).length()) << lines[0].text;
    EXPECT_EQ (logger.get().size(), 1u) << "the renderer line is the only log line";
    EXPECT_FALSE (settingsFileOf (folder).exists()) << "the start-up choice is not stored";

    testing_screenshots::save (shown.capture(), "display-header-opengl.png");
}

TEST_F (DisplayWindow, SwitchingOffAndOnAgainLogsTheNewContext)
{
    const RendererVariable variable ("0");
    HeaderEditor editor (processor, folder);
    ShownWindow shown (editor);
    ASSERT_TRUE (shown.waitUntilShowing());

    editor.rendering->applyStartupChoice();
    ASSERT_FALSE (editor.rendering->isOn());

    editor.rendering->setEnabled (true, false);
    ASSERT_TRUE (message_pump::until ([&] { return logger.rendererLines().size() == 1; }, 10000));

    editor.rendering->setEnabled (false, false);
    editor.rendering->setEnabled (true, false);
    ASSERT_TRUE (message_pump::until ([&] { return logger.rendererLines().size() == 2; }, 10000));

    message_pump::run (settleMs);
    EXPECT_EQ (logger.rendererLines().size(), 2u);

    for (const auto& line : logger.rendererLines())
        EXPECT_FALSE (line.onMessageThread);
}

TEST_F (DisplayWindow, ClosingBeforeTheFirstPollLogsNothing)
{
    const RendererVariable variable ("1");

    {
        HeaderEditor editor (processor, folder);
        ShownWindow shown (editor);
        ASSERT_TRUE (shown.waitUntilShowing());

        editor.rendering->applyStartupChoice();
        ASSERT_TRUE (editor.rendering->isOn());
        // Closed at once: the renderer's first poll has not come.
    }

    message_pump::run (settleMs);
    EXPECT_TRUE (logger.rendererLines().empty());
}

// A context that draws keeps OpenGL well past the wait for its first frame.
TEST_F (DisplayWindow, AContextThatDrawsIsKeptPastTheFirstFrameWait)
{
    const RendererVariable variable ("1");
    HeaderEditor editor (processor, folder);
    ShownWindow shown (editor);
    ASSERT_TRUE (shown.waitUntilShowing());

    editor.rendering->applyStartupChoice();
    ASSERT_TRUE (editor.rendering->isOn());

    message_pump::run ((int) OpenGLRendering::firstFrameTimeoutMs + settleMs);
    EXPECT_TRUE (editor.rendering->isOn());
    EXPECT_FALSE (editor.rendering->isTimerRunning()) << "the poll stops once the context has drawn and logged";

    for (const auto& line : logger.get())
        EXPECT_NE (line.text, OpenGLRendering::fallbackLogLine);
}

//==============================================================================
// The pop-up opens in the host below the button, over the OpenGL-rendered editor, and a click
// on a preset chooses that size.
TEST_F (DisplayWindow, TheDisplayMenuOpensInsideTheHostAndAPresetChoosesTheSize)
{
    const RendererVariable variable ("1");

    inEachCase ([&] (const Case& c, HeaderEditor& editor, ShownWindow& shown)
    {
        auto& display = *editor.displayMenu;
        testing_screenshots::save (shown.capture(), "display-header-" + c.name() + ".png");

        ASSERT_TRUE (openDisplayMenu (editor, shown)) << "no menu in the host";
        EXPECT_TRUE (display.isMenuOpen());

        const auto shot = shown.capture();
        testing_screenshots::save (shot, "display-menu-" + c.name() + ".png");

        const auto items = testing_window::menuItems (editor.host);
        auto* menuWindow = items.front()->getParentComponent();
        EXPECT_TRUE (editor.host.getLocalBounds().contains (menuWindow->getBounds())) << menuWindow->getBounds().toString();
        EXPECT_GE (editor.host.getY(), display.getBottom()) << "below the button";

        // Under its button, not at the far side of the editor.
        const auto menuBounds = editor.wrapper.getLocalArea (menuWindow, menuWindow->getLocalBounds());
        EXPECT_LE (menuBounds.getX(), display.getX()) << menuBounds.toString();
        EXPECT_GE (menuBounds.getRight(), display.getRight()) << menuBounds.toString();
        EXPECT_LE (menuBounds.getY(), display.getBottom() + 4) << menuBounds.toString();

        const auto& p = currentPalette();
        EXPECT_TRUE (testing_gui::isNear (shown.pixelAt (shot, *items[1], { items[1]->getWidth() - 4, 2 }), p.colour (mantle), 3))
            << "menu background";
        EXPECT_TRUE (testing_gui::isNear (shown.pixelAt (shot, display, { display.getWidth() / 2, 2 }), p.colour (surface1), 3))
            << "the open button is filled";

        ASSERT_TRUE (clickItem (editor, shown, preset150Item));
        ASSERT_TRUE (message_pump::until ([&] { return ! display.isMenuOpen(); }, 5000));

        EXPECT_DOUBLE_EQ (editor.scaling->scale, 1.5);
        EXPECT_EQ (editor.getWidth(), 690);
        EXPECT_TRUE (message_pump::until ([&] { return stored ("scale") == juce::var (1.5); }, 5000)) << stored ("scale").toString();
        EXPECT_TRUE (message_pump::until ([&] { return testing_window::menuItems (editor.host).empty(); }, 5000));
    });
}

// The ring shows only for focus that came with the Tab key, and goes with the next click.
TEST_F (DisplayWindow, TheDisplayButtonShowsItsFocusRingOnlyAfterTab)
{
    const RendererVariable variable ("0");

    inEachCase ([&] (const Case& c, HeaderEditor& editor, ShownWindow& shown)
    {
        auto& display = *editor.displayMenu;
        const juce::Point<int> ringPoint { 1, display.getHeight() / 2 };
        const auto ringColour = display.findColour (juce::TextButton::textColourOffId);

        // From the button at the left, past the theme button.
        ASSERT_TRUE (shown.tabFrom (editor.other, { &display.getThemeButton(), &display })) << "Tab did not reach the display button";
        EXPECT_TRUE (display.focusFromKeyboard);

        auto shot = shown.capture();
        testing_screenshots::save (shot, "display-focus-ring-" + c.name() + ".png");
        EXPECT_TRUE (testing_gui::isNear (shown.pixelAt (shot, display, ringPoint), ringColour, 24)) << shown.pixelAt (shot, display, ringPoint);

        ASSERT_TRUE (shown.clickUntil (display, [&] { return display.isMenuOpen(); }));
        EXPECT_FALSE (display.focusFromKeyboard);
        juce::PopupMenu::dismissAllActiveMenus();
        ASSERT_TRUE (message_pump::until ([&] { return ! display.isMenuOpen(); }, 5000));

        shot = shown.capture();
        EXPECT_FALSE (testing_gui::isNear (shown.pixelAt (shot, display, ringPoint), ringColour, 24)) << "after the click";
    });
}

TEST_F (DisplayWindow, TheRendererItemSwitchesTheRendererAndStoresTheChoice)
{
    const RendererVariable variable ("1");
    HeaderEditor editor (processor, folder);
    editor.rendering->applyStartupChoice();
    ShownWindow shown (editor);
    ASSERT_TRUE (shown.waitUntilShowing());
    ASSERT_TRUE (editor.rendering->isOn());

    ASSERT_TRUE (openDisplayMenu (editor, shown));
    ASSERT_TRUE (clickItem (editor, shown, rendererItem));

    ASSERT_TRUE (message_pump::until ([&] { return ! editor.rendering->isOn(); }, 5000));
    EXPECT_EQ (stored ("openGL"), juce::var (false));
    EXPECT_TRUE (stored ("scale").isVoid());

    // The iterator keeps a reference: the menu must outlive it.
    const auto menu = editor.displayMenu->buildMenu();
    juce::PopupMenu::MenuItemIterator it (menu);
    bool found = false;
    while (it.next())
        if (it.getItem().itemID == DisplayMenu::openGLItemId)
            found = ! it.getItem().isTicked;

    EXPECT_TRUE (found) << "the item shows the renderer off at the next opening";
}

// Destroying a button whose real pop-up is open closes the pop-up; no result reaches anyone.
// OpenGL paints the editor meanwhile, so its thread sees the pop-up go too.
TEST_F (DisplayWindow, ARealMenuWhoseButtonIsDestroyedDeliversNothing)
{
    const RendererVariable variable ("1");
    HeaderEditor editor (processor, folder);
    editor.rendering->applyStartupChoice();
    ShownWindow shown (editor);
    ASSERT_TRUE (shown.waitUntilShowing());

    ASSERT_TRUE (openDisplayMenu (editor, shown));
    editor.displayMenu->getThemeButton().setLookAndFeel (nullptr);
    editor.displayMenu.reset();

    EXPECT_TRUE (message_pump::until ([&] { return testing_window::menuItems (editor.host).empty(); }, 5000));
    message_pump::run (300);
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus()) << "a menu is still open";

    // The scaling's own pop-up, the same way.
    editor.scaling->showMenu();
    ASSERT_TRUE (message_pump::until ([&] { return testing_window::menuItems (editor.host).size() == 8; }, 5000));
    editor.scaling->setLookAndFeel (nullptr);
    editor.scaling.reset();

    EXPECT_TRUE (message_pump::until ([&] { return testing_window::menuItems (editor.host).empty(); }, 5000));
    message_pump::run (300);
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus()) << "a menu is still open";
    EXPECT_EQ (editor.getWidth(), 460);
    EXPECT_FALSE (settingsFileOf (folder).exists());
}

//==============================================================================
TEST_F (WithoutGlx, RenderingStaysSoftwareAndNothingIsLoggedOrWritten)
{
    const RendererVariable variable ("1");
    ASSERT_FALSE (displayHasGlx()) << "run on a display without GLX (test-display.sh run-without-glx)";

    HeaderEditor editor (processor, folder);
    ShownWindow shown (editor);
    ASSERT_TRUE (shown.waitUntilShowing());

    editor.rendering->applyStartupChoice();
    EXPECT_FALSE (editor.rendering->isAvailable());
    EXPECT_FALSE (editor.rendering->isOn());

    editor.rendering->setEnabled (true, true);
    EXPECT_FALSE (editor.rendering->isOn());

    // The pop-up offers no renderer.
    ASSERT_TRUE (shown.clickUntil (*editor.displayMenu, [&] { return testing_window::menuItems (editor.host).size() == 9; }));
    testing_screenshots::save (shown.capture(), "display-menu-without-glx.png");
    juce::PopupMenu::dismissAllActiveMenus();

    // Long enough for JUCE's OpenGL thread to have crashed, had a context been attached.
    message_pump::run (settleMs);
    editor.repaint();
    message_pump::run (settleMs);

    EXPECT_TRUE (logger.rendererLines().empty());
    EXPECT_FALSE (settingsFileOf (folder).exists());
}

//==============================================================================
// A context that cannot draw the editor leaves a black window: it is given up 2 s after the
// editor shows, the editor renders in software and shows itself, the log says why, nothing is
// stored and the Display menu shows OpenGL off.
TEST_F (WithoutShaders, AContextThatCannotDrawIsGivenUpForSoftwareRendering)
{
    const RendererVariable variable ("1");
    ASSERT_TRUE (juce::SystemStats::getEnvironmentVariable ("MESA_EXTENSION_OVERRIDE", {}).isNotEmpty())
        << "run with Mesa's shader extensions taken away";

    HeaderEditor editor (processor, folder);
    ShownWindow shown (editor);
    ASSERT_TRUE (shown.waitUntilShowing());

    const auto start = juce::Time::getMillisecondCounter();
    editor.rendering->applyStartupChoice();
    ASSERT_TRUE (editor.rendering->isOn());

    const auto base = currentPalette().colour (theme::base);
    const juce::Point<int> middle (230, 300);
    bool sawBlack = false;
    message_pump::until ([&]
    {
        const auto shot = testing_screen::capture (shown.screenBounds (editor));
        sawBlack = shown.pixelAt (shot, editor.wrapper, middle) == juce::Colours::black;
        return sawBlack || ! editor.rendering->isOn();
    }, 10000);
    EXPECT_TRUE (sawBlack) << "OpenGL shows the editor here after all: nothing to give up";

    ASSERT_TRUE (message_pump::until ([&] { return ! editor.rendering->isOn(); }, 10000));
    const auto waited = juce::Time::getMillisecondCounter() - start;
    EXPECT_GE (waited, OpenGLRendering::firstFrameTimeoutMs);

    const auto shot = shown.capture();
    testing_screenshots::save (shot, "display-header-opengl-given-up.png");
    EXPECT_TRUE (testing_gui::isNear (shown.pixelAt (shot, editor.wrapper, middle), base, 3)) << shown.pixelAt (shot, editor.wrapper, middle);

    int fallbackLines = 0;

    for (const auto& line : logger.get())
        if (line.text == OpenGLRendering::fallbackLogLine)
            ++fallbackLines;

    EXPECT_EQ (fallbackLines, 1);
    EXPECT_FALSE (settingsFileOf (folder).exists());

    const auto menu = editor.displayMenu->buildMenu();
    juce::PopupMenu::MenuItemIterator it (menu);
    bool shownOff = false;
    while (it.next())
        if (it.getItem().itemID == DisplayMenu::openGLItemId)
            shownOff = ! it.getItem().isTicked;

    EXPECT_TRUE (shownOff);
}
