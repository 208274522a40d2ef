/*
 * Keeps the install's telemetry record in the "telemetry" settings section and sends at most one
 * daily heartbeat per plugin format and host while consent is current. noteAudioBlock counts
 * played samples, and a 500 ms timer turns a reached threshold into at most one ping request per
 * day. requestPing starts the worker, and busy lets only one run go at a time. run waits out the
 * start delay unless the timer asked, checks consent and the recorded day, ensures an install id,
 * posts the payload and records the day.
 */
#include "TelemetryClient.h"

#include "Platform.h"
#include "../settings/Json.h"
#include "../settings/Settings.h"

namespace tavoli
{
    using json::stringOf;

    namespace
    {
        constexpr const char* sectionName = "telemetry";

        // A missing or non-object section gives a default record: no id, no consent and empty
        // dates.
        TelemetryState stateFrom (const juce::var& section)
        {
            TelemetryState state;

            if (! json::isObject (section))
                return state;

            const auto enabled = section.getProperty ("telemetry_enabled", {});

            state.installId = stringOf (section, "install_id");
            state.firstSeenAtUtc = stringOf (section, "first_seen_at_utc");
            state.telemetryEnabled = enabled.isBool() && (bool) enabled;   // consent only for a JSON true
            state.consentVersion = stringOf (section, "consent_version");
            state.welcomeVersion = stringOf (section, "welcome_version");
            state.lastPingDate = stringOf (section, "last_ping_date");
            state.lastPingDatesByHost = section.getProperty ("last_ping_dates_by_host", {});
            return state;
        }

        // Fills the section's object with the record's keys, in their order; other keys are dropped.
        void fillSection (juce::DynamicObject& object, const TelemetryState& state, bool internalBuild)
        {
            object.clear();
            object.setProperty ("schema", 1);
            object.setProperty ("install_id", state.installId);
            object.setProperty ("first_seen_at_utc", state.firstSeenAtUtc);
            object.setProperty ("telemetry_enabled", state.telemetryEnabled);
            object.setProperty ("consent_version", state.consentVersion);
            // internal_build comes from the config, not the record, so each save rewrites it for
            // this build.
            object.setProperty ("internal_build", internalBuild);
            object.setProperty ("welcome_version", state.welcomeVersion);
            object.setProperty ("last_ping_date", state.lastPingDate);
            object.setProperty ("last_ping_dates_by_host", state.lastPingDatesByHost);
        }

        juce::String nowIso()
        {
            return juce::Time::getCurrentTime().toISO8601 (true);
        }

        // The id and its first-seen time are always made together.
        void makeInstallId (TelemetryState& state)
        {
            state.installId = juce::Uuid().toDashedString();
            state.firstSeenAtUtc = nowIso();
        }
    }

    TelemetryClient::TelemetryClient (Config&& configToUse)
        : juce::Thread ("TelemetryClient"),
          config (std::move (configToUse))
    {
    }

    TelemetryClient::~TelemetryClient()
    {
        // The timer is stopped first so it cannot start another run while this waits for the
        // worker.
        stopTimer();
        ServiceRequest::stopWorker (*this, request);
    }

    void TelemetryClient::signalStop()
    {
        stopTimer();
        ServiceRequest::signalStop (*this, request);
    }

    //==============================================================================
    juce::String TelemetryClient::consentDescription()
    {
        return "Send anonymous system information (OS and major version, CPU, plugin format, DAW name) and one daily usage event.";
    }

    TelemetryState TelemetryClient::loadState() const
    {
        return stateFrom (settings::readSection ({ config.settingsFolder }, sectionName));
    }

    bool TelemetryClient::saveState (const TelemetryState& state) const
    {
        juce::var section (new juce::DynamicObject());
        fillSection (*section.getDynamicObject(), state, config.internalBuild);
        return settings::writeSection ({ config.settingsFolder }, sectionName, section);
    }

    // Load, change and save in one locked step, so that a change made meanwhile by another
    // instance or process is not overwritten.
    bool TelemetryClient::updateState (const std::function<void (TelemetryState&)>& edit) const
    {
        return settings::updateSection ({ config.settingsFolder }, sectionName, [&] (juce::DynamicObject& object)
        {
            // The edit sees the record as stored under the lock, and fillSection then rewrites
            // that same object in place.
            auto state = stateFrom (juce::var (&object));
            edit (state);
            fillSection (object, state, config.internalBuild);
        });
    }

    bool TelemetryClient::isConsentCurrent (const TelemetryState& state) const
    {
        // An empty configured consent version accepts any stored one. With "2" configured, a
        // record that agreed to "1" is not current, so the user must opt in again.
        return state.telemetryEnabled
            && (config.consentVersion.isEmpty() || state.consentVersion == config.consentVersion);
    }

    void TelemetryClient::setEnabled (bool enabled)
    {
        if (config.settingsFolder.isEmpty())
            return;

        updateState ([&] (TelemetryState& state)
        {
            state.telemetryEnabled = enabled;

            // Disabling also records the consent version and keeps any existing install id.
            if (config.consentVersion.isNotEmpty())
                state.consentVersion = config.consentVersion;

            if (enabled && state.installId.isEmpty())
                makeInstallId (state);
        });
    }

    bool TelemetryClient::isEnabled() const
    {
        return config.settingsFolder.isNotEmpty() && isConsentCurrent (loadState());
    }

    void TelemetryClient::markWelcomeShown()
    {
        if (config.settingsFolder.isEmpty() || config.welcomeVersion.isEmpty())
            return;

        updateState ([&] (TelemetryState& state) { state.welcomeVersion = config.welcomeVersion; });
    }

    bool TelemetryClient::isWelcomeNeeded() const
    {
        if (config.settingsFolder.isEmpty() || config.welcomeVersion.isEmpty())
            return false;

        // The welcome is needed until markWelcomeShown has stored the configured version, and
        // again whenever that version changes.
        return loadState().welcomeVersion != config.welcomeVersion;
    }

    juce::String TelemetryClient::getDawName() const
    {
        // A provider, when set, overrides dawName even if it returns blank, and a blank name then
        // gives "Unknown".
        const auto name = (config.hostNameProvider != nullptr ? config.hostNameProvider() : config.dawName).trim();
        return name.isNotEmpty() ? name : juce::String ("Unknown");
    }

    //==============================================================================
    void TelemetryClient::prepare (double sampleRate)
    {
        // The threshold is five seconds of played audio: at 48000 Hz it is 240000 samples. Zero or
        // negative rates give 0, which starts no timer and makes noteAudioBlock ignore every
        // block.
        const double samples = (sampleRate > 0.0 ? sampleRate : 0.0) * 5.0;   // not-a-number gives 0

        // An infinite or absurd rate is clamped before the conversion, as the engine clamps its hold.
        const auto threshold = samples < (double) maxUsageThresholdSamples ? (juce::int64) samples
                                                                            : maxUsageThresholdSamples;

        usageThresholdSamples.store (threshold);
        samplesPlayed.store (0);
        usageReached.store (false);

        if (threshold > 0)
            startTimer (500);
    }

    void TelemetryClient::noteAudioBlock (int numSamples, bool isPlaying) noexcept
    {
        if (! isPlaying || numSamples <= 0)
            return;

        const auto threshold = usageThresholdSamples.load (std::memory_order_relaxed);

        // Once the threshold is reached, further blocks are not counted until the timer clears the
        // flag.
        if (threshold < 1 || usageReached.load (std::memory_order_relaxed))
            return;

        const auto before = samplesPlayed.fetch_add (numSamples, std::memory_order_relaxed);

        // Only the block that crosses the threshold sets the flag. With a threshold of 240000 and
        // 239900 already played, a 512-sample block reaches 240412 and sets it.
        if (before < threshold && before + numSamples >= threshold)
            usageReached.store (true, std::memory_order_release);
    }

    juce::String TelemetryClient::localDate (juce::Time time)
    {
        // The first ten characters of the local ISO 8601 time, the "YYYY-MM-DD" date.
        return time.toISO8601 (true).substring (0, 10);
    }

    void TelemetryClient::timerCallback()
    {
        // exchange takes the flag and clears it, and the counter restarts, so another threshold's
        // worth of play is needed before the next check.
        if (! usageReached.exchange (false))
            return;

        samplesPlayed.store (0);

        // The date without dashes, read as a number in the form YYYYMMDD, changes once per local
        // day.
        const auto day = localDate (juce::Time::getCurrentTime()).removeCharacters ("-").getLargeIntValue();
        auto previous = lastDayNumber.load();

        // The compare-exchange lets only one caller claim a new day. The day is claimed before
        // consent is checked, so consent given later that day waits for the next day's play.
        if (day == previous || ! lastDayNumber.compare_exchange_strong (previous, day))
            return;

        if (isConsentCurrent (loadState()))
        {
            skipDelay.store (true);
            requestPing();
        }
    }

    void TelemetryClient::requestPing()
    {
        if (config.productId.isEmpty() || config.version.isEmpty() || config.endpoint.isEmpty() || config.settingsFolder.isEmpty())
            return;

        // busy stays set until the run's ClearBusy clears it or startRun gives up, so any request
        // made in the meantime is dropped.
        if (busy.exchange (true))
            return;

        startRun();
    }

    void TelemetryClient::requestPingForced()
    {
        // The flag is set even while a run is busy, and the next run that starts consumes it.
        forceNext.store (true);
        requestPing();
    }

    // A run that has just cleared busy may still be ending: wait for it rather than leave busy
    // set with no run to clear it.
    void TelemetryClient::startRun()
    {
        if (startThread())
            return;

        // Waits at most 2000 ms for the ending run. If the thread still cannot start, busy is
        // cleared so a later request can try again.
        if (waitForThreadToExit (2000) && startThread())
            return;

        busy.store (false);
    }

    //==============================================================================
    bool TelemetryClient::waitOutStartDelay()
    {
        // Sleeps in slices of at most 100 ms so an exit request is noticed quickly: 250 ms passes
        // as 100, 100 and 50. A negative delay counts as none.
        for (int left = juce::jmax (0, config.startDelayMs); left > 0;)
        {
            if (threadShouldExit())
                return false;

            const int slice = juce::jmin (left, 100);
            juce::Thread::sleep (slice);
            left -= slice;
        }

        return ! threadShouldExit();
    }

    void TelemetryClient::run()
    {
        // Clears busy on every return from run, including the early ones.
        struct ClearBusy
        {
            ~ClearBusy() { flag.store (false); }
            std::atomic<bool>& flag;
        } clearBusy { busy };

        if (! skipDelay.exchange (false) && ! waitOutStartDelay())
            return;

        // No settings access once exit has been asked for.
        if (threadShouldExit())
            return;

        auto state = loadState();

        if (! isConsentCurrent (state))
            return;

        const auto today = localDate (juce::Time::getCurrentTime());
        const auto host = getDawName();
        const bool forced = forceNext.exchange (false);
        const auto hostKey = config.pluginFormat + ":" + host;
        // The day is kept per format and host, under the key "<format>:<host>", so each pair pings
        // at most once a day unless forced.
        const auto stored = state.lastPingDatesByHost.getProperty (hostKey, {});

        if (stored.isString() && stored.toString() == localDate (juce::Time::getCurrentTime()) && ! forced)
            return;

        if (state.installId.isEmpty() || state.firstSeenAtUtc.isEmpty())
        {
            if (threadShouldExit())
                return;

            // The id is made inside the locked update so that an id another instance stored
            // meanwhile is kept. The record is copied back into state, so the payload carries the
            // id that was actually saved.
            updateState ([&] (TelemetryState& s)
            {
                if (s.installId.isEmpty())
                    makeInstallId (s);
                else if (s.firstSeenAtUtc.isEmpty())
                    s.firstSeenAtUtc = nowIso();

                state = s;
            });
        }

        // Only a 2xx reply records the day. A failed post leaves the day unrecorded, so a later
        // request tries again.
        if (! postJson (buildHeartbeatPayload (state, host)) || threadShouldExit())
            return;

        updateState ([&] (TelemetryState& s)
        {
            s.lastPingDate = today;

            if (! json::isObject (s.lastPingDatesByHost))
                s.lastPingDatesByHost = new juce::DynamicObject();

            s.lastPingDatesByHost.getDynamicObject()->setProperty (config.pluginFormat + ":" + host, today);
        });
    }

    // Takes the number before the first dot after a known prefix: "Windows 10" gives "10" and "Mac
    // OSX 14.2" gives "14". Any other name, a leading zero or more than four digits gives
    // "Unknown".
    juce::String TelemetryClient::osMajorVersion (const juce::String& name)
    {
        for (auto* prefix : { "Windows ", "Mac OSX ", "iOS " })
        {
            if (! name.startsWith (prefix))
                continue;

            const auto major = name.substring ((int) strlen (prefix)).upToFirstOccurrenceOf (".", false, false);

            if (major.isNotEmpty() && major.length() <= 4 && major.containsOnly ("0123456789") && ! major.startsWithChar ('0'))
                return major;
        }

        return "Unknown";
    }

    juce::String TelemetryClient::buildHeartbeatPayload (const TelemetryState& state, const juce::String& host) const
    {
        juce::var document (new juce::DynamicObject());
        auto& o = *document.getDynamicObject();

        o.setProperty ("schema", 1);
        o.setProperty ("product", config.productId);
        o.setProperty ("version", config.version);
        o.setProperty ("install_id", state.installId);
        o.setProperty ("first_seen_at", state.firstSeenAtUtc);
        o.setProperty ("platform", platformName());
        o.setProperty ("os_major_version", osMajorVersion (juce::SystemStats::getOperatingSystemName()));
        o.setProperty ("arch", platformArchitecture());
        o.setProperty ("format", config.pluginFormat);
        o.setProperty ("daw", host);
        o.setProperty ("consent_version", state.consentVersion);
        o.setProperty ("internal_build", config.internalBuild);
        o.setProperty ("event_type", "daily_heartbeat");
        o.setProperty ("event_at", nowIso());

        return json::toString (document, false, 15);
    }

    bool TelemetryClient::postJson (const juce::String& json)
    {
        ServiceRequest::Options options;
        options.url = config.endpoint;
        options.post = true;
        options.postData = json;
        // The reply body is not read, and success needs only a connection and a 2xx status.
        options.headers = "Accept: application/json\r\nContent-Type: application/json\r\n";
        options.timeoutMs = config.timeoutMs;

        return request.perform (*this, options).isSuccess();
    }
}
