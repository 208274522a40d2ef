/*
 * Gives the Linux settings base: $XDG_CONFIG_HOME when it holds an absolute path, otherwise
 * ~/.config.
 */
#include "SettingsBaseFolder.h"

#include <cstdlib>

namespace tavoli::settings
{
    juce::File settingsBaseFolder()
    {
        const char* path = std::getenv ("XDG_CONFIG_HOME");

        if (path != nullptr && path[0] == '/')
            return juce::File (juce::CharPointer_UTF8 (path));

        return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config");
    }
}
