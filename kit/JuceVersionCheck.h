#pragma once

#include <juce_core/juce_core.h>

/** Code that relies on how JUCE 7.0.5 works inside (a private header it calls into, a fault of
    JUCE's that it works round) puts this check beside it with the reason in one line: another
    JUCE version stops the build there until someone has looked at that code again. */
#define TAVOLI_WRITTEN_FOR_JUCE_7_0_5(reason) \
    static_assert (JUCE_MAJOR_VERSION == 7 && JUCE_MINOR_VERSION == 0 && JUCE_BUILDNUMBER == 5, "written for JUCE 7.0.5: " reason)
