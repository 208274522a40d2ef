/*
 * Tests for SupportRequestClient, which posts a SupportRequest as JSON to a configured URL on its
 * own thread and hands a SupportResponse to a callback that the tests collect by pumping the
 * message loop. A LocalHttpServer stands in for the service. It answers with a success body unless
 * a test swaps its handler, and it records each request so the tests can inspect the method,
 * headers and raw body. The cases cover field cleaning and omission, escaping, how status and body
 * map to the response, unreachable endpoints, refusal of a second send or a null callback, and
 * cancelling or destroying the client mid-transfer. A last test covers host version cleaning.
 */
#include "kit/services/SupportRequestClient.h"
#include "support/HttpTransport.h"
#include "support/JsonKeys.h"
#include "support/LocalHttpServer.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <optional>

using namespace tavoli;

namespace
{
    using Reply = LocalHttpServer::Reply;

    constexpr const char* supportPath = "/api/plugin-support";

    // Every text field is padded with spaces, and the message also carries a trailing newline, so
    // the tests can see which fields the client trims. projectJson is left unpadded because it is
    // sent unchanged.
    SupportRequest request()
    {
        SupportRequest r;
        r.replyEmail = " someone@example.com ";
        r.message = "  It stops holding notes.\n";
        r.productId = " Sostra ";
        r.productName = " Sostra ";
        r.version = " 1.3.7 ";
        r.platform = " Linux ";
        r.format = " VST3 ";
        r.daw = " Bitwig Studio ";
        r.dawVersion = " 5.1 ";
        r.projectJson = R"({"format": "tavoli-plugin-project"})";
        return r;
    }

    class Support : public ::testing::Test
    {
    protected:
        // The default reply counts as accepted. Tests that need another answer replace it with
        // setHandler.
        LocalHttpServer server { [] (const LocalHttpServer::Request&) { return Reply::json (200, R"({"ok": true, "requestId": "R-1"})"); } };

        SupportRequestClient::Config config() const   { return { server.url (supportPath), 10000 }; }

        // Sends and waits for the response on the message thread.
        std::optional<SupportResponse> sendAndWait (SupportRequestClient& client, SupportRequest r = request())
        {
            std::optional<SupportResponse> response;

            // If send refuses, no callback will ever come, so the helper returns nullopt at once
            // instead of pumping for the whole wait.
            if (! client.send (std::move (r), [&response] (const SupportResponse& answer) { response = answer; }))
                return std::nullopt;

            // The response is only filled inside the callback, so the message loop must run for it
            // to arrive. If it never does, the optional stays empty and the caller's ASSERT fails.
            message_pump::until ([&] { return response.has_value(); }, 20000);
            return response;
        }
    };
}

TEST_F (Support, RequestShapeAndHeaders)
{
    SupportRequestClient client (config());
    const auto response = sendAndWait (client);
    ASSERT_TRUE (response.has_value());

    const auto requests = server.getRequests();
    ASSERT_EQ (requests.size(), 1u);
    const auto& r = requests[0];
    EXPECT_EQ (r.method, "POST");
    EXPECT_EQ (r.target, supportPath);
    EXPECT_EQ (r.headers["Accept"], "application/json");
    EXPECT_EQ (r.headers["Content-Type"], "application/json");
    EXPECT_EQ (r.headers["X-Tavoli-Client"], "plugin-support/1");
    // The body is laid out over several lines rather than compact JSON. The control-character test
    // relies on this when it allows CR and LF.
    EXPECT_TRUE (r.body.containsChar ('\n'));

    const auto body = juce::JSON::parse (r.body);
    // The keys are compared as an ordered StringArray, so the order of the members is fixed as
    // well as their set.
    EXPECT_EQ (keysOf (body), juce::StringArray ({ "schema", "reply_email", "message", "product", "product_name", "version",
                                                   "platform", "format", "daw", "daw_version", "project_json" }));

    // Values are trimmed. product, platform and format are also lowercased, while product_name and
    // daw keep their case. Given " Sostra ", for example, the request carries "sostra" and
    // "Sostra".
    const std::vector<std::pair<const char*, juce::var>> values {
        { "schema", 1 }, { "reply_email", "someone@example.com" }, { "message", "It stops holding notes." },
        { "product", "sostra" }, { "product_name", "Sostra" }, { "version", "1.3.7" }, { "platform", "linux" },
        { "format", "vst3" }, { "daw", "Bitwig Studio" }, { "daw_version", "5.1" },
        { "project_json", R"({"format": "tavoli-plugin-project"})" },
    };

    for (const auto& [name, value] : values)
        EXPECT_EQ (body.getProperty (name, {}), value) << name;
}

TEST_F (Support, OptionalMembers)
{
    auto r = request();
    // Whitespace-only and empty optional strings are dropped from the body entirely rather than
    // sent as "". project_json is the exception: a lone space is still sent as it is.
    r.daw = "   ";
    r.dawVersion = "";
    r.projectJson = " ";

    SupportRequestClient client (config());
    ASSERT_TRUE (sendAndWait (client, r).has_value());

    const auto body = juce::JSON::parse (server.getRequests()[0].body);
    EXPECT_FALSE (body.hasProperty ("daw"));
    EXPECT_FALSE (body.hasProperty ("daw_version"));
    EXPECT_EQ (body.getProperty ("project_json", {}), juce::var (" "));
}

// A message with control characters reaches the service as JSON: JUCE's own writer would send
// U+0007 as "\a", which JSON does not know. The raw text is checked, not a parse.
TEST_F (Support, ControlCharactersTravelAsJsonEscapes)
{
    auto r = request();
    r.message = "bell" + juce::String::charToString (0x07) + "unit" + juce::String::charToString (0x1f) + "line\nend";
    r.projectJson = juce::String::charToString (0x07);

    SupportRequestClient client (config());
    ASSERT_TRUE (sendAndWait (client, r).has_value());

    const auto raw = server.getRequests()[0].body;
    EXPECT_TRUE (raw.contains (R"("message": "bell\u0007unit\u001fline\u000aend")")) << raw;
    EXPECT_TRUE (raw.contains (R"("project_json": "\u0007")")) << raw;
    EXPECT_FALSE (raw.contains ("\\a")) << raw;

    // After escaping, any character below 0x20 still in the raw body must come from the layout
    // itself.
    for (auto p = raw.getCharPointer(); ! p.isEmpty(); ++p)
        EXPECT_TRUE (*p >= 0x20 || *p == '\n' || *p == '\r') << (int) *p;   // only the layout's line breaks
}

// The reply's status and body against the response the form shows.
TEST_F (Support, StatusAndReplyTable)
{
    struct Row
    {
        const char* name;
        Reply reply;
        bool ok;
        int status;
        const char* message;
        const char* requestId;
    };

    // 100000 bytes is beyond the 64 KiB read limit named in the row below, so even a valid success
    // body is reported as not sent.
    Reply huge = Reply::json (200, R"({"ok": true, "requestId": "R-9"})");
    huge.hugeBodyBytes = 100000;

    // The rows show that ok needs both a 2xx status and "ok": true, so a 429 carrying ok true
    // still fails. A trimmed, non-blank message from the body replaces the stock text, and a
    // trimmed requestId is kept even on failure. 500 and 503 map to the unavailable text, while
    // other non-2xx statuses, including an unfollowed 302, map to not sent. The last row's
    // expectations follow statusOfANonHttpReply, so they hold whichever status the transport gives
    // a garbage reply.
    const std::vector<Row> rows {
        { "accepted, reference trimmed", Reply::json (200, R"({"ok": true, "requestId": "  R-42  "})"), true, 200, SupportRequestClient::sentMessage, "R-42" },
        { "201 accepted", Reply::json (201, R"({"ok": true})"), true, 201, SupportRequestClient::sentMessage, "" },
        { "2xx without ok", Reply::json (200, R"({"requestId": "R-2"})"), false, 200, SupportRequestClient::notSentMessage, "R-2" },
        { "2xx with ok false", Reply::json (200, R"({"ok": false})"), false, 200, SupportRequestClient::notSentMessage, "" },
        { "2xx with ok false and a message", Reply::json (200, R"({"ok": false, "message": " Please add more detail. "})"), false, 200, "Please add more detail.", "" },
        { "2xx, not JSON", Reply::json (200, "thanks!"), false, 200, SupportRequestClient::notSentMessage, "" },
        { "2xx, only a byte-order mark", Reply::json (200, juce::String::fromUTF8 ("\xef\xbb\xbf")), false, 200, SupportRequestClient::notSentMessage, "" },
        { "429", Reply::json (429, "{}"), false, 429, SupportRequestClient::tooManyMessage, "" },
        { "429 with a blank message", Reply::json (429, R"({"message": "   "})"), false, 429, SupportRequestClient::tooManyMessage, "" },
        { "429 with its own message", Reply::json (429, R"({"message": "Slow down."})"), false, 429, "Slow down.", "" },
        { "429 with ok true", Reply::json (429, R"({"ok": true})"), false, 429, SupportRequestClient::tooManyMessage, "" },
        { "503", Reply::json (503, ""), false, 503, SupportRequestClient::unavailableMessage, "" },
        { "500 with a reference", Reply::json (500, R"({"requestId": "R-5"})"), false, 500, SupportRequestClient::unavailableMessage, "R-5" },
        { "404", Reply::json (404, "<html></html>"), false, 404, SupportRequestClient::notSentMessage, "" },
        { "302 is not followed", [] { auto r = Reply::json (302, R"({"ok": true})"); r.extraHeaders = "Location: /x\r\n"; return r; }(), false, 302, SupportRequestClient::notSentMessage, "" },
        { "a reply past 64 KiB is not read", huge, false, 200, SupportRequestClient::notSentMessage, "" },
        { "deeply nested reply", Reply::json (200, juce::String::repeatedString ("[", 60000)), false, 200, SupportRequestClient::notSentMessage, "" },
        { "not HTTP", [] { Reply r; r.raw = "garbage\r\n\r\n"; return r; }(), false, statusOfANonHttpReply,
          statusOfANonHttpReply == 0 ? SupportRequestClient::unreachableMessage : SupportRequestClient::notSentMessage, "" },
    };

    SupportRequestClient client (config());

    for (const auto& row : rows)
    {
        // The reply is captured by value so the handler does not depend on the row's lifetime.
        server.setHandler ([reply = row.reply] (const LocalHttpServer::Request&) { return reply; });
        // A send made while the previous job's thread is still running would be refused, so each
        // row first waits for that thread to end.
        ASSERT_TRUE (message_pump::until ([&] { return ! client.isThreadRunning(); }));

        const auto response = sendAndWait (client);
        ASSERT_TRUE (response.has_value()) << row.name;
        EXPECT_EQ (response->ok, row.ok) << row.name;
        EXPECT_EQ (response->httpStatus, row.status) << row.name;
        EXPECT_EQ (response->message, row.message) << row.name;
        EXPECT_EQ (response->requestId, row.requestId) << row.name;
    }
}

TEST_F (Support, UnreachableService)
{
    // The three endpoints are a loopback port expected to have no listener, a host under the
    // reserved .example domain, and an empty string. Each is still accepted by send, and each must
    // end in status 0 with the unreachable text.
    for (auto* endpoint : { "http://127.0.0.1:9/api/plugin-support", "http://tavoli.example/api/plugin-support", "" })
    {
        SupportRequestClient client ({ endpoint, 10000 });
        const auto response = sendAndWait (client);
        ASSERT_TRUE (response.has_value()) << endpoint;
        EXPECT_FALSE (response->ok);
        EXPECT_EQ (response->httpStatus, 0);
        EXPECT_EQ (response->message, SupportRequestClient::unreachableMessage);
    }
}

TEST_F (Support, BusyAndMissingCallbackAreRefused)
{
    // The 500 ms delay keeps the first job running while the second send is attempted.
    server.setHandler ([] (const LocalHttpServer::Request&) { auto r = Reply::json (200, R"({"ok": true, "requestId": "first"})"); r.delayMs = 500; return r; });

    SupportRequestClient client (config());
    // A null callback is refused before any thread starts.
    EXPECT_FALSE (client.send (request(), nullptr));
    EXPECT_FALSE (client.isThreadRunning());

    std::optional<SupportResponse> first;
    ASSERT_TRUE (client.send (request(), [&] (const SupportResponse& r) { first = r; }));

    bool secondCalled = false;
    auto other = request();
    other.message = "second";
    EXPECT_FALSE (client.send (other, [&] (const SupportResponse&) { secondCalled = true; }));

    ASSERT_TRUE (message_pump::until ([&] { return first.has_value(); }));
    // The extra pumping gives a wrongly accepted second send time to call back, so secondCalled
    // stays false only if it really was refused.
    message_pump::run (100);
    EXPECT_EQ (first->requestId, "first");
    EXPECT_FALSE (secondCalled);
    ASSERT_EQ (server.getNumRequests(), 1u);
    // The one request that reached the server carries the first request's message, not "second".
    EXPECT_EQ (juce::JSON::parse (server.getRequests()[0].body).getProperty ("message", {}), juce::var ("It stops holding notes."));
}

// Cancelling during the transfer: the job ends, no response arrives, and the client can send again.
TEST_F (Support, CancelDeliversNothing)
{
    server.setHandler ([] (const LocalHttpServer::Request&) { Reply r; r.stall = true; return r; });

    SupportRequestClient client (config());
    bool called = false;
    ASSERT_TRUE (client.send (request(), [&] (const SupportResponse&) { called = true; }));
    // Waiting until the server has the request makes the cancel land during the transfer rather
    // than before it.
    ASSERT_TRUE (server.waitForRequests (1));

    client.cancel();
    EXPECT_TRUE (message_pump::until ([&] { return ! client.isThreadRunning(); }, 5000));
    // Pumping after the thread ends catches a callback that might have been posted just before
    // cancelling.
    message_pump::run (100);
    EXPECT_FALSE (called);

    // The same client must accept a new send once the cancelled job has ended.
    server.setHandler ([] (const LocalHttpServer::Request&) { return Reply::json (200, R"({"ok": true})"); });
    const auto again = sendAndWait (client);
    ASSERT_TRUE (again.has_value());
    EXPECT_TRUE (again->ok);
}

TEST_F (Support, DestroyingWhileTheServerStallsReturnsPromptly)
{
    server.setHandler ([] (const LocalHttpServer::Request&) { Reply r; r.stall = true; return r; });

    bool called = false;
    // The client is held in a unique_ptr so the test can destroy it at a chosen moment while the
    // server is stalled.
    auto client = std::make_unique<SupportRequestClient> (config());
    ASSERT_TRUE (client->send (request(), [&] (const SupportResponse&) { called = true; }));
    ASSERT_TRUE (server.waitForRequests (1));

    const auto started = juce::Time::getMillisecondCounterHiRes();
    client.reset();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 3000.0);   // a guard against hanging, not a timing claim
    // Pumping after destruction shows that no callback was queued by the dying job.
    message_pump::run (100);
    EXPECT_FALSE (called);
}

TEST (SupportPlatform, HostVersionCleaning)
{
    // Leading spaces and punctuation go, while a leading letter such as "v" stays. Non-ASCII
    // characters, ";" and "/" are removed, and the result is cut to 32 characters before the final
    // trim. In the last row the kept space plus 31 digits fill the 32 characters, so one digit is
    // lost before the trim removes the space.
    const std::vector<std::pair<const char*, const char*>> rows {
        { "1.2.3.4", "1.2.3.4" },
        { "  .(1.2.3)  ", "1.2.3)" },
        { "12.0.5 (build 77)", "12.0.5 (build 77)" },
        { "5\xc3\xa9.1", "5.1" },
        { "v1;rm -rf /", "v1rm -rf" },
        { "", "" },
        { "1234567890123456789012345678901234567890", "12345678901234567890123456789012" },
        { "-- 12345678901234567890123456789012 x", "1234567890123456789012345678901" },   // the space after the dashes counts before the cut
    };

    for (const auto& [raw, clean] : rows)
        EXPECT_EQ (cleanHostApplicationVersion (juce::String::fromUTF8 (raw)), clean) << raw;

   #if JUCE_LINUX
    // On Linux the platform name is the lowercase form also seen in the request body.
    EXPECT_EQ (platformName(), "linux");
    EXPECT_EQ (hostApplicationVersion(), "");   // no version resource on this platform
   #endif
}
