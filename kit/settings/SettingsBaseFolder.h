#pragma once

#include <juce_core/juce_core.h>

namespace tavoli::settings
{
    /** The user's folder under which every product keeps its settings folder: the roaming
        application-data folder on Windows; on Linux $XDG_CONFIG_HOME when it holds an absolute
        path, else ~/.config (JUCE's application-data folder ignores the variable). */
    juce::File settingsBaseFolder();
}
