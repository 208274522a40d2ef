#pragma once

#include "Palette.h"
#include "kit/settings/SettingsKey.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tavoli
{
    /** Owned by every product editor: applies the stored theme when the editor opens, recolours
        JUCE's default look-and-feel and the owner on every theme change, follows the system's
        dark mode, and looks at the settings file every 250 ms and whenever the mouse enters the
        owner or one of its children, so that a theme stored elsewhere (another instance, a
        sibling plug-in) shows up. The look reads the file's text without any lock and is
        skipped while a theme picker exists in the process. */
    class ThemeAttachment : public theme::Listener,
                            public juce::DarkModeSettingListener,
                            public juce::Timer,
                            public juce::MouseListener
    {
    public:
        ThemeAttachment (juce::Component& owner, SettingsKey key);
        ~ThemeAttachment() override;

        void themeChanged() override;
        void darkModeSettingChanged() override;
        void timerCallback() override;
        void mouseEnter (const juce::MouseEvent&) override;

        /** The look at the settings file. */
        void syncWithSharedTheme();

        /** Set by the owner; called on every theme change. */
        std::function<void()> onThemeChanged;

    private:
        juce::Component* owner;
        SettingsKey settingsKey;
        juce::String lastSettingsText;

        // What the file held at the last parse (at first, what was applied at construction):
        // only a change of the file's own choice is applied, so a theme whose save failed is
        // not undone by the older choice still in the file.
        theme::Selection lastFileSelection;

        JUCE_DECLARE_NON_COPYABLE (ThemeAttachment)
    };
}
