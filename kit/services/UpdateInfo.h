#pragma once

#include <juce_core/juce_core.h>

namespace tavoli
{
    /** The update checker's result; status is a tavoli::UpdateChecker::Status. */
    struct UpdateInfo
    {
        juce::int32 status = 0;
        juce::String latestVersion;
        juce::String downloadUrl;
        juce::String releaseNotesUrl;
    };
}
