#pragma once

#include "Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavoli
{
    /** "TAVOLI // <product>" on one baseline: the maker word as a gradient-filled outline, the
        separator in the accent colour and the product name in the text colour. Draws no
        background, ignores clicks, repaints on every theme change. */
    class BrandTitle : public juce::Component,
                       public theme::Listener
    {
    public:
        struct Fonts
        {
            juce::Font maker, separator, product;
        };

        explicit BrandTitle (juce::String productName);
        ~BrandTitle() override;

        /** The three fonts of a title of the given height in pixels. */
        static Fonts makeFont (float height);

        /** Width of the three runs at the given height, up to the product name's right edge. */
        static float naturalWidth (float height, const juce::String& productName);

        void paint (juce::Graphics& g) override;
        void themeChanged() override;

        /** Slot the gradient and separator are contrasted against. */
        int backgroundSlot = theme::base;

    private:
        juce::String productName;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrandTitle)
    };
}
