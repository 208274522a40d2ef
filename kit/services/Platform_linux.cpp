/*
 * Reports Linux as the platform and picks the architecture from the compiler's target macros. It
 * reads no host version, so the cleaned version is empty.
 */
#include "Platform.h"

namespace tavoli
{
    juce::String platformName()   { return "linux"; }

    juce::String platformArchitecture()
    {
       #if defined (__aarch64__)
        return "arm64";
       #elif defined (__x86_64__)
        return "x64";
       #else
        return "x86";
       #endif
    }

    // Linux executables carry no version resource.
    juce::String readHostApplicationVersion()   { return {}; }
}
