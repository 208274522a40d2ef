#pragma once

#include "ServiceRequest.h"
#include "UpdateInfo.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <optional>
#include <vector>

namespace tavoli
{
    /** Asks the maker's web service once per instance whether a newer version exists, caches a
        successful answer for 24 hours in the "updates" section of the settings file, and
        announces every change of its result with a change message. */
    class UpdateChecker : public juce::ChangeBroadcaster,
                          public juce::Thread
    {
    public:
        enum Status : juce::int32
        {
            idle = 0,
            checking = 1,
            upToDate = 2,
            updateAvailable = 3
        };

        struct Config
        {
            juce::String productId;
            juce::String productName;
            juce::String currentVersion;
            juce::String url;
            juce::String settingsFolder;
        };

        explicit UpdateChecker (Config configToUse);

        /** Stops the thread, waiting for it however long it takes. */
        ~UpdateChecker() override;

        /** Any thread: asks the fetch to stop without waiting (see TelemetryClient::signalStop). */
        void signalStop();

        /** Message thread, once: applies a cached update and fetches unless the cache is fresh. */
        void start();

        bool isUpdateAvailable() const;
        juce::String getLatestVersion() const;
        juce::String getDownloadUrl() const;
        UpdateInfo getInfo() const;

        /** The result a manifest body gives against the running version; none when the body is
            not a JSON object the guard lets through. */
        static std::optional<UpdateInfo> readManifest (const juce::String& body, const juce::String& currentVersion);

        /** Dotted decimal numbers with an optional leading "v"; a piece of more than nine digits fails. */
        static std::optional<std::vector<juce::int32>> parseVersion (const juce::String& text);

        /** -1, 0 or 1; 0 when either does not parse. */
        static int compareVersions (const juce::String& a, const juce::String& b);

        /** Reply bodies above this count as no answer. */
        static constexpr int maxManifestBytes = ServiceRequest::maxReplyBytes;

    private:
        bool loadCached();
        void saveCache (const UpdateInfo& result);
        void run() override;
        void setInfo (const UpdateInfo& newInfo);

        const Config config;
        mutable juce::SpinLock infoLock;
        UpdateInfo info;
        std::atomic<bool> started { false };
        ServiceRequest request;

        JUCE_DECLARE_NON_COPYABLE (UpdateChecker)
    };
}
