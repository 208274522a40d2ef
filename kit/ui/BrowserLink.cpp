/*
 * Keeps the given address beside the URL that JUCE's button holds and paints the text in its own
 * stored font. A click hands the stored string, not the URL, to the kit's browser launcher.
 */
#include "BrowserLink.h"

#include "../services/WebAddress.h"

namespace tavoli
{
    BrowserLink::~BrowserLink() = default;

    void BrowserLink::setAddress (const juce::String& newAddress)
    {
        address = newAddress;
        setURL (juce::URL (newAddress));
    }

    void BrowserLink::setTextFont (const juce::Font& font, juce::Justification justification)
    {
        textFont = font;
        setFont (font, false, justification);
    }

    void BrowserLink::paintButton (juce::Graphics& g, bool highlighted, bool down)
    {
        const auto colour = findColour (textColourId);

        // A disabled link fades to 40% alpha. A hovered link darkens, by 0.4 normally and by 1.3
        // while it is pressed.
        if (! isEnabled())
            g.setColour (colour.withMultipliedAlpha (0.4f));
        else
            g.setColour (highlighted ? colour.darker (down ? 1.3f : 0.4f) : colour);

        g.setFont (textFont);
        g.drawText (getButtonText(), getLocalBounds().reduced (focus::ringMargin, 0),
                    getJustificationType().getOnlyHorizontalFlags() | juce::Justification::verticallyCentred, true);
    }

    void BrowserLink::clicked()
    {
        // With an empty address, which is the default, a click opens nothing.
        if (address.isNotEmpty())
            web::openInBrowser (address);
    }
}
