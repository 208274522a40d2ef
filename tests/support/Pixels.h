/*
 * Pixel helpers for GUI tests. Colours are compared by the largest difference of red, green or
 * blue, ignoring alpha. These comparisons count the pixels of an area that stand out from a
 * background or match a colour. Stream printers for Colour and Rectangle let failed assertions
 * show readable values.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdlib>
#include <ostream>

namespace testing_gui
{
    /** Largest difference of the red, green and blue bytes. */
    inline int channelDistance (juce::Colour a, juce::Colour b)
    {
        /* Alpha does not count: an opaque and a transparent pixel of the same red, green and blue
           have distance 0. */
        return std::max ({ std::abs (a.getRed() - b.getRed()),
                           std::abs (a.getGreen() - b.getGreen()),
                           std::abs (a.getBlue() - b.getBlue()) });
    }

    inline bool isNear (juce::Colour a, juce::Colour b, int tolerance = 3)
    {
        /* (10,20,30) against (12,20,34) has distance 4, so it is not near at the default tolerance
           of 3. */
        return channelDistance (a, b) <= tolerance;
    }

    inline juce::Image blankImage (int width, int height, juce::Colour fill)
    {
        /* Created cleared to transparent, then filled with the colour over its whole area. */
        juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
        image.clear (image.getBounds(), fill);
        return image;
    }

    /** Pixels of the area whose colour differs from the background by more than the tolerance. */
    inline int countInk (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background, int tolerance = 24)
    {
        int count = 0;
        /* Only the part of the area inside the image is counted; an area wholly outside gives 0. */
        area = area.getIntersection (image.getBounds());

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (! isNear (image.getPixelAt (x, y), background, tolerance))
                    ++count;

        return count;
    }

    /** Pixels of the area within the tolerance of a colour. */
    inline int countNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 3)
    {
        int count = 0;
        /* Clipped like countInk, so pixels outside the image are never read. */
        area = area.getIntersection (image.getBounds());

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (isNear (image.getPixelAt (x, y), colour, tolerance))
                    ++count;

        return count;
    }
}

namespace juce
{
    /* These printers let test frameworks show colours and rectangles in failure messages. */
    inline std::ostream& operator<< (std::ostream& os, const Colour& c)               { return os << c.toDisplayString (true); }
    template <typename T>
    inline std::ostream& operator<< (std::ostream& os, const Rectangle<T>& r)         { return os << r.toString(); }
}
