/*
 * Paints the brand title as three runs on one shared baseline. makeFont derives all three fonts
 * from a height, and runOffsets places the separator and the product name after the maker word.
 * naturalWidth reuses both, so a layout can size the component before it paints. paint turns the
 * maker word into a path so a gradient can fill it, then draws the separator and the product name
 * as plain text. The component joins the current palette's listeners on construction, removes
 * itself on destruction and repaints on each theme change.
 */
#include "BrandTitle.h"
#include "ColourMeasures.h"
#include "Fonts.h"

namespace tavoli
{
namespace
{
    const juce::String makerWord ("TAVOLI"), separatorText ("//");

    // Where the separator and the product name start, from the left edge of the maker word.
    struct RunOffsets
    {
        float separatorX, productX;
    };

    // Both gaps scale with the product font's height: 0.04 of it after the maker word and 0.36
    // after the separator. With a 20-pixel product font, the separator starts 0.8 px past the
    // maker word and the product name starts 7.2 px past the separator's width.
    RunOffsets runOffsets (const BrandTitle::Fonts& f)
    {
        const auto h = f.product.getHeight();
        const auto x1 = fonts::stringWidth (f.maker, makerWord) + 0.04f * h;
        return { x1, x1 + fonts::stringWidth (f.separator, separatorText) + 0.36f * h };
    }
}

BrandTitle::BrandTitle (juce::String name)
    : productName (std::move (name))
{
    setName ("TAVOLI title");
    setTitle ("TAVOLI " + productName);
    // Clicks on this component and on any of its children pass through to whatever lies beneath.
    setInterceptsMouseClicks (false, false);
    theme::currentPalette().listeners.add (this);
}

BrandTitle::~BrandTitle()
{
    theme::removeListener (this);
}

BrandTitle::Fonts BrandTitle::makeFont (float height)
{
    // The size is 0.72 of the height but never below 8. A 10-pixel title gives s = 8 rather than
    // 7.2, so the maker font is 5.28, the separator 7.6 and the product 8.
    const auto s = std::max (height * 0.72f, 8.0f);

    return { fonts::make (s * 0.66f, juce::Font::bold).withExtraKerningFactor (0.3f),
             fonts::make (s * 0.95f),
             fonts::make (s, juce::Font::bold) };
}

float BrandTitle::naturalWidth (float height, const juce::String& name)
{
    const auto f = makeFont (height);
    return runOffsets (f).productX + fonts::stringWidth (f.product, name);
}

void BrandTitle::paint (juce::Graphics& g)
{
    using namespace theme;

    const auto height = (float) getHeight();
    const auto& p = currentPalette();
    const auto f = makeFont (height);
    const auto bg = p.colour (backgroundSlot);

    // Each of the four colours is pushed to at least 3:1 against the background slot, while the
    // product name later uses the text colour as it is.
    const auto c1 = ensureContrast (p.colour (sky), bg, 3.0f);
    const auto c2 = ensureContrast (p.colour (blue), bg, 3.0f);
    const auto c3 = ensureContrast (p.colour (mauve), bg, 3.0f);
    const auto c4 = ensureContrast (p.accentColour, bg, 3.0f);

    // Centres the product font's box from ascent to descent vertically in the component, and all
    // three runs share this baseline.
    const auto baseline = (height + f.product.getAscent() - f.product.getDescent()) * 0.5f;

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (f.maker, makerWord, 0.0f, baseline);
    juce::Path outline;
    // The maker word becomes a path so that the gradient runs across its own glyph bounds, from
    // the top-left corner to the bottom-right, rather than across the whole component.
    glyphs.createPath (outline);
    const auto b = outline.getBounds();

    juce::ColourGradient gradient (c1, b.getX(), b.getY(), c3, b.getRight(), b.getBottom(), false);
    gradient.addColour (0.5, c2);
    g.setGradientFill (gradient);
    g.fillPath (outline);

    const auto offsets = runOffsets (f);
    const auto y = juce::roundToInt (baseline);

    g.setColour (c4);
    g.setFont (f.separator);
    g.drawSingleLineText (separatorText, juce::roundToInt (offsets.separatorX), y, juce::Justification::left);

    g.setColour (p.colour (text));
    g.setFont (f.product);
    g.drawSingleLineText (productName, juce::roundToInt (offsets.productX), y, juce::Justification::left);
}

void BrandTitle::themeChanged()
{
    repaint();
}
}
