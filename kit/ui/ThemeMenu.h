#pragma once

#include "KeyboardFocusMarker.h"
#include "Palette.h"
#include "ThemeMenuLookAndFeel.h"
#include "kit/settings/SettingsKey.h"

namespace tavoli
{
    /** A button with the palette dots and the current theme's name whose pop-up offers the
        three modes and the ten families; a choice is applied at once and stored in the
        product's settings file. It also carries the product's settings key, folder and
        override base directory, through which the theme button and picker store and share. */
    class ThemeMenu : public KeyboardFocusMarker<juce::TextButton>,
                      public theme::Listener
    {
    public:
        ThemeMenu (juce::String settingsFolder, juce::File overrideBaseDir);
        ~ThemeMenu() override;

        /** Opens the pop-up next to the target, inside the pop-up host when there is one. */
        void showMenu (juce::Component& target);

        /** Modes, then families after a separator, or in a second column when compact. */
        juce::PopupMenu buildMenu (bool compact);

        void onMenuResult (int result);

        /** Shows the current theme's name. */
        void showThemeName();

        void themeChanged() override;
        void paintButton (juce::Graphics&, bool shouldDrawAsHighlighted, bool shouldDrawAsDown) override;

        const SettingsKey settingsKey;
        const juce::String settingsFolder;
        const juce::File overrideBaseDir;

        ThemeMenuLookAndFeel lookAndFeel;
        bool menuOpen = false;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThemeMenu)
    };

    namespace theme
    {
        /** The face of the theme buttons: the palette dots at the left of the area, then the
            button's text in what is left of it. */
        void drawDotsAndText (juce::Graphics& g, juce::TextButton& button, juce::Rectangle<int> area,
                              juce::Colour textColour, juce::Justification justification);
    }
}
