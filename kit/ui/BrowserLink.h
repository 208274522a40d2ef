#pragma once

#include "KeyboardFocusMarker.h"

namespace tavoli
{
    /** A hyperlink that opens its address exactly as it was given through the kit's browser
        launcher, never through a shell; an address the launcher refuses opens nothing. */
    class BrowserLink : public KeyboardFocusMarker<juce::HyperlinkButton>
    {
    public:
        BrowserLink() = default;
        ~BrowserLink() override;

        /** The address to open; also JUCE's URL of the button, which shows as its tooltip. */
        void setAddress (const juce::String& newAddress);
        const juce::String& getAddress() const noexcept   { return address; }

        /** The font and justification of the text (JUCE's link keeps its own font to itself). */
        void setTextFont (const juce::Font& font, juce::Justification justification);

        /** The bounds that put the text where a plain JUCE link laid out at the area draws it
            (1 pixel in), with the focus ring's margin at both sides. */
        static juce::Rectangle<int> boundsAround (juce::Rectangle<int> area)
        {
            return focus::roomForRing (area, focus::ringMargin - 1, 0);
        }

        /** JUCE's link text, drawn clear of the focus ring's margin at both sides. */
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    protected:
        void clicked() override;

    private:
        juce::String address;
        juce::Font textFont { 14.0f, juce::Font::underlined };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowserLink)
    };
}
