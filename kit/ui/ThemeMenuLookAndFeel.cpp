/*
 * Extends the RoundedShapes pop-up look with per-family colour swatches.
 * applyToPopupMenuLookAndFeel fills familySwatches, keyed by item id, and widenedItemTexts with
 * the family names. The size query adds swatchRoom to those items, and the item drawing paints
 * five swatches into that room. estimateMenuHeight replays the size query over a menu's items to
 * predict its tallest column, which ThemeMenu uses to choose the compact layout. All swatch,
 * colour and font state is refilled each time a menu is prepared.
 */
#include "ThemeMenuLookAndFeel.h"
#include "Fonts.h"
#include "SystemDarkMode.h"

namespace tavoli
{
namespace
{
    // Extra width of a family item, for its swatches.
    constexpr int swatchRoom = 60;
}

// The outline stays transparent until applyToPopupMenuLookAndFeel derives it from the source's
// menu text colour.
ThemeMenuLookAndFeel::ThemeMenuLookAndFeel()
    : popupFont (fonts::make (14.0f)),
      swatchOutline (juce::Colours::transparentBlack)
{
}

ThemeMenuLookAndFeel::~ThemeMenuLookAndFeel() = default;

juce::Font ThemeMenuLookAndFeel::getPopupMenuFont()
{
    return popupFont;
}

void ThemeMenuLookAndFeel::getIdealPopupMenuItemSizeWithOptions (const juce::String& text, bool isSeparator,
                                                                 int standardMenuItemHeight, int& idealWidth,
                                                                 int& idealHeight, const juce::PopupMenu::Options& options)
{
    RoundedShapes::getIdealPopupMenuItemSizeWithOptions (text, isSeparator, standardMenuItemHeight,
                                                         idealWidth, idealHeight, options);

    // Widening goes by item text, compared case-sensitively, not by id. Any non-separator item
    // whose text equals a family name gets the extra 60 pixels.
    if (! isSeparator && widenedItemTexts.contains (text, false))
        idealWidth += swatchRoom;
}

void ThemeMenuLookAndFeel::drawPopupMenuItemWithOptions (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                         bool isHighlighted, const juce::PopupMenu::Item& item,
                                                         const juce::PopupMenu::Options& options)
{
    RoundedShapes::drawPopupMenuItemWithOptions (g, area, isHighlighted, item, options);

    const auto found = familySwatches.find (item.itemID);

    // Only items whose id has swatches are decorated, and never one that opens a submenu.
    if (found == familySwatches.end() || item.subMenu != nullptr)
        return;

    const auto& colours = found->second.colours;
    // Five 8-pixel squares at a 10-pixel pitch start 58 pixels from the right edge and end 10
    // pixels from it. That is 48 pixels, inside the 60 added by swatchRoom.
    const auto cy = (float) (area.getY() + area.getHeight() / 2);
    auto x = (float) (area.getRight() - 58);

    for (auto slot : { theme::base, theme::surface0, theme::mauve, theme::teal, theme::peach })
    {
        g.setColour (colours[(size_t) slot]);
        g.fillRoundedRectangle (x, cy - 4.0f, 8.0f, 8.0f, 2.0f);
        g.setColour (swatchOutline);
        // The outline is inset a quarter pixel so its half-pixel stroke stays on the square's
        // fill.
        g.drawRoundedRectangle (x + 0.25f, cy - 3.75f, 7.5f, 7.5f, 2.0f, 0.5f);
        x += 10.0f;
    }
}

int ThemeMenuLookAndFeel::estimateMenuHeight (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options)
{
    // Item heights add up per column, and the sum restarts after an item marked shouldBreakAfter.
    // For example, three 24-pixel modes, a column break and ten 24-pixel families give a tallest
    // column of 240, plus twice the border.
    int column = 0, tallest = 0;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        int w = 0, h = 0;
        getIdealPopupMenuItemSizeWithOptions (item.text, item.isSeparator, options.getStandardItemHeight(), w, h, options);

        column += h;
        tallest = std::max (tallest, column);

        if (item.shouldBreakAfter)
            column = 0;
    }

    return tallest + 2 * getPopupMenuBorderSizeWithOptions (options);
}

//==============================================================================
void theme::applyToPopupMenuLookAndFeel (ThemeMenuLookAndFeel& menuLookAndFeel, juce::Component& source)
{
    auto& src = source.getLookAndFeel();

    // These five pop-up colours are copied from the source's look-and-feel, so the menu matches
    // the button that opens it.
    for (auto id : { juce::PopupMenu::backgroundColourId, juce::PopupMenu::textColourId,
                     juce::PopupMenu::headerTextColourId, juce::PopupMenu::highlightedBackgroundColourId,
                     juce::PopupMenu::highlightedTextColourId })
        menuLookAndFeel.setColour (id, src.findColour (id));

    menuLookAndFeel.popupFont = src.getPopupMenuFont();
    menuLookAndFeel.swatchOutline = src.findColour (juce::PopupMenu::textColourId).withAlpha (0.35f);
    // Cleared first, so ids and names from an earlier preparation cannot linger.
    menuLookAndFeel.familySwatches.clear();
    menuLookAndFeel.widenedItemTexts.clear();

    const auto mode = currentPalette().selection.mode;
    // Index 0 (dark) applies in Dark mode, or in Follow system while the system is dark; otherwise
    // it is 1. Family f's dark row is 2f and its light row 2f + 1, so family 3 in light shows row
    // 7.
    const auto light = (mode == 0 || (mode == 2 && isSystemDark())) ? 0 : 1;

    for (int f = 0; f < numFamilies; ++f)
    {
        menuLookAndFeel.familySwatches[firstFamilyItemId + f] = rowColours (f * 2 + light);
        menuLookAndFeel.widenedItemTexts.add (juce::String::fromUTF8 (familyTable[(size_t) f].displayName));
    }
}
}
