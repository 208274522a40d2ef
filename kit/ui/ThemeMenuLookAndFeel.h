#pragma once

#include "Palette.h"
#include "RoundedShapes.h"

#include <map>

namespace tavoli
{
    /** The look of the kit's theme and display pop-ups: the rounded menu of RoundedShapes in
        the colours and font of the button that opens it, with five colour swatches at the right
        end of every theme-family item, which is made wider to leave room for them. */
    class ThemeMenuLookAndFeel : public theme::RoundedShapes<juce::LookAndFeel_V4>
    {
    public:
        ThemeMenuLookAndFeel();
        ~ThemeMenuLookAndFeel() override;

        void drawPopupMenuItemWithOptions (juce::Graphics&, const juce::Rectangle<int>& area, bool isHighlighted,
                                           const juce::PopupMenu::Item& item, const juce::PopupMenu::Options&) override;
        juce::Font getPopupMenuFont() override;
        void getIdealPopupMenuItemSizeWithOptions (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                                   int& idealWidth, int& idealHeight,
                                                   const juce::PopupMenu::Options&) override;

        /** Height of the menu's tallest column as JUCE lays it out, borders included. */
        int estimateMenuHeight (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options);

        juce::Font popupFont;
        juce::Colour swatchOutline;
        std::map<int, theme::ColourSet> familySwatches;   // by item id
        juce::StringArray widenedItemTexts;

    private:
        JUCE_DECLARE_NON_COPYABLE (ThemeMenuLookAndFeel)
    };

    namespace theme
    {
        /** Item id of the first family in the kit's theme menus; family f is firstFamilyItemId + f. */
        constexpr int firstFamilyItemId = 100;

        /** Prepares the pop-up's look before it opens: the source's menu colours and font, and
            swatches of every family in the variant the current mode shows. */
        void applyToPopupMenuLookAndFeel (ThemeMenuLookAndFeel& menuLookAndFeel, juce::Component& source);
    }
}
