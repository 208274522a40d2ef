#pragma once

#include "KeyboardFocusMarker.h"
#include "kit/settings/SettingsKey.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace tavoli
{
    /** The editor's size. The content is laid out once at a logical size and drawn through a
        scale transform; this button holds the scale, sizes the editor window and the limits of
        its resize corner, offers the preset sizes in a pop-up ("UI 115%") and remembers a size
        the user chose in the "ui" section of the product's settings file. A size the host or
        the display imposed is applied but never stored. */
    class EditorScaling : public KeyboardFocusMarker<juce::TextButton>,
                          public juce::Timer
    {
    public:
        struct Options
        {
            int logicalWidth = 0;
            int logicalHeight = 0;
            double minScale = 0.5;
            double maxScale = 2.0;
            double defaultScale = 1.0;   // also the target of fitToScreen
            bool freeAspect = false;     // true: a corner drag changes the logical size
            int minLogicalWidth = 0;
            int minLogicalHeight = 0;
            int maxLogicalWidth = 0;
            int maxLogicalHeight = 0;
        };

        /** The editor's size constrainer. Its resize corner brackets every drag with resizeStart
            and resizeEnd, which is how the scaling tells the user's drags from the host's resizes.
            The editor installs it (setConstrainer) before it makes its resize corner. */
        class Constrainer : public juce::ComponentBoundsConstrainer
        {
        public:
            void resizeStart() override;
            void resizeEnd() override;
            void applyBoundsToComponent (juce::Component&, juce::Rectangle<int> bounds) override;

            bool isDragging() const noexcept          { return dragging; }

            /** True while a drag sets the size: a resize the host or the window makes
                meanwhile (a late echo of an earlier size, say) is not the user's. */
            bool isApplyingDrag() const noexcept      { return applyingDrag; }

        private:
            bool dragging = false, applyingDrag = false;
        };

        /** The preset pop-up: JUCE's V4 look with the button's menu colours and font. */
        class MenuLookAndFeel : public juce::LookAndFeel_V4
        {
        public:
            MenuLookAndFeel();
            juce::Font getPopupMenuFont() override;

            juce::Font popupFont;
        };

        /** Preset sizes in per cent; preset p is the scale p / 100 and the menu item p + 1000. */
        static constexpr std::array<int, 8> presets { 75, 90, 100, 115, 125, 150, 175, 200 };
        static constexpr int presetItemOffset = 1000;
        static constexpr int saveDelayMs = 250;

        EditorScaling (juce::AudioProcessorEditor& editor, Constrainer& constrainer,
                       juce::String settingsFolder, Options options);
        ~EditorScaling() override;

        /** Run by the editor once its layout exists: the aspect ratio, the first size (the
            stored scale, else one that fits the display) and the save timer. */
        void start();

        /** The user's choice of scale: applied within the limits and stored after the delay. */
        void setScale (double wanted);

        /** The resize feedback, first thing in the editor's resized: follows a size the host or
            the resize corner gave. Stored only while the corner is being dragged. */
        void editorResized();

        /** Applies the largest preset up to the default that fits the display; not stored. */
        void fitToScreen();

        /** The scale fitToScreen picks for a display's user area (empty: no display). */
        static double fitScale (const Options& options, int logicalWidth, int logicalHeight,
                                juce::Rectangle<int> userArea);

        /** The eight preset items, the current one ticked. */
        void addScaleItems (juce::PopupMenu& menu) const;

        /** A preset item's id chooses that size; anything else (0: dismissed) does nothing. */
        void onMenuResult (int result);

        void showMenu();

        /** Writes a pending user choice; a failed write stays pending for the next tick. */
        void saveSettings();

        void timerCallback() override;

        bool ready = false;
        bool applying = false;
        bool hasStoredScale = false;
        double scale = 1.0;
        int logicalWidth = 0;
        int logicalHeight = 0;
        const Options options;
        Constrainer& constrainer;
        MenuLookAndFeel menuLookAndFeel;

    private:
        /** The one way the scale changes; byUser marks it to be stored. */
        void applyScale (double wanted, bool byUser);
        int readLogicalSize (const juce::Identifier& name, int fallback, int min, int max) const;
        double clampToLimits (double value) const noexcept;

        bool menuOpen = false;
        juce::AudioProcessorEditor& editor;
        const SettingsKey settingsKey;
        bool dirty = false;
        juce::uint32 lastChangeMs = 0;

        // What the user chose last, written by saveSettings.
        double chosenScale = 1.0;
        int chosenLogicalWidth = 0;
        int chosenLogicalHeight = 0;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorScaling)
    };
}
