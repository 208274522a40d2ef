#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace testing_screen
{
    /** What the display shows in an area of the screen (windows of every process, as a person
        sees them), or an invalid image when the screen cannot be read. One implementation per
        platform: ScreenCapture_linux.cpp (X11) and ScreenCapture_windows.cpp (GDI). */
    juce::Image capture (juce::Rectangle<int> screenArea);

    /** Where the top left of a native window's client area really is on the screen: a window
        manager can move a window after it shows without the window's peer noticing. */
    std::optional<juce::Point<int>> clientOrigin (void* nativeWindowHandle);
}
