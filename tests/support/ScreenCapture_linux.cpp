/*
 * Reads the X11 screen for tests. capture copies an area of the root window, which shows every
 * process's windows, into an opaque JUCE image one pixel at a time. clientOrigin asks the X server
 * where a window's top-left corner lies in root coordinates. Each call opens its own display
 * connection and closes it before returning.
 */
#include "ScreenCapture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace testing_screen
{
    juce::Image capture (juce::Rectangle<int> area)
    {
        auto* display = XOpenDisplay (nullptr);

        if (display == nullptr)
            return {};

        juce::Image result;

        // The area is in root-window coordinates; if XGetImage fails, result stays an invalid
        // image.
        if (auto* image = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(),
                                     (unsigned int) area.getWidth(), (unsigned int) area.getHeight(),
                                     AllPlanes, ZPixmap))
        {
            result = juce::Image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);

            for (int y = 0; y < area.getHeight(); ++y)
                for (int x = 0; x < area.getWidth(); ++x)
                    result.setPixelAt (x, y, juce::Colour ((juce::uint32) XGetPixel (image, x, y) | 0xff000000u));

            XDestroyImage (image);
        }

        XCloseDisplay (display);
        return result;
    }

    std::optional<juce::Point<int>> clientOrigin (void* nativeWindowHandle)
    {
        auto* display = XOpenDisplay (nullptr);

        if (display == nullptr)
            return std::nullopt;

        int x = 0, y = 0;
        ::Window child = 0;
        // Translating the window's (0,0) into root coordinates gives where its client area really
        // is, whatever JUCE's peer believes.
        const auto ok = XTranslateCoordinates (display, (::Window) (juce::pointer_sized_uint) nativeWindowHandle,
                                               DefaultRootWindow (display), 0, 0, &x, &y, &child) != 0;
        XCloseDisplay (display);

        if (! ok)
            return std::nullopt;

        return juce::Point<int> (x, y);
    }
}
