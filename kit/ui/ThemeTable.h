#pragma once

#include <array>
#include <cstdint>

namespace tavoli::theme
{
    constexpr int numSlots = 26;
    constexpr int numFamilies = 10;
    constexpr int numThemes = numFamilies * 2;

    /** Palette slots, in the order every table and palette uses. */
    enum Slot
    {
        rosewater, flamingo, pink, mauve, red, maroon, peach, yellow, green, teal, sky, sapphire, blue,
        lavender, text, subtext1, subtext0, overlay2, overlay1, overlay0, surface2, surface1, surface0,
        base, mantle, crust
    };

    /** One row of the theme table: row = family * 2 + (0 dark, 1 light). */
    struct ThemeDefinition
    {
        const char* id;            // family tests compare its prefix
        const char* displayName;   // UTF-8
        int isDark;
        std::array<uint32_t, numSlots> colours;   // ARGB, slot order
    };

    struct FamilyDefinition
    {
        const char* id;            // what the settings file stores
        const char* displayName;   // UTF-8
    };

    extern const std::array<ThemeDefinition, numThemes> themeTable;
    extern const std::array<FamilyDefinition, numFamilies> familyTable;
}
