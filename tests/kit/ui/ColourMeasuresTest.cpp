/*
 * Checks the theme's colour maths: relative luminance and contrast ratio, moving a foreground
 * until it reaches a target contrast against a fill, picking readable colours for text and for
 * content on accent fills, and the Lab and CIEDE2000 colour-difference functions. Several tests
 * read the global palette through currentPalette(), and some overwrite its slots or switch to
 * another row. So every test runs in a fixture that resets that palette both before and after it.
 * Most checks are tables, and each row's name is streamed into the failure message.
 */
#include "kit/ui/ColourMeasures.h"
#include "kit/ui/Palette.h"
#include "support/Pixels.h"

#include <gtest/gtest.h>

using namespace tavoli::theme;

namespace
{
    // Opaque extremes used by the tables: their luminances are 1 and 0, so their ratio (1 + 0.05)
    // / (0 + 0.05) = 21 is the largest contrast any pair can reach.
    const juce::Colour white (0xffffffff), black (0xff000000);

    /** Puts the palette back to the first row with the default accent, whatever a test did. */
    class ColourMeasures : public ::testing::Test
    {
    protected:
        void SetUp() override      { reset(); }
        void TearDown() override   { reset(); }

        // Runs from both SetUp and TearDown, so a test starts from the same palette even when the
        // test before it stopped halfway.
        static void reset()
        {
            apply ({ 1, 1 }, false);   // forces a row change, so the colours are copied afresh
            apply ({ 0, 0 }, true);
            // The slot is set before updateAccent is called, so whatever that call derives from
            // the slot sees the default accent.
            currentPalette().accentSlot = mauve;
            updateAccent();
        }
    };
}

TEST_F (ColourMeasures, LuminanceAndContrastFollowWcag)
{
    struct Row { const char* name; juce::Colour a, b; float expectedRatio; };
    const Row rows[]
    {
        { "white on black is the maximum", white, black, 21.0f },
        { "a colour against itself", juce::Colour (0xff7f3a99), juce::Colour (0xff7f3a99), 1.0f },
        { "grey 76 on white just passes", juce::Colour (0xff767676), white, 4.54f },
        { "grey 77 on white just fails", juce::Colour (0xff777777), white, 4.48f },
        { "627C77 on white is 4.498", juce::Colour (0xff627c77), white, 4.498f },
        { "the order does not matter", white, juce::Colour (0xff767676), 4.54f },
    };

    // A 0.005 tolerance keeps the rows near the 4.5 boundary apart: 4.54, 4.498 and 4.48 differ by
    // more than it.
    for (const auto& row : rows)
        EXPECT_NEAR (contrastRatio (row.a, row.b), row.expectedRatio, 0.005f) << row.name;

    EXPECT_FLOAT_EQ (luminance (white), 1.0f);
    EXPECT_FLOAT_EQ (luminance (black), 0.0f);
    // Alpha plays no part: a colour at alpha 0x20 has the same luminance as its opaque form, so
    // contrast depends on the colour channels alone.
    EXPECT_FLOAT_EQ (luminance (juce::Colour (0x207f3a99)), luminance (juce::Colour (0xff7f3a99)));
}

TEST_F (ColourMeasures, EnsureContrastMovesOnlyColoursThatFailTheTarget)
{
    struct Row { const char* name; juce::Colour fg, bg; float ratio; juce::Colour expected; };
    const Row rows[]
    {
        { "passes the target: unchanged", juce::Colour (0xff767676), white, 4.5f, juce::Colour (0xff767676) },
        { "inside the 0.015 tolerance: unchanged", juce::Colour (0xff627c77), white, 4.5f, juce::Colour (0xff627c77) },
        { "fails on white: one step toward black",
          juce::Colour (0xff777777), white, 4.5f, juce::Colour (0xff777777).interpolatedWith (black, 0.025f) },
        { "unreachable target on white: pure black", juce::Colour (0xff808080), white, 22.0f, black },
        { "unreachable target on black: pure white", juce::Colour (0xff808080), black, 22.0f, white },
        { "keeps a half-transparent foreground's alpha",
          juce::Colour (0x80777777), white, 4.5f, juce::Colour (0x80777777).interpolatedWith (black.withAlpha ((juce::uint8) 0x80), 0.025f) },
    };

    for (const auto& row : rows)
    {
        // Results are compared exactly, so the rows pin the behaviour down. A colour that passes,
        // or falls short by no more than 0.015, comes back unchanged. A failing one is mixed in
        // 0.025 steps toward black on a light fill. A target that cannot be met ends at the
        // opposite pole.
        const auto result = ensureContrast (row.fg, row.bg, row.ratio);
        EXPECT_EQ (result, row.expected) << row.name << ": got " << result.toDisplayString (true);

        // No pair exceeds 21, so the ratio is checked only for reachable targets; the 22 rows are
        // held to the exact pole instead.
        if (row.ratio <= 21.0f)
        {
            // The 0.015 allowance below the target is why the 4.498 row counts as passing 4.5.
            EXPECT_GE (contrastRatio (result, row.bg), row.ratio - 0.015f) << row.name;
        }
    }

    // The colour it mixes toward carries the foreground's alpha, so a half-transparent input stays
    // at 0x80.
    EXPECT_EQ (ensureContrast (juce::Colour (0x80777777), white, 4.5f).getAlpha(), 0x80);

    // On a dark fill the colour goes toward white, by the smallest 2.5 % step that passes.
    const juce::Colour surface (0xff45475a), dark (0xff1e1e2e);
    // The loop finds which step produced the result: step k is a mix of k × 0.025 toward white,
    // and 40 steps is a full mix into white.
    const auto moved = ensureContrast (surface, dark, 3.0f);
    int step = 1;
    while (step <= 40 && surface.interpolatedWith (white, (float) step * 0.025f) != moved)
        ++step;

    ASSERT_LE (step, 40) << "not a mix toward white: " << moved.toDisplayString (true);
    EXPECT_GE (contrastRatio (moved, dark), 2.985f);
    // The step before must fail the same lenient threshold, 3.0 − 0.015 = 2.985. This shows that
    // the smallest passing step was chosen; with step 1 that earlier step is the surface itself.
    EXPECT_LT (contrastRatio (surface.interpolatedWith (white, (float) (step - 1) * 0.025f), dark), 2.985f);
    // Even the unreachable pole keeps the input's alpha of 0x33.
    EXPECT_EQ (ensureContrast (juce::Colour (0x33808080), white, 22.0f), black.withAlpha ((juce::uint8) 0x33));
}

TEST_F (ColourMeasures, TextColourForContrastsWithTheHarderOfBaseAndSurface)
{
    auto& p = currentPalette();

    // catppuccin-mocha: blue is readable on both, overlay0 is not.
    EXPECT_EQ (textColourFor (p.colour (blue)), p.colour (blue));

    // A text colour must pass against both base and surface0; 4.485 is 4.5 less the 0.015 that
    // ensureContrast allows.
    const auto adjusted = textColourFor (p.colour (overlay0));
    EXPECT_NE (adjusted, p.colour (overlay0));
    EXPECT_GE (contrastRatio (adjusted, p.colour (base)), 4.485f);
    EXPECT_GE (contrastRatio (adjusted, p.colour (surface0)), 4.485f);
}

TEST_F (ColourMeasures, OnColourForPicksBaseThenTextThenTheBetterAdjustedOne)
{
    auto& p = currentPalette();

    struct Row { const char* name; juce::Colour base, text, fill; juce::Colour expected; };
    const Row rows[]
    {
        { "base readable on the fill", juce::Colour (0xff1e1e2e), juce::Colour (0xffcdd6f4), juce::Colour (0xff94e2d5), juce::Colour (0xff1e1e2e) },
        { "only text readable", juce::Colour (0xff1e1e2e), juce::Colour (0xffffffff), juce::Colour (0xff303030), juce::Colour (0xffffffff) },
        { "4.498 is not 4.5: no tolerance, the text is taken instead",
          juce::Colour (0xff627c77), juce::Colour (0xff000000), white, juce::Colour (0xff000000) },
        { "neither readable: the lighter one is whitened",
          juce::Colour (0xff505050), juce::Colour (0xff606060), juce::Colour (0xff202020),
          juce::Colour (0xff606060).interpolatedWith (white, 0.4f) },
    };

    for (const auto& row : rows)
    {
        // onColourFor reads these two slots from the global palette, and the fixture's reset
        // restores them once the test is done.
        p.colours[base] = row.base;
        p.colours[text] = row.text;
        // The choice between base and text takes no tolerance, so the 4.498 row gets text. When
        // neither passes, the last row expects 0x606060 mixed 0.4 toward white, which is 16 steps
        // of 0.025.
        EXPECT_EQ (onColourFor (row.fill, 4.5f), row.expected) << row.name;
    }
}

TEST_F (ColourMeasures, SystemFamiliesPutWhiteOnAccentsWhereverItReachesThree)
{
    // The fixture's reset undoes this row switch.
    apply ({ 8, 0 }, true);   // cupertino-dark
    auto& p = currentPalette();

    const auto fill = p.colour (mauve);   // 0A84FF
    // These asserts set up the premise: base passes 4.5 on this fill, yet the expected result is
    // white, which reaches only 3. In this family white wins over the base-first order.
    ASSERT_GE (contrastRatio (white, fill), 3.0f);
    ASSERT_GE (contrastRatio (p.colour (base), fill), 4.5f);
    EXPECT_EQ (onColourFor (fill, 4.5f), white);

    apply ({ 0, 0 }, true);
    // Back on the first row the same fill value does not get white, so the preference belongs to
    // the palette row and not to the colour.
    EXPECT_NE (onColourFor (juce::Colour (0xff0a84ff), 4.5f), white);
}

TEST_F (ColourMeasures, LabConversionMatchesTheSrgbReferences)
{
    const auto w = srgbToLab (white);
    // Expected values are the usual sRGB-to-CIELAB reference figures; white's a and b only come
    // within 0.011 of zero.
    EXPECT_NEAR (w.L, 100.0, 1e-4);
    EXPECT_NEAR (w.a, 0.0, 0.011);
    EXPECT_NEAR (w.b, 0.0, 0.011);

    const auto red = srgbToLab (juce::Colour (0xffff0000));
    EXPECT_NEAR (red.L, 53.23, 0.01);
    EXPECT_NEAR (red.a, 80.11, 0.01);
    EXPECT_NEAR (red.b, 67.22, 0.01);
}

TEST_F (ColourMeasures, Ciede2000OfColours)
{
    EXPECT_FLOAT_EQ (ciede2000 (juce::Colour (0xff8839ef), juce::Colour (0xff8839ef)), 0.0f);
    // Identical colours differ by 0, and white and black by 100, their whole difference in L; the
    // two close dark colours differ by about 2.4.
    EXPECT_NEAR (ciede2000 (white, black), 100.0f, 1e-4f);
    EXPECT_NEAR (ciede2000 (juce::Colour (0xff1e1e2e), juce::Colour (0xff181825)), 2.40f, 0.005f);
}

TEST_F (ColourMeasures, Ciede2000MatchesSharmaReferencePairs)
{
    // The directory comes from the build definition; a missing file fails the test rather than
    // skipping it.
    const juce::File csv (juce::String (SOSTRA_TEST_DATA_DIR) + "/ciede2000-sharma2005.csv");
    ASSERT_TRUE (csv.existsAsFile()) << csv.getFullPathName();

    juce::StringArray lines;
    csv.readLines (lines);
    int pairs = 0;

    for (const auto& line : lines)
    {
        // Comment lines, the header row that starts with L1, and blank lines are skipped. Every
        // other line must hold seven comma-separated values: two Lab triples and the expected
        // difference.
        if (line.startsWith ("#") || line.startsWith ("L1") || line.trim().isEmpty())
            continue;

        const auto v = juce::StringArray::fromTokens (line, ",", {});
        ASSERT_EQ (v.size(), 7) << line;

        const Lab first { v[0].getDoubleValue(), v[1].getDoubleValue(), v[2].getDoubleValue() };
        const Lab second { v[3].getDoubleValue(), v[4].getDoubleValue(), v[5].getDoubleValue() };
        const auto expected = v[6].getDoubleValue();

        EXPECT_NEAR (ciede2000 (first, second), expected, 1e-4) << line;
        // Each pair is also checked with its colours swapped, because the difference must not
        // depend on their order.
        EXPECT_NEAR (ciede2000 (second, first), expected, 1e-4) << line << " (swapped)";
        ++pairs;
    }

    // Counting the pairs stops a truncated file, or one skipped by the filter, from passing
    // unnoticed.
    EXPECT_EQ (pairs, 34);
}
