/*
 * Builds fonts from a height and style flags and measures one-line text, either by the font's
 * advance width or by the bounding box of the laid-out glyphs.
 */
#include "Fonts.h"

namespace tavoli::fonts
{
    juce::Font make (float height, int styleFlags)
    {
        return juce::Font (height, styleFlags);
    }

    float stringWidth (const juce::Font& font, const juce::String& text)
    {
        return font.getStringWidthFloat (text);
    }

    float glyphWidth (const juce::Font& font, const juce::String& text)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, text, 0.0f, 0.0f);
        // Passing true includes whitespace glyphs in the box.
        return glyphs.getBoundingBox (0, -1, true).getWidth();
    }
}
