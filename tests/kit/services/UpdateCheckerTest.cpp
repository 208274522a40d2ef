/*
 * Runs UpdateChecker against a LocalHttpServer on this machine, with a settings folder unique to
 * each test, to pin down version comparison, what each kind of manifest reply leads to, and how
 * the cached "updates" section decides whether to fetch at all. A test builds a Config, may seed
 * the cache with writeCache, and calls start(). It then either inspects the state at once or pumps
 * messages through finish() until the fetch thread ends and its change message lands. Off-machine
 * addresses reach the same server through 127.1, so the server's connection count shows whether a
 * fetch was tried, although none of them ever completes.
 */
#include "kit/services/UpdateChecker.h"
#include "kit/settings/Settings.h"
#include "support/LocalHttpServer.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

using namespace tavoli;

namespace
{
    using Reply = LocalHttpServer::Reply;

    // Every checker that reaches the server asks for this target; the request-shape test checks
    // the server saw exactly it.
    constexpr const char* manifestPath = "/api/updates/sostra.json";

    // Builds a manifest body as one-line JSON holding the three fields the checker reads. Passing
    // an empty download keeps the download_url property but leaves it empty, which the table
    // expects to leave the checker up to date.
    juce::String manifest (const juce::String& latest, const juce::String& download = "https://tavoli.example/download")
    {
        juce::var o (new juce::DynamicObject());
        o.getDynamicObject()->setProperty ("latest_version", latest);
        o.getDynamicObject()->setProperty ("download_url", download);
        o.getDynamicObject()->setProperty ("release_notes_url", "https://tavoli.example/notes");
        return juce::JSON::toString (o, true);
    }

    // Counts change broadcasts, so a row can assert that the checker announced at least one state
    // change during its fetch.
    struct ChangeCounter : public juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override   { ++changes; }
        int changes = 0;
    };

    // Each test gets its own server and a folder named with a fresh Uuid, so a cache written by
    // one test is never read by another.
    class UpdateCheck : public ::testing::Test
    {
    protected:
        LocalHttpServer server;
        const juce::String folder { "TAVOLI/Update-" + juce::Uuid().toString() };
        // A key with no base folder, so the settings land under the default application-data root.
        const SettingsKey key { folder };

        // The fields are passed in order; 1.3.7 is the running version that every manifest and
        // cache row is compared against, and the folder ties the checker's cache to this fixture's
        // key.
        UpdateChecker::Config config (const juce::String& url) const
        {
            return { "sostra", "Sostra", "1.3.7", url, folder };
        }

        // Reads back the section the checker writes; it is void when nothing was cached, which the
        // tables test with isObject().
        juce::var cache() const   { return settings::readSection (key, "updates"); }

        // Seeds the cache as a finished check would leave it, with last_checked_utc set age before
        // now; a negative age puts it in the future. update_available is always written true, so
        // the checker's own comparison and address rules decide what is shown.
        void writeCache (juce::RelativeTime age, const juce::String& latest, const juce::String& download = "https://tavoli.example/download")
        {
            juce::var o (new juce::DynamicObject());
            o.getDynamicObject()->setProperty ("last_checked_utc", (juce::Time::getCurrentTime() - age).toISO8601 (true));
            o.getDynamicObject()->setProperty ("latest_version", latest);
            o.getDynamicObject()->setProperty ("download_url", download);
            o.getDynamicObject()->setProperty ("release_notes_url", "https://tavoli.example/notes");
            o.getDynamicObject()->setProperty ("update_available", true);
            // Inside a void helper, ASSERT_TRUE returns only from the helper on failure, so the
            // calling test goes on and fails later.
            ASSERT_TRUE (settings::writeSection (key, "updates", o));
        }

        // Waits for the fetch to end and its change message to arrive.
        static void finish (UpdateChecker& checker)
        {
            // Fails the test if the fetch thread is still running when the 20000 bound runs out;
            // messages are pumped while it waits.
            ASSERT_TRUE (message_pump::until ([&] { return ! checker.isThreadRunning(); }, 20000));
            // The change message can still be queued when the thread stops, so a short extra pump
            // delivers it before the assertions.
            message_pump::run (50);
        }

        // The same server, reached by an address whose host the checker does not take for this
        // machine: "127.1" is 127.0.0.1 without a name lookup. Speaking https to the plain server
        // never completes, but the server counts the connection.
        juce::String offMachineUrl() const
        {
            return "https://127.1:" + juce::String (server.getPort()) + manifestPath;
        }
    };
}

// compareVersions gives 1, 0 or -1 as a is newer, equal or older than b, and 0 whenever either
// side does not parse, so an unparsable version never reads as newer. Missing pieces count as zero
// (1.3 equals 1.3.0) and pieces compare as numbers, so 1.10 beats 1.3.7.
TEST (UpdateVersions, ParseAndCompare)
{
    struct Row { const char* a; const char* b; int expected; };

    const std::vector<Row> rows {
        { "1.4", "1.3.7", 1 },
        { "1.3.7", "1.3.7", 0 },
        { " V1.3.7 ", "1.3.7", 0 },
        { "v1.4", "1.3.7", 1 },
        { "1.3", "1.3.0", 0 },
        { "1.10", "1.3.7", 1 },
        { "1.3.6", "1.3.7", -1 },
        { "2", "1.99.99", 1 },
        { "1.4.0-beta", "1.3.7", 0 },          // does not parse
        { "1..4", "1.3.7", 0 },
        { "1.4.", "1.3.7", 0 },
        { "", "1.3.7", 0 },
        { "v", "1.3.7", 0 },
        { "1.999999999", "1.3.7", 1 },         // nine digits parse
        { "1.4294967297", "1.3.7", 0 },        // ten digits do not (they would wrap)
        { "+1.4", "1.3.7", 0 },
    };

    for (const auto& row : rows)
        EXPECT_EQ (UpdateChecker::compareVersions (row.a, row.b), row.expected) << row.a << " vs " << row.b;

    // Leading spaces and a v are dropped and the pieces come back as numbers; a ten-digit piece
    // gives no value at all.
    EXPECT_EQ (UpdateChecker::parseVersion ("v1.20.3"), (std::vector<juce::int32> { 1, 20, 3 }));
    EXPECT_FALSE (UpdateChecker::parseVersion ("1.1234567890").has_value());
}

// What the checker makes of each answer, and whether it caches it.
TEST_F (UpdateCheck, ManifestTable)
{
    struct Row
    {
        const char* name;
        Reply reply;
        int status;
        const char* latest;
        const char* download;
        bool cached;
    };

    // Adds a Location header so the 302 looks like a real redirect; the row still expects exactly
    // one request, showing it was not followed.
    auto withLocation = [] (Reply r, const juce::String& location) { r.extraHeaders = "Location: " + location + "\r\n"; return r; };

    // A 200 reply holding an object is cached even when its version or download address is
    // refused: the status falls to upToDate and download_url is cached empty. A non-200 status, a
    // body that is not an object, nesting too deep, a body over 64 KiB or no HTTP answer leaves
    // the checker idle and writes no cache.
    const std::vector<Row> rows {
        { "newer with a download address", Reply::json (200, manifest ("1.4")), UpdateChecker::updateAvailable, "1.4", "https://tavoli.example/download", true },
        { "equal", Reply::json (200, manifest ("1.3.7")), UpdateChecker::upToDate, "1.3.7", "https://tavoli.example/download", true },
        { "capital V and spaces", Reply::json (200, manifest (" V1.3.7 ")), UpdateChecker::upToDate, " V1.3.7 ", "https://tavoli.example/download", true },
        { "v prefix, newer", Reply::json (200, manifest ("v1.4")), UpdateChecker::updateAvailable, "v1.4", "https://tavoli.example/download", true },
        { "1.10 is newer than 1.3.7", Reply::json (200, manifest ("1.10")), UpdateChecker::updateAvailable, "1.10", "https://tavoli.example/download", true },
        { "empty download address", Reply::json (200, manifest ("1.4", "")), UpdateChecker::upToDate, "1.4", "", true },
        { "beta suffix", Reply::json (200, manifest ("1.4.0-beta")), UpdateChecker::upToDate, "1.4.0-beta", "https://tavoli.example/download", true },
        { "ten-digit piece", Reply::json (200, manifest ("1.4294967297")), UpdateChecker::upToDate, "1.4294967297", "https://tavoli.example/download", true },
        { "empty object", Reply::json (200, "{}"), UpdateChecker::upToDate, "", "", true },
        { "plain http download", Reply::json (200, manifest ("1.4", "http://tavoli.example/d")), UpdateChecker::upToDate, "1.4", "", true },
        { "shell in the download address", Reply::json (200, manifest ("1.4", "https://x/$(touch /tmp/p)")), UpdateChecker::upToDate, "1.4", "", true },
        { "backtick in the download address", Reply::json (200, manifest ("1.4", "https://x/`id`")), UpdateChecker::upToDate, "1.4", "", true },
        { "file download address", Reply::json (200, manifest ("1.4", "file:///etc/passwd")), UpdateChecker::upToDate, "1.4", "", true },
        { "backslash in the download address", Reply::json (200, manifest ("1.4", "http://attacker.example\\@localhost/x")), UpdateChecker::upToDate, "1.4", "", true },
        { "status 500 with a manifest", Reply::json (500, manifest ("1.4")), UpdateChecker::idle, "", "", false },
        { "status 404 with a manifest", Reply::json (404, manifest ("1.4")), UpdateChecker::idle, "", "", false },
        { "redirect is not followed", withLocation (Reply::json (302, manifest ("1.4")), "/elsewhere"), UpdateChecker::idle, "", "", false },
        { "HTML error page", Reply::json (200, "<html><body>Bad gateway</body></html>"), UpdateChecker::idle, "", "", false },
        { "garbage bytes", Reply::json (200, juce::String::fromUTF8 ("\x01\x02{\xff\xfe")), UpdateChecker::idle, "", "", false },
        { "an array", Reply::json (200, "[1, 2]"), UpdateChecker::idle, "", "", false },
        { "60000 open brackets", Reply::json (200, juce::String::repeatedString ("[", 60000)), UpdateChecker::idle, "", "", false },
        { "objects nested 40 deep", Reply::json (200, juce::String::repeatedString ("{\"a\":", 40) + "1" + juce::String::repeatedString ("}", 40)), UpdateChecker::idle, "", "", false },
        { "body past 64 KiB", [] { auto r = Reply::json (200, manifest ("1.4")); r.hugeBodyBytes = 70000; return r; }(), UpdateChecker::idle, "", "", false },
        { "no answer at all", [] { Reply r; r.raw = "not http\r\n\r\n"; return r; }(), UpdateChecker::idle, "", "", false },
    };

    for (const auto& row : rows)
    {
        // Deleting the settings file first keeps the previous row's cache from letting the checker
        // skip its fetch.
        settings::settingsFile (key).deleteFile();
        const auto requestsBefore = server.getNumRequests();
        // Any other target gets a newer manifest, so a request sent elsewhere would both raise the
        // count past one and change the outcome.
        server.setHandler ([reply = row.reply] (const LocalHttpServer::Request& r)
        {
            return r.target == manifestPath ? reply : Reply::json (200, manifest ("9.9"));
        });

        ChangeCounter counter;
        UpdateChecker checker (config (server.url (manifestPath)));
        checker.addChangeListener (&counter);
        checker.start();
        // start() sets checking before the fetch thread reports anything, so the status is read
        // without pumping.
        EXPECT_EQ (checker.getInfo().status, (int) UpdateChecker::checking) << row.name;

        finish (checker);
        checker.removeChangeListener (&counter);

        const auto info = checker.getInfo();
        EXPECT_EQ (info.status, row.status) << row.name;
        EXPECT_EQ (info.latestVersion, row.latest) << row.name;
        EXPECT_EQ (info.downloadUrl, row.download) << row.name;
        EXPECT_EQ (checker.isUpdateAvailable(), row.status == UpdateChecker::updateAvailable) << row.name;
        EXPECT_EQ (cache().isObject(), row.cached) << row.name;
        EXPECT_GE (counter.changes, 1) << row.name;
        EXPECT_EQ (server.getNumRequests(), requestsBefore + 1) << row.name;   // only the manifest was asked for

        // Only cached rows have a section to inspect; the cached download_url is the filtered one,
        // empty when the address was refused.
        if (row.cached)
        {
            EXPECT_EQ (cache().getProperty ("download_url", {}), juce::var (row.download)) << row.name;
            EXPECT_EQ (cache().getProperty ("update_available", {}), juce::var (row.status == UpdateChecker::updateAvailable)) << row.name;
        }
    }
}

// One GET for the configured path with Accept: application/json, and a cache of exactly five
// properties in a fixed order, last_checked_utc being an ISO 8601 time within a minute of now.
TEST_F (UpdateCheck, RequestShapeAndCacheText)
{
    server.setHandler ([] (const LocalHttpServer::Request&) { return Reply::json (200, manifest ("1.4")); });

    UpdateChecker checker (config (server.url (manifestPath)));
    checker.start();
    finish (checker);

    const auto requests = server.getRequests();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].method, "GET");
    EXPECT_EQ (requests[0].target, manifestPath);
    EXPECT_EQ (requests[0].headers["Accept"], "application/json");

    const auto section = cache();
    ASSERT_TRUE (section.isObject());
    const auto& props = section.getDynamicObject()->getProperties();
    ASSERT_EQ (props.size(), 5);
    EXPECT_EQ (props.getName (0).toString(), "last_checked_utc");
    EXPECT_EQ (props.getName (1).toString(), "latest_version");
    EXPECT_EQ (props.getName (2).toString(), "download_url");
    EXPECT_EQ (props.getName (3).toString(), "release_notes_url");
    EXPECT_EQ (props.getName (4).toString(), "update_available");
    EXPECT_EQ (props.getValueAt (4), juce::var (true));

    const auto checked = juce::Time::fromISO8601 (props.getValueAt (0).toString());
    EXPECT_LT (std::abs ((juce::Time::getCurrentTime() - checked).inSeconds()), 60.0);
}

// A cache 23 hours old that offers an update is applied inside start() and no thread starts; after
// 100 ms of pumping the off-machine address has seen no connection.
TEST_F (UpdateCheck, FreshCacheOfferingAnUpdateSparesTheNetwork)
{
    writeCache (juce::RelativeTime::hours (23), "1.4");

    UpdateChecker checker (config (offMachineUrl()));
    checker.start();

    EXPECT_FALSE (checker.isThreadRunning());
    EXPECT_TRUE (checker.isUpdateAvailable());
    EXPECT_EQ (checker.getLatestVersion(), "1.4");
    EXPECT_EQ (checker.getDownloadUrl(), "https://tavoli.example/download");
    message_pump::run (100);
    EXPECT_EQ (server.getNumConnections(), 0);
}

// At 25 hours the cache is stale: its update is shown at once and a fetch still starts, seen as
// one connection.
TEST_F (UpdateCheck, StaleCacheShowsItsUpdateAtOnceAndFetches)
{
    writeCache (juce::RelativeTime::hours (25), "1.4");

    UpdateChecker checker (config (offMachineUrl()));
    checker.start();

    EXPECT_TRUE (checker.isUpdateAvailable());
    EXPECT_EQ (checker.getLatestVersion(), "1.4");
    EXPECT_TRUE (message_pump::until ([&] { return server.getNumConnections() == 1; }));
}

// A cache younger than a day, or dated in the future, spares the fetch; it leaves the checker idle
// unless it names a newer version and an allowed download address. A stale cache fetches and
// reports checking.
TEST_F (UpdateCheck, CacheTable)
{
    struct Row
    {
        const char* name;
        juce::RelativeTime age;
        const char* latest;
        const char* download;
        bool fetches;
        int status;
    };

    const std::vector<Row> rows {
        { "an hour old, nothing newer", juce::RelativeTime::hours (1), "1.3.7", "https://tavoli.example/d", false, UpdateChecker::idle },
        { "an hour in the future", juce::RelativeTime::hours (-1), "1.3.7", "https://tavoli.example/d", false, UpdateChecker::idle },
        { "25 hours old, nothing newer", juce::RelativeTime::hours (25), "1.3.7", "https://tavoli.example/d", true, UpdateChecker::checking },
        { "fresh, newer, no download address", juce::RelativeTime::hours (1), "1.4", "", false, UpdateChecker::idle },
        { "fresh, newer, shell in the cached address", juce::RelativeTime::hours (1), "1.4", "https://x/$(id)", false, UpdateChecker::idle },
        { "fresh, newer, backslash in the cached address", juce::RelativeTime::hours (1), "1.4", "http://attacker.example\\@localhost/x", false, UpdateChecker::idle },
    };

    for (const auto& row : rows)
    {
        writeCache (row.age, row.latest, row.download);
        const auto connectionsBefore = server.getNumConnections();

        {
            // The inner scope destroys each checker before the next row rewrites the cache, which
            // also ends a fetch still running.
            UpdateChecker checker (config (offMachineUrl()));
            checker.start();
            EXPECT_EQ (checker.getInfo().status, row.status) << row.name;
            EXPECT_EQ (checker.isThreadRunning(), row.fetches) << row.name;

            if (row.fetches)
            {
                EXPECT_TRUE (message_pump::until ([&] { return server.getNumConnections() > connectionsBefore; })) << row.name;
            }
        }
    }

    // A cache without a readable time is never fresh.
    settings::writeSection (key, "updates", juce::JSON::parse (R"({"last_checked_utc": "yesterday", "latest_version": "1.3.7"})"));
    // "yesterday" is not a readable time, so the cache counts as stale and a fetch starts.
    UpdateChecker checker (config (offMachineUrl()));
    checker.start();
    EXPECT_TRUE (checker.isThreadRunning());
}

// A loopback service is asked even while a fresh cache offers 1.9, and its answer replaces the
// cache.
TEST_F (UpdateCheck, LoopbackServiceIsAlwaysAskedAndCached)
{
    writeCache (juce::RelativeTime::hours (1), "1.9");
    server.setHandler ([] (const LocalHttpServer::Request&) { return Reply::json (200, manifest ("1.3.7")); });

    // The upper-case host shows loopback is recognised without regard to case.
    UpdateChecker checker (config ("http://LOCALHOST:" + juce::String (server.getPort()) + manifestPath));
    checker.start();
    EXPECT_EQ (checker.getInfo().status, (int) UpdateChecker::checking);   // the cache was not applied
    finish (checker);

    EXPECT_EQ (server.getNumRequests(), 1u);
    EXPECT_EQ (checker.getInfo().status, (int) UpdateChecker::upToDate);
    EXPECT_EQ (cache().getProperty ("latest_version", {}), juce::var ("1.3.7"));
}

// A stale cache offering 1.4 stays shown while the fetch runs and after it fails, and the settings
// file keeps exactly its text.
TEST_F (UpdateCheck, AFailedFetchKeepsTheCachedUpdate)
{
    writeCache (juce::RelativeTime::hours (30), "1.4");
    const auto before = settings::settingsFile (key).loadFileAsString();

    // A service that is off the machine for the checker, and closed.
    UpdateChecker checker (config ("https://127.1:9" + juce::String (manifestPath)));
    checker.start();
    EXPECT_TRUE (checker.isUpdateAvailable());
    finish (checker);

    EXPECT_TRUE (checker.isUpdateAvailable());
    EXPECT_EQ (checker.getLatestVersion(), "1.4");
    EXPECT_EQ (settings::settingsFile (key).loadFileAsString(), before);
}

TEST_F (UpdateCheck, StartTwiceFetchesOnce)
{
    UpdateChecker checker (config (server.url (manifestPath)));
    checker.start();
    finish (checker);
    // A second start() after a finished fetch sends nothing: one request in total after 200 ms of
    // pumping.
    checker.start();
    message_pump::run (200);
    EXPECT_EQ (server.getNumRequests(), 1u);
}

TEST_F (UpdateCheck, NoAddressOrVersionDisablesTheChecker)
{
    // An empty address or an empty current version each leave the checker idle, with no thread and
    // no connection.
    for (auto c : { UpdateChecker::Config { "sostra", "Sostra", "1.3.7", "", folder },
                    UpdateChecker::Config { "sostra", "Sostra", "", server.url (manifestPath), folder } })
    {
        UpdateChecker checker (c);
        checker.start();
        EXPECT_FALSE (checker.isThreadRunning());
        EXPECT_EQ (checker.getInfo().status, (int) UpdateChecker::idle);
    }

    EXPECT_EQ (server.getNumConnections(), 0);
}

// A 200 MB body is not read: the client hangs up after the cap, long before the end.
TEST_F (UpdateCheck, AHugeBodyIsNotReadToTheEnd)
{
    server.setHandler ([] (const LocalHttpServer::Request&)
    {
        auto r = Reply::json (200, manifest ("1.4"));
        // 200 MiB, far past the cap the body is read up to.
        r.hugeBodyBytes = 200 * 1024 * 1024;
        return r;
    });

    UpdateChecker checker (config (server.url (manifestPath)));
    checker.start();
    finish (checker);

    // The cut-short body is neither taken as a manifest nor cached.
    EXPECT_EQ (checker.getInfo().status, (int) UpdateChecker::idle);
    EXPECT_TRUE (message_pump::until ([&] { return server.wasHugeBodyCutShort(); }));
    EXPECT_FALSE (cache().isObject());
}

// A server that accepts and then says nothing: destroying the checker cancels the request
// instead of waiting for the time-out, and writes nothing.
TEST_F (UpdateCheck, DestroyingWhileTheServerStallsReturnsPromptly)
{
    server.setHandler ([] (const LocalHttpServer::Request&) { Reply r; r.stall = true; return r; });

    auto checker = std::make_unique<UpdateChecker> (config (server.url (manifestPath)));
    checker->start();
    // Waiting for the request puts the checker inside its request when it is destroyed, not before
    // it connects.
    ASSERT_TRUE (server.waitForRequests (1));

    const auto started = juce::Time::getMillisecondCounterHiRes();
    checker.reset();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 3000.0);   // a guard against hanging, not a timing claim
    EXPECT_FALSE (cache().isObject());
}
