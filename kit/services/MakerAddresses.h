#pragma once

#include <juce_core/juce_core.h>

namespace tavoli::web
{
    /** The maker's web service and web site, and the community invite, as the build configures
        them; bases without a trailing slash. */
    struct MakerAddresses
    {
        juce::String serviceBase;
        juce::String siteBase;
        juce::String communityInvite;

        /** A page of the web site: the base followed by the path ("/terms/"). */
        juce::String sitePage (const juce::String& path) const   { return siteBase + path; }
    };

    /** The one way the kit learns the maker's addresses. */
    const MakerAddresses& makerAddresses();
}
