#pragma once

#include "KeyboardFocusMarker.h"
#include "Palette.h"
#include "ThemeButton.h"
#include "ThemeMenuLookAndFeel.h"

namespace tavoli
{
    class EditorScaling;
    class OpenGLRendering;
    class ThemeMenu;

    /** The header's "Display" button: its pop-up offers the UI size presets and the OpenGL
        switch. It owns the header's "Theme" button and, placed in the header row, puts it beside
        itself and hides the scaling, theme-menu and renderer buttons it stands in for. */
    class DisplayMenu : public KeyboardFocusMarker<juce::TextButton>,
                        public theme::Listener
    {
    public:
        static constexpr int openGLItemId = 2001;

        /** The scaling is required; without a renderer, or with one that the display cannot
            show, the pop-up has no renderer item. All three must outlive this button. */
        DisplayMenu (EditorScaling* scaling, ThemeMenu* themeMenu, OpenGLRendering* openGL);
        ~DisplayMenu() override;

        /** Places this button and the theme button at the right end of the row, 24 high with
            8-pixel gaps, and takes their width off the row. */
        void placeInRow (juce::Rectangle<int>& area);

        /** "UI size" with the presets, then the renderer switch when there is one. */
        juce::PopupMenu buildMenu() const;

        void showMenu();
        void onMenuResult (int result);

        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
        void themeChanged() override;

        ThemeButton& getThemeButton() noexcept   { return themeButton; }
        bool isMenuOpen() const noexcept         { return menuOpen; }

        /** The pop-up's look, recoloured from this button's before each opening. */
        ThemeMenuLookAndFeel menuLookAndFeel;

    private:
        bool offersRenderer() const;
        juce::Font headerFont (int height);

        EditorScaling* const scaling;
        ThemeMenu* const themeMenu;
        OpenGLRendering* const openGL;
        ThemeButton themeButton;
        bool menuOpen = false;
        bool headerStyle = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DisplayMenu)
    };
}
