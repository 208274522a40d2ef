/*
 * Shows the first-run welcome card over its parent and records the telemetry consent through the
 * TelemetryClient. The constructor builds the consent toggle (on by default), the terms link and
 * the Continue button, then hides the card. showIfNeeded reveals the card only when the client
 * reports that the welcome is needed. finish stores consent, marks the welcome shown, hides the
 * card and calls onFinished. cardBounds sizes the card from the measured text, and resized and
 * paint both derive from it, so controls and drawing line up. Colours come from the process-wide
 * palette and are re-read when the look-and-feel changes.
 */
#include "WelcomeDialog.h"

#include "ColourMeasures.h"
#include "DialogDrawing.h"
#include "Fonts.h"
#include "KeyboardScope.h"
#include "Palette.h"
#include "RoundedShapes.h"

namespace tavoli
{
    using namespace theme;

    namespace
    {
        constexpr float textHeight = 13.5f;
        constexpr float lineSpacing = 2.0f;
        constexpr int headerHeight = 45, footerHeight = 40;

        // Header, footer, the content's insets, the gap, the heading and the toggle.
        constexpr int fixedCardHeight = headerHeight + footerHeight + 10 + 10 + 6 + 18 + 22;

        juce::Colour slotColour (int slot)   { return currentPalette().colour (slot); }
        juce::Colour accent()                { return currentPalette().accentColour; }

        void drawWrappedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, float height,
                              juce::Colour colour)
        {
            dialog::drawTextWithin (g, text, fonts::make (height), colour, area, lineSpacing);
        }

        int measureTextHeight (const juce::String& text, int width, float height)
        {
            // Width is floored at 1, so a collapsed card never measures against a zero or negative
            // width.
            return dialog::measureText (text, fonts::make (height), (float) std::max (1, width), lineSpacing);
        }

        juce::String trimmedOr (const juce::String& text, const char* fallback)
        {
            const auto t = text.trim();
            // Whitespace-only text falls back as well: "  " gives the fallback.
            return t.isNotEmpty() ? t : juce::String (fallback);
        }
    }

    //==============================================================================
    WelcomeDialog::WelcomeDialog (TelemetryClient& telemetryClient, Config config)
        : telemetry (telemetryClient),
          productName (trimmedOr (telemetryClient.config.productName, "Product")),
          description (config.description.trim())
    {
        // The name doubles as the heading that paint draws in the header band.
        setName ("Welcome to " + productName);
        setInterceptsMouseClicks (true, true);

        // It takes the clicks while it is shown, and the keyboard with them.
        focus::keepTabInside (*this);

        consentToggle.setLookAndFeel (&toggleLookAndFeel);
        consentToggle.setButtonText ("Help improve " + productName);
        // Consent starts on, and showIfNeeded sets it on again each time the card is shown.
        consentToggle.setToggleState (true, juce::dontSendNotification);
        consentToggle.setMouseCursor (juce::MouseCursor::PointingHandCursor);
        consentToggle.setTooltip (TelemetryClient::consentDescription());
        addAndMakeVisible (consentToggle);

        termsLink.setButtonText ("Terms & Privacy");
        termsLink.setAddress (config.termsUrl);
        termsLink.setMouseCursor (juce::MouseCursor::PointingHandCursor);
        addAndMakeVisible (termsLink);

        continueButton.setLookAndFeel (&buttonLookAndFeel);
        // DialogButtonLookAndFeel reads this property to draw the button's outline in the accent
        // colour.
        continueButton.getProperties().set ("isPrimary", true);
        continueButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
        continueButton.onClick = [this] { finish(); };
        addAndMakeVisible (continueButton);

        applyColours();
        // Hidden until showIfNeeded finds that the welcome is needed.
        setVisible (false);
    }

    WelcomeDialog::~WelcomeDialog()
    {
        // Detaches the member look-and-feels so the buttons hold no pointer to them while the
        // dialog's members are destroyed.
        consentToggle.setLookAndFeel (nullptr);
        continueButton.setLookAndFeel (nullptr);
    }

    bool WelcomeDialog::showIfNeeded()
    {
        // False tells the caller that the card stays hidden and that this call will bring no
        // onFinished.
        if (! telemetry.isWelcomeNeeded())
            return false;

        consentToggle.setToggleState (true, juce::dontSendNotification);
        setVisible (true);
        return true;
    }

    // The card hides and the owner hears of it even when the settings could not be written.
    void WelcomeDialog::finish()
    {
        const auto consent = consentToggle.getToggleState();
        telemetry.setEnabled (consent);
        telemetry.markWelcomeShown();
        setVisible (false);

        // onFinished is optional; when it is unset, the answer is only stored in the client.
        if (onFinished)
            onFinished (consent);
    }

    void WelcomeDialog::applyColours()
    {
        const auto& p = currentPalette();

        // Palette colours go into both look-and-feels first; the per-component colours set below
        // then override them for these controls, because a component's own colour is found before
        // its look-and-feel's.
        applyToLookAndFeel (buttonLookAndFeel);
        applyToLookAndFeel (toggleLookAndFeel);

        consentToggle.setColour (juce::ToggleButton::textColourId, p.colour (text));
        consentToggle.setColour (juce::ToggleButton::tickColourId, accent());
        consentToggle.setColour (juce::ToggleButton::tickDisabledColourId, p.colour (overlay0));

        termsLink.setColour (juce::HyperlinkButton::textColourId, textColourFor (accent()));

        continueButton.setColour (juce::TextButton::buttonColourId, accent());
        // onColourFor picks the text colour on the accent fill for a 4.5 contrast ratio; the on
        // and off states get the same colour.
        continueButton.setColour (juce::TextButton::textColourOffId, onColourFor (accent(), 4.5f));
        continueButton.setColour (juce::TextButton::textColourOnId, onColourFor (accent(), 4.5f));
    }

    bool WelcomeDialog::keyPressed (const juce::KeyPress& key)
    {
        // Key handling is delegated to focus::keepOverlayKey, whose result decides whether the key
        // stops here.
        return focus::keepOverlayKey (*this, key);
    }

    void WelcomeDialog::lookAndFeelChanged()
    {
        // Colours are re-read from the palette before the repaint.
        applyColours();
        repaint();
    }

    juce::Rectangle<int> WelcomeDialog::cardBounds (juce::Rectangle<int> area) const
    {
        // Example: an 800x600 area leaves 776x592, so the card is 540 wide with 504 for text. With
        // the description and consent text measuring 40 and 60, the height is min(592, 40+60+151)
        // = 251, and the card sits at x 12+118 = 130, y 4+170 = 174.
        const auto availableWidth = std::max (0, area.getWidth() - 24);
        const auto availableHeight = std::max (0, area.getHeight() - 8);
        const auto cardWidth = std::min (availableWidth, 540);
        const auto textWidth = std::max (1, cardWidth - 36);

        // The description keeps at least one 18 px line even when it is empty, matching the take
        // in resized.
        const auto descriptionHeight = std::max (18, measureTextHeight (description, textWidth, textHeight));
        const auto consentHeight = measureTextHeight (TelemetryClient::consentDescription(), textWidth, textHeight);
        // When the area is too short the card is clamped, and the takes in resized shrink the
        // later rows to whatever is left.
        const auto cardHeight = std::min (availableHeight, descriptionHeight + consentHeight + fixedCardHeight);

        return { area.getX() + 12 + (availableWidth - cardWidth) / 2,
                 area.getY() + 4 + (availableHeight - cardHeight) / 2,
                 cardWidth, cardHeight };
    }

    void WelcomeDialog::resized()
    {
        auto card = cardBounds (getLocalBounds());

        // Every removal is clamped to what remains, so a tiny card gives zero-height rows instead
        // of negative ones.
        card.removeFromTop (std::min (card.getHeight(), headerHeight));
        const auto footer = card.removeFromBottom (std::min (card.getHeight(), footerHeight));
        const auto middle = card;

        auto row = footer.reduced (18, 6);
        // Continue takes up to 88 px on the right of the footer row, and the link up to 144 px on
        // the left.
        continueButton.setBounds (row.removeFromRight (std::min (row.getWidth(), 88)));
        termsLink.setBounds (BrowserLink::boundsAround (row.removeFromLeft (std::min (row.getWidth(), 144))));

        auto content = middle.reduced (18, 10);

        const auto take = [&content] (int height) { return content.removeFromTop (std::min (content.getHeight(), height)); };
        const auto textWidth = content.getWidth();

        // paint draws text into the rectangles stored here, so they hold valid values only after
        // resized has run.
        descriptionArea = take (std::max (18, measureTextHeight (description, textWidth, textHeight)));
        take (6);
        privacyHeadingArea = take (18);
        consentToggle.setBounds (dialog::toggleBounds (take (22)));
        consentTextArea = take (measureTextHeight (TelemetryClient::consentDescription(), textWidth, textHeight));
    }

    void WelcomeDialog::paint (juce::Graphics& g)
    {
        const auto& p = currentPalette();

        // The backdrop covers the whole component, and the card is drawn centred on it.
        g.fillAll (dialog::backdropColour());

        const auto card = cardBounds (getLocalBounds());
        const auto cardF = dialog::strokeArea (card);

        g.setColour (p.colour (base));
        g.fillRoundedRectangle (cardF, 6.0f);

        // Header and footer are clamped the same way resized clamps them, so the bands line up
        // with the laid-out controls.
        const auto header = std::min (card.getHeight(), headerHeight);
        const auto footer = std::min (card.getHeight() - header, footerHeight);
        const auto footerTop = card.getBottom() - footer;

        dialog::fillBand (g, card.withHeight (header).toFloat(), true, p.colour (mantle));

        g.setColour (p.colour (text));
        g.setFont (fonts::make (22.0f, juce::Font::bold));
        g.drawFittedText (getName(), card.getX() + 18, card.getY(), std::max (0, card.getWidth() - 36), std::max (0, header),
                          juce::Justification::centredLeft, 1);

        dialog::fillBand (g, juce::Rectangle<int> (card.getX(), footerTop, card.getWidth(), footer).toFloat(), false,
                          p.colour (mantle).withMultipliedAlpha (0.72f));

        g.setColour (p.colour (surface2).withMultipliedAlpha (0.38f));
        // A 1 px divider along the footer's top edge, inset 1 px at each side to stay inside the
        // outline.
        g.drawLine ((float) card.getX() + 1.0f, (float) footerTop, (float) card.getRight() - 1.0f, (float) footerTop, 1.0f);

        drawWrappedText (g, description, descriptionArea, textHeight, p.colour (text));

        g.setColour (textColourFor (accent()));
        g.setFont (fonts::make (16.0f, juce::Font::bold));
        g.drawFittedText ("Privacy", privacyHeadingArea, juce::Justification::centredLeft, 1);

        drawWrappedText (g, TelemetryClient::consentDescription(), consentTextArea, textHeight,
                         ensureContrast (p.colour (subtext1), p.colour (base), 4.5f));

        g.setColour (p.colour (overlay2));
        // The outline is drawn last, so it lies over the edges of the bands.
        g.drawRoundedRectangle (cardF, 6.0f, 2.0f);
    }

    juce::Colour WelcomeDialog::linkHoverColour()
    {
        const auto& p = currentPalette();

        // Lavender's text colour is used only when the accent is mauve, the row does not start
        // with "retro", the family is not the system one and lavender is not remapped; otherwise
        // the accent is mixed 20% toward the text colour.
        if (p.accentSlot == mauve && ! currentRowStartsWith ("retro") && ! isSystemFamily() && remapAccentSlot (lavender) == lavender)
            return textColourFor (p.colour (lavender));

        return textColourFor (p.accentColour.interpolatedWith (p.colour (text), 0.2f));
    }

    //==============================================================================
    void WelcomeDialog::LinkButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
    {
        auto colour = findColour (juce::HyperlinkButton::textColourId);

        // On hover the link takes linkHoverColour at 0.88 alpha, or 0.95 while pressed; otherwise
        // it keeps the colour that applyColours set.
        if (highlighted)
            colour = linkHoverColour().withAlpha (down ? 0.95f : 0.88f);

        g.setColour (colour);
        g.setFont (fonts::make (textHeight, juce::Font::bold));
        // The text is inset by the focus ring's margin so it stays clear of the ring drawn around
        // the link.
        g.drawText (getButtonText(), getLocalBounds().reduced (focus::ringMargin, 0), juce::Justification::centredLeft, true);
    }

    //==============================================================================
    void WelcomeDialog::DialogButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                                       const juce::Colour& backgroundColour,
                                                                       bool highlighted, bool down)
    {
        auto fill = backgroundColour;

        if (highlighted)   fill = dialog::towardText (backgroundColour, 0.08f);
        // Pressed wins over hovered: a held button is moved 0.16 toward the text colour, not 0.08.
        if (down)          fill = dialog::towardText (backgroundColour, 0.16f);

        const auto r = dialog::strokeArea (button.getLocalBounds());
        g.setColour (fill);
        g.fillRoundedRectangle (r, 6.0f);

        // Only a button flagged isPrimary gets the accent outline; the others use surface2.
        const bool primary = button.getProperties().getWithDefault ("isPrimary", false);
        g.setColour (primary ? accent() : slotColour (surface2));
        g.drawRoundedRectangle (r, 6.0f, 1.0f);
    }

    void WelcomeDialog::DialogButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
    {
        // A toggled button uses textColourOnId; applyColours sets both ids to the same on-accent
        // colour.
        g.setColour (button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                                : juce::TextButton::textColourOffId));
        g.setFont (fonts::make (textHeight, juce::Font::bold));
        // 6 px of padding on each side, with width and height floored at 0 for tiny buttons.
        g.drawFittedText (button.getButtonText(), 6, 0, std::max (0, button.getWidth() - 12), std::max (0, button.getHeight()),
                          juce::Justification::centred, 1);
    }

    //==============================================================================
    void WelcomeDialog::ToggleLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                                             bool highlighted, bool down)
    {
        // The drawing is shared through dialog::drawToggle at the body text height.
        dialog::drawToggle (g, button, highlighted, down, textHeight);
    }
}
