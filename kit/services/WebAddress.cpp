/*
 * Holds the address guard: hostOf takes the host out of an absolute address, isAllowedAddress
 * joins a character scan, the host check and the scheme rule, and openInBrowser applies that guard
 * before the platform launcher runs.
 */
#include "WebAddress.h"

namespace tavoli::web
{
    namespace
    {
        bool isSpaceOrControl (juce::juce_wchar c)
        {
            // Covers space and ASCII controls, DEL and the C1 controls, no-break space and the
            // Unicode spaces, line and paragraph separators, zero-width space and the byte order
            // mark, so none of them can appear in an allowed address.
            return c <= 0x20 || (c >= 0x7f && c < 0xa0) || c == 0xa0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200b)
                || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f || c == 0x3000 || c == 0xfeff;
        }
    }

    juce::String hostOf (const juce::String& address)
    {
        const int schemeEnd = address.indexOf ("://");

        if (schemeEnd <= 0)
            return {};

        auto authority = address.substring (schemeEnd + 3);
        const int end = authority.indexOfAnyOf ("/?#");

        if (end >= 0)
            authority = authority.substring (0, end);

        authority = authority.fromLastOccurrenceOf ("@", false, false);

        if (authority.startsWithChar ('['))
        {
            const int close = authority.indexOfChar (']');
            return close > 0 ? authority.substring (1, close).toLowerCase() : juce::String();
        }

        return authority.upToFirstOccurrenceOf (":", false, false).toLowerCase();
    }

    bool isLoopbackHost (const juce::String& host)
    {
        return host == "localhost" || host == "127.0.0.1" || host == "::1";
    }

    bool isAllowedAddress (const juce::String& address)
    {
        if (address.isEmpty() || address.length() > maxAddressLength)
            return false;

        for (auto p = address.getCharPointer(); ! p.isEmpty(); ++p)
        {
            const auto c = *p;

            // A browser reads "\" as "/", so "https://evil\@localhost/" would open another host.
            if (isSpaceOrControl (c) || c == '"' || c == '\'' || c == '$' || c == '`' || c == '\\')
                return false;
        }

        const auto host = hostOf (address);

        if (host.isEmpty())
            return false;

        if (address.startsWithIgnoreCase ("https://"))
            return true;

        return address.startsWithIgnoreCase ("http://") && isLoopbackHost (host);
    }

    bool openInBrowser (const juce::String& address)
    {
        return isAllowedAddress (address) && launchBrowser (address);
    }
}
