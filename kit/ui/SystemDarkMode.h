#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The system's dark or light state as the kit sees it. Every caller asks here, so that a test
    can stand in for the system: on Linux JUCE reads the state once and never changes it on a
    display without a settings manager. */
namespace tavoli::theme
{
    /** The state from the source set below, or JUCE's desktop when none is set. */
    bool isSystemDark();

    /** Listens to the desktop's dark-mode changes and to systemDarkModeChanged. */
    void addSystemDarkModeListener (juce::DarkModeSettingListener* listener);
    void removeSystemDarkModeListener (juce::DarkModeSettingListener* listener);

    /** Replaces the system's state (an empty function gives JUCE's back). */
    void setSystemDarkSource (std::function<bool()> source);

    /** Tells the listeners that the state may have changed, as the desktop does for a real change. */
    void systemDarkModeChanged();
}
