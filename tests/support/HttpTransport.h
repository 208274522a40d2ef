#pragma once

#include <juce_core/juce_core.h>

/** The status JUCE reports for a reply that is not HTTP at all: libcurl refuses it (no status),
    WinINet takes it for an HTTP/0.9 reply whose whole text is the body, with the status 200. */
#if JUCE_WINDOWS
constexpr int statusOfANonHttpReply = 200;
#else
constexpr int statusOfANonHttpReply = 0;
#endif
