/*
 * Holds the editor's colour rules and draws its buttons. Colours are read from the current palette
 * on each call: applyTheme pushes label and button colours again after a theme change, and the
 * look-and-feels work out their fills and text colours at draw time. Most colours go through
 * ensureContrast against the surface they are drawn on. When the accent is too close to the text
 * colour, the "Enabled" button when switched on is filled with the accent instead of outlined with
 * it, and the status line uses a fallback slot chosen by theme row.
 */
#include "TenuvoEditor.h"

#include "kit/ui/ColourMeasures.h"
#include "kit/ui/DisplayMenu.h"
#include "kit/ui/EditorScaling.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/OpenGLRendering.h"
#include "kit/ui/Palette.h"
#include "kit/ui/ThemeMenu.h"

#include <cstring>

using namespace tavoli::theme;

namespace
{
    juce::Colour slotColour (int slot)   { return currentPalette().colour (slot); }
    juce::Colour accent()                { return currentPalette().accentColour; }

    // An accent this close to the text colour does not stand out as an outline or as text.
    bool accentLooksLikeText()
    {
        // A CIEDE2000 distance under 16 counts as too close.
        return ciede2000 (accent(), slotColour (text)) < 16.0f;
    }

    int statusFallbackSlot()
    {
        // The system family is checked first; any row that matches no prefix gets lavender.
        if (isSystemFamily())   return mauve;

        if (currentRowStartsWith ("retro") || currentRowStartsWith ("dracula") || currentRowStartsWith ("alucard"))
            return lavender;

        if (currentRowStartsWith ("rose-pine"))   return mauve;
        if (currentRowStartsWith ("solarized"))   return blue;
        if (currentRowStartsWith ("gruvbox") || currentRowStartsWith ("everforest"))   return blue;
        return lavender;
    }

    // Local bounds moved in by half a pixel so a 1-pixel stroke lies inside them.
    juce::Rectangle<float> strokeBounds (const juce::Component& c)
    {
        // A 26 x 26 button gives (0.5, 0.5, 25, 25); a size under 1 gives 0.
        return { 0.5f, 0.5f, std::max (0.0f, (float) c.getWidth() - 1.0f), std::max (0.0f, (float) c.getHeight() - 1.0f) };
    }

    juce::Colour helpButtonFill (juce::Colour colour, bool highlighted, bool down)
    {
        // Both mixes apply to a button that is hovered and pressed: 14% accent first, then 24%
        // more.
        if (highlighted)   colour = colour.interpolatedWith (accent(), 0.14f);
        if (down)          colour = colour.interpolatedWith (accent(), 0.24f);
        return colour;
    }

    bool isOn (const juce::Button& b)           { return b.getToggleState(); }
    bool isToggleable (const juce::Button& b)   { return b.getClickingTogglesState(); }

    bool accentFills (const juce::Button& b)
    {
        // The accent fill applies only to a toggling button that is on.
        return isToggleable (b) && isOn (b) && accentLooksLikeText();
    }
}

//==============================================================================
void TenuvoEditor::HelpButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                                const juce::Colour& colour, bool highlighted, bool down)
{
    const auto r = strokeBounds (button);

    // The 72% alpha here is the same one drawButtonText uses to rebuild the colour behind the
    // text.
    g.setColour (helpButtonFill (colour, highlighted, down).withAlpha (0.72f));
    g.fillRoundedRectangle (r, 4.0f);

    // The outline is the accent held to 3:1 against surface0, the panel, and is drawn stronger
    // while hovered.
    g.setColour (ensureContrast (accent(), slotColour (surface0), 3.0f).withAlpha (highlighted ? 0.82f : 0.52f));
    g.drawRoundedRectangle (r, 4.0f, 1.1f);
}

juce::Font TenuvoEditor::HelpButtonLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    // A fixed size; the button height is ignored.
    return tavoli::fonts::make (15.0f, juce::Font::bold);
}

void TenuvoEditor::HelpButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button,
                                                          bool highlighted, bool down)
{
    // The theme menu draws its own name beside its palette dots.
    if (dynamic_cast<tavoli::ThemeMenu*> (&button) != nullptr)
        return;

    auto c = button.findColour (juce::TextButton::textColourOffId);

    // For every row except the one compared here, the text is checked against the fill laid over
    // surface0. Labels longer than three characters need 4.5:1, and short ones such as "?" need
    // 3:1. On that one row the explicit text colour is drawn as it is.
    if (std::strcmp (themeTable[(size_t) currentPalette().tableRow].id, "catppuccin-mocha") != 0)
    {
        const auto fill = helpButtonFill (button.findColour (button.getToggleState() ? juce::TextButton::buttonOnColourId
                                                                                     : juce::TextButton::buttonColourId),
                                          highlighted, down);
        const auto behind = slotColour (surface0).overlaidWith (fill.withAlpha (0.72f));
        c = ensureContrast (c, behind, button.getButtonText().length() > 3 ? 4.5f : 3.0f);
    }

    g.setColour (c);
    g.setFont (tavoli::fonts::make (15.0f, juce::Font::bold));
    g.drawFittedText (button.getButtonText(), button.getLocalBounds().reduced (2, 0),
                      juce::Justification::centred, 1);
}

//==============================================================================
void TenuvoEditor::EnabledButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                                   const juce::Colour&, bool highlighted, bool down)
{
    const auto r = strokeBounds (button);
    const auto on = isOn (button);
    // With the accent fill the button has no outline, and its ink is the colour that reads on the
    // accent. Otherwise it gets a surface1 fill with an accent outline at 3:1, which is thicker
    // and more opaque while on.
    const auto filledWithAccent = accentFills (button);

    juce::Colour fill, ink;

    if (filledWithAccent)
    {
        fill = enabledButtonAccent (highlighted, down);
        ink = onColourFor (fill, 4.5f);
    }
    else
    {
        fill = enabledButtonColour (highlighted, down);
        ink = ensureContrast (accent(), fill, 3.0f);
    }

    // A disabled button is drawn at half the fill alpha.
    g.setColour (fill.withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));
    g.fillRoundedRectangle (r, 4.0f);

    if (! filledWithAccent)
    {
        g.setColour (ink.withAlpha (on ? 0.76f : 0.52f));
        g.drawRoundedRectangle (r, 4.0f, on ? 1.2f : 1.0f);
    }

    // Only the toggling button gets the dot: filled while on, a ring while off.
    if (isToggleable (button))
    {
        const juce::Rectangle<float> dot (14.0f, r.getCentreY() - 4.0f, 8.0f, 8.0f);

        if (on)
        {
            g.setColour (ink);
            g.fillEllipse (dot);
        }
        else
        {
            // The ring is the accent at 52% over the fill, then held to 3:1 against that fill.
            const auto mark = fill.overlaidWith (ensureContrast (accent(), fill, 3.0f).withAlpha (0.52f));
            g.setColour (ensureContrast (mark, fill, 3.0f));
            g.drawEllipse (dot, 1.0f);
        }
    }
}

void TenuvoEditor::EnabledButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button,
                                                             bool highlighted, bool down)
{
    // The same two cases as the background, both at 4.5:1.
    const auto colour = accentFills (button)
                            ? onColourFor (enabledButtonAccent (highlighted, down), 4.5f)
                            : ensureContrast (accent(), enabledButtonColour (highlighted, down), 4.5f);

    g.setColour (colour.withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));
    g.setFont (tavoli::fonts::make (15.0f, juce::Font::bold));

    auto area = button.getLocalBounds().reduced (12, 0);
    auto label = button.getButtonText();

    if (isToggleable (button))
    {
        // Leaves 14 pixels for the dot.
        area.removeFromLeft (std::min (14, area.getWidth()));

        const auto offText = button.getProperties()["offText"].toString();

        // While off, an "offText" property, when present, replaces the label.
        if (! isOn (button) && offText.isNotEmpty())
            label = offText;
    }

    g.drawFittedText (label, area, juce::Justification::centred, 1);
}

juce::Colour TenuvoEditor::EnabledButtonLookAndFeel::getFocusRingColour (juce::Component& control)
{
    auto* button = dynamic_cast<juce::Button*> (&control);

    if (button != nullptr && accentFills (*button))
        return onColourFor (enabledButtonAccent (button->isOver(), button->isDown()), 4.5f);

    return slotColour (text);
}

//==============================================================================
juce::Colour TenuvoEditor::enabledButtonColour (bool highlighted, bool down)
{
    const auto fill = slotColour (surface1);
    // The target takes the fill's alpha, so the mix changes only the hue, moving 8% towards the
    // text colour on hover and 16% when pressed.
    const auto towards = slotColour (text).withAlpha (fill.getFloatAlpha());

    if (down)          return fill.interpolatedWith (towards, 0.16f);
    if (highlighted)   return fill.interpolatedWith (towards, 0.08f);
    return fill;
}

juce::Colour TenuvoEditor::enabledButtonAccent (bool highlighted, bool down)
{
    // At rest the accent is pure; hovered, it is 20% towards the text colour; pressed, it moves
    // 16% further.
    const auto m = accent().interpolatedWith (slotColour (text), 0.2f);

    if (down)          return m.interpolatedWith (slotColour (text).withAlpha (m.getFloatAlpha()), 0.16f);
    if (highlighted)   return m;
    return accent();
}

void TenuvoEditor::applyTheme()
{
    applyToLookAndFeel (editorLookAndFeel);
    applyToLookAndFeel (helpButtonLookAndFeel);
    applyToLookAndFeel (enabledButtonLookAndFeel);

    const auto onCard = slotColour (mantle);

    titleLabel.setColour (juce::Label::textColourId, ensureContrast (slotColour (text), onCard, 4.5f));
    // The labels on the card are measured against mantle, and the hint detail against surface0,
    // the panel.
    descriptionLabel.setColour (juce::Label::textColourId, ensureContrast (slotColour (subtext1), onCard, 4.5f));

    // The accent is used unless it looks like the text colour.
    const auto status = accentLooksLikeText() ? slotColour (statusFallbackSlot()) : accent();
    statusLabel.setColour (juce::Label::textColourId, ensureContrast (status, onCard, 4.5f));

    // The spiral has no colour set here; it is repainted under the new palette.
    spiral.repaint();

    hintLabel.setColour (juce::Label::textColourId, slotColour (text));
    hintDetailLabel.setColour (juce::Label::textColourId, ensureContrast (slotColour (subtext1), slotColour (surface0), 4.5f));

    updateNotice.setColour (juce::HyperlinkButton::textColourId, ensureContrast (slotColour (pink), onCard, 4.5f));

    helpButton.setColour (juce::TextButton::buttonColourId, slotColour (surface1).withAlpha (0.64f));
    helpButton.setColour (juce::TextButton::textColourOffId, ensureContrast (slotColour (text), slotColour (surface1), 4.5f));

    // The kit's header buttons take the help button's explicit colours. This has to come before
    // the display menu's text colour below, which would otherwise be overwritten by the copy.
    for (auto* kitButton : { static_cast<juce::Component*> (editorScaling.get()), static_cast<juce::Component*> (openGLRendering.get()),
                             static_cast<juce::Component*> (themeMenu.get()), static_cast<juce::Component*> (displayMenu.get()) })
        if (kitButton != nullptr)
            helpButton.copyAllExplicitColoursTo (*kitButton);

    if (displayMenu != nullptr)
        displayMenu->setColour (juce::TextButton::textColourOffId, slotColour (text));

    // Repaints the editor's own background in the new base colour.
    repaint();
}
