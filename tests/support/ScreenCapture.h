#pragma once

#include <juce_graphics/juce_graphics.h>

namespace testing_screen
{
    /** What the display shows in an area of the screen (windows of every process, as a person
        sees them), or an invalid image when the screen cannot be read. One implementation per
        platform: ScreenCapture_linux.cpp (X11) and ScreenCapture_windows.cpp (GDI). */
    juce::Image capture (juce::Rectangle<int> screenArea);
}
