#pragma once

#include <juce_core/juce_core.h>

/** The tests' pictures and pixel counts hold for one font: the default sans-serif face is the
    one the test script installs, whatever other fonts the machine has (on Linux JUCE would
    prefer Liberation Sans, say, over DejaVu Sans). */
namespace testing_fonts
{
    /** Where the tests' font lives: on Linux DejaVu Sans from fonts-dejavu-core; on Windows the
        system's own fonts are left as they are. */
    juce::File testFontFolder();

    /** Makes JUCE find only the tests' font, before it first looks for fonts; false, with the
        reason on the standard error, when that font is missing. Call at the start of main. */
    bool useOnlyTheTestFont();

    /** Where fonts-liberation puts Liberation Sans, which lacks some symbols DejaVu Sans has. */
    juce::File liberationSans();
}
