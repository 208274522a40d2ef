/*
 * Tests BrandTitle against the shared palette: its names, its mouse passthrough, its listener
 * registration, the fonts from makeFont, the width from naturalWidth, and the colours it paints
 * into an offscreen image. The tests change currentPalette() directly, so the fixture resets it
 * around each test. Expected positions are rebuilt from glyph widths plus gaps of 0.04 and 0.36
 * times the product font height.
 */
#include "kit/ui/BrandTitle.h"
#include "kit/ui/ColourMeasures.h"
#include "kit/ui/Palette.h"
#include "support/Pixels.h"

#include <gtest/gtest.h>

using namespace tavoli;
using namespace tavoli::theme;

namespace
{
    class BrandTitleTest : public ::testing::Test
    {
    protected:
        void SetUp() override      { reset(); }
        void TearDown() override   { reset(); }

        // Runs before and after every test, so palette colours and the accent set by one test
        // never reach the next; the accent slot goes back to mauve before updateAccent.
        static void reset()
        {
            apply ({ 1, 1 }, false);
            apply ({ 0, 0 }, true);
            currentPalette().accentSlot = mauve;
            updateAccent();
        }

        // The image starts filled with the background, so any pixel that differs from it counts as
        // ink in the measuring helpers.
        static juce::Image paintTitle (BrandTitle& title, juce::Colour background)
        {
            auto image = testing_gui::blankImage (title.getWidth(), title.getHeight(), background);
            juce::Graphics g (image);
            title.paintEntireComponent (g, false);
            return image;
        }
    };

    // Index 0 with count -1 takes every glyph, and true keeps whitespace in the bounds, giving the
    // laid-out width of the whole string.
    float glyphWidth (const juce::Font& font, const juce::String& text)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, text, 0.0f, 0.0f);
        return glyphs.getBoundingBox (0, -1, true).getWidth();
    }
}

TEST_F (BrandTitleTest, IsNamedTakesNoClicksAndFollowsThePalette)
{
    auto title = std::make_unique<BrandTitle> ("Sostra");

    EXPECT_EQ (title->getName(), "TAVOLI title");
    EXPECT_EQ (title->getTitle(), "TAVOLI Sostra");

    bool self = true, children = true;
    title->getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);

    // Casting to Listener gives the same pointer the palette stores, so contains can see it, and
    // resetting the unique_ptr checks that destruction removes it.
    auto* listener = static_cast<Listener*> (title.get());
    EXPECT_TRUE (currentPalette().listeners.contains (listener));
    title.reset();
    EXPECT_FALSE (currentPalette().listeners.contains (listener));
}

TEST_F (BrandTitleTest, FontsScaleWithTheHeightDownToAFloor)
{
    struct Row { float height, maker, separator, product; };
    // At height 30 the product font is 21.6 (0.72 of the height), and maker and separator are 0.66
    // and 0.95 of that. At 11, 0.72 gives 7.92, below the 8.0 floor, so the floors 8.0, 7.6 (8 ×
    // 0.95) and 5.28 (8 × 0.66) apply, as they do at 4.
    const Row rows[]
    {
        { 30.0f, 21.6f * 0.66f, 21.6f * 0.95f, 21.6f },
        { 11.0f, 5.28f, 7.6f, 8.0f },
        { 4.0f, 5.28f, 7.6f, 8.0f },
    };

    for (const auto& row : rows)
    {
        const auto f = BrandTitle::makeFont (row.height);
        EXPECT_FLOAT_EQ (f.maker.getHeight(), row.maker) << row.height;
        EXPECT_FLOAT_EQ (f.separator.getHeight(), row.separator) << row.height;
        EXPECT_FLOAT_EQ (f.product.getHeight(), row.product) << row.height;
        EXPECT_TRUE (f.maker.isBold());
        EXPECT_FLOAT_EQ (f.maker.getExtraKerningFactor(), 0.3f);
        EXPECT_FALSE (f.separator.isBold());
        EXPECT_TRUE (f.product.isBold());
    }
}

TEST_F (BrandTitleTest, NaturalWidthEndsAtTheProductNamesRightEdge)
{
    const auto f = BrandTitle::makeFont (30.0f);
    const auto h = f.product.getHeight();
    const auto expected = glyphWidth (f.maker, "TAVOLI") + 0.04f * h + glyphWidth (f.separator, "//") + 0.36f * h
                            + glyphWidth (f.product, "Sostra");

    EXPECT_NEAR (BrandTitle::naturalWidth (30.0f, "Sostra"), expected, 0.01f);

    // Painted, the ink of the last letter ends a little inside that edge.
    BrandTitle title ("Sostra");
    title.setSize (240, 30);
    const auto image = paintTitle (title, currentPalette().colour (surface0));

    // Keeps the last column whose 30 pixels hold any non-background ink; it may end up to 6 pixels
    // short of the computed edge but not past its ceiling.
    int rightmostInk = -1;
    for (int x = 0; x < image.getWidth(); ++x)
        if (testing_gui::countInk (image, { x, 0, 1, 30 }, currentPalette().colour (surface0)) > 0)
            rightmostInk = x;

    EXPECT_LE (rightmostInk, (int) std::ceil (expected));
    EXPECT_GE (rightmostInk, (int) expected - 6);
}

TEST_F (BrandTitleTest, ProductNameKeepsTheRawTextColourAndSeparatorUsesTheAccent)
{
    auto& p = currentPalette();
    p.colours[text] = juce::Colour (0xff2a2a40);   // barely visible on surface0, kept as is
    p.accentColour = juce::Colour (0xfff5a97f);

    BrandTitle title ("Sostra");
    title.backgroundSlot = surface0;
    title.setSize (240, 30);

    const auto f = BrandTitle::makeFont (30.0f);
    const auto h = f.product.getHeight();
    const auto separatorX = (int) (glyphWidth (f.maker, "TAVOLI") + 0.04f * h);
    const auto productX = (int) (separatorX + glyphWidth (f.separator, "//") + 0.36f * h);

    const auto image = paintTitle (title, p.colour (surface0));

    // Tolerance 2 per channel: the product area must show the raw text colour, the separator area
    // the accent, and the maker area none of the text colour.
    EXPECT_GT (testing_gui::countNear (image, { productX, 0, 240 - productX, 30 }, p.colour (text), 2), 20);
    EXPECT_GT (testing_gui::countNear (image, { separatorX, 0, productX - separatorX, 30 }, p.accentColour, 2), 10);
    EXPECT_EQ (testing_gui::countNear (image, { 0, 0, separatorX, 30 }, p.colour (text), 2), 0) << "the maker word is a gradient";
}

TEST_F (BrandTitleTest, GradientStopsReachThreeToOneAgainstTheBackground)
{
    auto& p = currentPalette();
    const auto bg = p.colour (surface0);

    // Stops that vanish against the background are pushed to 3:1.
    p.colours[sky] = bg;
    p.colours[blue] = bg;
    p.colours[mauve] = bg;

    BrandTitle title ("Sostra");
    title.backgroundSlot = surface0;
    title.setSize (240, 30);
    const auto image = paintTitle (title, bg);

    // Every stop equals the background, so each is pushed to the one colour ensureContrast gives
    // for the background against itself at 3:1, and the maker word must be painted in it.
    const auto pushed = ensureContrast (bg, bg, 3.0f);
    const auto makerWidth = (int) glyphWidth (BrandTitle::makeFont (30.0f).maker, "TAVOLI");
    EXPECT_GT (testing_gui::countNear (image, { 0, 0, makerWidth, 30 }, pushed, 3), 20);
}
