#pragma once

#include "kit/ui/Palette.h"
#include "support/MessagePump.h"
#include "support/Screenshots.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Helpers of the kit's dialog tests: themes, clicks, pictures. */
namespace testing_dialogs
{
    /** Catppuccin dark or light with the product's accent, teal. */
    inline void useTheme (bool dark)
    {
        tavoli::theme::apply ({ 0, dark ? 0 : 1 }, dark);
        tavoli::theme::currentPalette().accentSlot = tavoli::theme::teal;
        tavoli::theme::updateAccent();
    }

    /** A click as the mouse gives it, delivered through the message loop. */
    inline void click (juce::Button& button)
    {
        button.triggerClick();
        message_pump::run (30);
    }

    /** The component and its children painted headless at a scale. */
    inline juce::Image render (juce::Component& c, float scale = 1.0f)
    {
        juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) c.getWidth() * scale),
                           juce::roundToInt ((float) c.getHeight() * scale), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        c.paintEntireComponent (g, true);
        return image;
    }

    using testing_screenshots::save;

    /** Dark and light at 1x and 2x, each saved as "<name>-<dark|light>-<n>x.png" over a
        stand-in editor background; prepare runs after each theme change. */
    template <typename Prepare>
    void screenshots (juce::Component& c, const juce::String& name, Prepare&& prepare)
    {
        for (bool dark : { true, false })
        {
            useTheme (dark);
            c.sendLookAndFeelChange();
            prepare();

            for (float scale : { 1.0f, 2.0f })
            {
                juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) c.getWidth() * scale),
                                   juce::roundToInt ((float) c.getHeight() * scale), true, juce::SoftwareImageType());
                {
                    juce::Graphics g (image);
                    g.addTransform (juce::AffineTransform::scale (scale));
                    g.fillAll (tavoli::theme::currentPalette().colour (tavoli::theme::surface0));
                    c.paintEntireComponent (g, true);
                }

                save (image, name + (dark ? "-dark-" : "-light-") + juce::String ((int) scale) + "x.png");
            }
        }

        useTheme (true);
        c.sendLookAndFeelChange();
    }
}
