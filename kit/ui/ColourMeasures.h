#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tavoli::theme
{
    /** A colour in CIE L*a*b* under D65. */
    struct Lab
    {
        double L = 0.0, a = 0.0, b = 0.0;
    };

    /** WCAG 2.0 relative luminance, 0..1; alpha is ignored. */
    float luminance (juce::Colour colour);

    /** WCAG 2.0 contrast ratio, 1..21, symmetric. */
    float contrastRatio (juce::Colour a, juce::Colour b);

    /** The foreground unchanged when it contrasts enough with the background (within 0.015),
        otherwise mixed toward white or black until it does; alpha is kept. */
    juce::Colour ensureContrast (juce::Colour foreground, juce::Colour background, float minRatio);

    /** The colour made readable as text on both the palette's base and surface0. */
    juce::Colour textColourFor (juce::Colour colour);

    /** A foreground for text or icons drawn on the fill. */
    juce::Colour onColourFor (juce::Colour fill, float minRatio);

    Lab srgbToLab (juce::Colour colour);

    /** CIEDE2000 colour difference (kL = kC = kH = 1). */
    double ciede2000 (const Lab& first, const Lab& second);
    float ciede2000 (juce::Colour first, juce::Colour second);
}
