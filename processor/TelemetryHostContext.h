#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace tavoli
{
    /** The processor's VST3 client extensions: learns the host application's name, sanitised,
        for the telemetry's DAW field. Every other extension keeps JUCE's default. */
    class TelemetryHostContext : public juce::VST3ClientExtensions
    {
    public:
        TelemetryHostContext() = default;

        /** Host's main thread: asks the host for its name; null or a failing host clears it. */
        void setIHostApplication (Steinberg::FUnknown* host) override;

        /** Any thread: the stored name, empty when none is known. */
        juce::String getHostName() const;

        /** Empty for a name with "/", "\", CR, LF or tab; else only letters, digits and
            " ._()+-", trimmed, leading "._()+-" removed, trimmed again, cut at 64 characters;
            "Unknown" in any case gives empty. */
        static juce::String sanitiseHostName (const juce::String& name);

    private:
        juce::CriticalSection lock;
        juce::String hostName;

        JUCE_DECLARE_NON_COPYABLE (TelemetryHostContext)
    };
}
