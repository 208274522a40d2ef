/*
 * Tests RoundedShapes over LookAndFeel_V4: the palette colours that applyToLookAndFeel writes into
 * a look-and-feel, and the rounded drawing of menu backgrounds, menu items and text editors. For
 * menus, a background alpha of 254 selects the rounded drawing yet is painted fully opaque, while
 * 255 keeps JUCE's square menu. Each test paints into an image and samples pixels. The fixture
 * puts the palette on family 0, dark, so every expected colour comes from that row.
 */
#include "kit/ui/Palette.h"
#include "kit/ui/RoundedShapes.h"
#include "support/Pixels.h"

#include <gtest/gtest.h>

using namespace tavoli::theme;
using testing_gui::isNear;

namespace
{
    class RoundedShapesTest : public ::testing::Test
    {
    protected:
        // The palette is applied before the look-and-feel, so the colours it copies are those of
        // family 0, dark.
        void SetUp() override
        {
            apply ({ 0, 0 }, true);
            applyToLookAndFeel (lf);
        }

        void TearDown() override   { apply ({ 0, 0 }, true); }

        /** The background of a menu shown inside a component, as every kit menu is. */
        juce::Image paintMenuBackground (int w, int h)
        {
            // The host only has to exist as a parent while painting; it is destroyed once the
            // image is returned.
            juce::Component host;
            return paintMenuBackground (w, h, juce::PopupMenu::Options().withParentComponent (&host));
        }

        juce::Image paintMenuBackground (int w, int h, const juce::PopupMenu::Options& options)
        {
            auto image = testing_gui::blankImage (w, h, juce::Colours::transparentBlack);
            juce::Graphics g (image);
            lf.drawPopupMenuBackgroundWithOptions (g, w, h, options);
            return image;
        }

        // Paints on a mantle background, so pixels the highlight leaves untouched read as mantle.
        juce::Image paintItem (bool isSeparator, bool isActive, bool isHighlighted)
        {
            auto image = testing_gui::blankImage (120, 24, palette().colour (mantle));
            juce::Graphics g (image);
            lf.drawPopupMenuItem (g, { 0, 0, 120, 24 }, isSeparator, isActive, isHighlighted, false, false,
                                  "Item", {}, nullptr, nullptr);
            return image;
        }

        static const Palette& palette()   { return currentPalette(); }

        RoundedShapes<juce::LookAndFeel_V4> lf;
    };

    // Compares pixel by pixel; images of different sizes are never equal.
    bool sameImage (const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds())
            return false;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;

        return true;
    }
}

TEST_F (RoundedShapesTest, ApplyToLookAndFeelColoursTheSchemeAndTheNamedColours)
{
    const auto& p = palette();

    // Mantle at alpha 254 is the value that selects the rounded menu.
    EXPECT_EQ (lf.findColour (juce::PopupMenu::backgroundColourId), p.colour (mantle).withAlpha ((juce::uint8) 254));
    EXPECT_EQ (lf.findColour (juce::ResizableWindow::backgroundColourId), p.colour (base));
    EXPECT_EQ (lf.findColour (juce::TextEditor::highlightColourId), p.colour (overlay2).withAlpha (0.3f));
    EXPECT_EQ (lf.findColour (juce::Label::backgroundColourId), juce::Colours::transparentBlack);
    EXPECT_EQ (lf.getCurrentColourScheme().getUIColour (juce::LookAndFeel_V4::ColourScheme::defaultFill), p.colour (mauve));
    EXPECT_EQ (lf.getCurrentColourScheme().getUIColour (juce::LookAndFeel_V4::ColourScheme::menuBackground), p.colour (mantle));
}

// Focused outlines of text editors and combo boxes take a colour that depends on the family.
// applyToLookAndFeel runs again after each apply because lf keeps the colours set earlier.
TEST_F (RoundedShapesTest, FocusColourFollowsTheFamily)
{
    struct Row { Selection selection; juce::uint32 expected; };
    const Row rows[]
    {
        { { 6, 0 }, 0xff268bd2 },   // solarized-dark: blue
        { { 5, 0 }, 0xffc4a7e7 },   // rose-pine-main: mauve
        { { 0, 1 }, 0xff7287fd },   // catppuccin-latte: lavender
        { { 9, 1 }, 0xff005fb8 },   // redmond-light: mauve
    };

    for (const auto& row : rows)
    {
        apply (row.selection, true);
        applyToLookAndFeel (lf);
        EXPECT_EQ (lf.findColour (juce::TextEditor::focusedOutlineColourId), juce::Colour (row.expected));
        EXPECT_EQ (lf.findColour (juce::ComboBox::focusedOutlineColourId), juce::Colour (row.expected));
    }
}

// A non-V4 look-and-feel has no colour scheme, yet its named colours are still set.
TEST_F (RoundedShapesTest, LookAndFeelOtherThanV4GetsTheColoursWithoutAScheme)
{
    juce::LookAndFeel_V3 v3;
    applyToLookAndFeel (v3);
    EXPECT_EQ (v3.findColour (juce::TextEditor::backgroundColourId), palette().colour (mantle));
    EXPECT_EQ (v3.findColour (juce::PopupMenu::highlightedBackgroundColourId), palette().colour (surface1));
}

// At alpha 254 the centre is opaque mantle, the corner is transparent and the top edge is within
// 40 of the outline colour. Resetting to opaque mantle gives the square menu with a filled corner.
TEST_F (RoundedShapesTest, MenuBackgroundIsRoundedAndOutlinedWhileItsAlphaIs254)
{
    const auto image = paintMenuBackground (80, 60);
    const auto& p = palette();

    EXPECT_EQ (image.getPixelAt (40, 30), p.colour (mantle)) << "painted opaque";
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "rounded corner";
    EXPECT_TRUE (isNear (image.getPixelAt (40, 0), p.colour (overlay2), 40)) << "outline";

    lf.setColour (juce::PopupMenu::backgroundColourId, p.colour (mantle));
    const auto square = paintMenuBackground (80, 60);
    EXPECT_EQ (square.getPixelAt (0, 0).getAlpha(), 255) << "JUCE's square menu";
}

// JUCE fills an opaque menu window white before the background is drawn: a rounded menu must
// not leave that white in its corners.
TEST_F (RoundedShapesTest, NoWhiteCornersAroundARoundedMenu)
{
    const auto& p = palette();

    // A desktop window the system cannot show see-through (no display here) stays opaque.
    ASSERT_FALSE (juce::Desktop::canUseSemiTransparentWindows());
    // Options without a parent component make a desktop menu, whose corners are filled with mantle
    // instead of being left to the white fill.
    const auto desktop = paintMenuBackground (80, 60, juce::PopupMenu::Options());
    EXPECT_EQ (desktop.getPixelAt (0, 0), p.colour (mantle)) << "the corner in the menu's colour";
    EXPECT_EQ (desktop.getPixelAt (79, 59), p.colour (mantle));
    EXPECT_TRUE (isNear (desktop.getPixelAt (40, 0), p.colour (overlay2), 40)) << "outline";

    // A window inside a component is made see-through, so the rounded corners show what lies
    // beneath; a square menu, or one on the desktop, keeps JUCE's choice.
    struct Row { const char* name; bool inParent; juce::uint8 backgroundAlpha; bool expectOpaque; };
    const Row rows[]
    {
        { "rounded menu inside a component", true, 254, false },
        { "rounded menu on the desktop", false, 254, true },
        { "square menu inside a component", true, 255, true },
    };

    for (const auto& row : rows)
    {
        lf.setColour (juce::PopupMenu::backgroundColourId, p.colour (mantle).withAlpha (row.backgroundAlpha));

        juce::Component parent, window;
        window.setOpaque (true);   // as JUCE builds it here

        if (row.inParent)
            parent.addChildComponent (window);

        // Only a rounded menu (alpha 254) whose window has a parent loses its opaque flag.
        lf.preparePopupMenuWindow (window);
        EXPECT_EQ (window.isOpaque(), row.expectOpaque) << row.name;
    }
}

// The highlight is surface1 inset by 2 on the sides and 1 at the top, so (1, 12) and row 0 keep
// the mantle background.
TEST_F (RoundedShapesTest, HighlightedItemGetsARoundedInsetHighlight)
{
    const auto& p = palette();
    const auto highlighted = paintItem (false, true, true);

    EXPECT_TRUE (isNear (highlighted.getPixelAt (60, 2), p.colour (surface1))) << "highlight";
    EXPECT_EQ (highlighted.getPixelAt (1, 12), p.colour (mantle)) << "inset of 2 on the left";
    EXPECT_EQ (highlighted.getPixelAt (60, 0), p.colour (mantle)) << "inset of 1 at the top";

    // A highlighted separator, or an inactive item, is JUCE's own.
    for (auto [separator, active] : { std::pair { true, true }, std::pair { false, false } })
    {
        const auto ours = paintItem (separator, active, true);

        auto image = testing_gui::blankImage (120, 24, p.colour (mantle));
        {
            juce::Graphics g (image);
            // Calling the base class explicitly gives JUCE's own rendering to compare against.
            lf.juce::LookAndFeel_V4::drawPopupMenuItem (g, { 0, 0, 120, 24 }, separator, active, true, false, false,
                                                        "Item", {}, nullptr, nullptr);
        }

        EXPECT_TRUE (sameImage (ours, image)) << "separator " << separator << ", active " << active;
    }
}

// The corner is rounded at either alpha; 254 is raised to full opacity and 128 is kept, with a
// tolerance of 1 for blending.
TEST_F (RoundedShapesTest, TextEditorBackgroundIsRoundedAndAlpha254PaintsOpaque)
{
    juce::TextEditor editor;
    editor.setSize (60, 24);

    struct Row { const char* name; juce::Colour colour; juce::uint8 expectedAlpha; };
    const Row rows[]
    {
        { "alpha 254 is painted opaque", juce::Colour (0xfe336699), 255 },
        { "alpha 128 stays half transparent", juce::Colour (0x80336699), 128 },
    };

    for (const auto& row : rows)
    {
        editor.setColour (juce::TextEditor::backgroundColourId, row.colour);
        auto image = testing_gui::blankImage (60, 24, juce::Colours::transparentBlack);
        {
            juce::Graphics g (image);
            lf.fillTextEditorBackground (g, 60, 24, editor);
        }

        EXPECT_NEAR (image.getPixelAt (30, 12).getAlpha(), row.expectedAlpha, 1) << row.name;
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << row.name << ": rounded corner";
    }
}

TEST_F (RoundedShapesTest, DisabledTextEditorHasNoOutline)
{
    juce::TextEditor editor;
    editor.setSize (60, 24);
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::red);

    // Repaints on every call, so each sample reflects the editor's enabled state at that moment.
    const auto outline = [&]
    {
        auto image = testing_gui::blankImage (60, 24, juce::Colours::transparentBlack);
        juce::Graphics g (image);
        lf.drawTextEditorOutline (g, 60, 24, editor);
        return image;
    };

    // Enabled, the outline covers y 0 and leaves y 2 clear; disabled, nothing is drawn at y 0.
    EXPECT_GT (outline().getPixelAt (30, 0).getAlpha(), 128) << "enabled: 1-pixel outline inside the bounds";
    EXPECT_EQ (outline().getPixelAt (30, 2).getAlpha(), 0);

    editor.setEnabled (false);
    EXPECT_EQ (outline().getPixelAt (30, 0).getAlpha(), 0);
}
