/*
 * Builds and paints the help dialog's body. The constructor sets up the links, the telemetry
 * toggle, the copy button and the instance-ID label from the dialog's config. buildContent (width)
 * then lays everything out for one width: it records each paragraph as a laid-out text block,
 * places the child components, fills in the two card rectangles and sizes the component. paint
 * draws the cards and then the blocks, so nothing shows until buildContent has run. Text blocks
 * take their colours when they are laid out, while applyColours sets the colours of the child
 * components.
 */
#include "HelpDialog.h"

#include "ColourMeasures.h"
#include "DialogDrawing.h"
#include "Fonts.h"
#include "Palette.h"
#include "../services/MakerAddresses.h"
#include "../services/TelemetryClient.h"

namespace tavoli
{
    using namespace theme;

    namespace
    {
        juce::Colour slotColour (int slot)   { return currentPalette().colour (slot); }
        juce::Colour headingColour()         { return textColourFor (currentPalette().accentColour); }
        juce::Colour bodyColour()            { return textColourFor (slotColour (subtext1)); }
    }

    HelpDialog::Content::Content (HelpDialog& owner)
        : dialog (owner)
    {
        const auto& maker = web::makerAddresses();

        // All five links share the bold 14 pt font and the hand cursor; downloadLink gets no
        // address here.
        for (auto* link : { &downloadLink, &mcpLink, &termsLink, &noticesLink, &extraLink })
        {
            addAndMakeVisible (*link);
            link->setTextFont (fonts::make (14.0f, juce::Font::bold), juce::Justification::centredLeft);
            link->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        }

        downloadLink.setButtonText ("Download update");
        mcpLink.setButtonText ("Set up Tavoli MCP");
        mcpLink.setAddress (maker.sitePage ("/mcp/"));
        termsLink.setButtonText ("Terms & Privacy");
        termsLink.setAddress (maker.sitePage ("/terms/"));
        noticesLink.setButtonText ("Third-party notices");
        noticesLink.setAddress (maker.sitePage ("/terms/#third-party-notices"));
        // buildContent hides this link when the configured URL is empty.
        extraLink.setButtonText (dialog.config.extraLinkText);
        extraLink.setAddress (dialog.config.extraLinkUrl);

        telemetryToggle.setButtonText ("Help improve " + dialog.config.productName);
        telemetryToggle.setTooltip (TelemetryClient::consentDescription());
        // The new toggle state reaches the dialog only when a callback is set; otherwise a click
        // changes just the toggle.
        telemetryToggle.onClick = [this]
        {
            if (dialog.onTelemetryToggled)
                dialog.onTelemetryToggled (telemetryToggle.getToggleState());
        };

        addAndMakeVisible (telemetryToggle);
        addAndMakeVisible (copyIdButton);
        copyIdButton.setTooltip ("Copy this " + dialog.config.productName + " MCP instance ID");
        copyIdButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
        copyIdButton.onClick = [this] { copyId(); };

        instanceIdLabel.setFont (fonts::make (13.0f));
        instanceIdLabel.setBorderSize ({ 0, 0, 0, 0 });
        instanceIdLabel.setTitle ("Current instance ID");
        addAndMakeVisible (instanceIdLabel);

        applyColours();
    }

    HelpDialog::Content::~Content() = default;

    void HelpDialog::Content::setInstanceId (const juce::String& id)
    {
        // Kept apart from the label's text for copyId; the label is updated without notifying its
        // listeners.
        instanceId = id;
        instanceIdLabel.setText (id, juce::dontSendNotification);
    }

    void HelpDialog::Content::copyId()
    {
        // With no ID yet, nothing is copied and the button keeps its text.
        if (instanceId.isEmpty())
            return;

        juce::SystemClipboard::copyTextToClipboard (instanceId);
        copyIdButton.setButtonText ("Copied");

        // The SafePointer becomes null if the content is deleted within the 1200 ms, and the reset
        // is then skipped. Every click starts its own timer, so the first timer can reset the text
        // early.
        juce::Timer::callAfterDelay (1200, [safe = juce::Component::SafePointer<Content> (this)]
        {
            if (safe != nullptr)
                safe->copyIdButton.setButtonText ("Copy ID");
        });
    }

    void HelpDialog::Content::applyColours()
    {
        // downloadLink is left out because it is coloured from the pink slot, matching the update
        // card's outline.
        for (auto* link : { &mcpLink, &termsLink, &noticesLink, &extraLink })
            link->setColour (juce::HyperlinkButton::textColourId, textColourFor (currentPalette().accentColour));

        downloadLink.setColour (juce::HyperlinkButton::textColourId, textColourFor (slotColour (pink)));
        instanceIdLabel.setColour (juce::Label::textColourId, slotColour (text));
    }

    int HelpDialog::Content::addTextBlock (const juce::String& text, int x, int y, int width, float height,
                                           juce::Colour colour, bool bold)
    {
        // The width is clamped to at least 1, so a very narrow column still lays out.
        auto layout = dialog::layoutText (text, fonts::make (height, bold ? juce::Font::bold : juce::Font::plain), colour,
                                          (float) std::max (width, 1), 1.0f);
        // Rounded up so the next block never overlaps, e.g. 37.2 becomes 38.
        const auto laidOut = (int) std::ceil (layout->getHeight());
        blocks.push_back ({ std::move (layout), (float) x, (float) y, (float) width, (float) laidOut });
        return laidOut;
    }

    void HelpDialog::Content::buildContent (int width)
    {
        const auto& config = dialog.config;
        // 20 px margins on both sides: a width of 300 gives a column of 260, and any width up to
        // 40 gives 1.
        const auto cw = std::max (width - 40, 1);
        auto y = 20;

        // A paragraph of the column; an empty one takes no room, its gap included.
        const auto paragraph = [&] (const juce::String& text, float height, juce::Colour colour, bool bold, int gap)
        {
            if (text.isNotEmpty())
                y += addTextBlock (text, 20, y, cw, height, colour, bold) + gap;
        };

        // Dropping the previous build's blocks keeps a rebuild from drawing text twice.
        blocks.clear();
        downloadLink.setVisible (updateVersion.isNotEmpty());
        updateCard = {};

        if (updateVersion.isNotEmpty())
        {
            // Wide: the link sits on the heading's row in a 64 px card. Narrow: the link goes
            // below the text in a 90 px card. With cw 500, the text width is 332 and the link
            // starts at x 370.
            const auto wide = cw >= 480;
            updateCard = { 20, 20, cw, wide ? 64 : 90 };
            const auto tw = wide ? cw - 168 : cw - 24;
            const auto h1 = addTextBlock ("Update available: v" + updateVersion, 32, 30, tw, 15.0f, slotColour (text), true);
            // The second line starts 4 px below the first block, which begins at y 30.
            addTextBlock ("Download the latest " + config.productName + " version.", 32, h1 + 34, tw, 13.0f, bodyColour(), false);
            downloadLink.setBounds (BrowserLink::boundsAround (wide ? juce::Rectangle<int> (cw - 130, 40, 138, 24)
                                                                  : juce::Rectangle<int> (32, 78, 138, 24)));
            // Content resumes 24 px below the card: 20 + 64 + 24 = 108 when wide.
            y = updateCard.getHeight() + 44;
        }

        // Labels take two fifths of the column, capped at 220: cw 400 gives 160, cw 800 gives 220.
        const auto labelWidth = std::min (2 * cw / 5, 220);

        for (const auto& section : config.sections)
        {
            paragraph (section.title, 18.0f, headingColour(), true, 8);
            paragraph (section.body, 14.0f, bodyColour(), false, 12);

            for (const auto& [label, text] : section.items)
            {
                const auto lh = addTextBlock (label, 20, y, labelWidth - 12, 14.0f, slotColour (theme::text), false);
                const auto th = addTextBlock (text, labelWidth + 20, y, cw - labelWidth, 14.0f, slotColour (theme::text), false);
                // A row is as tall as its taller cell, at least 22 px, plus 2 px of spacing.
                y += std::max ({ lh, th, 22 }) + 2;
            }

            y += 12;
        }

        const auto hasMcp = config.mcpText.isNotEmpty();
        mcpCard = {};

        for (juce::Component* c : { (juce::Component*) &mcpLink, (juce::Component*) &copyIdButton, (juce::Component*) &instanceIdLabel })
            c->setVisible (hasMcp);

        if (hasMcp)
        {
            paragraph ("Tavoli MCP", 18.0f, headingColour(), true, 8);
            paragraph (config.mcpText, 14.0f, bodyColour(), false, 12);

            const auto narrow = cw < 420;
            // Narrow: the copy button drops below the ID at y + 56, so the card is 88 px tall
            // instead of 58.
            mcpCard = { 20, y, cw, narrow ? 88 : 58 };
            addTextBlock ("Current instance ID", 32, y + 8, cw - 24, 12.0f, slotColour (subtext0), true);
            instanceIdLabel.setBounds (32, y + 28, narrow ? cw - 24 : cw - 112, 18);
            // The button spans cw − 68 to cw + 8, which ends 12 px inside the card's right edge at
            // cw + 20.
            copyIdButton.setBounds (cw - 68, narrow ? y + 56 : y + 17, 76, 24);
            mcpLink.setBounds (BrowserLink::boundsAround ({ 20, y + mcpCard.getHeight() + 8, 190, 24 }));
            y += mcpCard.getHeight() + 56;
        }

        paragraph ("Privacy", 18.0f, headingColour(), true, 8);
        // The toggle takes a 24 px row at the current y, and the next line advances past it by 32.
        telemetryToggle.setBounds (focus::roomForRing ({ 20, y, cw, 24 }, 0, 2));   // room above and below for its ring
        y += 32;
        paragraph (TelemetryClient::consentDescription(), 14.0f, bodyColour(), false, 12);
        termsLink.setBounds (BrowserLink::boundsAround ({ 20, y, 160, 24 }));
        y += 48;

        paragraph ("Third-party notices", 18.0f, headingColour(), true, 8);
        // The fixed JUCE credit always appears, followed by the configured credits when there are
        // any.
        paragraph (config.creditsText.isNotEmpty() ? "Built with JUCE. " + config.creditsText : juce::String ("Built with JUCE."),
                   14.0f, bodyColour(), false, 12);

        // Visibility is set before it is tested, so the layout only makes room for a link that
        // shows.
        extraLink.setVisible (config.extraLinkUrl.isNotEmpty());

        if (extraLink.isVisible())
        {
            extraLink.setBounds (BrowserLink::boundsAround ({ 20, y, cw, 24 }));
            y += 32;
        }

        noticesLink.setBounds (BrowserLink::boundsAround ({ 20, y, 180, 24 }));

        // The height leaves 44 px below the notices link's top: 24 for the link and 20 of margin.
        setSize (width, y + 44);
        repaint();
    }

    void HelpDialog::Content::paint (juce::Graphics& g)
    {
        const auto drawCard = [&g] (juce::Rectangle<int> card, juce::Colour outline)
        {
            // A card that buildContent reset to empty is skipped.
            if (card.getWidth() <= 0 || card.getHeight() <= 0)
                return;

            g.setColour (slotColour (surface0));
            g.fillRoundedRectangle (card.toFloat(), 6.0f);
            g.setColour (outline);
            g.drawRoundedRectangle (dialog::strokeArea (card), 6.0f, 1.0f);
        };

        drawCard (updateCard, textColourFor (slotColour (pink)));
        drawCard (mcpCard, slotColour (surface2));

        // Blocks are drawn after the cards so the text sits on top of them.
        for (const auto& block : blocks)
            block.layout->draw (g, { block.x, block.y, block.width, block.height });
    }
}
