#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tavoli::fonts
{
    /** Every font of the kit and the editor: the default sans-serif face at a height in pixels,
        with juce::Font's style flags. Layout and painting measure with the same fonts. */
    juce::Font make (float height, int styleFlags = juce::Font::plain);

    /** Width of the text set on one line in the font, extra kerning included. */
    float stringWidth (const juce::Font& font, const juce::String& text);

    /** Width of the glyphs' bounding box of the text set on one line, blanks included. */
    float glyphWidth (const juce::Font& font, const juce::String& text);
}
