#pragma once

#include <juce_graphics/juce_graphics.h>

/** Pictures the tests keep for people to look at, under the build folder. */
namespace testing_screenshots
{
    inline void save (const juce::Image& image, const juce::String& name)
    {
        const juce::File folder (SOSTRA_SCREENSHOT_DIR);
        folder.createDirectory();
        const auto file = folder.getChildFile (name);
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
}
