#pragma once

#include <juce_core/juce_core.h>

/** The one rule for every address the kit contacts or opens, and the one way it opens a page. */
namespace tavoli::web
{
    /** Longest address the kit accepts. */
    constexpr int maxAddressLength = 2048;

    /** The host of an absolute "scheme://" address, lower-cased, without user, port or the
        brackets of an IPv6 host; empty when there is none. */
    juce::String hostOf (const juce::String& address);

    /** "localhost", "127.0.0.1" or "::1". */
    bool isLoopbackHost (const juce::String& host);

    /** An absolute https address with a host (http only on loopback), at most maxAddressLength
        characters, with no white space, quotes, "$", backtick, backslash or control characters. */
    bool isAllowedAddress (const juce::String& address);

    /** Opens an allowed address in the default browser without going through a shell; false
        when the address is not allowed or nothing could be started. */
    bool openInBrowser (const juce::String& address);

    /** The platform's launcher, called only with allowed addresses. */
    bool launchBrowser (const juce::String& address);
}
