#pragma once

#include <juce_core/juce_core.h>

/** What the kit reports about the platform it was built for and the host it runs in. */
namespace tavoli
{
    /** "windows" or "linux": the platform this build runs on. */
    juce::String platformName();

    /** "x64", "arm64" or "x86": the processor architecture this build runs on. */
    juce::String platformArchitecture();

    /** The host application's product version, cleaned; empty when it cannot be read. */
    juce::String hostApplicationVersion();

    /** The platform's raw reading of the host application's product version ("1.2.3.4"), or
        empty when there is none to read. */
    juce::String readHostApplicationVersion();

    /** Keeps letters, digits, space and "._()+-", trims, drops leading "._()+-", keeps 32
        characters and trims again. */
    juce::String cleanHostApplicationVersion (const juce::String& raw);

    /** Where cleanText trims the second time: before cutting (a space at the cut stays) or after. */
    enum class TrimAgain { beforeCut, afterCut };

    /** The kit's cleaning of a host's name or version: keeps letters, digits, space and
        "._()+-", trims, drops every leading "._()+-", then cuts at maxLength characters and
        trims again, in the given order. */
    juce::String cleanText (const juce::String& raw, int maxLength, TrimAgain order);
}
