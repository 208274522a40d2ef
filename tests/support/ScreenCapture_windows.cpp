/*
 * Reads the Windows screen through GDI for tests. capture copies an area of the whole screen's
 * device context into a 32-bit top-down DIB section, then converts it pixel by pixel into an
 * opaque JUCE image. clientOrigin asks Windows where a window's client area starts on the screen.
 * Every GDI object made here is released on each path, and the invalid image is returned when the
 * screen context cannot be had or the copy fails.
 */
#include "ScreenCapture.h"

#include <windows.h>

namespace testing_screen
{
    juce::Image capture (juce::Rectangle<int> area)
    {
        auto* screen = GetDC (nullptr);

        if (screen == nullptr)
            return {};

        BITMAPINFO info {};
        info.bmiHeader.biSize = sizeof (info.bmiHeader);
        info.bmiHeader.biWidth = area.getWidth();
        // A negative height makes the bitmap top-down, so row 0 is the top row and pixel (x, y)
        // sits at index y * width + x.
        info.bmiHeader.biHeight = -area.getHeight();
        info.bmiHeader.biPlanes = 1;
        // 32-bit BI_RGB pixels are laid out as 0x00RRGGBB, so forcing the top byte gives an opaque
        // JUCE colour.
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;

        juce::Image result;
        void* bits = nullptr;
        auto* memory = CreateCompatibleDC (screen);
        auto* bitmap = CreateDIBSection (screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);

        if (memory != nullptr && bitmap != nullptr)
        {
            auto* previous = SelectObject (memory, bitmap);

            // Copies from the area's position on the screen into the bitmap's top-left corner.
            if (BitBlt (memory, 0, 0, area.getWidth(), area.getHeight(), screen, area.getX(), area.getY(), SRCCOPY))
            {
                result = juce::Image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
                auto* pixels = static_cast<const juce::uint32*> (bits);

                for (int y = 0; y < area.getHeight(); ++y)
                    for (int x = 0; x < area.getWidth(); ++x)
                        result.setPixelAt (x, y, juce::Colour (pixels[y * area.getWidth() + x] | 0xff000000u));
            }

            // The previous object is put back before the bitmap and context are deleted.
            SelectObject (memory, previous);
        }

        if (bitmap != nullptr)
            DeleteObject (bitmap);

        if (memory != nullptr)
            DeleteDC (memory);

        ReleaseDC (nullptr, screen);
        return result;
    }

    std::optional<juce::Point<int>> clientOrigin (void* nativeWindowHandle)
    {
        POINT origin { 0, 0 };

        // Converting the client point (0,0) gives the client area's top-left corner on the screen.
        if (! ClientToScreen (static_cast<HWND> (nativeWindowHandle), &origin))
            return std::nullopt;

        return juce::Point<int> (origin.x, origin.y);
    }
}
