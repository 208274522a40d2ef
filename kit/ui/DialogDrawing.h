#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Drawing shared by the kit's dialogs: the dimmed backdrop, the card's bands, the tick box of
    their toggles and word-wrapped text. Colours come from the current palette. */
namespace tavoli::dialog
{
    /** What a dialog lays over the editor: mantle at 0.85 on a dark palette, text at 0.42 on a
        light one. */
    juce::Colour backdropColour();

    /** The rectangle as floats moved in by half a pixel on every side, never negative in size,
        so that a 1-pixel stroke lies inside it. */
    juce::Rectangle<float> strokeArea (juce::Rectangle<int> area);

    /** The colour mixed toward the palette's text (taken at the colour's alpha) by the amount. */
    juce::Colour towardText (juce::Colour colour, float amount);

    /** Fills a band of a card with corner size 6, only its top or only its bottom corners rounded. */
    void fillBand (juce::Graphics& g, juce::Rectangle<float> band, bool roundTop, juce::Colour colour);

    /** The 15 x 15 box of a dialog toggle, centred in the left 20 pixels of the bounds. */
    juce::Rectangle<float> toggleBox (juce::Rectangle<int> bounds);

    /** A dialog toggle draws this far inside its bounds, which puts its box the focus ring's
        margin in. */
    constexpr int toggleRingRoom = 2;

    /** The bounds of a dialog toggle that shows in the area: room for its ring all round; an
        area squeezed to nothing stays empty. */
    juce::Rectangle<int> toggleBounds (juce::Rectangle<int> area);

    /** A dialog toggle: a rounded box in the left 20 pixels of its drawn area (surface0, lighter under the
        mouse, toward the accent while pressed) with a tick when on, and the text in the
        toggle's text colour at the font height beside it. A disabled toggle is drawn faded.
        The keyboard-focus ring is the toggle's own (KeyboardFocusMarker). */
    void drawToggle (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down, float fontHeight);

    /** The text laid out word-wrapped in the font at a maximum width (at least 1), top-left
        justified, with the extra pixels between lines. */
    std::unique_ptr<juce::TextLayout> layoutText (const juce::String& text, const juce::Font& font, juce::Colour colour,
                                                  float width, float lineSpacing);

    /** The text laid out for the area's width and drawn from its top-left corner; the lines
        that would end below the area are left out, so a squeezed area shows fewer lines (or
        none) instead of text over whatever lies below it. */
    void drawTextWithin (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Colour colour,
                         juce::Rectangle<int> area, float lineSpacing);

    /** Height in whole pixels, at least 1, of the text laid out so. */
    int measureText (const juce::String& text, const juce::Font& font, float width, float lineSpacing);
}
