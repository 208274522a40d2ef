/*
 * Holds the one process-wide palette and moves it between rows of the theme table. apply maps a
 * family and a dark, light or system mode to a row and copies that row's colours in. It then
 * recomputes the accent through updateAccent and remapAccentSlot, and notifies the listeners
 * through a list that tolerates removal during the notification. Family-specific choices test the
 * current row's id prefix, so they follow whichever row is in force.
 */
#include "Palette.h"
#include "Fonts.h"

#include <algorithm>
#include <cstring>

namespace tavoli::theme
{
int openPickerCount = 0;

namespace
{
    bool rowStartsWith (int row, const char* prefix)
    {
        // Only as many characters as the prefix has are compared, so "retro" matches any id that
        // begins with it.
        return std::strncmp (themeTable[(size_t) row].id, prefix, std::strlen (prefix)) == 0;
    }

    void copyRow (Palette& p, int row)
    {
        const auto set = rowColours (row);
        p.colours = set.colours;
        p.isDark = set.isDark;
        p.tableRow = row;
    }

    Palette& makeInitialPalette()
    {
        static Palette palette;
        copyRow (palette, 0);
        palette.selection = {};
        palette.accentSlot = mauve;
        palette.accentColour = palette.colour (mauve);
        return palette;
    }
}

//==============================================================================
void Palette::ListenerList::add (Listener* l)
{
    // Null is ignored, and a pointer already present is not added again, so a listener added twice
    // is held once.
    if (l != nullptr && ! contains (l))
        items.push_back (l);
}

void Palette::ListenerList::remove (Listener* l)
{
    const auto it = std::find (items.begin(), items.end(), l);

    if (it == items.end())
        return;

    // Each running call's cursor holds the index of the next entry to call. Example: with [A, B,
    // C] and the cursor at 2 after B was called, removing B (index 1) moves it to 1, which is now
    // C; removing C (index 2) leaves it at 2, so C is not called.
    const auto index = (size_t) (it - items.begin());
    items.erase (it);

    // A notification in progress has already passed entries before its cursor.
    for (auto* cursor : activeCursors)
        if (index < *cursor)
            --*cursor;
}

bool Palette::ListenerList::contains (Listener* l) const
{
    return std::find (items.begin(), items.end(), l) != items.end();
}

ColourSet rowColours (int row)
{
    const auto& def = themeTable[(size_t) juce::jlimit (0, numThemes - 1, row)];
    ColourSet set;

    for (size_t i = 0; i < (size_t) numSlots; ++i)
        set.colours[i] = juce::Colour (def.colours[i]);

    set.isDark = def.isDark != 0;
    return set;
}

//==============================================================================
Palette& currentPalette()
{
    static Palette& palette = makeInitialPalette();
    return palette;
}

bool currentRowStartsWith (const char* prefix)
{
    return rowStartsWith (currentPalette().tableRow, prefix);
}

bool apply (Selection selection, bool systemIsDark)
{
    auto& p = currentPalette();

    const auto family = juce::jlimit (0, numFamilies - 1, (int) selection.family);
    // Mode 2 follows systemIsDark; otherwise only mode 0 is dark, so any other value gives light.
    const auto dark = selection.mode == 2 ? systemIsDark : selection.mode == 0;
    // Each family has two rows, dark first: family 3 in light mode gives row 7.
    const auto row = family * 2 + (dark ? 0 : 1);

    // The selection is stored even when the row stays, for example when switching to
    // follow-the-system while the system already matches.
    p.selection = { family, selection.mode };

    if (row == p.tableRow)
        return false;

    copyRow (p, row);
    // The accent is recomputed before the listeners run, so they read the new row's accent.
    updateAccent();
    p.listeners.call ([] (Listener& l) { l.themeChanged(); });
    return true;
}

void updateAccent()
{
    auto& p = currentPalette();

    int slot;

    // Retro and the system families use mauve whatever accent slot is stored.
    if (currentRowStartsWith ("retro") || isSystemFamily())
        slot = mauve;
    else
        slot = remapAccentSlot (p.accentSlot);

    p.accentColour = p.colour (slot);
}

int remapAccentSlot (int slot)
{
    // Only teal, sky and lavender depend on the family, and every other slot passes through.
    // Example: on a gruvbox row sky becomes blue; on rose-pine lavender becomes mauve.
    if (slot != teal && slot != sky && slot != lavender)
        return slot;

    struct Rule { int forTeal, forSky, forLavender; };

    const auto rule = [] () -> Rule
    {
        if (isSystemFamily())                                                   return { mauve, mauve, mauve };
        if (currentRowStartsWith ("retro"))                                     return { blue, sky, lavender };
        if (currentRowStartsWith ("dracula") || currentRowStartsWith ("alucard")) return { sky, sky, lavender };
        if (currentRowStartsWith ("rose-pine"))                                 return { sky, sky, mauve };
        if (currentRowStartsWith ("solarized"))                                 return { teal, teal, blue };
        if (currentRowStartsWith ("gruvbox") || currentRowStartsWith ("everforest")) return { teal, blue, blue };
        return { teal, sky, lavender };
    }();

    return slot == teal ? rule.forTeal : slot == sky ? rule.forSky : rule.forLavender;
}

bool isSystemFamily()
{
    return currentRowStartsWith ("cupertino") || currentRowStartsWith ("redmond");
}

void removeListener (Listener* listener)
{
    currentPalette().listeners.remove (listener);
}

void drawPaletteDots (juce::Graphics& g, const juce::Rectangle<float>& area)
{
    const auto& p = currentPalette();
    const juce::Colour fills[] { p.colour (base), p.colour (mauve), p.colour (remapAccentSlot (teal)) };

    auto x = area.getX();
    // The dots are 7 px across and 9 px apart, centred vertically in the area. The outline is
    // inset by 0.25 px and drawn 0.75 px thick, so it stays within each dot.
    const auto y = area.getY() + area.getHeight() * 0.5f - 3.5f;

    for (const auto& fill : fills)
    {
        g.setColour (fill);
        g.fillEllipse (x, y, 7.0f, 7.0f);
        g.setColour (p.colour (overlay0).withAlpha (0.8f));
        g.drawEllipse (x + 0.25f, y + 0.25f, 6.5f, 6.5f, 0.75f);
        x += 9.0f;
    }
}

int familyColumnWidth (int size)
{
    const auto font = fonts::make ((float) size * 0.6f);
    float widest = 0.0f;

    for (const auto& family : familyTable)
        widest = std::max (widest, fonts::glyphWidth (font, juce::String::fromUTF8 (family.displayName)));

    return juce::roundToInt (widest) + 118;
}
}
