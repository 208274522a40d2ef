/*
 * Holds the process-wide dark-mode state: an optional replacement source and a listener list, kept
 * together in one static. isSystemDark asks the source when one is set and JUCE's desktop
 * otherwise. Each listener is registered both here and with the desktop, so a real system change
 * and a call to systemDarkModeChanged both reach it.
 */
#include "SystemDarkMode.h"

#include <algorithm>
#include <vector>

namespace tavoli::theme
{
namespace
{
    // An empty source means the desktop decides; listeners holds no null pointer and no duplicate.
    struct State
    {
        std::function<bool()> source;
        std::vector<juce::DarkModeSettingListener*> listeners;
    };

    State& state()
    {
        // Created on first use, so the listener calls work during static initialisation of other
        // files too.
        static State s;
        return s;
    }
}

bool isSystemDark()
{
    if (const auto& source = state().source)
        return source();

    return juce::Desktop::getInstance().isDarkModeActive();
}

void addSystemDarkModeListener (juce::DarkModeSettingListener* listener)
{
    auto& listeners = state().listeners;

    // Null and duplicate listeners are ignored, so the desktop also gets each listener only once.
    if (listener == nullptr || std::find (listeners.begin(), listeners.end(), listener) != listeners.end())
        return;

    listeners.push_back (listener);
    juce::Desktop::getInstance().addDarkModeSettingListener (listener);
}

void removeSystemDarkModeListener (juce::DarkModeSettingListener* listener)
{
    auto& listeners = state().listeners;
    listeners.erase (std::remove (listeners.begin(), listeners.end(), listener), listeners.end());
    // The desktop is told even when the listener was never in the list here.
    juce::Desktop::getInstance().removeDarkModeSettingListener (listener);
}

void setSystemDarkSource (std::function<bool()> source)
{
    state().source = std::move (source);
}

void systemDarkModeChanged()
{
    // A copy: a listener may leave while it is told.
    const auto listeners = state().listeners;
    auto& current = state().listeners;

    // A listener removed by an earlier one during this loop is skipped, because only those still
    // in the current list are called.
    for (auto* l : listeners)
        if (std::find (current.begin(), current.end(), l) != current.end())
            l->darkModeSettingChanged();
}
}
