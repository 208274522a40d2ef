/*
 * Tests the note spiral by painting it into images and reading pixels at the centres that
 * NoteSpiral::dotCentre computes. The fixture fixes the theme and the teal accent and sizes the
 * spiral to 190 square. Expected pixels come from dotAt, which paints an empty spiral and overlays
 * the contrasted accent at a chosen strength. The tests cover the ring and slot geometry,
 * held-note counting, the fade timing driven by advance, the expanding pulse ring and placement in
 * wide bounds. TearDown sets the accent slot back to mauve.
 */
#include "editor/NoteSpiral.h"
#include "kit/ui/ColourMeasures.h"
#include "kit/ui/Palette.h"
#include "support/Pixels.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tavoli::theme;
using testing_gui::isNear;

namespace
{
    // Builds the four-word note mask: note n sets bit n & 31 of word n >> 5, so note 60 sets bit
    // 28 of word 1 and note 127 sets bit 31 of word 3. A repeated note sets the same bit again.
    NoteSpiral::Mask maskOf (std::initializer_list<int> notes)
    {
        NoteSpiral::Mask mask {};
        for (auto n : notes)
            mask[(size_t) (n >> 5)] |= 1u << (n & 31);
        return mask;
    }

    class NoteSpiralTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Every test paints against theme selection {0, 0}; updateAccent then makes
            // accentColour follow the teal slot set just before it.
            apply ({ 0, 0 }, true);
            currentPalette().accentSlot = teal;
            updateAccent();
            // A 190 square puts the centre at 95, 95; the radii 22, 52 and 82 used below are taken
            // at this size.
            spiral.setSize (190, 190);
        }

        void TearDown() override
        {
            currentPalette().accentSlot = mauve;
            updateAccent();
        }

        juce::Image paint()
        {
            // Starting from a background-filled image makes any pixel the spiral leaves alone
            // compare equal to background().
            auto image = testing_gui::blankImage (spiral.getWidth(), spiral.getHeight(), background());
            juce::Graphics g (image);
            spiral.paintEntireComponent (g, false);
            return image;
        }

        juce::Colour pixelAt (const juce::Image& image, juce::Point<float> p) const
        {
            // Flooring maps a float centre such as (95.0, 43.0) to the pixel whose top-left corner
            // is that point.
            return image.getPixelAt ((int) std::floor (p.x), (int) std::floor (p.y));
        }

        static juce::Colour background()   { return currentPalette().colour (mantle); }
        // The dot colour is the accent pushed to at least 3:1 contrast against the mantle
        // background.
        static juce::Colour dotColour()    { return ensureContrast (currentPalette().accentColour, background(), 3.0f); }

        // A dot of strength v seen at a note's centre, where only its fill covers what the
        // empty spiral draws there (the note's ring runs through it).
        juce::Colour dotAt (float v, int note = 60)
        {
            // A fresh empty spiral supplies what lies under the dot, such as the ring stroke, so
            // the expected colour includes it; with v = 0 the result is just the bare ring.
            NoteSpiral empty;
            empty.setSize (spiral.getWidth(), spiral.getHeight());
            auto image = testing_gui::blankImage (empty.getWidth(), empty.getHeight(), background());
            {
                juce::Graphics g (image);
                empty.paintEntireComponent (g, false);
            }

            return pixelAt (image, centreOf (note)).overlaidWith (dotColour().withMultipliedAlpha (v));
        }

        juce::Point<float> centreOf (int note) const   { return NoteSpiral::dotCentre (note, spiral.getLocalBounds().toFloat()); }

        NoteSpiral spiral;
    };
}

TEST_F (NoteSpiralTest, DotCentreFollowsRingAndFifthsSlot)
{
    // Expected radii grow by 10 per ring: ring 1 at 22, ring 4 at 52, ring 7 at 82. Slots step 30
    // degrees clockwise from the top in fifths order, so G is +30, F is -30 and A, three fifths up
    // from C, is +90.
    const auto r4 = 52.0f;   // ring 4 at u = 1
    const auto sin30 = 0.5f, cos30 = std::sqrt (3.0f) / 2.0f;

    struct Row { const char* name; int note; juce::Point<float> expected; };
    // Notes 0 and 12 share the innermost ring and notes 108 and 127 the outermost; 127 mod 12 = 7
    // gives the G slot.
    const Row rows[]
    {
        { "middle C: top of ring 4", 60, { 95.0f, 95.0f - r4 } },
        { "G: one slot clockwise on ring 4", 67, { 95.0f + r4 * sin30, 95.0f - r4 * cos30 } },
        { "F: one slot anticlockwise", 65, { 95.0f - r4 * sin30, 95.0f - r4 * cos30 } },
        { "A: three slots, at the right", 69, { 95.0f + r4, 95.0f } },
        { "note 0 on ring 1", 0, { 95.0f, 95.0f - 22.0f } },
        { "note 12 also on ring 1", 12, { 95.0f, 95.0f - 22.0f } },
        { "note 108 on ring 7", 108, { 95.0f, 95.0f - 82.0f } },
        { "note 127 (G) on ring 7", 127, { 95.0f + 82.0f * sin30, 95.0f - 82.0f * cos30 } },
    };

    for (const auto& row : rows)
    {
        const auto c = centreOf (row.note);
        EXPECT_NEAR (c.x, row.expected.x, 1e-3f) << row.name;
        EXPECT_NEAR (c.y, row.expected.y, 1e-3f) << row.name;
    }
}

TEST_F (NoteSpiralTest, HeldNotesArePaintedAsDotsOnTheirRing)
{
    // Passing false shows the notes at full strength straight away, with no fade-in.
    spiral.setNotes (maskOf ({ 60, 67 }), false);
    const auto image = paint();

    EXPECT_TRUE (isNear (pixelAt (image, centreOf (60)), dotAt (1.0f))) << pixelAt (image, centreOf (60));
    EXPECT_TRUE (isNear (pixelAt (image, centreOf (67)), dotAt (1.0f, 67)));
    // D (62) sits on the same ring two slots round; a tolerance of 40 checks that its pixel is far
    // from a full dot.
    EXPECT_FALSE (isNear (pixelAt (image, centreOf (62)), dotAt (1.0f), 40)) << "D is not held";
    EXPECT_EQ (spiral.heldCount(), 2);
}

TEST_F (NoteSpiralTest, HeldCountCountsNoteNumbers)
{
    // Notes 0 and 12 land on the same ring and slot, yet the count is by note number, so it is 2.
    spiral.setNotes (maskOf ({ 0, 12 }), false);
    EXPECT_EQ (spiral.heldCount(), 2);

    // All four words full sets every bit, giving 128.
    spiral.setNotes ({ 0xffffffffu, 0xffffffffu, 0xffffffffu, 0xffffffffu }, false);
    EXPECT_EQ (spiral.heldCount(), 128);

    // Clearing with animation still gives 0 at once: the count follows the mask, not the fading
    // dots.
    spiral.setNotes ({}, true);
    EXPECT_EQ (spiral.heldCount(), 0);
}

TEST_F (NoteSpiralTest, EmptySpiralShowsRingsSpokesAndLabelsOnly)
{
    const auto image = paint();

    // The pitch names sit outside the outer ring, C at the top.
    EXPECT_GT (testing_gui::countInk (image, { 85, 0, 20, 14 }, background()), 5);
    // Inside the first ring there is nothing.
    EXPECT_EQ (testing_gui::countInk (image, { 85, 85, 20, 20 }, background(), 2), 0);
    // No dot anywhere.
    EXPECT_EQ (testing_gui::countNear (image, image.getBounds(), dotAt (1.0f), 10), 0);
}

TEST_F (NoteSpiralTest, DotsFadeInOverPointTwoSecondsAndOutOverPointTwoFive)
{
    // With animation on, the dot starts at strength 0. The rise is linear, so 0.1 s of the 0.2 s
    // fade gives 0.5.
    spiral.setNotes (maskOf ({ 60 }), true);
    EXPECT_TRUE (isNear (pixelAt (paint(), centreOf (60)), dotAt (0.0f))) << "nothing before the first step";

    struct Step { const char* name; float seconds; float expectedStrength; };
    const Step rising[]
    {
        { "half way in", 0.1f, 0.5f },
        { "fully in after 0.2 s", 0.1f, 1.0f },
        { "stays", 0.1f, 1.0f },
    };

    for (const auto& step : rising)
    {
        spiral.advance (step.seconds);
        EXPECT_TRUE (isNear (pixelAt (paint(), centreOf (60)), dotAt (step.expectedStrength), 4)) << step.name;
    }

    // Clearing the mask starts the fade-out; 0.125 s of the 0.25 s fade gives 0.5.
    spiral.setNotes ({}, true);

    const Step falling[]
    {
        { "half way out", 0.125f, 0.5f },
        { "gone after 0.25 s", 0.125f, 0.0f },
    };

    for (const auto& step : falling)
    {
        spiral.advance (step.seconds);
        EXPECT_TRUE (isNear (pixelAt (paint(), centreOf (60)), dotAt (step.expectedStrength), 4)) << step.name;
    }
}

TEST_F (NoteSpiralTest, OpeningWithNotesShowsThemAtFullStrength)
{
    spiral.setNotes (maskOf ({ 60 }), false);
    EXPECT_TRUE (isNear (pixelAt (paint(), centreOf (60)), dotAt (1.0f)));

    // Passing the same mask again with animation must not restart the fade, so advancing leaves
    // the dot at 1.
    spiral.setNotes (maskOf ({ 60 }), true);   // unchanged: nothing moves
    spiral.advance (0.05f);
    EXPECT_TRUE (isNear (pixelAt (paint(), centreOf (60)), dotAt (1.0f)));
}

TEST_F (NoteSpiralTest, PulseRingExpandsAndEndsAfterPointFourSeconds)
{
    // Strongest ink along a short radial stretch at 15 degrees, between the spokes.
    const auto inkAround = [this] (const juce::Image& image, float radius)
    {
        // pi / 12 is 15 degrees, halfway between the 30-degree spokes, so the samples see only the
        // pulse ring.
        const auto angle = juce::MathConstants<float>::pi / 12.0f;
        int strongest = 0;

        // Seven samples from radius - 1.5 to radius + 1.5 in 0.5 steps keep the strongest channel
        // distance from the background.
        for (float r = radius - 1.5f; r <= radius + 1.5f; r += 0.5f)
            strongest = std::max (strongest, testing_gui::channelDistance (
                            pixelAt (image, { 95.0f + r * std::sin (angle), 95.0f - r * std::cos (angle) }), background()));

        return strongest;
    };

    // The ring's radius is 82 * (1 - (1 - phase)^2): 35.875 at 0.1 s, 57.195 at 0.18 s,
    // both clear of the octave rings.
    spiral.pulse();
    // The phase is elapsed time over the 0.4 s pulse: 0.1 s gives 0.25, and 0.18 s gives 0.45.
    spiral.advance (0.1f);
    auto image = paint();
    EXPECT_GT (inkAround (image, 35.875f), 12) << "after 0.1 s";
    EXPECT_LT (inkAround (image, 57.195f), 3);

    spiral.advance (0.08f);
    image = paint();
    EXPECT_GT (inkAround (image, 57.195f), 12) << "after 0.18 s";
    EXPECT_LT (inkAround (image, 35.875f), 3);

    // A second pulse restarts from the centre.
    spiral.pulse();
    spiral.advance (0.1f);
    image = paint();
    EXPECT_GT (inkAround (image, 35.875f), 12) << "restarted";
    EXPECT_LT (inkAround (image, 57.195f), 3);

    // 0.1 + 0.31 = 0.41 s runs past the 0.4 s pulse, so no ring may remain at any sampled radius.
    spiral.advance (0.31f);
    image = paint();
    for (float r : { 27.0f, 35.875f, 46.0f, 57.195f, 67.0f, 77.0f })
        EXPECT_LT (inkAround (image, r), 3) << "no ring after 0.41 s, radius " << r;
}

TEST_F (NoteSpiralTest, WideBoundsUseTheHeightAndCentreHorizontally)
{
    // In 380 by 190 the spiral takes the 190 height and centres at x 190, so the outer ring's top
    // is at y 95 - 82 = 13.
    spiral.setSize (380, 190);
    spiral.setNotes (maskOf ({ 108 }), false);
    const auto image = paint();

    EXPECT_TRUE (isNear (image.getPixelAt (190, 13), dotAt (1.0f))) << "top of the outer ring, radius 82";
    const auto angle = juce::MathConstants<float>::pi / 12.0f;
    // At 15 degrees on the outer ring the ring stroke itself is drawn, so the pixel is not
    // background.
    EXPECT_FALSE (isNear (image.getPixelAt ((int) (190.0f + 82.0f * std::sin (angle)), (int) (95.0f - 82.0f * std::cos (angle))),
                          background(), 4)) << "outer ring";
}
