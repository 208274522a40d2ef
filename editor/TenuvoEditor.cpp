#include "TenuvoEditor.h"

#include "kit/services/WebAddress.h"

#include "kit/ui/ColourMeasures.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Palette.h"

#include <cstring>

using namespace tavoli::theme;

namespace
{
    constexpr float statusTickSeconds = 1.0f / 30.0f;

    void setLabelText (juce::Label& label, const juce::String& text, float height, bool bold)
    {
        label.setText (text, juce::dontSendNotification);
        label.setFont (tavoli::fonts::make (height, bold ? juce::Font::bold : juce::Font::plain));
        label.setJustificationType (juce::Justification::centredLeft);
    }

    juce::Colour slotColour (int slot)   { return currentPalette().colour (slot); }
    juce::Colour accent()                { return currentPalette().accentColour; }

    // An accent this close to the text colour does not stand out as an outline or as text.
    bool accentLooksLikeText()
    {
        return ciede2000 (accent(), slotColour (text)) < 16.0f;
    }

    int statusFallbackSlot()
    {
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
        return { 0.5f, 0.5f, std::max (0.0f, (float) c.getWidth() - 1.0f), std::max (0.0f, (float) c.getHeight() - 1.0f) };
    }

    juce::Colour helpButtonFill (juce::Colour colour, bool highlighted, bool down)
    {
        if (highlighted)   colour = colour.interpolatedWith (accent(), 0.14f);
        if (down)          colour = colour.interpolatedWith (accent(), 0.24f);
        return colour;
    }

    bool isOn (const juce::Button& b)           { return b.getToggleState(); }
    bool isToggleable (const juce::Button& b)   { return b.getClickingTogglesState(); }

    bool accentFills (const juce::Button& b)
    {
        return isToggleable (b) && isOn (b) && accentLooksLikeText();
    }
}

//==============================================================================
TenuvoEditor::ContentWrapper::~ContentWrapper() = default;

void TenuvoEditor::ContentWrapper::paint (juce::Graphics& g)
{
    if (owner != nullptr)
        owner->paintContent (g);
}

void TenuvoEditor::ContentWrapper::resized()
{
    if (owner != nullptr)
        owner->layoutContent();
}

//==============================================================================
TenuvoEditor::UpdateNoticeButton::~UpdateNoticeButton() = default;

void TenuvoEditor::UpdateNoticeButton::clicked()
{
    tavoli::web::openInBrowser (getURL().toString (true));
}

void TenuvoEditor::UpdateNoticeButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto c = findColour (juce::HyperlinkButton::textColourId);

    if (! isEnabled())
        g.setColour (c.withMultipliedAlpha (0.4f));
    else if (highlighted)
        g.setColour (ensureContrast (c.darker (down ? 1.3f : 0.4f), slotColour (mantle), 4.5f));
    else
        g.setColour (c);

    g.setFont (tavoli::fonts::make (13.0f, juce::Font::bold));

    auto area = getLocalBounds();
    area.removeFromLeft (textIndent);
    area.removeFromRight (1);

    g.drawText (getButtonText(), area,
                getJustificationType().getOnlyHorizontalFlags() | juce::Justification::verticallyCentred, true);
}

//==============================================================================
TenuvoEditor::ScaleCorner::~ScaleCorner() = default;

void TenuvoEditor::ScaleCorner::paint (juce::Graphics& g)
{
    const auto& p = currentPalette();
    const auto s = (float) gripSize;

    g.setOrigin (getWidth() - gripSize, getHeight() - gripSize);

    const auto overlays = openOverlayCount ? openOverlayCount() : 0;
    const auto hot = isMouseOverOrDragging (false) || isMouseButtonDown (false);

    // What each open dialog's backdrop lays over the editor.
    auto bg = p.colour (base);
    for (int i = 0; i < overlays; ++i)
        bg = bg.overlaidWith (p.isDark ? p.colour (mantle).withAlpha (0.85f) : p.colour (text).withAlpha (0.42f));

    g.setColour (ensureContrast (p.colour (hot ? subtext1 : overlay2), bg,
                                 (hot ? 4.5f : 3.0f) + (overlays > 0 ? 0.1f : 0.0f)));

    const auto k = 0.075f * s;

    for (float t = 0.0f; t < 1.0f; t += 0.3f)
        g.drawLine (t * s + k / 2.0f, s + 1.0f, s + 1.0f, t * s + k / 2.0f, 1.5f * k);
}

//==============================================================================
void TenuvoEditor::HelpButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                                const juce::Colour& colour, bool highlighted, bool down)
{
    const auto r = strokeBounds (button);

    g.setColour (helpButtonFill (colour, highlighted, down).withAlpha (0.72f));
    g.fillRoundedRectangle (r, 4.0f);

    g.setColour (ensureContrast (accent(), slotColour (surface0), 3.0f).withAlpha (highlighted ? 0.82f : 0.52f));
    g.drawRoundedRectangle (r, 4.0f, 1.1f);
}

juce::Font TenuvoEditor::HelpButtonLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return tavoli::fonts::make (15.0f, juce::Font::bold);
}

void TenuvoEditor::HelpButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button,
                                                          bool highlighted, bool down)
{
    auto c = button.findColour (juce::TextButton::textColourOffId);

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

    g.setColour (fill.withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));
    g.fillRoundedRectangle (r, 4.0f);

    if (! filledWithAccent)
    {
        g.setColour (ink.withAlpha (on ? 0.76f : 0.52f));
        g.drawRoundedRectangle (r, 4.0f, on ? 1.2f : 1.0f);
    }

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
            const auto mark = fill.overlaidWith (ensureContrast (accent(), fill, 3.0f).withAlpha (0.52f));
            g.setColour (ensureContrast (mark, fill, 3.0f));
            g.drawEllipse (dot, 1.0f);
        }
    }
}

void TenuvoEditor::EnabledButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button,
                                                             bool highlighted, bool down)
{
    const auto colour = accentFills (button)
                            ? onColourFor (enabledButtonAccent (highlighted, down), 4.5f)
                            : ensureContrast (accent(), enabledButtonColour (highlighted, down), 4.5f);

    g.setColour (colour.withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));
    g.setFont (tavoli::fonts::make (15.0f, juce::Font::bold));

    auto area = button.getLocalBounds().reduced (12, 0);
    auto label = button.getButtonText();

    if (isToggleable (button))
    {
        area.removeFromLeft (std::min (14, area.getWidth()));

        const auto offText = button.getProperties()["offText"].toString();

        if (! isOn (button) && offText.isNotEmpty())
            label = offText;
    }

    g.drawFittedText (label, area, juce::Justification::centred, 1);
}

//==============================================================================
TenuvoEditor::TenuvoEditor (TenuvoProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p),
      brandTitle (JucePlugin_Name)
{
    auto& palette = currentPalette();
    palette.accentSlot = teal;
    updateAccent();

    applyToLookAndFeel (editorLookAndFeel);
    setLookAndFeel (&editorLookAndFeel);

    brandTitle.backgroundSlot = surface0;
    brandTitle.repaint();
    addAndMakeVisible (brandTitle);
    addAndMakeVisible (spiral);

    setLabelText (titleLabel, "Between clip and instrument", 15.0f, true);
    titleLabel.setJustificationType (juce::Justification::topLeft);
    titleLabel.setMinimumHorizontalScale (1.0f);
    addAndMakeVisible (titleLabel);

    setLabelText (descriptionLabel, "Draw notes to the end of a looping clip. Sostra keeps them sounding when the loop restarts.",
                  13.0f, false);
    descriptionLabel.setJustificationType (juce::Justification::topLeft);
    descriptionLabel.setMinimumHorizontalScale (1.0f);
    addAndMakeVisible (descriptionLabel);

    setLabelText (statusLabel, {}, 12.0f, true);
    addAndMakeVisible (statusLabel);

    // Hidden until an update is known.
    updateNotice.setButtonText ("Update available - download");
    updateNotice.setFont (tavoli::fonts::make (13.0f, juce::Font::bold), false, juce::Justification::centredLeft);
    updateNotice.textIndent = descriptionLabel.getBorderSize().getLeft();
    updateNotice.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    addChildComponent (updateNotice);

    helpButton.setLookAndFeel (&helpButtonLookAndFeel);
    helpButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    addAndMakeVisible (helpButton);

    enabledButton.setLookAndFeel (&enabledButtonLookAndFeel);
    enabledButton.setClickingTogglesState (true);
    enabledButton.getProperties().set ("offText", "Bypassed");
    enabledButton.setTooltip ("Turn Sostra on or bypass it; when bypassed, notes pass through unchanged.");
    enabledButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    addAndMakeVisible (enabledButton);

    setLabelText (hintLabel, "Preset change missed a note?", 12.0f, true);
    addAndMakeVisible (hintLabel);
    setLabelText (hintDetailLabel, "Use Re-arm Notes on the next loop.", 11.0f, false);
    addAndMakeVisible (hintDetailLabel);

    reArmButton.setLookAndFeel (&enabledButtonLookAndFeel);
    reArmButton.setTooltip ("Release Sostra's held notes so the next loop starts them again.");
    reArmButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    reArmButton.onClick = [this] { processor.requestReArm(); };
    addAndMakeVisible (reArmButton);

    enabledAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        processor.getParameters(), TenuvoProcessor::enabledId, enabledButton);

    contentWrapper.owner = this;
    addAndMakeVisible (contentWrapper);

    // Everything but the wrapper moves into it, keeping its visibility.
    juce::Array<juce::Component*> children;

    for (int i = getNumChildComponents(); --i >= 0;)
        if (auto* child = getChildComponent (i); child != &contentWrapper)
            children.add (child);

    for (auto* child : children)
        contentWrapper.addChildComponent (child, -1);

    applyTheme();
    setSize (logicalWidth, logicalHeight);

    const auto snapshot = processor.getEngine().readSnapshot();
    spiral.setNotes (snapshot.heldMask, false);
    lastCancelledCount = snapshot.cancelledReleaseCount;

    timerCallback();
    startTimerHz (30);
}

TenuvoEditor::~TenuvoEditor()
{
    stopTimer();
    helpButton.setLookAndFeel (nullptr);
    reArmButton.setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
}

//==============================================================================
void TenuvoEditor::paint (juce::Graphics& g)
{
    g.fillAll (slotColour (base));
}

void TenuvoEditor::resized()
{
    const auto t = (float) getWidth() / (float) logicalWidth;

    // A zero-width window has no inverse transform; keep the last one until it has a size.
    if (t > 0.0f)
        contentWrapper.setTransform (juce::AffineTransform::scale (t));

    contentWrapper.setBounds (0, 0, logicalWidth, logicalHeight);
    layoutContent();

    if (scaleCorner != nullptr)
    {
        const auto s = std::min (juce::roundToInt (t * 18.0f), 18);

        if (s != scaleCorner->gripSize)
        {
            scaleCorner->gripSize = s;
            scaleCorner->repaint();
        }

        scaleCorner->setBounds (getWidth() - 18, getHeight() - 18, 18, 18);
        scaleCorner->toFront (false);
    }
}

void TenuvoEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The editor is registered with no broadcaster yet.
}

juce::String TenuvoEditor::statusTextFor (int heldCount)
{
    if (heldCount == 0)
        return "Waiting for notes";

    if (heldCount == 1)
        return "1 note held";

    return juce::String (heldCount) + " notes held";
}

void TenuvoEditor::timerCallback()
{
    const auto snapshot = processor.getEngine().readSnapshot();

    spiral.setNotes (snapshot.heldMask, true);

    // However many releases were cancelled since the last tick, one pulse shows them.
    if (snapshot.cancelledReleaseCount != lastCancelledCount)
    {
        lastCancelledCount = snapshot.cancelledReleaseCount;
        spiral.pulse();
    }

    spiral.advance (statusTickSeconds);
    statusLabel.setText (statusTextFor (spiral.heldCount()), juce::dontSendNotification);
}

void TenuvoEditor::setUpdateNotice (bool available, const juce::URL& downloadUrl)
{
    const auto wasVisible = updateNotice.isVisible();
    updateNotice.setVisible (available);

    if (available != wasVisible)
        layoutContent();

    updateNotice.setURL (available ? downloadUrl : juce::URL());
}

//==============================================================================
void TenuvoEditor::layoutContent()
{
    const auto nonNegative = [] (int v) { return std::max (0, v); };
    const auto width = contentWrapper.getWidth(), height = contentWrapper.getHeight();

    // Header: "?" at the right, the brand title at the left.
    juce::Rectangle<int> header (34, 14, nonNegative (width - 68), 30);
    const auto helpSlot = header.removeFromRight (std::min (26, header.getWidth()));
    helpButton.setBounds (helpSlot.getX() + (helpSlot.getWidth() - 26) / 2, 14 + 2, 26, 26);
    header.removeFromRight (6);

    header.removeFromLeft (std::min (header.getWidth(), descriptionLabel.getBorderSize().getLeft()));
    const auto titleWidth = juce::roundToInt (tavoli::BrandTitle::naturalWidth (30.0f, JucePlugin_Name));
    brandTitle.setBounds (header.getX(), 14, std::min (header.getWidth(), titleWidth + 2), 30);

    // Card with the spiral and the text column.
    const juce::Rectangle<int> card (28, 86, nonNegative (width - 56), nonNegative (height - 188));
    const auto spiralHeight = nonNegative (height - 208);
    const auto spiralWidth = std::min (nonNegative (width - 76), spiralHeight);
    spiral.setBounds (38, 96, spiralWidth, spiralHeight);

    if (card != contentWrapper.card)
    {
        contentWrapper.card = card;
        contentWrapper.repaint();
    }

    const auto columnX = 38 + spiralWidth + 10;
    const auto columnWidth = nonNegative (width - 76 - spiralWidth - 12);

    const auto titleBorder = titleLabel.getBorderSize();
    const auto titleTextWidth = (int) std::ceil (tavoli::fonts::stringWidth (titleLabel.getFont(), titleLabel.getText()))
                                  + titleBorder.getLeftAndRight();
    const auto titleHeight = titleTextWidth > columnWidth ? 40 : 22;
    const auto noticeShown = updateNotice.isVisible();

    const auto blockHeight = titleHeight + 8 + 66 + 6 + 18 + (noticeShown ? 4 + 20 : 0);
    const auto offset = (spiralHeight - blockHeight) / 2;

    titleLabel.setBounds (columnX, 96 + offset, columnWidth, titleHeight);
    descriptionLabel.setBounds (columnX, titleLabel.getBottom() + 8, columnWidth, 66);
    statusLabel.setBounds (columnX, descriptionLabel.getBottom() + 6, columnWidth, 18);

    if (noticeShown)
        updateNotice.setBounds (columnX, statusLabel.getBottom() + 4, columnWidth, 20);
    else
        updateNotice.setBounds ({});

    // Bottom row: "Enabled", the hints, "Re-arm Notes".
    juce::Rectangle<int> row (34, height - 78, nonNegative (width - 68), 52);
    const auto leftSlot = row.removeFromLeft (std::min (100, row.getWidth()));
    enabledButton.setBounds (leftSlot.getX() + (leftSlot.getWidth() - 96) / 2, leftSlot.getY() + (52 - 38) / 2, 96, 38);
    row.removeFromLeft (18);

    const auto rightSlot = row.removeFromRight (std::min (100, row.getWidth()));
    reArmButton.setBounds (rightSlot.getX() + (rightSlot.getWidth() - 100) / 2, rightSlot.getY() + (52 - 42) / 2, 100, 42);
    row.removeFromRight (10);

    const auto hintsY = row.getY() + (52 - 36) / 2;
    hintLabel.setBounds (row.getX(), hintsY, row.getWidth(), 18);
    hintDetailLabel.setBounds (row.getX(), hintsY + 18, row.getWidth(), 18);
}

void TenuvoEditor::paintContent (juce::Graphics& g)
{
    const auto& p = currentPalette();
    const auto w = (float) contentWrapper.getWidth(), h = (float) contentWrapper.getHeight();

    g.fillAll (p.colour (base));

    g.setColour (p.colour (base));
    g.fillRect (juce::Rectangle<int> (0, 0, logicalWidth, 58));

    // One device pixel at any scale of 1 or more.
    const auto pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    g.setColour (p.colour (surface2));
    g.fillRect (juce::Rectangle<float> (0.0f, 58.0f, (float) logicalWidth, 1.0f / std::max (pixelScale, 1.0f)));

    const juce::Rectangle<float> panel (12.5f, 70.5f, std::max (0.0f, w - 25.0f), std::max (0.0f, h - 83.0f));
    g.setColour (p.colour (surface0));
    g.fillRoundedRectangle (panel, 6.0f);
    g.setColour (p.colour (surface2));
    g.drawRoundedRectangle (panel, 6.0f, 1.0f);

    const auto& card = contentWrapper.card;

    if (card.getWidth() > 0 && card.getHeight() > 0)
    {
        const juce::Rectangle<float> r ((float) card.getX() + 0.5f, (float) card.getY() + 0.5f,
                                        (float) card.getWidth() - 1.0f, (float) card.getHeight() - 1.0f);
        g.setColour (p.colour (mantle));
        g.fillRoundedRectangle (r, 5.0f);
        g.setColour (p.colour (surface2));
        g.drawRoundedRectangle (r, 5.0f, 1.0f);
    }

    const auto rowTop = contentWrapper.getHeight() - 92;
    g.setColour (p.colour (surface2).withAlpha (0.72f));
    g.drawHorizontalLine (rowTop, 34.0f, 34.0f + (w - 68.0f));
    g.drawVerticalLine (143, (float) (rowTop + 16), (float) (rowTop + 80 - 14));
}

//==============================================================================
juce::Colour TenuvoEditor::enabledButtonColour (bool highlighted, bool down)
{
    const auto fill = slotColour (surface1);
    const auto towards = slotColour (text).withAlpha (fill.getFloatAlpha());

    if (down)          return fill.interpolatedWith (towards, 0.16f);
    if (highlighted)   return fill.interpolatedWith (towards, 0.08f);
    return fill;
}

juce::Colour TenuvoEditor::enabledButtonAccent (bool highlighted, bool down)
{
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
    descriptionLabel.setColour (juce::Label::textColourId, ensureContrast (slotColour (subtext1), onCard, 4.5f));

    const auto status = accentLooksLikeText() ? slotColour (statusFallbackSlot()) : accent();
    statusLabel.setColour (juce::Label::textColourId, ensureContrast (status, onCard, 4.5f));

    spiral.repaint();

    hintLabel.setColour (juce::Label::textColourId, slotColour (text));
    hintDetailLabel.setColour (juce::Label::textColourId, ensureContrast (slotColour (subtext1), slotColour (surface0), 4.5f));

    updateNotice.setColour (juce::HyperlinkButton::textColourId, ensureContrast (slotColour (pink), onCard, 4.5f));

    helpButton.setColour (juce::TextButton::buttonColourId, slotColour (surface1).withAlpha (0.64f));
    helpButton.setColour (juce::TextButton::textColourOffId, ensureContrast (slotColour (text), slotColour (surface1), 4.5f));

    repaint();
}
