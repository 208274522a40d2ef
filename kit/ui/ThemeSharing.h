#pragma once

#include "Palette.h"

#include <juce_core/juce_core.h>

/** Sharing a theme with the maker's other plug-ins (the siblings) through their settings files. */
namespace tavoli::theme
{
    /** An installed sibling: the folder of its settings file and its display name. */
    struct SiblingPlugin
    {
        juce::String settingsFolder;
        juce::String displayName;
    };

    /** A sibling's "ui" "theme" and "themeMode" exactly as its file holds them (void when missing). */
    struct StoredTheme
    {
        juce::var theme, themeMode;
    };
}
