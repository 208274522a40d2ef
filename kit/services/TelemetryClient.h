#pragma once

#include "ServiceRequest.h"
#include "TelemetryState.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

namespace tavoli
{
    /** The consent-gated anonymous heartbeat: at most one small JSON document a day per plug-in
        format and host, only while the user's consent to the current text is stored. The audio
        thread only counts played samples; a 500 ms timer on the message thread turns five
        seconds of playing into a request, and the client's own thread sends it. */
    class TelemetryClient : public juce::Thread,
                            public juce::Timer
    {
    public:
        struct Config
        {
            juce::String productId;
            juce::String productName;
            juce::String version;
            juce::String endpoint;
            juce::String settingsFolder;
            juce::String pluginFormat;
            juce::String dawName { "Unknown" };
            std::function<juce::String()> hostNameProvider;
            juce::String consentVersion;
            juce::String welcomeVersion;
            bool internalBuild = false;
            int startDelayMs = 15000;
            int timeoutMs = 10000;
        };

        explicit TelemetryClient (Config&& configToUse);

        /** Stops the timer and the thread, waiting for the thread however long it takes. */
        ~TelemetryClient() override;

        /** Message thread: stops the timer and asks the thread to stop without waiting, so that an
            owner can stop several workers at once before the destructors wait. */
        void signalStop();

        //==============================================================================
        // Consent and the welcome card (message thread).
        void setEnabled (bool enabled);
        bool isEnabled() const;
        void markWelcomeShown();
        bool isWelcomeNeeded() const;
        juce::String getDawName() const;

        static juce::String consentDescription();

        TelemetryState loadState() const;
        bool saveState (const TelemetryState& state) const;

        //==============================================================================
        // Usage and requests.
        /** prepareToPlay: five seconds' worth of samples at the rate; starts the 500 ms timer. */
        void prepare (double sampleRate);

        /** Audio thread: atomics only, no lock, no allocation. */
        void noteAudioBlock (int numSamples, bool isPlaying) noexcept;

        void requestPing();
        void requestPingForced();

        void timerCallback() override;

        //==============================================================================
        /** The heartbeat document, JUCE's multi-line JSON. */
        juce::String buildHeartbeatPayload (const TelemetryState& state, const juce::String& host) const;

        /** The major version in an operating system name ("Windows 11" gives "11"), else "Unknown". */
        static juce::String osMajorVersion (const juce::String& operatingSystemName);

        /** The usage threshold of an infinite or absurd sample rate; far from overflowing when
            a block is added to a count below it. */
        static constexpr juce::int64 maxUsageThresholdSamples = juce::int64 (1) << 62;

        /** The local date of a time, as its first ten ISO 8601 characters. */
        static juce::String localDate (juce::Time time);

        const Config config;

    private:
        void run() override;
        bool postJson (const juce::String& json);
        bool waitOutStartDelay();
        bool isConsentCurrent (const TelemetryState& state) const;
        bool updateState (const std::function<void (TelemetryState&)>& edit) const;
        void startRun();

        std::atomic<bool> busy { false };
        std::atomic<bool> forceNext { false };
        std::atomic<bool> skipDelay { false };
        std::atomic<juce::int64> samplesPlayed { 0 };
        std::atomic<juce::int64> usageThresholdSamples { 0 };
        std::atomic<bool> usageReached { false };
        std::atomic<juce::int64> lastDayNumber { -1 };

        ServiceRequest request;

        static_assert (std::atomic<juce::int64>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

        JUCE_DECLARE_NON_COPYABLE (TelemetryClient)
    };
}
