#pragma once

#include <juce_graphics/juce_graphics.h>

namespace testing_gui
{
    /** Saves a PNG under the build's screenshot folder for people to look at. */
    inline void saveScreenshot (const juce::Image& image, const juce::String& name)
    {
        const juce::File folder (SOSTRA_SCREENSHOT_DIR);
        folder.createDirectory();
        const auto file = folder.getChildFile (name);
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
}
