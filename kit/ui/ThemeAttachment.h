#pragma once

#include "Palette.h"
#include "kit/settings/FileStamp.h"
#include "kit/settings/SettingsKey.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace tavoli
{
    /** Owned by every product editor: applies the stored theme when the editor opens, recolours
        JUCE's default look-and-feel and the owner on every theme change, follows the system's
        dark mode, and looks at the settings file every 250 ms and whenever the mouse enters the
        owner or one of its children, so that a theme stored elsewhere (another instance, a
        sibling plug-in) shows up: the file's choice is applied whenever it differs from the
        palette's, but for a choice whose save failed (keepsUnsavedChoice). The look reads the
        file's text without any lock, and only when the file's stamp changed (or, where no
        stamp can be had, compares the text); it is skipped while a theme picker is open in
        the process. */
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
        void readFileIfChanged();

        juce::Component* owner;
        SettingsKey settingsKey;

        // The file as last read: its stamp, or its text where no stamp could be had, and the
        // choice it held (none when it held no JSON object).
        settings::FileStamp lastStamp;
        juce::String lastSettingsText;
        bool textKept = false;
        std::optional<theme::Selection> fileSelection;

        JUCE_DECLARE_NON_COPYABLE (ThemeAttachment)
    };
}
