#pragma once

#include <juce_core/juce_core.h>

namespace tavoli
{
    /** Addresses one product's settings file: its folder relative to the user's application-data
        folder ("/" or "\" separated), or under overrideBaseDir when that is not the empty File.
        An empty folder switches the store off for this key. */
    struct SettingsKey
    {
        SettingsKey (juce::String folderToUse, juce::File overrideBaseDirToUse = {})
            : folder (std::move (folderToUse)), overrideBaseDir (std::move (overrideBaseDirToUse))
        {
        }

        juce::String folder;
        juce::File overrideBaseDir;
    };
}
