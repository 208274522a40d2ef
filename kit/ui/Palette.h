#pragma once

#include "ThemeTable.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace tavoli::theme
{
    /** The colours of one theme. */
    struct ColourSet
    {
        std::array<juce::Colour, numSlots> colours {};
        bool isDark = true;
    };

    /** What the user chose: family 0..9; mode 0 dark, 1 light, 2 follow the system. */
    struct Selection
    {
        int32_t family = 0;
        int32_t mode = 0;

        bool operator== (const Selection& o) const noexcept   { return family == o.family && mode == o.mode; }
        bool operator!= (const Selection& o) const noexcept   { return ! operator== (o); }
    };

    /** Told on the message thread after the palette took a new table row. Add yourself to
        currentPalette().listeners and leave with removeListener in your destructor. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void themeChanged() = 0;
    };

    /** The process-wide current theme, shared by every open editor. Message thread only. */
    struct Palette
    {
        /** Listeners in the order they were added; one removed while a notification runs is
            skipped by it. */
        class ListenerList
        {
        public:
            void add (Listener* l);
            void remove (Listener* l);
            bool contains (Listener* l) const;
            int size() const noexcept   { return (int) items.size(); }

            template <typename Callback>
            void call (Callback&& callback)
            {
                size_t next = 0;
                activeCursors.push_back (&next);

                while (next < items.size())
                    callback (*items[next++]);

                activeCursors.pop_back();
            }

        private:
            std::vector<Listener*> items;
            std::vector<size_t*> activeCursors;   // one per notification in progress
        };

        juce::Colour colour (int slot) const noexcept   { return colours[(size_t) slot]; }
        ColourSet colourSet() const                     { return { colours, isDark }; }

        std::array<juce::Colour, numSlots> colours {};
        bool isDark = true;
        Selection selection;
        int32_t tableRow = 0;
        int32_t accentSlot = mauve;
        juce::Colour accentColour;
        ListenerList listeners;
    };

    /** The colours of a theme-table row (clamped to the table). */
    ColourSet rowColours (int row);

    /** The one palette of the process, built on first use. */
    Palette& currentPalette();

    /** Copies the row the selection maps to into the palette and tells the listeners, unless it
        is the row already in force; returns whether the row changed. */
    bool apply (Selection selection, bool systemIsDark);

    void updateAccent();
    int remapAccentSlot (int slot);

    /** Whether the current row belongs to the system-styled families (cupertino, redmond). */
    bool isSystemFamily();

    void removeListener (Listener* listener);

    /** The three dots of the theme buttons: base, mauve and the family's accent hue. */
    void drawPaletteDots (juce::Graphics& g, const juce::Rectangle<float>& area);

    /** Width the theme picker wants for its family list at a given size. */
    int familyColumnWidth (int size);

    /** Whether the current row's id starts with the prefix. */
    bool currentRowStartsWith (const char* prefix);

    /** Theme pickers open in the process (a closed one waiting for its deletion no longer
        counts); the theme attachment pauses while any is open. */
    extern int openPickerCount;
}
