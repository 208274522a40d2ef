#pragma once

#include <cstdint>
#include <vector>

namespace testing_x11
{
    /** What the X server shows of one window: 0xAARRGGBB pixels, row by row. */
    struct Capture
    {
        int width = 0, height = 0;
        std::vector<uint32_t> pixels;
    };

    /** Whether the window is mapped and viewable on the server named by DISPLAY. */
    bool isViewable (unsigned long window);

    /** The window's contents as the server has them; empty when it cannot be read. */
    Capture capture (unsigned long window);
}
