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
}
