#include "TestFont.h"

namespace testing_fonts
{
    // Under wine the tests compare with pictures painted by the same program's fonts.
    juce::File testFontFolder()
    {
        return {};
    }

    bool useOnlyTheTestFont()
    {
        return true;
    }

    juce::File liberationSans()
    {
        return {};
    }
}
