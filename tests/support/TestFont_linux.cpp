/*
 * Points JUCE's font search at the system DejaVu folder, after checking that its regular sans face
 * is installed, and names the Liberation Sans file some tests use.
 */
#include "TestFont.h"

#include <cstdlib>
#include <iostream>

namespace testing_fonts
{
    juce::File testFontFolder()
    {
        return juce::File ("/usr/share/fonts/truetype/dejavu");
    }

    // JUCE reads JUCE_FONT_PATH before the system's font configuration.
    bool useOnlyTheTestFont()
    {
        if (! testFontFolder().getChildFile ("DejaVuSans.ttf").existsAsFile())
        {
            std::cerr << "The tests render with DejaVu Sans (fonts-dejavu-core, installed by scripts/test.sh), which is missing\n";
            return false;
        }

        // The last argument overwrites any value already set, so the test folder replaces it.
        setenv ("JUCE_FONT_PATH", testFontFolder().getFullPathName().toRawUTF8(), 1);
        return true;
    }

    juce::File liberationSans()
    {
        return juce::File ("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf");
    }
}
