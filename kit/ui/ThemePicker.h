#pragma once

#include "KeyboardFocusMarker.h"
#include "Palette.h"
#include "ThemeSharing.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <vector>

namespace tavoli
{
    class ThemeMenu;

    /** The panel the theme button opens over the editor: the ten families with their swatches,
        the three modes, "Cancel" and "Apply", and a share toggle when the maker's other plug-ins
        are installed. Every pick is a preview on the process-wide palette (and in the other
        plug-ins' files while sharing is on), not stored; Apply stores it in the product's file,
        Cancel puts back what was in use when the panel opened. */
    class ThemePicker : public juce::Component,
                        public theme::Listener
    {
    public:
        /** A row of the panel: a family (index 0..9) or a mode (0..2); index -1 is none. */
        struct Cell
        {
            bool isMode = true;
            int index = -1;

            bool operator== (const Cell& o) const noexcept   { return isMode == o.isMode && index == o.index; }
            bool operator!= (const Cell& o) const noexcept   { return ! operator== (o); }
        };

        struct Size
        {
            int width = 0, height = 0;
        };

        ThemePicker (ThemeMenu* settingsOwner, std::vector<theme::SiblingPlugin> siblings);
        ~ThemePicker() override;

        /** Keeps the preview (stored, shared) or puts back the theme it opened with, then tells
            onClose; does nothing once closed. */
        void close (bool apply);

        /** A click outside the panel or on its button again: keeps a theme that was tried as
            Apply does; when none was, only looking, it closes as Cancel does, writing nothing
            that had not been shared. */
        void dismiss();

        void selectFamily (int family);
        void selectMode (int mode);

        /** The size the panel wants with rows of the given height. */
        Size preferredSize (int unit) const;

        Cell hitTestCell (juce::Point<int> point) const;
        void setHover (Cell cell);

        void paintCell (juce::Graphics& g, juce::Rectangle<int> cell, const juce::String& label, bool selected,
                        bool hovered, const theme::ColourSet* colours);

        /** The selected row's tick, drawn as a shape, fits a square this part of the row's font
            height, as the tick character of a font that has one. */
        static constexpr float tickSizeInFont = 0.5f;

        /** The buttons' and the toggle's colours from the palette. */
        void applyColours();

        /** Brings the siblings in line with the toggle and the preview. */
        void writeShared();

        /** Puts back each sibling's earlier theme if this picker shared one. */
        void restoreSiblings();

        void mouseMove (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;
        bool keyPressed (const juce::KeyPress&) override;
        void resized() override;
        void themeChanged() override;

        /** Set by the theme button; called once, with whether the picker applied. */
        std::function<void (bool applied)> onClose;

        ThemeMenu* const settingsOwner;
        std::vector<theme::SiblingPlugin> siblings;
        std::vector<theme::StoredTheme> siblingOriginals;                 // as read when it opened
        std::vector<std::optional<theme::Selection>> siblingWritten;      // what it last wrote there
        theme::Selection lastShared;
        bool shared = false;

        const theme::Selection startSelection;
        theme::Selection previewSelection;

        KeyboardFocusMarker<juce::TextButton> cancelButton { "Cancel" }, applyButton { "Apply" };

        /** JUCE's toggle, drawn clear of the focus ring's margin. */
        class ShareToggle : public KeyboardFocusMarker<juce::ToggleButton>
        {
        public:
            void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
        };

        ShareToggle shareToggle;

        /** Tab stops over the family and the mode rows, which show the ring around their list;
            the arrow keys pass through them to the picker, the mouse goes by them. */
        KeyboardFocusMarker<juce::Component> familyList { "Theme list" }, modeList { "Mode list" };

        Cell hover;
        int unitSize = 24;
        bool closed = false;
        bool tried = false;   // a theme or mode was picked since it opened

    private:
        struct Layout
        {
            juce::Rectangle<int> inner, right;
            int familyWidth = 0;
        };

        SettingsKey siblingKey (const theme::SiblingPlugin&) const;
        Layout layout() const;
        juce::Rectangle<int> familyRow (const Layout&, int index) const;
        juce::Rectangle<int> modeRow (const Layout&, int index) const;
        void preview();

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThemePicker)
    };
}
