#pragma once

#include "KeyboardFocusMarker.h"
#include "Palette.h"
#include "ThemePicker.h"

#include <memory>

namespace tavoli
{
    class ThemeMenu;

    /** The header's "Theme" button: opens the theme picker over the editor on a transparent
        backdrop; a click on the backdrop or a second click on the button dismisses it, keeping
        a theme that was tried (ThemePicker::dismiss). A closed picker leaves the screen at
        once and is deleted on a later message. */
    class ThemeButton : public KeyboardFocusMarker<juce::TextButton>,
                        public theme::Listener
    {
    public:
        /** The backdrop under an open picker: a click on it dismisses the picker. */
        class ClickCatcher : public juce::Component
        {
        public:
            ~ClickCatcher() override;
            void mouseDown (const juce::MouseEvent&) override;

            std::function<void()> onClick;
        };

        /** The theme menu whose settings key and folder the picker stores and shares through;
            it must outlive the button. */
        explicit ThemeButton (ThemeMenu* settingsOwner);

        /** Cancels an open picker (the palette and the siblings get their earlier themes back,
            nothing is stored, no onClose). */
        ~ThemeButton() override;

        void openPicker();

        /** The picker's onClose: takes the closed picker and its backdrop off the screen and
            deletes them asynchronously. */
        void dismissPicker();

        /** Cancels an open picker as its Cancel button does; for an owner that is about to go. */
        void cancelPicker();

        void paintButton (juce::Graphics&, bool shouldDrawAsHighlighted, bool shouldDrawAsDown) override;
        void themeChanged() override;

        ThemeMenu* const settingsOwner;
        std::unique_ptr<ThemePicker> picker, closingPicker;
        std::unique_ptr<ClickCatcher> backdrop, closingBackdrop;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThemeButton)
    };
}
