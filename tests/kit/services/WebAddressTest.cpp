#include "kit/services/MakerAddresses.h"
#include "kit/services/ServiceRequest.h"
#include "kit/services/WebAddress.h"

#include <gtest/gtest.h>

using namespace tavoli;

TEST (WebAddress, HostOfAnAddress)
{
    const std::vector<std::pair<const char*, const char*>> rows {
        { "https://tavoli.example/api/x", "tavoli.example" },
        { "https://TAVOLI.Example:8443/a?b#c", "tavoli.example" },
        { "http://user:pw@LocalHost:9/x", "localhost" },
        { "http://[::1]:8080/x", "::1" },
        { "https://host?x=/y", "host" },
        { "no-scheme/path", "" },
        { "https://", "" },
    };

    for (const auto& [address, host] : rows)
        EXPECT_EQ (web::hostOf (address), host) << address;
}

TEST (WebAddress, OnlyHttpsOrLoopbackHttpWithoutShellCharacters)
{
    const std::vector<std::pair<juce::String, bool>> rows {
        { "https://tavoli.example/download/sostra-1.4.exe", true },
        { "HTTPS://tavoli.example/d?x=1&y=%20#top", true },
        { "http://127.0.0.1:8080/d", true },
        { "http://LOCALHOST/d", true },
        { "http://[::1]/d", true },
        { "http://tavoli.example/d", false },                 // plain http off the machine
        { "http://127.0.0.2/d", false },
        { "ftp://tavoli.example/d", false },
        { "file:///etc/passwd", false },
        { "javascript:alert(1)", false },
        { "//tavoli.example/d", false },
        { "https:///d", false },
        { "", false },
        { "https://x/$(touch /tmp/p)", false },
        { "https://x/`id`", false },
        { "https://x/a\"b", false },
        { "https://x/a'b", false },
        { "https://x/a b", false },
        { "https://x/a\tb", false },
        { "https://x/a\nb", false },
        { "http://attacker.example\\@localhost/x", false },      // a browser opens attacker.example
        { "https://tavoli.example\\evil.example/x", false },
        { "https://tavoli.example/a\\b", false },
        { "https://x/a" + juce::String::charToString (0x7f), false },
        { "https://x/a" + juce::String::charToString (0x85), false },   // a control character past ASCII
        { "https://x/a" + juce::String::charToString (0x3000), false }, // ideographic space
        { "https://x/" + juce::String::repeatedString ("a", web::maxAddressLength - 10), true },
        { "https://x/" + juce::String::repeatedString ("a", web::maxAddressLength - 9), false },
    };

    for (const auto& [address, allowed] : rows)
        EXPECT_EQ (web::isAllowedAddress (address), allowed) << address;
}

// The build's addresses of the maker, as the kit reaches them: bases without a trailing slash,
// every one an address the kit may open.
TEST (WebAddress, MakerAddressesFromTheBuild)
{
    const auto& maker = web::makerAddresses();

    for (const auto& address : { maker.serviceBase, maker.siteBase, maker.communityInvite })
    {
        EXPECT_TRUE (web::isAllowedAddress (address)) << address;
        EXPECT_FALSE (address.endsWithChar ('/')) << address;
    }

    EXPECT_EQ (maker.sitePage ("/terms/#third-party-notices"), maker.siteBase + "/terms/#third-party-notices");
}

#if JUCE_LINUX
// The launcher is started with the address as one argument: a fake xdg-open on the PATH
// records exactly what it was given; a refused address starts nothing.
TEST (WebAddress, OpensWithoutAShell)
{
    const auto bin = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("fake-bin");
    const auto record = bin.getChildFile ("args.txt");
    const auto planted = bin.getChildFile ("planted");
    bin.createDirectory();

    const auto launcher = bin.getChildFile ("xdg-open");
    launcher.replaceWithText ("#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" + record.getFullPathName() + ".tmp' && mv '"
                              + record.getFullPathName() + ".tmp' '" + record.getFullPathName() + "'\n", false, false, "\n");
    launcher.setExecutePermission (true);

    const auto oldPath = juce::SystemStats::getEnvironmentVariable ("PATH", {});
    setenv ("PATH", (bin.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);

    EXPECT_FALSE (web::openInBrowser ("https://x/$(touch " + planted.getFullPathName() + ")"));
    EXPECT_FALSE (web::openInBrowser ("http://tavoli.example/"));
    EXPECT_FALSE (web::openInBrowser ("http://attacker.example\\@localhost/x"));

    const juce::String address ("https://tavoli.example/d?a=1&b=(2);c=<3>|4");
    EXPECT_TRUE (web::openInBrowser (address));

    for (int i = 0; i < 500 && ! record.existsAsFile(); ++i)
        juce::Thread::sleep (10);

    setenv ("PATH", oldPath.toRawUTF8(), 1);

    EXPECT_EQ (record.loadFileAsString(), "1|" + address + "|");
    EXPECT_FALSE (planted.exists());
}
#elif JUCE_WINDOWS
// The registered browser gets the address as its one argument, whatever characters a command
// interpreter would act on; a refused address starts nothing, not even one the browser would
// take. The tests' wine prefix has a browser that only records what it is given, one line per
// start, in the file that SOSTRA_BROWSER_RECORD names; elsewhere a real browser would open.
TEST (WebAddress, OpensTheRegisteredBrowserWithTheAddressAlone)
{
    const auto recordPath = juce::SystemStats::getEnvironmentVariable ("SOSTRA_BROWSER_RECORD", {});

    if (recordPath.isEmpty())
        GTEST_SKIP() << "needs the tests' wine prefix, whose browser only records";

    const juce::File record (recordPath);
    const auto marker = juce::Uuid().toString();
    const auto linesWithMarker = [&]
    {
        juce::StringArray lines;
        lines.addLines (record.loadFileAsString());
        lines.removeEmptyStrings();

        juce::StringArray found;

        for (const auto& line : lines)
            if (line.contains (marker))
                found.add (line);

        return found;
    };

    for (auto* refused : { "http://tavoli.example/", "https://tavoli.example/a\"&b", "https://tavoli.example/a b", "http://attacker.example\\@localhost/x" })
        EXPECT_FALSE (web::openInBrowser (refused + marker)) << refused;

    const juce::String address ("https://tavoli.example/d/" + marker + "?a=1&b=(2);c=3,4");
    EXPECT_TRUE (web::openInBrowser (address));

    for (int i = 0; i < 2000 && linesWithMarker().isEmpty(); ++i)
        juce::Thread::sleep (10);

    EXPECT_EQ (linesWithMarker(), juce::StringArray ("1|" + address + "|"));
}
#endif

namespace
{
    struct Worker : public juce::Thread
    {
        Worker() : juce::Thread ("worker") {}
        void run() override {}
    };
}

// Addresses outside the rule are never contacted: a file address would otherwise be read.
TEST (ServiceRequest, RefusesAddressesOutsideTheRule)
{
    const auto secret = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("secret.txt");
    secret.replaceWithText ("{\"latest_version\": \"9\"}");

    Worker worker;
    ServiceRequest request;
    ServiceRequest::Options options;
    options.readReply = true;

    for (auto* url : { "file://", "ftp://127.0.0.1/x", "http://tavoli.example/x" })
    {
        options.url = url;

        if (options.url == "file://")
            options.url += secret.getFullPathName();

        const auto reply = request.perform (worker, options);
        EXPECT_FALSE (reply.connected) << url;
        EXPECT_TRUE (reply.body.isEmpty()) << url;
    }
}
