#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>

/** The held notes on a circle of fifths: seven octave rings crossed by twelve spokes, one dot
    per held note number that fades in and out, and a ring that expands from the centre on
    every pulse. Driven by the editor's timer; draws no background and takes no clicks. */
class NoteSpiral : public juce::Component
{
public:
    /** Bit (n % 32) of word (n / 32) is set while note n is held. */
    using Mask = std::array<uint32_t, 4>;

    static constexpr float fadeInSeconds = 0.2f;
    static constexpr float fadeOutSeconds = 0.25f;
    static constexpr float pulseSeconds = 0.4f;

    NoteSpiral();
    ~NoteSpiral() override;

    /** With animate, an unchanged mask does nothing; without it, the dots snap to the mask. */
    void setNotes (const Mask& mask, bool animate);

    /** Starts the expanding ring again from the centre. */
    void pulse();

    /** One animation step; repaints only when something moved. */
    void advance (float seconds);

    int heldCount() const noexcept;

    /** Centre of note n's dot within bounds of the given size. */
    static juce::Point<float> dotCentre (int note, juce::Rectangle<float> bounds);

    float getIntensity (int note) const noexcept   { return intensity[(size_t) note]; }
    float getPulsePhase() const noexcept           { return pulsePhase; }

    void paint (juce::Graphics& g) override;

private:
    bool isHeld (int note) const noexcept   { return ((heldMask[(size_t) (note >> 5)] >> (note & 31)) & 1u) != 0; }

    Mask heldMask {};
    std::array<float, 128> intensity {};
    float pulsePhase = -1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoteSpiral)
};
