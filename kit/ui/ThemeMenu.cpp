/*
 * Implements the theme menu button. A click builds a pop-up of the modes and the families and
 * shows it asynchronously, and onMenuResult stores and applies the chosen selection and relabels
 * the button. The menu's look-and-feel is refilled from the clicked component before each opening.
 * The menu is rebuilt in two columns when its estimated height would not fit the pop-up host.
 * Listening to the palette keeps the label in step with themes set elsewhere, such as by the
 * picker. drawDotsAndText, the face shared with ThemeButton, is defined here too.
 */
#include "ThemeMenu.h"
#include "PopupMenuPlacement.h"
#include "SystemDarkMode.h"
#include "ThemeSelection.h"

namespace tavoli
{
// settingsKey is declared before the other two members, so it is built from the parameters before
// they are moved away.
ThemeMenu::ThemeMenu (juce::String folder, juce::File baseDir)
    : settingsKey (folder, baseDir),
      settingsFolder (std::move (folder)),
      overrideBaseDir (std::move (baseDir))
{
    setName ("Colour theme");
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (false);
    focusRingCornerSize = 0.0f;
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTooltip ("Choose the colour theme. Your choice is remembered.");
    onClick = [this] { showMenu (*this); };
    theme::currentPalette().listeners.add (this);
    showThemeName();
}

ThemeMenu::~ThemeMenu()
{
    theme::removeListener (this);

    // Closing a still-open pop-up here leaves its callback with a null SafePointer, so no result
    // reaches a deleted menu.
    if (menuOpen)
        juce::PopupMenu::dismissAllActiveMenus();
}

void ThemeMenu::showMenu (juce::Component& target)
{
    // This runs before the options are built, so the menu takes the target's colours, font and the
    // family swatches of the current mode.
    theme::applyToPopupMenuLookAndFeel (lookAndFeel, target);

    const auto options = PopupMenuPlacement::placeInHost (juce::PopupMenu::Options().withTargetComponent (target)
                                                                                    .withMaximumNumColumns (1)
                                                                                    .withStandardItemHeight (24));
    auto menu = buildMenu (false);

    if (auto* host = options.getParentComponent())
    {
        const auto border = lookAndFeel.getPopupMenuBorderSizeWithOptions (options);

        // The limit is the host height minus both borders and 26 pixels. For example, a 400-pixel
        // host with a 4-pixel border allows 366, so an estimate of 380 switches to the compact,
        // two-column menu.
        if (lookAndFeel.estimateMenuHeight (menu, options) > host->getHeight() - (2 * border + 26))
            menu = buildMenu (true);
    }

    menu.setLookAndFeel (&lookAndFeel);
    // menuOpen stays true until onMenuResult, so the destructor knows whether a pop-up is still
    // up.
    menuOpen = true;

    PopupMenuPlacement::showMenuAsync (menu, options, [safe = juce::Component::SafePointer<ThemeMenu> (this)] (int result)
    {
        if (safe != nullptr)
            safe->onMenuResult (result);
    });
}

juce::PopupMenu ThemeMenu::buildMenu (bool compact)
{
    const auto s = theme::currentPalette().selection;
    juce::PopupMenu menu;

    // Mode items use ids 1 to 3, which are the mode index plus one, and the current mode is
    // ticked.
    menu.addItem (1, "Dark", true, s.mode == 0);
    menu.addItem (2, "Light", true, s.mode == 1);
    menu.addItem (3, "Follow system", true, s.mode == 2);

    if (compact)
        menu.addColumnBreak();
    else
        menu.addSeparator();

    // Family f gets id firstFamilyItemId + f; for example, family 4 is item 104.
    for (int i = 0; i < theme::numFamilies; ++i)
        menu.addItem (theme::firstFamilyItemId + i, juce::String::fromUTF8 (theme::familyTable[(size_t) i].displayName),
                      true, s.family == i);

    return menu;
}

void ThemeMenu::onMenuResult (int result)
{
    menuOpen = false;

    const auto current = theme::currentPalette().selection;
    auto sel = current;

    // Result 2 sets mode 1 (Light), and 104 sets family 4. A result of 0 from a dismissed menu, or
    // any other id, changes nothing.
    if (result >= 1 && result <= 3)
        sel.mode = result - 1;
    else if (result >= theme::firstFamilyItemId && result < theme::firstFamilyItemId + theme::numFamilies)
        sel.family = result - theme::firstFamilyItemId;
    else
        return;

    // Choosing the current entry again writes nothing and re-applies nothing.
    if (sel == current)
        return;

    // Stored first, then applied with the system's current dark state; the listener call from
    // apply also relabels, and the explicit call makes sure of it.
    theme::writeSelection (settingsKey, sel);
    theme::apply (sel, theme::isSystemDark());
    showThemeName();
}

void ThemeMenu::showThemeName()
{
    setButtonText (juce::String::fromUTF8 (theme::themeTable[(size_t) theme::currentPalette().tableRow].displayName));
    repaint();
}

void ThemeMenu::themeChanged()
{
    showThemeName();
}

void ThemeMenu::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    auto c = findColour (juce::TextButton::textColourOffId);

    // The dimming factors multiply, so a pressed button that is disabled draws its text at 0.75 ×
    // 0.5 = 0.375 alpha.
    if (down)
        c = c.withMultipliedAlpha (0.75f);
    else if (highlighted)
        c = c.withMultipliedAlpha (0.9f);

    if (! isEnabled())
        c = c.withMultipliedAlpha (0.5f);

    juce::TextButton::paintButton (g, highlighted, down);

    const auto b = getLocalBounds();
    theme::drawDotsAndText (g, *this, { b.getX() + 8, b.getY(), std::max (b.getWidth() - 16, 0), std::max (b.getHeight(), 0) },
                            c, juce::Justification::centred);
}

//==============================================================================
void theme::drawDotsAndText (juce::Graphics& g, juce::TextButton& button, juce::Rectangle<int> area,
                             juce::Colour textColour, juce::Justification justification)
{
    // The dots take up to 25 pixels and the gap 6 more, each clipped to what is left, so a narrow
    // area never gets a negative width.
    auto dots = area.removeFromLeft (std::min (25, area.getWidth()));
    drawPaletteDots (g, dots.toFloat());
    area.removeFromLeft (std::min (6, area.getWidth()));

    g.setColour (textColour);
    // The font comes from the button's own look-and-feel at the button's full height, and the text
    // is fitted to one line.
    g.setFont (button.getLookAndFeel().getTextButtonFont (button, button.getHeight()));
    g.drawFittedText (button.getButtonText(), area, justification, 1);
}
}
