#pragma once

#include <juce_core/juce_core.h>

namespace tavoli
{
    /** The "telemetry" section of the settings file, loaded, changed and saved whole. */
    struct TelemetryState
    {
        juce::String installId;
        juce::String firstSeenAtUtc;
        bool telemetryEnabled = false;
        juce::String consentVersion;
        juce::String welcomeVersion;
        juce::String lastPingDate;
        juce::var lastPingDatesByHost;
    };
}
