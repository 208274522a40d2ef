/*
 * Tests the header's display menu: the entries it builds, where a chosen id goes, how its pop-up
 * is launched and styled, and how placing it in the header row moves the theme button beside it.
 * The entries are a UI-size header and eight size presets, then a separator and an OpenGL item
 * when an available renderer is given. The fixture builds an editor with a theme menu, a renderer
 * and a pop-up host. It replaces the pop-up launcher with a lambda that stores the menu, the
 * options and the result callback in shown. Tests then deliver a choice by calling shown->done
 * themselves.
 */
#include "ScaledEditor.h"
#include "kit/ui/ColourMeasures.h"
#include "kit/ui/DisplayMenu.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/OpenGLRendering.h"
#include "kit/ui/PopupMenuPlacement.h"
#include "kit/ui/ThemeMenu.h"
#include "support/Pixels.h"

#include <gtest/gtest.h>

#include <optional>

using namespace testing_scaling;
using namespace tavoli;
using namespace tavoli::theme;

namespace
{
    /** A renderer on a display that offers OpenGL; headless, its context never attaches. */
    struct AvailableRendering : OpenGLRendering
    {
        using OpenGLRendering::OpenGLRendering;
        // Headless there is no OpenGL, so this override is what makes the renderer's item appear.
        bool isAvailable() const override   { return true; }
    };

    // Everything the launcher was given: the menu, its options, and the callback that stands for
    // the user's choice.
    struct ShownMenu
    {
        juce::PopupMenu menu;
        juce::PopupMenu::Options options;
        std::function<void (int)> done;
    };

    // One top-level item reduced to the fields the tests compare; == lets vectors of these go into
    // EXPECT_EQ, and << prints a readable failure.
    struct MenuEntry
    {
        int id;
        juce::String text;
        bool header, separator, ticked;

        bool operator== (const MenuEntry& o) const
        {
            return id == o.id && text == o.text && header == o.header && separator == o.separator && ticked == o.ticked;
        }
    };

    std::ostream& operator<< (std::ostream& os, const MenuEntry& e)
    {
        return os << e.id << " \"" << e.text << "\"" << (e.header ? " header" : "") << (e.separator ? " separator" : "")
                  << (e.ticked ? " ticked" : "");
    }

    // Copies the items in menu order; MenuItemIterator with its default argument stays at the top
    // level.
    std::vector<MenuEntry> entriesOf (const juce::PopupMenu& menu)
    {
        std::vector<MenuEntry> entries;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& i = it.getItem();
            entries.push_back ({ i.itemID, i.text, i.isSectionHeader, i.isSeparator, i.isTicked });
        }

        return entries;
    }

    /** The product's header pieces in an editor with a pop-up host; menus are caught instead of
        shown. */
    class DisplayMenuTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            apply ({ 0, 0 }, true);
            applyToLookAndFeel (lookAndFeel);
            // Nothing is ever shown: each launch overwrites shown with the latest menu.
            PopupMenuPlacement::setLauncher ([this] (juce::PopupMenu& m, const juce::PopupMenu::Options& o, std::function<void (int)> done)
            {
                shown = ShownMenu { m, o, std::move (done) };
            });

            // The scaling, theme menu and renderer are added hidden; the placement test shows
            // them, then expects the display menu to hide them again.
            editor.scaling->start();
            editor.addChildComponent (themeMenu);
            editor.addChildComponent (rendering);
            editor.addAndMakeVisible (host);
        }

        void TearDown() override
        {
            // The launcher is set through a static call, so it is cleared here to keep later tests
            // from calling into this destroyed fixture.
            PopupMenuPlacement::setLauncher ({});
            apply ({ 0, 0 }, true);
        }

        std::unique_ptr<DisplayMenu> makeMenu (OpenGLRendering* openGL)
        {
            // The renderer may be null, in which case the menu offers the sizes alone.
            auto menu = std::make_unique<DisplayMenu> (editor.scaling.get(), &themeMenu, openGL);
            menu->setLookAndFeel (&lookAndFeel);
            menu->getThemeButton().setLookAndFeel (&lookAndFeel);
            editor.addAndMakeVisible (*menu);
            return menu;
        }

        // Undoes the look-and-feel that makeMenu set on the menu and on its theme button; each
        // test calls it before its menu is destroyed.
        static void release (DisplayMenu& menu)
        {
            menu.setLookAndFeel (nullptr);
            menu.getThemeButton().setLookAndFeel (nullptr);
        }

        // Reads what the code stored under the "ui" group of this test's own settings folder.
        juce::var stored (const char* name) const
        {
            return settings::getValue (SettingsKey (folder), "ui", name);
        }

        // A fresh folder per test keeps stored values and the settings file's existence to this
        // test alone. Members are built in declaration order, so folder exists before the editor,
        // theme menu and renderer that take it.
        const juce::String folder = freshSettingsFolder();
        RoundedShapes<juce::LookAndFeel_V4> lookAndFeel;
        NullProcessor processor;
        ScaledEditor editor { processor, folder };
        ThemeMenu themeMenu { folder, {} };
        AvailableRendering rendering { editor, folder, {} };
        PopupMenuPlacement::Host host;
        // Empty until the launcher runs, then holds the last menu shown.
        std::optional<ShownMenu> shown;
    };

    // Each size id is 1000 plus its percentage, so 1150 means scale 1.5. 100% is ticked because
    // the editor starts at scale 1.
    const std::vector<MenuEntry> sizeEntries
    {
        { 0, "UI size", true, false, false },
        { 1075, "75%", false, false, false }, { 1090, "90%", false, false, false }, { 1100, "100%", false, false, true },
        { 1115, "115%", false, false, false }, { 1125, "125%", false, false, false }, { 1150, "150%", false, false, false },
        { 1175, "175%", false, false, false }, { 1200, "200%", false, false, false },
    };
}

TEST_F (DisplayMenuTest, SizesThenTheRendererWhenThereIsOne)
{
    struct UnavailableRendering : OpenGLRendering
    {
        using OpenGLRendering::OpenGLRendering;
        bool isAvailable() const override   { return false; }
    };

    // On a display without OpenGL the item is left out, exactly as with no renderer.
    UnavailableRendering unavailable (editor, folder, {});

    const auto withRenderer = [] (bool ticked)
    {
        auto entries = sizeEntries;
        // With a renderer the sizes are followed by a separator and the OpenGL item, ticked when
        // the renderer is on.
        entries.push_back ({ 0, {}, false, true, false });
        entries.push_back ({ DisplayMenu::openGLItemId, "OpenGL rendering", false, false, ticked });
        return entries;
    };

    struct Row
    {
        const char* name;
        OpenGLRendering* openGL;
        bool on;
        std::vector<MenuEntry> expected;
    };

    const Row rows[]
    {
        { "renderer on",                 &rendering,   true,  withRenderer (true) },
        { "renderer off",                &rendering,   false, withRenderer (false) },
        { "no renderer",                 nullptr,      false, sizeEntries },
        { "a display without OpenGL",    &unavailable, false, sizeEntries },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);

        // Switched with false as the second argument; the check after the loop expects that no
        // settings file was written by any row.
        if (row.openGL != nullptr)
            row.openGL->setEnabled (row.on, false);

        auto menu = makeMenu (row.openGL);
        EXPECT_EQ (entriesOf (menu->buildMenu()), row.expected);
        release (*menu);
    }

    EXPECT_FALSE (settingsFileOf (folder).exists());
}

// A context given up for drawing nothing leaves the renderer's item unticked, as a switch off
// would; choosing it tries OpenGL again.
TEST_F (DisplayMenuTest, AContextGivenUpLeavesTheRendererItemUnticked)
{
    struct StalledRendering : OpenGLRendering
    {
        using OpenGLRendering::OpenGLRendering;
        bool isAvailable() const override                  { return true; }
        // A context that never draws, an editor that is always on screen, and a clock the test
        // sets, so the first-frame timeout can be crossed without waiting.
        bool contextHasDrawnAFrame() const override        { return false; }
        bool editorIsOnScreen() const override             { return true; }
        juce::uint32 millisecondCounter() const override   { return now; }

        juce::uint32 now = 0;
    };

    StalledRendering stalled (editor, folder, {});
    stalled.setEnabled (true, false);
    auto menu = makeMenu (&stalled);
    const auto rendererTicked = [&] { return entriesOf (menu->buildMenu()).back().ticked; };
    ASSERT_TRUE (rendererTicked());

    // Two ticks, at 0 and at firstFrameTimeoutMs, with no frame drawn are enough for the renderer
    // to turn itself off.
    stalled.timerCallback();
    stalled.now = OpenGLRendering::firstFrameTimeoutMs;
    stalled.timerCallback();
    EXPECT_FALSE (stalled.isOn());
    EXPECT_FALSE (rendererTicked());
    EXPECT_FALSE (settingsFileOf (folder).exists());

    // The renderer is now off, so choosing its item switches it back on.
    menu->onMenuResult (DisplayMenu::openGLItemId);
    EXPECT_TRUE (stalled.isOn());
    EXPECT_TRUE (rendererTicked());
    release (*menu);
}

TEST_F (DisplayMenuTest, ResultsGoToTheRendererOrTheScaling)
{
    rendering.setEnabled (true, false);
    auto menu = makeMenu (&rendering);

    struct Row
    {
        const char* name;
        int result;
        bool on;
        double scale;
    };

    // The rows run in order and share state, so each expects what the row before left. "a preset"
    // sets 1.5 and every later row keeps it. The renderer rows use 2001 and toggle it twice. Ids
    // of neither kind, 999 and 1151, change nothing.
    const Row rows[]
    {
        { "dismissed",               0,    true,  1.0 },
        { "a preset",                1150, true,  1.5 },
        { "the renderer",            2001, false, 1.5 },
        { "the renderer again",      2001, true,  1.5 },
        { "an id of neither",        999,  true,  1.5 },
        { "no preset's id",          1151, true,  1.5 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        menu->onMenuResult (row.result);
        EXPECT_EQ (rendering.isOn(), row.on);
        EXPECT_DOUBLE_EQ (editor.scaling->scale, row.scale);
    }

    // The last toggle left the renderer on, and that is what was stored. The width of 690 is 460 ×
    // 1.5.
    EXPECT_EQ (stored ("openGL"), juce::var (true));
    EXPECT_EQ (editor.getWidth(), 690);

    // Without a renderer its item's id goes nowhere.
    auto plain = makeMenu (nullptr);
    plain->onMenuResult (DisplayMenu::openGLItemId);
    EXPECT_TRUE (rendering.isOn());
    EXPECT_DOUBLE_EQ (editor.scaling->scale, 1.5);

    release (*plain);
    release (*menu);
}

TEST_F (DisplayMenuTest, ThePopUpOpensInTheHostWithTheButtonsLook)
{
    auto menu = makeMenu (&rendering);
    juce::Rectangle<int> row (34, 14, 366, 30);
    // Placing it first gives the button its bounds and the host the position the options are
    // checked against.
    menu->placeInRow (row);

    // Set on the button's look-and-feel before showing, so the check below can tell that the
    // pop-up's own look takes it over.
    lookAndFeel.setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff405060));
    menu->showMenu();
    ASSERT_TRUE (shown.has_value());
    EXPECT_TRUE (menu->isMenuOpen());

    EXPECT_EQ (shown->options.getTargetComponent(), menu.get());
    EXPECT_EQ (shown->options.getParentComponent(), &host);
    EXPECT_EQ (shown->options.getMaximumNumColumns(), 1);
    // A single column of 24-pixel rows, with the host starting at or below the button's bottom
    // edge.
    EXPECT_EQ (shown->options.getStandardItemHeight(), 24);
    EXPECT_GE (host.getY(), menu->getBottom());

    // The pop-up is drawn with the kit's theme-menu look, coloured from the button's.
    EXPECT_EQ (menu->menuLookAndFeel.findColour (juce::PopupMenu::highlightedBackgroundColourId), juce::Colour (0xff405060));
    EXPECT_EQ (menu->menuLookAndFeel.findColour (juce::PopupMenu::backgroundColourId),
               lookAndFeel.findColour (juce::PopupMenu::backgroundColourId));

    // The open button is filled until the result comes.
    auto image = testing_gui::blankImage (menu->getWidth(), menu->getHeight(), currentPalette().colour (base));
    {
        juce::Graphics g (image);
        menu->paintButton (g, false, false);
    }
    // Only the menu being open explains the fill here, because the paint call passes neither hover
    // nor press.
    EXPECT_TRUE (testing_gui::isNear (image.getPixelAt (menu->getWidth() / 2, 2), currentPalette().colour (surface1), 2));

    // Delivering 1125 closes the menu and sets the scale to 1.25.
    shown->done (1125);
    EXPECT_FALSE (menu->isMenuOpen());
    EXPECT_DOUBLE_EQ (editor.scaling->scale, 1.25);

    // A result that comes after the button is gone does nothing.
    menu->showMenu();
    // The callback is copied out, the menu is destroyed, and the callback is called late; the
    // scale stays at 1.25.
    auto done = shown->done;
    shown.reset();   // the pop-up goes with its button, as a real one is dismissed
    release (*menu);
    menu.reset();
    done (1200);
    EXPECT_DOUBLE_EQ (editor.scaling->scale, 1.25);
}

TEST_F (DisplayMenuTest, PlacedInTheRowItPutsTheThemeButtonBesideItselfAndHidesWhatItStandsFor)
{
    editor.scaling->setVisible (true);
    themeMenu.setVisible (true);
    rendering.setVisible (true);

    auto menu = makeMenu (&rendering);
    auto& themeButton = menu->getThemeButton();
    const auto font = lookAndFeel.getTextButtonFont (themeButton, 24);
    const auto displayWidth = juce::roundToInt (fonts::glyphWidth (font, "Display")) + 8;
    // Button widths as expected: the rounded text width plus 8 for the display button, and plus 39
    // for the theme button.
    const auto themeWidth = juce::roundToInt (fonts::glyphWidth (font, "Theme")) + 39;

    juce::Rectangle<int> row (34, 14, 366, 30);
    menu->placeInRow (row);

    // The row ends at x = 34 + 366 = 400, so the menu sits at that end. It is 24 high, at 17,
    // which is 3 below the row's top of 14 and so centres it in 30. The theme button sits 8 pixels
    // to its left.
    EXPECT_EQ (menu->getBounds(), juce::Rectangle<int> (400 - displayWidth, 17, displayWidth, 24));
    EXPECT_EQ (themeButton.getParentComponent(), &editor);
    EXPECT_TRUE (themeButton.isVisible());
    EXPECT_EQ (themeButton.getBounds(), juce::Rectangle<int> (400 - displayWidth - 8 - themeWidth, 17, themeWidth, 24));
    // The row is shrunk by both widths and two 8-pixel gaps; the rest of the header gets what is
    // left.
    EXPECT_EQ (row, juce::Rectangle<int> (34, 14, 366 - displayWidth - themeWidth - 16, 30));

    EXPECT_FALSE (editor.scaling->isVisible());
    EXPECT_FALSE (themeMenu.isVisible());
    EXPECT_FALSE (rendering.isVisible());

    // Every layout places them again; the theme button is added once.
    const auto children = editor.getNumChildComponents();
    // A narrower row lays both out again: height and y follow the row, and the theme button gets
    // at most the width left after the display button.
    juce::Rectangle<int> narrow (34, 14, 100, 20);
    menu->placeInRow (narrow);
    EXPECT_EQ (editor.getNumChildComponents(), children);
    EXPECT_EQ (menu->getHeight(), 20);
    EXPECT_EQ (menu->getY(), 14);
    // Width left = 100 − displayWidth − 8, floored at 0; the theme button takes the smaller of
    // themeWidth and that amount, and then another 8 is removed, again floored at 0.
    EXPECT_EQ (narrow.getWidth(), std::max (0, 100 - displayWidth - 8 - std::min (themeWidth, std::max (0, 100 - displayWidth - 8)) - 8));

    // Taken out of the editor with the display menu.
    release (*menu);
    menu.reset();
    // Destroying the display menu removes it and its theme button, two children, from the editor.
    EXPECT_EQ (editor.getNumChildComponents(), children - 2);
}

TEST_F (DisplayMenuTest, TheHeaderLookFillsTheButtonOnlyWhileHoveredPressedOrOpen)
{
    auto menu = makeMenu (&rendering);
    juce::Rectangle<int> row (34, 14, 366, 30);
    menu->placeInRow (row);

    const auto& p = currentPalette();
    const auto ink = p.colour (text);
    // The text colour is set explicitly so the expected ink can be worked out from it.
    menu->setColour (juce::TextButton::textColourOffId, ink);

    const auto paint = [&] (bool highlighted, bool down)
    {
        auto image = testing_gui::blankImage (menu->getWidth(), menu->getHeight(), p.colour (base));
        juce::Graphics g (image);
        menu->paintButton (g, highlighted, down);
        return image;
    };

    // Filled with surface1 only when hovered or pressed; idle and disabled leave the base showing.
    struct Row { const char* name; bool highlighted, down, enabled; bool filled; };
    const Row rows[]
    {
        { "idle",        false, false, true,  false },
        { "hovered",     true,  false, true,  true },
        { "pressed",     false, true,  true,  true },
        { "disabled",    false, false, false, false },
    };

    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.name);
        menu->setEnabled (r.enabled);

        const auto image = paint (r.highlighted, r.down);
        const auto fill = r.filled ? p.colour (surface1) : p.colour (base);
        EXPECT_TRUE (testing_gui::isNear (image.getPixelAt (menu->getWidth() / 2, 1), fill, 2)) << image.getPixelAt (menu->getWidth() / 2, 1);

        // The text, left-aligned 4 pixels in, in the text colour (half as strong when disabled).
        const auto textInk = r.enabled ? ensureContrast (ink, fill, 4.5f) : ink.withMultipliedAlpha (0.5f);
        // At least 20 pixels, from 4 pixels in, must be within 40 of the text colour blended over
        // the fill.
        EXPECT_GT (testing_gui::countNear (image, { 4, 0, menu->getWidth() - 8, menu->getHeight() }, fill.overlaidWith (textInk), 40), 20);
        // The three leftmost columns, leaving out 5 pixels at top and bottom, must hold no ink, so
        // the text starts at x = 4.
        EXPECT_EQ (testing_gui::countInk (image, { 0, 5, 3, menu->getHeight() - 10 }, fill, 8), 0) << "nothing left of the text";
    }
}
