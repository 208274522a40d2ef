/*
 * Drawing helpers that the kit's dialogs share; each one reads its colours from the current
 * palette at the time of the call. toggleBounds, toggleBox and drawToggle agree on geometry: the
 * bounds leave toggleRingRoom for the focus ring, and drawToggle shrinks by that same amount. The
 * box then sits in a first column at most 20 pixels wide. layoutText is the single word-wrapping
 * path: drawTextWithin uses it to drop lines that overrun, and measureText uses it to size an
 * area, so measured and drawn heights come from the same layout.
 */
#include "DialogDrawing.h"

#include "Fonts.h"
#include "KeyboardFocusMarker.h"
#include "Palette.h"
#include "kit/JuceVersionCheck.h"

namespace tavoli::dialog
{
    using namespace theme;

    juce::Colour backdropColour()
    {
        const auto& p = currentPalette();
        return p.isDark ? p.colour (mantle).withAlpha (0.85f) : p.colour (text).withAlpha (0.42f);
    }

    juce::Rectangle<float> strokeArea (juce::Rectangle<int> area)
    {
        // For a 10 x 4 area at (2, 3) this gives (2.5, 3.5, 9, 3). An area 0 wide stays 0 wide
        // rather than becoming -1.
        return { (float) area.getX() + 0.5f, (float) area.getY() + 0.5f,
                 std::max (0.0f, (float) area.getWidth() - 1.0f), std::max (0.0f, (float) area.getHeight() - 1.0f) };
    }

    juce::Colour towardText (juce::Colour colour, float amount)
    {
        // Text is taken at the colour's own alpha, so the mix changes the colour but not its
        // transparency.
        return colour.interpolatedWith (currentPalette().colour (text).withAlpha (colour.getFloatAlpha()), amount);
    }

    void fillBand (juce::Graphics& g, juce::Rectangle<float> band, bool roundTop, juce::Colour colour)
    {
        juce::Path path;
        // A top band rounds only its two top corners and a bottom band only its two bottom ones,
        // so each band's straight edge meets the card section beside it.
        path.addRoundedRectangle (band.getX(), band.getY(), band.getWidth(), band.getHeight(), 6.0f, 6.0f,
                                  roundTop, roundTop, ! roundTop, ! roundTop);
        g.setColour (colour);
        g.fillPath (path);
    }

    juce::Rectangle<float> toggleBox (juce::Rectangle<int> bounds)
    {
        // Centres a 16-pixel cell in the column and adds 0.5 for a crisp 1-pixel outline. For
        // bounds (0, 0, 100, 24) the box lands at (2.5, 4.5).
        const auto column = std::min (bounds.getWidth(), 20);
        return { (float) (bounds.getX() + (column - 16) / 2) + 0.5f,
                 (float) (bounds.getY() + (bounds.getHeight() - 16) / 2) + 0.5f, 15.0f, 15.0f };
    }

    juce::Rectangle<int> toggleBounds (juce::Rectangle<int> area)
    {
        return focus::roomForRing (area, toggleRingRoom, toggleRingRoom);
    }

    void drawToggle (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down, float fontHeight)
    {
        const auto& p = currentPalette();
        const auto enabled = button.isEnabled();
        // Uses the same inset that toggleBounds added, so the box begins where the ring's room
        // ends.
        const auto bounds = button.getLocalBounds().reduced (toggleRingRoom);
        const auto column = std::min (bounds.getWidth(), 20);

        auto fill = p.colour (surface0);
        // Hover moves the fill 8% toward the text colour, and a press then moves it 14% toward the
        // accent. Both can apply at once.
        if (highlighted)   fill = towardText (fill, 0.08f);
        if (down)          fill = fill.interpolatedWith (p.accentColour, 0.14f);

        const auto boxAlpha = enabled ? 1.0f : 0.5f;
        const auto box = toggleBox (bounds);
        g.setColour (fill.withMultipliedAlpha (boxAlpha));
        g.fillRoundedRectangle (box, 4.0f);
        g.setColour (p.colour (overlay2).withMultipliedAlpha (boxAlpha));
        g.drawRoundedRectangle (box, 4.0f, 1.0f);

        if (button.getToggleState())
        {
            juce::Path tick;
            // The tick's three points are fixed offsets inside the 15-pixel box.
            tick.startNewSubPath (box.getX() + 3.0f, box.getY() + 7.5f);
            tick.lineTo (box.getX() + 6.5f, box.getY() + 11.8f);
            tick.lineTo (box.getX() + 12.4f, box.getY() + 3.2f);

            g.setColour (p.colour (text).withMultipliedAlpha (boxAlpha));
            g.strokePath (tick, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }

        g.setColour (button.findColour (juce::ToggleButton::textColourId).withMultipliedAlpha (enabled ? 1.0f : 0.48f));
        g.setFont (fonts::make (fontHeight, juce::Font::bold));
        // The text starts 4 pixels past the box column and is fitted onto one line.
        g.drawFittedText (button.getButtonText(), bounds.getX() + column + 4, bounds.getY(), std::max (0, bounds.getWidth() - column - 4), bounds.getHeight(),
                          juce::Justification::centredLeft, 1);
    }

    std::unique_ptr<juce::TextLayout> layoutText (const juce::String& text, const juce::Font& font, juce::Colour colour,
                                                  float width, float lineSpacing)
    {
        juce::AttributedString s;
        s.append (text, font, colour);
        s.setJustification (juce::Justification::topLeft);
        s.setLineSpacing (lineSpacing);
        s.setWordWrap (juce::AttributedString::byWord);

        auto layout = std::make_unique<juce::TextLayout>();
        layout->createLayout (s, std::max (1.0f, width));
        return layout;
    }

    // JUCE 7.0.5's own layout keeps every line whatever maximum height it is given.
    void drawTextWithin (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Colour colour,
                         juce::Rectangle<int> area, float lineSpacing)
    {
        TAVOLI_WRITTEN_FOR_JUCE_7_0_5 ("JUCE's TextLayout keeps the lines that do not fit the height it is given");

        // Heights are measured in whole pixels rounded up from the same layout.
        constexpr float tolerance = 0.01f;

        const auto layout = layoutText (text, font, colour, (float) area.getWidth(), lineSpacing);
        juce::TextLayout fitting;

        for (const auto& line : *layout)
        {
            // Keeps each line whose bottom lies within the area's height plus the tolerance. The
            // first line that overruns stops the loop, so in a 40-high area with lines ending at
            // 18, 36 and 54, two lines are drawn.
            if (line.getLineBoundsY().getEnd() > (float) area.getHeight() + tolerance)
                break;

            fitting.addLine (std::make_unique<juce::TextLayout::Line> (line));
        }

        // The copied lines keep their positions from the full layout; the new layout's size is
        // recalculated before drawing.
        fitting.recalculateSize();
        fitting.draw (g, area.toFloat());
    }

    int measureText (const juce::String& text, const juce::Font& font, float width, float lineSpacing)
    {
        // Rounds the height up unless it is within 0.001 of a whole pixel: 36.2 gives 37, and 36.0
        // stays 36. Empty text still measures 1. The colour does not affect the height.
        return std::max (1, (int) (layoutText (text, font, juce::Colours::black, width, lineSpacing)->getHeight() + 0.999f));
    }
}
