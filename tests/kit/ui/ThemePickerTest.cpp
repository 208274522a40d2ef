/*
 * Tests the theme picker panel that a theme button opens: its naming, its size and placement over
 * an editor's content, keyboard and mouse previews, each way it closes and whether that stores the
 * choice, its painting, and the layout of its buttons. A preview changes the global palette at
 * once; only an apply route writes the owning ThemeMenu's settings file, and a cancel restores the
 * selection the picker started with. A closed picker leaves the content at once but is deleted
 * later, so tests pump messages before checking. For the same reason, TearDown pumps after
 * destroying the button.
 */
#include "kit/settings/Settings.h"
#include "kit/ui/ColourMeasures.h"
#include "kit/ui/PopupMenuPlacement.h"
#include "kit/ui/SystemDarkMode.h"
#include "kit/ui/ThemeButton.h"
#include "kit/ui/ThemeMenu.h"
#include "kit/ui/ThemeSelection.h"
#include "support/MessagePump.h"
#include "support/Pixels.h"
#include "support/TemporaryFolder.h"
#include "support/TestFont.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace tavoli;
using namespace tavoli::theme;
using Cell = ThemePicker::Cell;

namespace
{
    const char* currentId()   { return themeTable[(size_t) currentPalette().tableRow].id; }

    // Builds a mouse event at p on c with the given click count and zero pressure and orientation,
    // for calling a component's mouse handlers directly.
    juce::MouseEvent mouseAt (juce::Component& c, juce::Point<int> p, int clicks = 1)
    {
        return { juce::Desktop::getInstance().getMainMouseSource(), p.toFloat(), {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 &c, &c, juce::Time::getCurrentTime(), p.toFloat(), juce::Time::getCurrentTime(), clicks, false };
    }

    /** An editor's content with the pop-up host and a theme button on the product's settings
        file in a fresh folder; the system is dark unless a test says otherwise. */
    class ThemePickerTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            apply ({ 0, 0 }, true);
            setSystemDarkSource ([this] { return systemDark; });
            content.setBounds (0, 0, 460, 378);
            content.addAndMakeVisible (host);
            content.addAndMakeVisible (*button);
            // Top right, like a header button; the size test moves it.
            button->setBounds (360, 8, 90, 24);
        }

        void TearDown() override
        {
            // The button goes first, while the system source is still set; the pump then runs any
            // deletion it left queued.
            button.reset();
            message_pump::run (20);
            setSystemDarkSource ({});
            apply ({ 0, 0 }, true);
        }

        // Opens through the button and returns the picker the button owns; the reference is
        // invalid once the picker closes or the button goes.
        ThemePicker& open()
        {
            button->openPicker();
            EXPECT_NE (button->picker, nullptr);
            return *button->picker;
        }

        // Cell rectangle of family row family inside the 8-pixel margin: unitSize tall and
        // familyColumnWidth wide.
        juce::Rectangle<int> familyRowCentreArea (const ThemePicker& p, int family) const
        {
            return { 8, 8 + p.unitSize * family, familyColumnWidth (p.unitSize), p.unitSize };
        }

        // The file exists only after something was applied, since each test starts in a fresh
        // folder and the rows that store delete it first.
        bool stored() const   { return file.exists(); }

        bool systemDark = true;
        TemporaryFolder temp;
        ThemeMenu owner { "TAVOLI/Sostra", temp.folder };
        // Derived from the owner's key, so it is the same file that an apply writes.
        const juce::File file { settings::settingsFile (owner.settingsKey) };
        juce::Component content;
        PopupMenuPlacement::Host host;
        std::unique_ptr<ThemeButton> button = std::make_unique<ThemeButton> (&owner);
    };
}

TEST_F (ThemePickerTest, TheButtonAndThePanelNameThemselves)
{
    EXPECT_EQ (button->getName(), "Theme");
    EXPECT_EQ (button->getButtonText(), "Theme");
    EXPECT_EQ (button->getTooltip(), "Try the colour themes; Apply keeps the one you like.");

    auto& picker = open();
    EXPECT_EQ (picker.getName(), "Theme picker");
    EXPECT_EQ (picker.cancelButton.getName(), "Cancel theme");
    EXPECT_EQ (picker.cancelButton.getButtonText(), "Cancel");
    EXPECT_EQ (picker.applyButton.getName(), "Apply theme");
    EXPECT_EQ (picker.applyButton.getButtonText(), "Apply");
    EXPECT_EQ (picker.applyButton.getTooltip(), "Keep this theme. A click anywhere else keeps it too.");
    EXPECT_EQ (picker.cancelButton.getTooltip(), "Go back to the theme you had. Escape does the same.");
    EXPECT_FALSE (picker.shareToggle.isVisible()) << "no sibling installed";
    EXPECT_EQ (button->backdrop->getName(), "Theme picker backdrop");
}

// Rows shrink from 24 to 18 pixels until the panel fits above or below the button.
TEST_F (ThemePickerTest, SizeAndPlacement)
{
    struct Row
    {
        const char* name;
        juce::Rectangle<int> content, button;
        int unit, height, y;
        bool rightAligned;
    };

    // Heights are 10 rows plus 16: 10 x 24 + 16 = 256, 10 x 19 + 16 = 206. Below the button, y is
    // its bottom plus 4 (8 + 24 + 4 = 36). Above it, y is the button top less 4 less the height
    // (346 - 4 - 256 = 86). When no row size fits on either side the panel sits at y 4, and at 180
    // pixels it is cut to 180 - 8 = 172.
    const Row rows[]
    {
        { "below a header button, right edges aligned", { 0, 0, 460, 378 }, { 360, 8, 90, 24 }, 24, 256, 36, true },
        { "never left of the centred position", { 0, 0, 460, 378 }, { 10, 8, 90, 24 }, 24, 256, 36, false },
        { "above a button at the bottom", { 0, 0, 460, 378 }, { 360, 346, 90, 24 }, 24, 256, 86, true },
        { "smaller rows in a smaller editor", { 0, 0, 460, 250 }, { 360, 8, 90, 24 }, 19, 206, 36, true },
        { "at the smallest rows over the button", { 0, 0, 460, 230 }, { 360, 8, 90, 24 }, 18, 196, 4, true },
        { "cut to the usable area's height", { 0, 0, 460, 180 }, { 360, 8, 90, 24 }, 18, 172, 4, true },
        { "as wide as the usable area at most", { 0, 0, 300, 378 }, { 200, 8, 90, 24 }, 24, 256, 36, false },
    };

    for (const auto& row : rows)
    {
        content.setBounds (row.content);
        button->setBounds (row.button);
        auto& picker = open();

        // The usable area is the content less 4 pixels on each side; both the width cap and the
        // centred x derive from it.
        const auto aw = row.content.getWidth() - 8;
        const auto w = std::min (picker.preferredSize (row.unit).width, aw);

        EXPECT_EQ (picker.unitSize, row.unit) << row.name;
        EXPECT_EQ (picker.getHeight(), row.height) << row.name;
        EXPECT_EQ (picker.getY(), row.y) << row.name;
        EXPECT_EQ (picker.getWidth(), w) << row.name;

        // The panel aligns with the button's right edge unless that would put it left of the
        // centred position, as with the button at x 10 or in the narrow area.
        if (row.rightAligned)
            EXPECT_EQ (picker.getRight(), row.button.getRight()) << row.name;
        else
            EXPECT_EQ (picker.getX(), 4 + std::max (aw - w, 0) / 2) << row.name;

        EXPECT_EQ (picker.getParentComponent(), &content) << row.name;
        // The backdrop covers the whole content and the panel sits above it in z order, so clicks
        // outside the panel land on the backdrop.
        EXPECT_EQ (button->backdrop->getBounds(), content.getLocalBounds()) << row.name;
        EXPECT_GT (content.getIndexOfChildComponent (&picker), content.getIndexOfChildComponent (button->backdrop.get())) << row.name;

        // Closing queues the picker's deletion; the pump lets it run before the next row reopens.
        button->cancelPicker();
        message_pump::run (10);
    }

    // A picker that no button has placed still reports a preferred size derived from the row unit
    // alone.
    ThemePicker lone (&owner, {});
    EXPECT_EQ (lone.preferredSize (24).height, 256);
    EXPECT_EQ (lone.preferredSize (18).height, 196);
    // The width is the family column, 28 pixels of margins and gap (16 + 12, as in the button
    // layout test) and a 150-pixel right column.
    EXPECT_EQ (lone.preferredSize (24).width, familyColumnWidth (24) + 28 + 150) << "the mode labels are narrower than 108";
}

TEST_F (ThemePickerTest, WithoutAHostThePanelOpensOverTheTopLevelComponent)
{
    // Only the host is removed; the content is the top-level component and still receives the
    // panel.
    content.removeChildComponent (&host);
    auto& picker = open();
    EXPECT_EQ (picker.getParentComponent(), &content);
}

TEST_F (ThemePickerTest, WithoutASettingsOwnerNothingOpens)
{
    ThemeButton orphan (nullptr);
    content.addAndMakeVisible (orphan);
    // With a null owner, openPicker creates neither a picker nor a backdrop, and the open count
    // stays 0.
    orphan.openPicker();
    EXPECT_EQ (orphan.picker, nullptr);
    EXPECT_EQ (orphan.backdrop, nullptr);
    EXPECT_EQ (openPickerCount, 0);
}

TEST_F (ThemePickerTest, Keys)
{
    struct Row
    {
        const char* name;
        juce::KeyPress key;
        Selection start;
        bool closedBefore;
        bool used;
        Selection expectedPalette;
        bool expectClosed, expectStored;
    };

    using K = juce::KeyPress;
    using M = juce::ModifierKeys;

    // Families wrap from 9 to 0 and back; modes wrap from Follow system (2) to Dark (0) and back.
    // Keys with a modifier, and keys the picker does not handle, report unused and change nothing.
    const Row rows[]
    {
        { "Down after Redmond is Catppuccin", K (K::downKey), { 9, 0 }, false, true, { 0, 0 }, false, false },
        { "Up before Catppuccin is Redmond", K (K::upKey), { 0, 1 }, false, true, { 9, 1 }, false, false },
        { "Down goes to the next family", K (K::downKey), { 4, 0 }, false, true, { 5, 0 }, false, false },
        { "Right from Follow system is Dark", K (K::rightKey), { 2, 2 }, false, true, { 2, 0 }, false, false },
        { "Left from Dark is Follow system", K (K::leftKey), { 2, 0 }, false, true, { 2, 2 }, false, false },
        { "Shift with an arrow is not ours", K (K::downKey, M::shiftModifier, 0), { 4, 0 }, false, false, { 4, 0 }, false, false },
        { "Ctrl with an arrow is not ours", K (K::upKey, M::ctrlModifier, 0), { 4, 0 }, false, false, { 4, 0 }, false, false },
        { "Alt with Escape is not ours", K (K::escapeKey, M::altModifier, 0), { 4, 0 }, false, false, { 4, 0 }, false, false },
        { "another key is not ours", K ('a'), { 4, 0 }, false, false, { 4, 0 }, false, false },
        { "Escape cancels", K (K::escapeKey), { 4, 0 }, false, true, { 4, 0 }, true, false },
        { "Return applies", K (K::returnKey), { 4, 0 }, false, true, { 4, 0 }, true, true },
        { "Escape on a closed picker is used and does nothing", K (K::escapeKey), { 4, 0 }, true, true, { 6, 1 }, true, false },
        { "Return on a closed picker is used and does nothing", K (K::returnKey), { 4, 0 }, true, true, { 6, 1 }, true, false },
        { "an arrow on a closed picker previews nothing", K (K::downKey), { 4, 0 }, true, true, { 6, 1 }, true, false },
    };

    for (const auto& row : rows)
    {
        file.deleteFile();
        apply (row.start, true);

        // Counts onClose calls; for a picker closed beforehand the count is reset, so only closes
        // caused by the key count.
        int closes = 0;
        {
            ThemePicker picker (&owner, {});
            picker.onClose = [&] (bool) { ++closes; };

            if (row.closedBefore)
            {
                picker.close (false);   // closed, waiting for its deletion
                closes = 0;
                // A palette unlike the start, so a closed picker that still acted on the key would
                // show here.
                apply ({ 6, 1 }, true);
            }
            else
            {
                // One preview first, so that a cancel has something to put back.
                picker.selectFamily (row.start.family);
            }

            EXPECT_EQ (picker.keyPressed (row.key), row.used) << row.name;
            EXPECT_EQ (currentPalette().selection, row.expectedPalette) << row.name << ": " << currentId();
            EXPECT_EQ (picker.closed, row.expectClosed) << row.name;
            EXPECT_EQ (closes, row.expectClosed && ! row.closedBefore ? 1 : 0) << row.name;
        }

        // Checked after the picker's scope ends, so a write at any point up to its destruction
        // counts.
        EXPECT_EQ (stored(), row.expectStored) << row.name;
    }
}

TEST_F (ThemePickerTest, PreviewsChangeThePaletteButStoreNothing)
{
    auto& picker = open();

    // Family 3 in the current dark mode; the following mode 1 keeps that family.
    picker.selectFamily (3);
    EXPECT_STREQ (currentId(), "gruvbox-dark");
    picker.selectMode (1);
    EXPECT_STREQ (currentId(), "gruvbox-light");
    // Out-of-range indices are clamped: family 12 becomes 9 and mode -4 becomes 0.
    picker.selectFamily (12);
    EXPECT_EQ (picker.previewSelection, (Selection { 9, 1 }));
    picker.selectMode (-4);
    EXPECT_EQ (picker.previewSelection, (Selection { 9, 0 }));

    EXPECT_FALSE (stored());
    // Previews leave the start selection alone; it is what a cancel restores.
    EXPECT_EQ (picker.startSelection, (Selection { 0, 0 }));
}

TEST_F (ThemePickerTest, RowsUnderTheMouse)
{
    auto& picker = open();
    const auto unit = picker.unitSize;
    const auto famW = familyColumnWidth (unit);
    // The right column starts after the family column and a 12-pixel gap.
    const auto rightX = 8 + famW + 12;

    struct Row { const char* name; juce::Point<int> point; Cell expected; };
    // Cell {false, n} is family row n, {true, n} is mode row n, and {true, -1} is no row, as in
    // the margin, the gap and below either column.
    const Row rows[]
    {
        { "first family's top-left pixel", { 8, 8 }, { false, 0 } },
        { "last family's bottom-right pixel", { 8 + famW - 1, 8 + 10 * unit - 1 }, { false, 9 } },
        { "below the families", { 8, 8 + 10 * unit }, { true, -1 } },
        { "the margin", { 7, 8 }, { true, -1 } },
        { "the column gap", { 8 + famW + 5, 8 }, { true, -1 } },
        { "Follow system", { rightX, 8 + 2 * unit + 3 }, { true, 2 } },
        { "under the modes", { rightX, 8 + 3 * unit + 1 }, { true, -1 } },
    };

    for (const auto& row : rows)
        EXPECT_EQ (picker.hitTestCell (row.point), row.expected) << row.name;

    // Moving over family 4 sets hover and the pointing-hand cursor; leaving resets both.
    picker.mouseMove (mouseAt (picker, { 20, 8 + 4 * unit + 2 }));
    EXPECT_EQ (picker.hover, (Cell { false, 4 }));
    EXPECT_TRUE (picker.getMouseCursor() == juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    picker.mouseExit (mouseAt (picker, { -5, -5 }));
    EXPECT_EQ (picker.hover, (Cell { true, -1 }));
    EXPECT_TRUE (picker.getMouseCursor() == juce::MouseCursor (juce::MouseCursor::NormalCursor));

    // Mode row 1 is light, so with family 0 unchanged this previews catppuccin-latte. Family 7
    // then keeps light mode, giving tokyo-night-day.
    picker.mouseDown (mouseAt (picker, { rightX + 4, 8 + unit + 4 }));
    EXPECT_STREQ (currentId(), "catppuccin-latte") << "a mode row previews";
    picker.mouseDown (mouseAt (picker, { 20, 8 + 7 * unit + 4 }));
    EXPECT_STREQ (currentId(), "tokyo-night-day") << "a family row previews";
    picker.mouseDown (mouseAt (picker, { 8 + famW + 5, 8 }));
    EXPECT_STREQ (currentId(), "tokyo-night-day") << "a press between rows does nothing";
    EXPECT_FALSE (picker.closed);
    EXPECT_FALSE (stored());
}

// Every way of closing: the preview of Gruvbox is kept and stored, or Catppuccin comes back
// and nothing is stored. The closed panel leaves the screen at once and is deleted later.
TEST_F (ThemePickerTest, ApplyAndCancelRoutes)
{
    // Each route starts from the same preview, so applies alone decides which palette and file
    // state follow.
    struct Row { const char* name; std::function<void (ThemeButton&, ThemePicker&)> route; bool applies; };

    const Row rows[]
    {
        { "Apply", [] (ThemeButton&, ThemePicker& p) { p.applyButton.onClick(); }, true },
        { "Return", [] (ThemeButton&, ThemePicker& p) { p.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)); }, true },
        { "a double-click on a row", [] (ThemeButton&, ThemePicker& p)
            {
                // Family row 3, Gruvbox, the family already previewed.
                const juce::Point<int> gruvbox { 20, 8 + 3 * p.unitSize + 4 };
                p.mouseDown (mouseAt (p, gruvbox));
                p.mouseDoubleClick (mouseAt (p, gruvbox, 2));
            }, true },
        { "a click outside the panel", [] (ThemeButton& b, ThemePicker&) { b.backdrop->mouseDown (mouseAt (*b.backdrop, { 2, 300 })); }, true },
        { "a second click on the button", [] (ThemeButton& b, ThemePicker&) { b.onClick(); }, true },
        { "Cancel", [] (ThemeButton&, ThemePicker& p) { p.cancelButton.onClick(); }, false },
        { "Escape", [] (ThemeButton&, ThemePicker& p) { p.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); }, false },
        { "the owner cancels", [] (ThemeButton& b, ThemePicker&) { b.cancelPicker(); }, false },
    };

    for (const auto& row : rows)
    {
        file.deleteFile();
        apply ({ 0, 0 }, true);

        auto& picker = open();
        // Three previews that end on Gruvbox dark, which differs from the start in family but not
        // in mode.
        picker.selectMode (1);
        picker.selectFamily (3);
        picker.selectMode (0);
        ASSERT_STREQ (currentId(), "gruvbox-dark");
        EXPECT_EQ (openPickerCount, 1);

        row.route (*button, picker);
        // Every route leaves the button with no open picker at once; the closed one waits in
        // closingPicker.
        ASSERT_EQ (button->picker, nullptr) << row.name;

        EXPECT_STREQ (currentId(), row.applies ? "gruvbox-dark" : "catppuccin-mocha") << row.name;
        EXPECT_EQ (stored(), row.applies) << row.name;

        if (row.applies)
        {
            EXPECT_EQ (readSelection (owner.settingsKey), (Selection { 3, 0 })) << row.name;
        }

        EXPECT_EQ (owner.getButtonText(), row.applies ? "Gruvbox Dark" : "Catppuccin Mocha") << row.name;
        EXPECT_EQ (content.getIndexOfChildComponent (button->closingPicker.get()), -1) << row.name << ": off the screen at once";
        EXPECT_EQ (button->backdrop, nullptr) << row.name;

        // A closed panel no longer counts as open, though its deletion is still to come.
        EXPECT_EQ (openPickerCount, 0) << row.name;
        EXPECT_NE (button->closingPicker, nullptr) << row.name;
        // Pumps messages for up to 2000 ms until the queued deletion has run.
        ASSERT_TRUE (message_pump::until ([&] { return button->closingPicker == nullptr; }, 2000)) << row.name;
        EXPECT_EQ (openPickerCount, 0) << row.name;
        EXPECT_EQ (button->closingBackdrop, nullptr) << row.name;
    }
}

TEST_F (ThemePickerTest, DestroyingTheButtonCancelsAnOpenPicker)
{
    auto& picker = open();
    // Family 5 in dark mode previews rose-pine-main.
    picker.selectFamily (5);
    ASSERT_STREQ (currentId(), "rose-pine-main");

    bool told = false;
    // Set after opening; destroying the button must cancel without calling it.
    picker.onClose = [&] (bool) { told = true; };

    button.reset();

    EXPECT_STREQ (currentId(), "catppuccin-mocha");
    EXPECT_FALSE (stored());
    EXPECT_FALSE (told) << "no onClose into a half-destroyed owner";
    EXPECT_EQ (openPickerCount, 0);
    EXPECT_EQ (content.getNumChildComponents(), 1) << "only the host is left";
}

TEST_F (ThemePickerTest, DestroyingTheButtonDeletesAClosedPickerThatWaits)
{
    auto& picker = open();
    picker.selectFamily (2);
    // Return applies family 2, so the picker is closed and waiting in closingPicker when the
    // button is destroyed.
    picker.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_NE (button->closingPicker, nullptr);

    button.reset();
    EXPECT_EQ (openPickerCount, 0);
    EXPECT_STREQ (currentId(), "everforest-dark") << "applied stays applied";

    message_pump::run (20);   // the pending deletion finds no button
}

TEST_F (ThemePickerTest, PaintsRowsSwatchesAndTheSelection)
{
    // Modes 0 and 1 fix the swatch variant; with mode 2 the swatches are light only when the
    // system is light.
    for (auto [mode, darkSystem, lightSwatches] : { std::tuple { 0, true, false }, std::tuple { 1, true, true },
                                                    std::tuple { 2, false, true }, std::tuple { 2, true, false } })
    {
        systemDark = darkSystem;
        apply ({ 0, mode }, darkSystem);

        auto& picker = open();
        // Family 6 becomes selected and family 2 hovered, so three row backgrounds can be sampled.
        picker.selectFamily (6);
        picker.setHover ({ false, 2 });

        const auto image = picker.createComponentSnapshot (picker.getLocalBounds(), true, 1.0f);
        const auto& p = currentPalette();
        const auto unit = picker.unitSize;
        const auto famW = familyColumnWidth (unit);
        const auto at = [&] (int x, int y) { return image.getPixelAt (x, y); };

        // Row samples are taken 4 pixels in from the family column's right edge.
        EXPECT_TRUE (testing_gui::isNear (at (picker.getWidth() / 2, picker.getHeight() - 3), p.colour (mantle))) << "panel";
        EXPECT_TRUE (testing_gui::isNear (at (8 + famW - 4, 8 + 6 * unit + 3), p.colour (surface1))) << "selected row";
        EXPECT_TRUE (testing_gui::isNear (at (8 + famW - 4, 8 + 2 * unit + 3), p.colour (surface0))) << "hovered row";
        EXPECT_TRUE (testing_gui::isNear (at (8 + famW - 4, 8 + 4 * unit + 3), p.colour (mantle))) << "other row";

        // Each family's first swatch is its base colour in the previewed variant.
        const auto s = std::min ((float) unit * 0.46f, 11.0f);
        for (int f = 0; f < numFamilies; ++f)
        {
            const auto x = 8 + famW - 76 + (int) (s / 2);
            const auto y = 8 + f * unit + unit / 2;
            const auto expected = juce::Colour (themeTable[(size_t) (2 * f + (lightSwatches ? 1 : 0))].colours[base]);
            EXPECT_TRUE (testing_gui::isNear (at (x, y), expected, 2)) << "family " << f << " mode " << mode << ": " << at (x, y);
        }

        // The tick column of the selected row must hold more than 5 pixels within tolerance 40 of
        // the accent, raised to a 3:1 contrast against the selected row's colour.
        EXPECT_GT (testing_gui::countNear (image, { 8, 8 + 6 * unit, 22, unit }, ensureContrast (p.accentColour, p.colour (surface1), 3.0f), 40), 5)
            << "tick in the accent colour";

        button->cancelPicker();
        message_pump::run (10);
    }
}

namespace
{
    /** The default sans-serif face for one scope. */
    struct ScopedDefaultTypeface
    {
        // Sets the face on construction and removes it on destruction, so later tests go back to
        // the default face.
        explicit ScopedDefaultTypeface (juce::Typeface::Ptr typeface)   { use (typeface); }
        ~ScopedDefaultTypeface()                                         { use (nullptr); }

        static void use (juce::Typeface::Ptr typeface)
        {
            juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypeface (typeface);
            // Clears cached typefaces so that fonts created after the switch use the new face.
            juce::Typeface::clearTypefaceCache();
        }
    };

    // Bounds of the glyph outlines of text at 24 points in the default sans-serif face.
    juce::Rectangle<float> outlineBounds (const juce::String& text)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (juce::Font (24.0f), text, 0.0f, 0.0f);
        juce::Path outline;
        glyphs.createPath (outline);
        return outline.getBounds();
    }

    /** Where the colour lies in the area: the bounds of its pixels, and how many of them lie in
        each quarter of those bounds (top left, top right, bottom left, bottom right). */
    struct Ink
    {
        juce::Rectangle<int> bounds;
        int quarters[4] {};
    };

    // Collects every pixel of area within tolerance 40 of colour, then counts them by quarter
    // around the centre of their bounds; in the index, 2 marks the bottom half and 1 the right
    // half.
    Ink inkOf (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
    {
        Ink ink;
        juce::RectangleList<int> pixels;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (testing_gui::isNear (image.getPixelAt (x, y), colour, 40))
                    pixels.addWithoutMerging ({ x, y, 1, 1 });

        ink.bounds = pixels.getBounds();
        const auto centre = ink.bounds.toFloat().getCentre();

        for (const auto& p : pixels)
            ++ink.quarters[((float) p.getCentreY() + 0.5f > centre.y ? 2 : 0) + ((float) p.getCentreX() + 0.5f > centre.x ? 1 : 0)];

        return ink;
    }
}

// The selected rows' tick shows in any default font: here Liberation Sans, which has no tick
// character (a font without one shows an empty box). The mark keeps the size and the place of
// the character in a font that has it: about half the font's height, centred in its column.
// A tick's ink leaves the top left of its bounds empty; a box's does not.
TEST_F (ThemePickerTest, TheTickShowsInAFontWithoutATickCharacter)
{
    const auto file = testing_fonts::liberationSans();
    ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName() << " (fonts-liberation, which scripts/test.sh installs)";
    juce::MemoryBlock data;
    ASSERT_TRUE (file.loadFileAsData (data));
    // Makes the face loaded from the file the default for this test only.
    const ScopedDefaultTypeface liberation (juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize()));

    ASSERT_EQ (juce::Font (12.0f).getTypefacePtr()->getName(), "Liberation Sans");
    // Unless the tick string draws the same outline as code point 0xe000, the font draws a tick of
    // its own and the checks below would prove nothing.
    ASSERT_EQ (outlineBounds (juce::String::fromUTF8 ("\xe2\x9c\x93")), outlineBounds (juce::String::charToString (0xe000)))
        << "the font has a tick of its own: it shows nothing of the fault";

    for (const auto mode : { 0, 1 })
    {
        SCOPED_TRACE (mode == 0 ? "dark" : "light");
        apply ({ 0, mode }, true);
        auto& picker = open();
        picker.selectFamily (6);

        const auto image = picker.createComponentSnapshot (picker.getLocalBounds(), true, 1.0f);
        const auto& p = currentPalette();
        const auto unit = picker.unitSize;
        // At unit 24 this is 14.4, so the ink must be 7.2 pixels wide and tall, within 2.88.
        const auto fontHeight = (float) unit * 0.6f;
        const auto accent = ensureContrast (p.accentColour, p.colour (surface1), 3.0f);
        const auto famW = familyColumnWidth (unit);

        // The family column of the selected row 6, and the tick column of the current mode's row
        // in the right column.
        for (const auto& [name, column] : { std::pair { "family row", juce::Rectangle<int> (8, 8 + 6 * unit, 22, unit) },
                                            std::pair { "mode row", juce::Rectangle<int> (8 + famW + 12, 8 + mode * unit, 22, unit) } })
        {
            SCOPED_TRACE (name);
            const auto ink = inkOf (image, column, accent);

            ASSERT_FALSE (ink.bounds.isEmpty()) << "no tick";
            EXPECT_NEAR ((float) ink.bounds.getWidth(), fontHeight * 0.5f, fontHeight * 0.2f);
            EXPECT_NEAR ((float) ink.bounds.getHeight(), fontHeight * 0.5f, fontHeight * 0.2f);
            EXPECT_NEAR (ink.bounds.toFloat().getCentreX(), column.toFloat().getCentreX(), 2.0f);
            EXPECT_NEAR (ink.bounds.toFloat().getCentreY(), column.toFloat().getCentreY(), 2.0f);

            const auto total = ink.quarters[0] + ink.quarters[1] + ink.quarters[2] + ink.quarters[3];
            // At most a tenth of the ink may fall in the top-left quarter; a box's outline fills
            // that corner, and a tick leaves it empty.
            EXPECT_LE (ink.quarters[0] * 10, total) << "ink in the top left: a box, not a tick";
            EXPECT_GT (ink.quarters[1], 0) << "nothing in the top right";
            EXPECT_GT (ink.quarters[2] + ink.quarters[3], 0) << "nothing at the bottom";
        }

        button->cancelPicker();
        message_pump::run (10);
    }
}

// Apply in the bottom right corner, Cancel above it and, with siblings, the share toggle above
// Cancel; a panel too short for them squeezes them from the top.
TEST_F (ThemePickerTest, ButtonsStackFromTheBottomOfTheRightColumn)
{
    struct Row
    {
        const char* name;
        bool withSibling;
        int height;
        juce::Rectangle<int> apply, cancel, toggle;   // x and width come from the columns
    };

    // Apply sits 8 above the bottom: 256 - 8 - 26 = 222. Cancel sits 6 above it: 222 - 6 - 26 =
    // 190. The toggle sits 6 above that: 190 - 6 - 48 = 136. In a 56-pixel panel Apply is at 22,
    // and Cancel and the toggle shrink against the 8-pixel top margin.
    const Row rows[]
    {
        { "without siblings", false, 256, { 0, 222, 0, 26 }, { 0, 190, 0, 26 }, {} },
        { "with a sibling", true, 256, { 0, 222, 0, 26 }, { 0, 190, 0, 26 }, { 0, 136, 0, 48 } },
        { "a squeezed panel", true, 56, { 0, 22, 0, 26 }, { 0, 8, 0, 8 }, { 0, 8, 0, 0 } },
    };

    for (const auto& row : rows)
    {
        std::vector<SiblingPlugin> siblings;

        if (row.withSibling)
        {
            siblings.push_back ({ "TAVOLI/Ornaty", "Ornaty" });
            // The folder is created under the settings folder, which makes the sibling count as
            // installed, and with it the toggle is shown.
            temp.folder.getChildFile ("TAVOLI/Ornaty").createDirectory();   // an installed sibling
        }

        ThemePicker picker (&owner, siblings);
        const auto width = picker.preferredSize (24).width;
        picker.setBounds (0, 0, width, row.height);

        const auto famW = familyColumnWidth (24);
        // The right column starts after the 8-pixel margin, the family column and the 12-pixel
        // gap, and ends 8 pixels before the panel's right edge.
        const auto x = 8 + famW + 12, w = width - 16 - famW - 12;
        const auto inColumn = [&] (juce::Rectangle<int> r) { return r.withX (x).withWidth (w); };

        EXPECT_EQ (picker.applyButton.getBounds(), inColumn (row.apply)) << row.name;
        EXPECT_EQ (picker.cancelButton.getBounds(), inColumn (row.cancel)) << row.name;
        EXPECT_EQ (picker.shareToggle.isVisible(), row.withSibling) << row.name;

        if (row.withSibling)
        {
            EXPECT_EQ (picker.shareToggle.getBounds(), inColumn (row.toggle)) << row.name;
        }
    }
}
