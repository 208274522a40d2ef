/*
 * Draws a circle of fifths with one ring per octave, a fading dot for each held note and an
 * expanding ring for each pulse. setNotes stores the held mask, and advance moves each note's
 * intensity toward 0 or 1 and the pulse phase from 0 until it passes 1. paint reads only those
 * values, so the owner calls setNotes and pulse as events arrive and advance once per tick. A
 * pulse phase of -1 means no ring is showing.
 */
#include "NoteSpiral.h"

#include "kit/ui/ColourMeasures.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Palette.h"

namespace
{
    constexpr float twoPi = juce::MathConstants<float>::twoPi;

    // One unit is 1/190 of the shorter side, so the drawing scales with the component. At 190 px
    // square u is 1, and ring 7 at 82 u and the labels at 87 u stay inside the 95 u half-side.
    float unitFor (juce::Rectangle<float> bounds)           { return std::min (bounds.getWidth(), bounds.getHeight()) / 190.0f; }
    float ringRadius (int ring, float u)                    { return (float) (10 * ring + 12) * u; }
    // Neighbours a fifth apart sit in neighbouring slots: C (0) is slot 0, G (7) is 49 % 12 = 1
    // and D (2) is 14 % 12 = 2.
    int fifthsSlot (int pitchClass)                         { return (7 * pitchClass) % 12; }

    // Slot 0 is straight up; slots go clockwise.
    juce::Point<float> onCircle (juce::Point<float> centre, float radius, int slot)
    {
        const auto a = (float) slot * twoPi / 12.0f;
        // Slot 3 is a quarter turn, where sin is 1 and cos is 0, so the point lies one radius to
        // the right. y is subtracted because screen y grows downwards.
        return { centre.x + radius * std::sin (a), centre.y - radius * std::cos (a) };
    }

    void strokeCircle (juce::Graphics& g, juce::Point<float> centre, float radius, float thickness)
    {
        g.drawEllipse (centre.x - radius, centre.y - radius, radius * 2.0f, radius * 2.0f, thickness);
    }
}

NoteSpiral::NoteSpiral()
{
    setInterceptsMouseClicks (false, false);
    setOpaque (false);
}

NoteSpiral::~NoteSpiral() = default;

void NoteSpiral::setNotes (const Mask& mask, bool animate)
{
    // The 30 Hz caller passes the mask on every tick, so an unchanged mask returns here without
    // asking for a repaint.
    if (animate && mask == heldMask)
        return;

    heldMask = mask;

    if (! animate)
        for (int n = 0; n < 128; ++n)
            intensity[(size_t) n] = isHeld (n) ? 1.0f : 0.0f;

    repaint();
}

void NoteSpiral::pulse()
{
    pulsePhase = 0.0f;
    repaint();
}

void NoteSpiral::advance (float dt)
{
    bool changed = false;

    // The phase rises by dt / 0.4 s. At a 1/30 s step that is about 0.083 per call, so the ring
    // lasts about twelve steps before the phase passes 1 and goes back to -1.
    if (pulsePhase >= 0.0f)
    {
        pulsePhase += dt / pulseSeconds;

        if (pulsePhase > 1.0f)
            pulsePhase = -1.0f;

        changed = true;
    }

    for (int n = 0; n < 128; ++n)
    {
        auto& v = intensity[(size_t) n];
        const auto target = isHeld (n) ? 1.0f : 0.0f;

        // Notes already at their target cost nothing. min and max stop each step at the target, so
        // intensity never overshoots: a fade-in at 1/30 s takes 6 steps of about 0.167, and a
        // fade-out takes 8 steps of about 0.133.
        if (juce::approximatelyEqual (v, target))
            continue;

        v = v < target ? std::min (target, v + dt / fadeInSeconds)
                       : std::max (target, v - dt / fadeOutSeconds);
        changed = true;
    }

    if (changed)
        repaint();
}

int NoteSpiral::heldCount() const noexcept
{
    int count = 0;

    for (auto word : heldMask)
        count += juce::countNumberOfBits (word);

    return count;
}

juce::Point<float> NoteSpiral::dotCentre (int note, juce::Rectangle<float> bounds)
{
    // Note 60 gives 5 - 1 = 4, the ring that paint draws stronger. Notes below 24 share ring 1 and
    // notes from 96 share ring 7, so in those ranges notes of one pitch class land on the same
    // spot.
    const auto ring = juce::jlimit (1, 7, note / 12 - 1);
    return onCircle (bounds.getCentre(), ringRadius (ring, unitFor (bounds)), fifthsSlot (note % 12));
}

void NoteSpiral::paint (juce::Graphics& g)
{
    using namespace tavoli::theme;

    const auto& p = currentPalette();
    const auto bounds = getLocalBounds().toFloat();
    const auto u = unitFor (bounds);
    const auto centre = bounds.getCentre();
    const auto mantleColour = p.colour (mantle);

    for (int i = 1; i <= 7; ++i)
    {
        const auto strong = i == 4;
        g.setColour (p.colour (surface2).withMultipliedAlpha (strong ? 1.0f : 0.7f));
        strokeCircle (g, centre, ringRadius (i, u), strong ? 1.0f : 0.75f);
    }

    g.setColour (p.colour (surface2).withMultipliedAlpha (0.5f));

    for (int slot = 0; slot < 12; ++slot)
        g.drawLine ({ onCircle (centre, ringRadius (1, u), slot), onCircle (centre, ringRadius (7, u), slot) }, 0.6f);

    static const char* const pitchNames[] { "C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B" };
    const auto labelColour = ensureContrast (p.colour (subtext1), mantleColour, 4.5f);

    g.setColour (labelColour);
    g.setFont (tavoli::fonts::make (std::max (11.0f * u, 10.0f), juce::Font::bold));

    for (int pitch = 0; pitch < 12; ++pitch)
    {
        const auto at = onCircle (centre, 87.0f * u, fifthsSlot (pitch));
        const auto box = juce::Rectangle<float> (24.0f * u, 14.0f * u).withCentre (at);
        g.drawText (pitchNames[pitch], box, juce::Justification::centred, false);
    }

    if (pulsePhase >= 0.0f)
    {
        const auto remaining = 1.0f - pulsePhase;
        const auto grey = ensureContrast (labelColour.withSaturation (0.0f), mantleColour, 3.0f);

        g.setColour (grey.withMultipliedAlpha (remaining * 0.85f));
        // With remaining = 1 - phase, the radius is ring 7's times (1 - remaining²): 0 at the
        // start, 0.75 of it at phase 0.5 and all of it at the end. Meanwhile alpha falls from 0.85
        // to 0 and the line thins from 1.5 u to 0.75 u.
        strokeCircle (g, centre, ringRadius (7, u) * (1.0f - remaining * remaining), (remaining * 0.75f + 0.75f) * u);
    }

    const auto dotColour = ensureContrast (p.accentColour, mantleColour, 3.0f);
    const auto rimColour = dotColour.interpolatedWith (p.isDark ? juce::Colours::white : juce::Colours::black, 0.4f);

    for (int n = 0; n < 128; ++n)
    {
        const auto v = intensity[(size_t) n];

        if (v <= 0.0f)
            continue;

        // The diameter runs from 3.6 u for a faint dot to 9 u at full intensity.
        const auto d = (0.6f * v + 0.4f) * 9.0f * u;
        const auto dot = juce::Rectangle<float> (d, d).withCentre (dotCentre (n, bounds));

        g.setColour (dotColour.withMultipliedAlpha (v));
        g.fillEllipse (dot);
        g.setColour (rimColour.withMultipliedAlpha (v));
        g.drawEllipse (dot, 1.0f);
    }
}
