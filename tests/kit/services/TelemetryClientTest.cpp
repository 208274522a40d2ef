/*
 * Tests for TelemetryClient, run against a LocalHttpServer on this machine that answers each
 * request with a reply the test chooses. Each fixture keeps its settings under a folder named with
 * a new UUID, so tests never see each other's records. A test builds a client from config() and
 * drives it through consent, welcome, ping and audio-block calls. It then pumps messages until the
 * client's thread stops, and checks the server's counts, the raw request bodies and the saved
 * "telemetry" section.
 */
#include "kit/services/Platform.h"
#include "kit/services/TelemetryClient.h"
#include "kit/settings/Settings.h"
#include "support/HttpTransport.h"
#include "support/JsonKeys.h"
#include "support/LocalHttpServer.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

using namespace tavoli;

namespace
{
    using Reply = LocalHttpServer::Reply;

    // The endpoint that config() points at, and the target the server must receive in
    // HeartbeatRequestAndBody.
    constexpr const char* heartbeatPath = "/api/telemetry/heartbeat";

    // Formats the current time with the client's own localDate, so comparisons with stored dates,
    // and with the first ten characters of stored timestamps, use the client's format.
    juce::String today()   { return TelemetryClient::localDate (juce::Time::getCurrentTime()); }

    class Telemetry : public ::testing::Test
    {
    protected:
        // By default every request gets a 200 with an empty JSON object, so a sent heartbeat
        // counts as accepted unless a test replaces the handler with setHandler.
        LocalHttpServer server { [] (const LocalHttpServer::Request&) { return Reply::json (200, "{}"); } };
        // A new UUID for each fixture instance keeps each test's settings file apart from every
        // other test's.
        const juce::String folder { "TAVOLI/Telemetry-" + juce::Uuid().toString() };
        // Declared after folder because members are initialised in declaration order, and the key
        // is built from folder.
        const SettingsKey key { folder };

        // host and format are the two halves of the per-day record key, "format:host", which
        // OncePerDayPerFormatAndDaw varies.
        TelemetryClient::Config config (const juce::String& host = "Test DAW", const juce::String& format = "vst3") const
        {
            TelemetryClient::Config c;
            c.productId = "sostra";
            c.productName = "Sostra";
            c.version = "1.3.7";
            // Built from the local server's url, so every heartbeat reaches the server whose
            // requests and connections the tests count.
            c.endpoint = server.url (heartbeatPath);
            c.settingsFolder = folder;
            c.pluginFormat = format;
            // host is captured by value, so the provider still holds its string after config()
            // returns.
            c.hostNameProvider = [host] { return host; };
            c.consentVersion = "2026-07-10";
            c.welcomeVersion = "2026-08-26";
            // With no start delay a requested run sends at once; UsagePath and the delay test set
            // their own value.
            c.startDelayMs = 0;
            c.timeoutMs = 10000;
            return c;
        }

        // Reads the section from disk on every call, so it shows what the client last saved rather
        // than a copy held by the test.
        juce::var section() const   { return settings::readSection (key, "telemetry"); }
        bool fileExists() const     { return settings::settingsFile (key).exists(); }

        static void finish (TelemetryClient& client)
        {
            // Waits up to 20000 ms, pumping messages, for the client's thread to stop. A fatal
            // assertion inside a helper returns only from the helper, not from the calling test.
            ASSERT_TRUE (message_pump::until ([&] { return ! client.isThreadRunning(); }, 20000));
        }

        // A request that has run to its end: the heartbeat sent or not.
        void pingAndFinish (TelemetryClient& client, bool forced = false)
        {
            // The forced variant ignores today's record, as the last row of
            // OncePerDayPerFormatAndDaw shows.
            forced ? client.requestPingForced() : client.requestPing();
            finish (client);
        }

        // Feeds 512-sample blocks with a shorter last one. For example, 239999 samples become 468
        // full blocks (239616) and one of 383; a count that is zero or negative sends nothing.
        void playFor (TelemetryClient& client, juce::int64 samples, bool playing = true)
        {
            for (; samples > 0; samples -= 512)
                client.noteAudioBlock ((int) juce::jmin<juce::int64> (512, samples), playing);
        }
    };
}

// Without consent the client reports itself disabled and the welcome as still needed. Plain and
// forced pings and six seconds of playing then open no connection and create no settings file.
TEST_F (Telemetry, WithoutConsentNothingIsSentAndNoFileIsWritten)
{
    TelemetryClient client (config());
    EXPECT_FALSE (client.isEnabled());
    EXPECT_TRUE (client.isWelcomeNeeded());

    pingAndFinish (client);
    pingAndFinish (client, true);

    client.prepare (48000.0);
    playFor (client, 48000 * 6);
    // Pumps messages for 700 ms so that a timer-driven request, if any, would have started before
    // the checks.
    message_pump::run (700);
    finish (client);

    EXPECT_EQ (server.getNumConnections(), 0);
    EXPECT_FALSE (fileExists());
}

// Declining writes the whole record with an empty id and a null by-host map. Accepting creates a
// lowercase UUID and a first-seen time; accepting again or withdrawing leaves both unchanged.
TEST_F (Telemetry, FirstChoicesAndTheirRecord)
{
    TelemetryClient client (config());

    client.setEnabled (false);
    auto s = section();
    // StringArray equality is ordered, so this also fixes the order in which the record's keys are
    // saved.
    EXPECT_EQ (keysOf (s), juce::StringArray ({ "schema", "install_id", "first_seen_at_utc", "telemetry_enabled", "consent_version",
                                                "internal_build", "welcome_version", "last_ping_date", "last_ping_dates_by_host" }));
    EXPECT_EQ (s.getProperty ("install_id", {}), juce::var (""));
    EXPECT_EQ (s.getProperty ("telemetry_enabled", {}), juce::var (false));
    EXPECT_EQ (s.getProperty ("consent_version", {}), juce::var ("2026-07-10"));
    // The default 1 separates a missing key from a stored null: void comes back only when the key
    // exists with a JSON null.
    EXPECT_TRUE (s.getProperty ("last_ping_dates_by_host", 1).isVoid());   // written as null
    EXPECT_FALSE (client.isEnabled());

    client.setEnabled (true);
    s = section();
    const auto id = s.getProperty ("install_id", {}).toString();
    const auto firstSeen = s.getProperty ("first_seen_at_utc", {}).toString();
    EXPECT_EQ (id.length(), 36);
    EXPECT_EQ (id, id.toLowerCase());
    EXPECT_TRUE (id.containsOnly ("0123456789abcdef-"));
    // Sums four searches so that one check expects hyphens at 8, 13, 18 and 23, the usual UUID
    // layout.
    EXPECT_EQ (id.indexOfChar (8, '-') + id.indexOfChar (13, '-') + id.indexOfChar (18, '-') + id.indexOfChar (23, '-'), 8 + 13 + 18 + 23);
    // The first ten characters are the date part of the timestamp.
    EXPECT_EQ (firstSeen.substring (0, 10), today());
    EXPECT_TRUE (client.isEnabled());

    client.setEnabled (true);
    EXPECT_EQ (section().getProperty ("install_id", {}).toString(), id);
    EXPECT_EQ (section().getProperty ("first_seen_at_utc", {}).toString(), firstSeen);

    client.setEnabled (false);   // withdrawing keeps the id
    EXPECT_EQ (section().getProperty ("install_id", {}).toString(), id);
    EXPECT_FALSE (client.isEnabled());

    // The welcome is tracked apart from consent: it is still needed after accepting and
    // withdrawing, until markWelcomeShown stores the configured welcome version.
    EXPECT_TRUE (client.isWelcomeNeeded());
    client.markWelcomeShown();
    EXPECT_FALSE (client.isWelcomeNeeded());
    EXPECT_EQ (section().getProperty ("welcome_version", {}), juce::var ("2026-08-26"));
}

// Consent counts only for a JSON true of the current consent version.
TEST_F (Telemetry, ConsentTable)
{
    struct Row
    {
        const char* name;
        const char* stored;
        const char* configuredVersion;
        bool enabled;
    };

    // Only a JSON boolean true enables, and only when the stored version equals the configured one
    // exactly, or when no version is configured at all. Strings, numbers, containers and a padded
    // version all stay off.
    const std::vector<Row> rows {
        { "true, current version", R"("telemetry_enabled": true, "consent_version": "2026-07-10")", "2026-07-10", true },
        { "true, older version", R"("telemetry_enabled": true, "consent_version": "2025-01-01")", "2026-07-10", false },
        { "true, no version configured", R"("telemetry_enabled": true, "consent_version": "2025-01-01")", "", true },
        { "false", R"("telemetry_enabled": false, "consent_version": "2026-07-10")", "2026-07-10", false },
        { "the string yes", R"("telemetry_enabled": "yes", "consent_version": "2026-07-10")", "2026-07-10", false },
        { "the string true", R"("telemetry_enabled": "true", "consent_version": "2026-07-10")", "2026-07-10", false },
        { "the number 1", R"("telemetry_enabled": 1, "consent_version": "2026-07-10")", "2026-07-10", false },
        { "an object", R"("telemetry_enabled": {}, "consent_version": "2026-07-10")", "2026-07-10", false },
        { "an array", R"("telemetry_enabled": [true], "consent_version": "2026-07-10")", "2026-07-10", false },
        { "missing", R"("consent_version": "2026-07-10")", "2026-07-10", false },
        { "version with a trailing space", R"("telemetry_enabled": true, "consent_version": "2026-07-10 ")", "2026-07-10", false },
    };

    for (const auto& row : rows)
    {
        // The row's fragment, wrapped in braces, parses to an object that replaces the whole
        // section before a new client is built with the row's configured version.
        ASSERT_TRUE (settings::writeSection (key, "telemetry", juce::JSON::parse ("{" + juce::String (row.stored) + "}")));
        auto c = config();
        c.consentVersion = row.configuredVersion;
        TelemetryClient client (std::move (c));
        EXPECT_EQ (client.isEnabled(), row.enabled) << row.name;
    }
}

// A numeric install_id is not read as an id, so loadState gives an empty one. Enabling then writes
// a fresh 36-character id, and the unknown "extra" key is not kept.
TEST_F (Telemetry, SavingDropsOtherKeysAndReadsOnlyStrings)
{
    settings::writeSection (key, "telemetry", juce::JSON::parse (R"({"install_id": 42, "extra": "x", "telemetry_enabled": true, "consent_version": "2026-07-10"})"));

    TelemetryClient client (config());
    EXPECT_TRUE (client.loadState().installId.isEmpty());

    client.setEnabled (true);   // a number is no id: a new one is made
    const auto s = section();
    EXPECT_EQ (s.getProperty ("install_id", {}).toString().length(), 36);
    EXPECT_FALSE (s.hasProperty ("extra"));
}

// With no settings folder, every setter and even a forced ping has no visible effect: consent off,
// welcome not needed, no connection, and no settings.json directly in the user application data
// directory.
TEST_F (Telemetry, EmptySettingsFolderSwitchesEverythingOff)
{
    auto c = config();
    c.settingsFolder = {};
    TelemetryClient client (std::move (c));

    client.setEnabled (true);
    client.markWelcomeShown();
    pingAndFinish (client, true);

    EXPECT_FALSE (client.isEnabled());
    EXPECT_FALSE (client.isWelcomeNeeded());
    EXPECT_EQ (server.getNumConnections(), 0);
    EXPECT_FALSE (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("settings.json").exists());
}

// A set provider always wins over dawName, even when it yields only spaces. Both sources are
// trimmed, and a blank result becomes "Unknown".
TEST_F (Telemetry, DawNameTable)
{
    struct Row
    {
        const char* name;
        std::function<juce::String()> provider;
        juce::String dawName;
        juce::String expected;
    };

    const std::vector<Row> rows {
        { "provider, trimmed", [] { return juce::String (" Live 11 "); }, "Unused", "Live 11" },
        { "provider of spaces", [] { return juce::String ("   "); }, "Unused", "Unknown" },
        { "provider of nothing", [] { return juce::String(); }, "Unused", "Unknown" },
        { "no provider", nullptr, " Bitwig ", "Bitwig" },
        { "no provider, spaces", nullptr, "  ", "Unknown" },
    };

    for (const auto& row : rows)
    {
        auto c = config();
        c.hostNameProvider = row.provider;
        c.dawName = row.dawName;
        // A temporary client is built only to read its DAW name, with no ping.
        EXPECT_EQ (TelemetryClient (std::move (c)).getDawName(), row.expected) << row.name;
    }
}

TEST (TelemetryOs, MajorVersionTable)
{
    // The rows expect the leading number of the last word: "8.1" gives 8, "10.15" gives 10. A
    // leading zero, five digits, no number, a lower-case "windows" and Linux all give "Unknown".
    const std::vector<std::pair<const char*, const char*>> rows {
        { "Windows 11", "11" }, { "Windows 10", "10" }, { "Windows 8.1", "8" }, { "Windows Vista", "Unknown" },
        { "Mac OSX 10.15", "10" }, { "Mac OSX 14", "14" }, { "iOS 17.2", "17" }, { "Windows 07", "Unknown" },
        { "Windows 12345", "Unknown" }, { "Windows ", "Unknown" }, { "windows 11", "Unknown" }, { "Linux", "Unknown" },
    };

    for (const auto& [name, major] : rows)
        EXPECT_EQ (TelemetryClient::osMajorVersion (name), major) << name;
}

// One enabled ping should make a single POST with JSON Accept and Content-Type headers. Its body's
// keys must appear in this exact order, with values matching the saved state and the platform
// helpers.
TEST_F (Telemetry, HeartbeatRequestAndBody)
{
    TelemetryClient client (config());
    client.setEnabled (true);
    // Read after enabling, so the id and first-seen time are the ones the body must carry.
    const auto state = client.loadState();

    pingAndFinish (client);

    const auto requests = server.getRequests();
    ASSERT_EQ (requests.size(), 1u);
    const auto& r = requests[0];
    EXPECT_EQ (r.method, "POST");
    EXPECT_EQ (r.target, heartbeatPath);
    EXPECT_EQ (r.headers["Accept"], "application/json");
    EXPECT_EQ (r.headers["Content-Type"], "application/json");
    EXPECT_TRUE (r.body.containsChar ('\n'));   // JUCE's multi-line form

    const auto body = juce::JSON::parse (r.body);
    EXPECT_EQ (keysOf (body), juce::StringArray ({ "schema", "product", "version", "install_id", "first_seen_at", "platform",
                                                   "os_major_version", "arch", "format", "daw", "consent_version",
                                                   "internal_build", "event_type", "event_at" }));

    // event_at is left out here because it is a timestamp; only its date part is compared below.
    const std::vector<std::pair<const char*, juce::var>> values {
        { "schema", 1 }, { "product", "sostra" }, { "version", "1.3.7" }, { "install_id", state.installId },
        { "first_seen_at", state.firstSeenAtUtc }, { "platform", platformName() },
        { "os_major_version", TelemetryClient::osMajorVersion (juce::SystemStats::getOperatingSystemName()) },
        { "arch", platformArchitecture() }, { "format", "vst3" }, { "daw", "Test DAW" },
        { "consent_version", "2026-07-10" }, { "internal_build", false }, { "event_type", "daily_heartbeat" },
    };

    for (const auto& [name, value] : values)
        EXPECT_EQ (body.getProperty (name, {}), value) << name;

    // The type checks are separate because comparing juce::var values does not by itself prove
    // that schema is an integer and internal_build a boolean.
    EXPECT_TRUE (body.getProperty ("schema", {}).isInt());
    EXPECT_TRUE (body.getProperty ("internal_build", {}).isBool());
    EXPECT_EQ (body.getProperty ("event_at", {}).toString().substring (0, 10), today());
   #if JUCE_LINUX
    // On Linux only the helper's own name is checked, not the body.
    EXPECT_EQ (platformName(), "linux");
   #elif JUCE_WINDOWS
    // The 64-bit Windows build on a system that names itself "Windows <major version>".
    EXPECT_EQ (body.getProperty ("platform", {}), juce::var ("windows"));
    EXPECT_EQ (body.getProperty ("arch", {}), juce::var ("x64"));
    EXPECT_TRUE (juce::SystemStats::getOperatingSystemName().startsWith ("Windows ")) << juce::SystemStats::getOperatingSystemName();
    EXPECT_NE (body.getProperty ("os_major_version", {}), juce::var ("Unknown"));
   #endif

    // Accepted: recorded for today under its format and host.
    const auto s = section();
    EXPECT_EQ (s.getProperty ("last_ping_date", {}), juce::var (today()));
    // allOnOneLine gives the single-line form, so the by-host map is compared literally as one
    // "format:host" entry dated today.
    EXPECT_EQ (juce::JSON::toString (s.getProperty ("last_ping_dates_by_host", {}), true), "{\"vst3:Test DAW\": \"" + today() + "\"}");
}

// The heartbeat goes through the same JSON writer: a DAW name with control characters reaches
// the service as \u00XX escapes (checked in the raw text).
TEST_F (Telemetry, ControlCharactersTravelAsJsonEscapes)
{
    // 0x07 and 0x1f are control characters below 0x20, which the JSON writer must escape.
    TelemetryClient client (config ("Odd" + juce::String::charToString (0x07) + "DAW" + juce::String::charToString (0x1f) + "9"));
    client.setEnabled (true);
    pingAndFinish (client);

    ASSERT_EQ (server.getNumRequests(), 1u);
    const auto raw = server.getRequests()[0].body;
    // Expects four-digit lowercase hex escapes, and below no short C-style escape such as \a.
    EXPECT_TRUE (raw.contains (R"("daw": "Odd\u0007DAW\u001f9")")) << raw;
    EXPECT_FALSE (raw.contains ("\\a")) << raw;
}

// The first client records today for vst3 in the default host. Every later client shares that
// record, and the count rises only for a new format:host pair or a forced request.
TEST_F (Telemetry, OncePerDayPerFormatAndDaw)
{
    TelemetryClient first (config());
    first.setEnabled (true);
    pingAndFinish (first);
    ASSERT_EQ (server.getNumRequests(), 1u);

    struct Row
    {
        const char* name;
        juce::String host, format;
        bool forced;
        size_t expectedRequests;
    };

    const std::vector<Row> rows {
        { "same format and host again", "Test DAW", "vst3", false, 1 },
        { "another host", "Other DAW", "vst3", false, 2 },
        { "that host again", "Other DAW", "vst3", false, 2 },
        { "another format in the same host", "Test DAW", "standalone", false, 3 },
        { "forced, although sent today", "Test DAW", "vst3", true, 4 },
    };

    for (const auto& row : rows)
    {
        TelemetryClient client (config (row.host, row.format));
        pingAndFinish (client, row.forced);
        EXPECT_EQ (server.getNumRequests(), row.expectedRequests) << row.name;
    }

    const auto byHost = section().getProperty ("last_ping_dates_by_host", {});
    // The forced resend adds no key because its pair is already there; the keys keep the order in
    // which they were first recorded.
    EXPECT_EQ (keysOf (byHost), juce::StringArray ({ "vst3:Test DAW", "vst3:Other DAW", "standalone:Test DAW" }));
}

// Every 2xx is recorded, even a 204 with an empty body or a 299 with non-JSON text. A redirect,
// 4xx and 5xx are not, and every row makes exactly one request.
TEST_F (Telemetry, OnlyA2xxStatusIsRecorded)
{
    struct Row
    {
        const char* name;
        Reply reply;
        bool recorded;
    };

    // The Location header would lead a client that follows redirects to a second request, which
    // the per-row count would catch.
    auto redirect = Reply::json (302, "{}");
    redirect.extraHeaders = "Location: /elsewhere\r\n";
    // A raw reply skips HTTP framing; whether it is recorded depends on statusOfANonHttpReply, the
    // status the support code says such a reply gets.
    Reply garbage;
    garbage.raw = "garbage\r\n\r\n";

    const std::vector<Row> rows {
        { "200", Reply::json (200, "{}"), true },
        { "204", Reply::json (204, ""), true },
        { "299", Reply::json (299, "not json"), true },
        { "302 is not followed", redirect, false },
        { "400", Reply::json (400, "{}"), false },
        { "429", Reply::json (429, "{}"), false },
        { "500", Reply::json (500, "{}"), false },
        { "not HTTP", garbage, statusOfANonHttpReply == 200 },
    };

    for (const auto& row : rows)
    {
        // Deleting the file clears both consent and last_ping_date, so each row starts from
        // nothing and enables again.
        settings::settingsFile (key).deleteFile();
        // The reply is captured by value, so the handler keeps its own copy after this row's loop
        // iteration ends.
        server.setHandler ([reply = row.reply] (const LocalHttpServer::Request&) { return reply; });
        const auto before = server.getNumRequests();

        TelemetryClient client (config());
        client.setEnabled (true);
        pingAndFinish (client);

        EXPECT_EQ (server.getNumRequests(), before + 1) << row.name;   // sent once, never retried
        EXPECT_EQ (section().getProperty ("last_ping_date", {}), juce::var (row.recorded ? today() : juce::String())) << row.name;
    }
}

// Five seconds of playing (48 kHz: 240000 samples) on a new day request a heartbeat without
// the start delay; stopped blocks count nothing; the same day does not ask twice.
TEST_F (Telemetry, UsagePath)
{
    auto c = config();
    // Sixty seconds outlast every wait below, so a request within 5000 ms can only come from the
    // usage path.
    c.startDelayMs = 60000;   // the usage path does not wait it out
    TelemetryClient client (std::move (c));
    client.setEnabled (true);
    client.prepare (48000.0);

    // Ten seconds with playing false, 480000 samples, must not count toward the threshold.
    playFor (client, 10 * 48000, false);
    // One sample short of 240000, so no request yet.
    playFor (client, 239999);
    message_pump::run (700);
    EXPECT_EQ (server.getNumRequests(), 0u);

    // The single extra sample reaches 240000 and should start exactly one request.
    client.noteAudioBlock (1, true);
    EXPECT_TRUE (message_pump::until ([&] { return server.getNumRequests() == 1; }, 5000));
    finish (client);

    // Another six seconds on the same day must not ask again.
    playFor (client, 6 * 48000);
    message_pump::run (700);
    finish (client);
    EXPECT_EQ (server.getNumRequests(), 1u);
}

TEST_F (Telemetry, NoUsageWithoutAPositiveRate)
{
    // Zero, a negative rate and NaN, which fails every comparison, must all leave ten seconds of
    // playing uncounted.
    for (double rate : { 0.0, -48000.0, std::nan ("") })
    {
        TelemetryClient client (config());
        client.setEnabled (true);
        client.prepare (rate);
        playFor (client, 10 * 48000);
        message_pump::run (600);
        finish (client);
    }

    EXPECT_EQ (server.getNumRequests(), 0u);
}

// An infinite or absurd rate is clamped before it becomes a sample count (converting it
// unclamped is undefined, which the sanitizer run reports): the timer runs, as for any positive
// rate, and ordinary playing never reaches five seconds' worth.
TEST_F (Telemetry, InfiniteOrHugeRateIsClamped)
{
    for (double rate : { std::numeric_limits<double>::infinity(), 1.0e300, 2.0e18 })
    {
        TelemetryClient client (config());
        client.setEnabled (true);
        client.prepare (rate);
        EXPECT_TRUE (client.isTimerRunning()) << rate;
        // A single block of the largest int still stays below five seconds at the clamped rate, so
        // the direct timer call sends nothing.
        client.noteAudioBlock (std::numeric_limits<int>::max(), true);
        client.timerCallback();
        finish (client);
    }

    EXPECT_EQ (server.getNumRequests(), 0u);
}

// Requests that keep arriving while runs end (each run, without consent, ends at once): one
// lands in the moment after a run has cleared its busy flag and before its thread is gone.
// Such a request must not leave the flag set with no run to clear it: once consent is given,
// the next request sends exactly one heartbeat.
TEST_F (Telemetry, ARequestWhileARunEndsLeavesTheClientUsable)
{
    TelemetryClient client (config());

    // Calls requestPing without pause for 1500 ms; without consent each run ends at once, so
    // requests keep landing as runs finish.
    for (const auto end = juce::Time::getMillisecondCounter() + 1500; juce::Time::getMillisecondCounter() < end;)
        client.requestPing();

    finish (client);
    EXPECT_EQ (server.getNumRequests(), 0u);

    client.setEnabled (true);
    pingAndFinish (client);
    // Gives any second run time to start, so a duplicate heartbeat would show in the count.
    juce::Thread::sleep (200);
    EXPECT_EQ (server.getNumRequests(), 1u);
}

// The timer's work is done by calling it here, so that a slow timer cannot reorder the steps.
TEST_F (Telemetry, UsageWithoutConsentUsesUpTheDay)
{
    TelemetryClient client (config());
    client.prepare (48000.0);
    // Six seconds played and the timer's check made while consent is off; enabling afterwards
    // still sends nothing today.
    playFor (client, 6 * 48000);
    client.timerCallback();

    client.setEnabled (true);
    playFor (client, 6 * 48000);
    client.timerCallback();
    finish (client);

    EXPECT_EQ (server.getNumRequests(), 0u);
}

// A forced request while a plain run waits out its delay is dropped, but the waiting run sends
// although today is already recorded for its host.
TEST_F (Telemetry, AForcedRequestDuringTheDelayAppliesToTheWaitingRun)
{
    {
        // Scoped so that this client records today for the default host and is destroyed before
        // the delayed client starts.
        TelemetryClient client (config());
        client.setEnabled (true);
        pingAndFinish (client);
    }

    auto c = config();
    // A one-second delay keeps the plain run waiting when the forced request arrives.
    c.startDelayMs = 1000;
    TelemetryClient client (std::move (c));
    client.requestPing();
    client.requestPingForced();
    finish (client);

    EXPECT_EQ (server.getNumRequests(), 2u);
}

TEST_F (Telemetry, ARecordWithoutAnIdGetsOneBeforeSending)
{
    // The record holds consent but no id. The ping must create one, send that same id, and store a
    // first-seen time from today.
    settings::writeSection (key, "telemetry", juce::JSON::parse (R"({"telemetry_enabled": true, "consent_version": "2026-07-10"})"));

    TelemetryClient client (config());
    pingAndFinish (client);

    ASSERT_EQ (server.getNumRequests(), 1u);
    const auto id = section().getProperty ("install_id", {}).toString();
    EXPECT_EQ (id.length(), 36);
    EXPECT_EQ (juce::JSON::parse (server.getRequests()[0].body).getProperty ("install_id", {}).toString(), id);
    EXPECT_EQ (section().getProperty ("first_seen_at_utc", {}).toString().substring (0, 10), today());
}

TEST_F (Telemetry, IncompleteConfigurationOrRefusedAddressSendsNothing)
{
    // Each row breaks one needed setting, the last pointing plain http away from this machine.
    // Even a forced ping must record nothing and reach no server.
    const std::vector<std::pair<const char*, std::function<void (TelemetryClient::Config&)>>> rows {
        { "no product", [] (auto& c) { c.productId = {}; } },
        { "no version", [] (auto& c) { c.version = {}; } },
        { "no endpoint", [] (auto& c) { c.endpoint = {}; } },
        { "plain http off the machine", [] (auto& c) { c.endpoint = "http://127.1:9/api/telemetry/heartbeat"; } },
    };

    for (const auto& [name, change] : rows)
    {
        auto c = config();
        change (c);
        TelemetryClient client (std::move (c));
        client.setEnabled (true);
        pingAndFinish (client, true);
        EXPECT_EQ (client.loadState().lastPingDate, "") << name;
    }

    EXPECT_EQ (server.getNumConnections(), 0);
}

// A server that never answers: destroying the client cancels the request at once and records nothing.
TEST_F (Telemetry, DestroyingWhileTheServerStallsReturnsPromptly)
{
    // The stall reply never answers, so the request stays open until the client cancels it.
    server.setHandler ([] (const LocalHttpServer::Request&) { Reply r; r.stall = true; return r; });

    auto client = std::make_unique<TelemetryClient> (config());
    client->setEnabled (true);
    client->requestPing();
    // Waits until the server holds the request, so the reset happens while it is in flight.
    ASSERT_TRUE (server.waitForRequests (1));

    const auto started = juce::Time::getMillisecondCounterHiRes();
    // The destructor must end the running request. The elapsed-time check only guards against a
    // hang, and no ping date may be saved.
    client.reset();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 3000.0);   // a guard against hanging, not a timing claim
    EXPECT_EQ (section().getProperty ("last_ping_date", {}), juce::var (""));
}
