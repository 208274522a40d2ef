/*
 * Gives JUCE's user application-data folder as the Windows settings base.
 */
#include "SettingsBaseFolder.h"

namespace tavoli::settings
{
    juce::File settingsBaseFolder()
    {
        return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    }
}
