/*
 * Builds the addresses once, on first call, from the build's three settings, cutting every
 * trailing slash from both bases, and hands out that one copy.
 */
#include "MakerAddresses.h"

namespace tavoli::web
{
    const MakerAddresses& makerAddresses()
    {
        static const MakerAddresses addresses { juce::String (SOSTRA_SERVICE_BASE).trimCharactersAtEnd ("/"),
                                                juce::String (SOSTRA_SITE_BASE).trimCharactersAtEnd ("/"),
                                                juce::String (SOSTRA_COMMUNITY_INVITE) };
        return addresses;
    }
}
