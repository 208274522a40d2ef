/*
 * Runs the update check for one instance. start, on the message thread, first applies a cached
 * answer from the "updates" settings section and ends there when that answer is under 24 hours
 * old; otherwise it marks the state as checking and starts the thread. run fetches the manifest,
 * turns it into an UpdateInfo through readManifest and compareVersions, publishes it with a change
 * message and writes it to the cache. info is the state the threads share, and every read or write
 * of it here holds infoLock.
 */
#include "UpdateChecker.h"

#include "WebAddress.h"
#include "../settings/Json.h"
#include "../settings/Settings.h"

namespace tavoli
{
    using json::stringOf;

    namespace
    {
        constexpr const char* sectionName = "updates";

        // A download address that may not be opened counts as none.
        juce::String downloadAddressOf (const juce::var& object)
        {
            // An address the guard refuses becomes empty, and an empty download address never
            // counts as an update, in the cache or in a manifest.
            const auto address = stringOf (object, "download_url");
            return web::isAllowedAddress (address) ? address : juce::String();
        }
    }

    UpdateChecker::UpdateChecker (Config configToUse)
        : juce::Thread ("UpdateChecker"),
          config (std::move (configToUse))
    {
    }

    UpdateChecker::~UpdateChecker()
    {
        ServiceRequest::stopWorker (*this, request);
    }

    void UpdateChecker::signalStop()
    {
        ServiceRequest::signalStop (*this, request);
    }

    void UpdateChecker::start()
    {
        // exchange returns the earlier value, so only the first call goes on; a missing url or
        // version then leaves the status idle with no thread started.
        if (started.exchange (true))
            return;

        if (config.url.isEmpty() || config.currentVersion.isEmpty())
            return;

        // A loopback host never uses the cache, so every start asks a local server; for any other
        // host a fresh cache ends start without a fetch.
        if (! web::isLoopbackHost (web::hostOf (config.url)) && loadCached())
            return;

        // A cached update stays visible while the fetch runs.
        bool nowChecking = false;

        {
            const juce::SpinLock::ScopedLockType sl (infoLock);

            // The flag carries the decision out of the lock, so that sendChangeMessage runs
            // without holding the spin lock.
            if (info.status != updateAvailable)
            {
                info.status = checking;
                nowChecking = true;
            }
        }

        if (nowChecking)
            sendChangeMessage();

        startThread();
    }

    bool UpdateChecker::isUpdateAvailable() const
    {
        const juce::SpinLock::ScopedLockType sl (infoLock);
        return info.status == updateAvailable;
    }

    UpdateInfo UpdateChecker::getInfo() const
    {
        const juce::SpinLock::ScopedLockType sl (infoLock);
        return info;
    }

    juce::String UpdateChecker::getLatestVersion() const   { return getInfo().latestVersion; }
    juce::String UpdateChecker::getDownloadUrl() const     { return getInfo().downloadUrl; }

    void UpdateChecker::setInfo (const UpdateInfo& newInfo)
    {
        const juce::SpinLock::ScopedLockType sl (infoLock);
        info = newInfo;
    }

    bool UpdateChecker::loadCached()
    {
        const auto section = settings::readSection ({ config.settingsFolder }, sectionName);

        if (! json::isObject (section))
            return false;

        // A cached entry counts as an update only when its version is newer than the running one
        // and its download address passes the guard; the stored update_available flag is not read.
        UpdateInfo cached { updateAvailable, stringOf (section, "latest_version"),
                            downloadAddressOf (section), stringOf (section, "release_notes_url") };
        const auto checkedAt = stringOf (section, "last_checked_utc");

        if (compareVersions (cached.latestVersion, config.currentVersion) == 1 && cached.downloadUrl.isNotEmpty())
        {
            setInfo (cached);
            sendChangeMessage();
        }

        const auto checked = juce::Time::fromISO8601 (checkedAt);

        // A missing or unreadable time gives zero milliseconds and so counts as stale; an answer
        // checked 23 hours ago is fresh. A stale cache may still have applied its update above
        // while the result is false.
        return checked.toMilliseconds() > 0
            && (juce::Time::getCurrentTime() - checked).inHours() < 24.0;
    }

    void UpdateChecker::saveCache (const UpdateInfo& result)
    {
        juce::var section (new juce::DynamicObject());
        auto& o = *section.getDynamicObject();
        o.setProperty ("last_checked_utc", juce::Time::getCurrentTime().toISO8601 (true));
        o.setProperty ("latest_version", result.latestVersion);
        o.setProperty ("download_url", result.downloadUrl);
        o.setProperty ("release_notes_url", result.releaseNotesUrl);
        o.setProperty ("update_available", result.status == updateAvailable);

        settings::writeSection ({ config.settingsFolder }, sectionName, section);
    }

    void UpdateChecker::run()
    {
        // The state before the fetch, with checking turned back to idle: a failed or stopped fetch
        // restores a cached update, or idle when there was none.
        auto fallback = getInfo();

        if (fallback.status == checking)
            fallback.status = idle;

        ServiceRequest::Options options;
        options.url = config.url;
        options.headers = "Accept: application/json\r\n";
        options.timeoutMs = 10000;
        options.readReply = true;

        const auto reply = request.perform (*this, options);

        // On a stop the earlier state is restored silently, with no change message.
        if (threadShouldExit())
        {
            setInfo (fallback);
            return;
        }

        // Only a complete 2xx answer whose body is a JSON object counts.
        const auto answer = reply.isSuccess() && reply.bodyValid ? readManifest (reply.body, config.currentVersion)
                                                                 : std::nullopt;

        if (! answer.has_value())
        {
            setInfo (fallback);
            sendChangeMessage();
            return;
        }

        const auto result = *answer;
        setInfo (result);
        sendChangeMessage();

        // Only a usable answer reaches the cache, and not while the thread is being stopped.
        if (! threadShouldExit())
            saveCache (result);
    }

    std::optional<UpdateInfo> UpdateChecker::readManifest (const juce::String& body, const juce::String& currentVersion)
    {
        const auto manifest = json::parse (body);

        if (! json::isObject (manifest))
            return std::nullopt;

        // Any JSON object gives a result; missing or unreadable fields leave it upToDate, because
        // a version that does not parse compares as equal.
        UpdateInfo result { upToDate, stringOf (manifest, "latest_version"),
                            downloadAddressOf (manifest), stringOf (manifest, "release_notes_url") };

        if (compareVersions (result.latestVersion, currentVersion) == 1 && result.downloadUrl.isNotEmpty())
            result.status = updateAvailable;

        return result;
    }

    std::optional<std::vector<juce::int32>> UpdateChecker::parseVersion (const juce::String& text)
    {
        auto t = text.trim();

        // For example " v1.2.10 " trims and loses its "v", giving the pieces 1, 2 and 10.
        if (t.startsWithChar ('v') || t.startsWithChar ('V'))
            t = t.substring (1);

        if (t.isEmpty())
            return std::nullopt;

        std::vector<juce::int32> parts;

        for (const auto& piece : juce::StringArray::fromTokens (t, ".", {}))
        {
            // Nine digits at most keep a piece within juce::int32, as 999999999 is below
            // 2147483647.
            if (piece.isEmpty() || piece.length() > 9 || ! piece.containsOnly ("0123456789"))
                return std::nullopt;

            parts.push_back (piece.getIntValue());
        }

        return parts;
    }

    int UpdateChecker::compareVersions (const juce::String& a, const juce::String& b)
    {
        const auto pa = parseVersion (a);
        const auto pb = parseVersion (b);

        // Either text not parsing gives 0, so a bad latest_version never counts as newer.
        if (! pa || ! pb)
            return 0;

        // Missing pieces count as zero, so "1.2" equals "1.2.0", and pieces compare as numbers, so
        // "1.10" is newer than "1.9".
        for (size_t i = 0; i < juce::jmax (pa->size(), pb->size()); ++i)
        {
            const auto x = i < pa->size() ? (*pa)[i] : 0;
            const auto y = i < pb->size() ? (*pb)[i] : 0;

            if (x != y)
                return x > y ? 1 : -1;
        }

        return 0;
    }
}
