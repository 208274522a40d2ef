/*
 * Opens a fresh connection to the X server on each call, closed by the unique_ptr's deleter on
 * every return path, and reads either a window's map state or its pixels.
 */
#include "X11Capture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>

namespace testing_x11
{
namespace
{
    struct DisplayCloser
    {
        void operator() (Display* d) const   { XCloseDisplay (d); }
    };

    std::unique_ptr<Display, DisplayCloser> openDisplay()
    {
        // Null when DISPLAY names no server that can be reached; callers then give false or an
        // empty Capture.
        return std::unique_ptr<Display, DisplayCloser> (XOpenDisplay (nullptr));
    }
}

bool isViewable (unsigned long window)
{
    auto display = openDisplay();

    if (display == nullptr)
        return false;

    XWindowAttributes attributes {};
    return XGetWindowAttributes (display.get(), (Window) window, &attributes) != 0
        && attributes.map_state == IsViewable;
}

Capture capture (unsigned long window)
{
    Capture result;
    auto display = openDisplay();

    if (display == nullptr)
        return result;

    XWindowAttributes attributes {};

    if (XGetWindowAttributes (display.get(), (Window) window, &attributes) == 0)
        return result;

    auto* image = XGetImage (display.get(), (Window) window, 0, 0, (unsigned) attributes.width,
                             (unsigned) attributes.height, AllPlanes, ZPixmap);

    if (image == nullptr)
        return result;

    result.width = attributes.width;
    result.height = attributes.height;
    // Sized before filling so that y * width + x stays in range: a 3 by 2 window holds 6 pixels
    // and pixel (2, 1) is at index 5.
    result.pixels.resize ((size_t) (result.width * result.height));

    for (int y = 0; y < result.height; ++y)
        for (int x = 0; x < result.width; ++x)
            result.pixels[(size_t) (y * result.width + x)] = 0xff000000u | (uint32_t) (XGetPixel (image, x, y) & 0xffffffu);

    // The image XGetImage allocated is freed once its pixels are copied.
    XDestroyImage (image);
    return result;
}
}
