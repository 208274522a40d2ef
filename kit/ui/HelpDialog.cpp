/*
 * Builds and lays out the help panel that covers the editor. The constructor wires the header's
 * link buttons, Close, the viewport around the content and the tooltip window to the dialog's own
 * LookAndFeel. resized places the panel from getPanelBounds, the icons leftward from Close and the
 * viewport between header and footer, then rebuilds the content at the viewport's width; paint
 * draws backdrop, panel, bands, title and version in the same geometry. lookAndFeelChanged
 * recolours everything and rebuilds, and Close or Escape hides the panel and calls onClose.
 */
#include "HelpDialog.h"

#include "ColourMeasures.h"
#include "DialogDrawing.h"
#include "Fonts.h"
#include "KeyboardScope.h"
#include "Palette.h"
#include "../services/MakerAddresses.h"
#include "../services/WebAddress.h"

namespace tavoli
{
    using namespace theme;

    namespace
    {
        // resized and paint both use these heights, so the bands drawn and the viewport placed
        // stay in step.
        constexpr int headerHeight = 55, footerHeight = 38;

        // Read from the current palette on each call, so colours follow a theme change.
        juce::Colour slotColour (int slot)   { return currentPalette().colour (slot); }
        juce::Colour accent()                { return currentPalette().accentColour; }

        // The icons are drawn in this colour and recoloured from the palette.
        const juce::Colour iconInk (0xffcad3f5);

        const char* const websiteIcon =
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#cad3f5" stroke-width="1.8">)"
            R"(<circle cx="12" cy="12" r="8.5"/><path d="M3.5 12h17M12 3.5c4.5 5 4.5 12 0 17-4.5-5-4.5-12 0-17z"/></svg>)";

        const char* const discordIcon =
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#cad3f5" stroke-width="1.8">)"
            R"(<path d="M7.5 7.5c3-1.2 6-1.2 9 0 1.3 2.1 2 4.4 2.1 7-1.1.9-2.2 1.5-3.4 1.9l-.9-1.3c-1.5.4-3.1.4-4.6 0l-.9 1.3c-1.2-.4-2.3-1-3.4-1.9.1-2.6.8-4.9 2.1-7z"/>)"
            R"(<circle cx="9.5" cy="12" r="1" fill="#cad3f5"/><circle cx="14.5" cy="12" r="1" fill="#cad3f5"/></svg>)";

        const char* const emailIcon =
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#cad3f5" stroke-width="1.8">)"
            R"(<rect x="4" y="6" width="16" height="12" rx="2"/><path d="m5 8 7 5 7-5"/></svg>)";

        const char* const documentationIcon =
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#cad3f5" stroke-width="1.8" stroke-linejoin="round">)"
            R"(<path d="M4 5.5c3 0 5 .7 8 2.3v11c-3-1.6-5-2.3-8-2.3zm16 0c-3 0-5 .7-8 2.3v11c3-1.6 5-2.3 8-2.3z"/></svg>)";

        // An icon that does not parse leaves its button without images.
        void setSvgIcon (juce::DrawableButton& button, const char* svg)
        {
            const auto xml = juce::XmlDocument::parse (svg);
            auto normal = xml != nullptr ? juce::Drawable::createFromSVG (*xml) : nullptr;

            if (normal == nullptr)
                return;

            // The copy is taken before recolouring, so normal gets the text colour and hover, also
            // used for the pressed state, a colour readable on the accent.
            auto hover = normal->createCopy();
            normal->replaceColour (iconInk, slotColour (text));
            hover->replaceColour (iconInk, textColourFor (accent()));
            button.setImages (normal.get(), hover.get(), hover.get());
        }
    }

    //==============================================================================
    HelpDialog::HelpDialog (Config configToUse)
        : config (std::move (configToUse)),
          content (*this)
    {
        setLookAndFeel (&lookAndFeel);
        setWantsKeyboardFocus (true);
        setInterceptsMouseClicks (true, true);
        focus::keepTabInside (*this);
        setTitle ("Help & Privacy");

        tooltipWindow.setLookAndFeel (&lookAndFeel);
        tooltipWindow.setOpaque (false);

        // false: the viewport does not own the content, which is a member of this dialog.
        viewport.setViewedComponent (&content, false);
        viewport.permissions = { true, false };
        // Vertical scroll bar shown when needed, never a horizontal one; vertical scrolling is
        // allowed without a bar.
        viewport.setScrollBarsShown (true, false, true, false);
        viewport.setSingleStepSizes (16, 48);
        viewport.setScrollBarThickness (6);
        viewport.setWantsKeyboardFocus (false);   // the panel passes it the scrolling keys

        addAndMakeVisible (viewport);
        addAndMakeVisible (closeButton);
        closeButton.onClick = [this] { hideAndTellOwner(); };

        const auto& maker = web::makerAddresses();
        configureLinkButton (websiteButton, "Open Tavoli website", maker.sitePage ("/"));
        configureLinkButton (discordButton, "Join Tavoli on Discord", maker.communityInvite);
        // The empty address makes the generic click do nothing; onClick is replaced just below.
        configureLinkButton (emailButton, "Contact TAVOLI support", {});
        emailButton.onClick = [this]
        {
            // The owner's handler wins; without one the maker's contact page opens.
            if (onContactSupport)
                onContactSupport();
            else
                web::openInBrowser (web::makerAddresses().sitePage ("/contact/"));
        };
        configureLinkButton (documentationButton, "Open " + config.productName + " user guide", config.guideUrl);
        // Without a guide the button is hidden, and resized also leaves out its slot.
        documentationButton.setVisible (config.guideUrl.isNotEmpty());

        closeButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);

        // Tab reads the header as it is laid out: the icons, then Close, then the body.
        int order = 0;
        // Focus order runs 1 to 5 in the listed order.
        for (auto* button : std::initializer_list<juce::Button*> { &websiteButton, &discordButton, &emailButton,
                                                                   &documentationButton, &closeButton })
            button->setExplicitFocusOrder (++order);

        applyThemeColours();
    }

    HelpDialog::~HelpDialog()
    {
        // setLookAndFeel (nullptr) below calls lookAndFeelChanged; this flag makes it return
        // before recolouring or rebuilding a dialog being torn down.
        destroying = true;
        viewport.setViewedComponent (nullptr, false);
        tooltipWindow.setLookAndFeel (nullptr);
        setLookAndFeel (nullptr);
    }

    // Links open through the kit's launcher, never through a shell.
    void HelpDialog::configureLinkButton (juce::DrawableButton& button, const juce::String& tooltip, const juce::String& address)
    {
        button.setTooltip (tooltip);
        button.setEdgeIndent (2);
        button.setMouseCursor (juce::MouseCursor::PointingHandCursor);
        // The address is captured by value; an empty one does nothing.
        button.onClick = [address]
        {
            if (address.isNotEmpty())
                web::openInBrowser (address);
        };
        addAndMakeVisible (button);
    }

    void HelpDialog::hideAndTellOwner()
    {
        // Only hides; whatever else closing means is left to onClose.
        setVisible (false);

        if (onClose)
            onClose();
    }

    void HelpDialog::setUpdateInfo (const juce::String& version, const juce::String& downloadUrl)
    {
        // An address the kit would refuse to open shows no notice at all.
        content.updateVersion = downloadUrl.isNotEmpty() && web::isAllowedAddress (downloadUrl) ? version : juce::String();
        // The address is kept even when the notice is hidden.
        content.downloadLink.setAddress (downloadUrl);
        // resized rebuilds the body, so the notice shows or disappears at once.
        resized();
    }

    //==============================================================================
    void HelpDialog::applyThemeColours()
    {
        lookAndFeel.applyColours();
        viewport.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, accent());
        content.applyColours();

        // Icons are rebuilt from their strings each time so they take the current palette.
        setSvgIcon (websiteButton, websiteIcon);
        setSvgIcon (discordButton, discordIcon);
        setSvgIcon (emailButton, emailIcon);
        setSvgIcon (documentationButton, documentationIcon);
    }

    void HelpDialog::rebuildContent()
    {
        // The body is laid out 12 pixels narrower than the viewport, never under 1 pixel.
        content.buildContent (std::max (viewport.getWidth() - 12, 1));
    }

    void HelpDialog::lookAndFeelChanged()
    {
        juce::Component::lookAndFeelChanged();

        if (destroying)
            return;

        applyThemeColours();

        // Before the first layout the viewport has no width; resized builds the content then.
        if (viewport.getWidth() > 0)
            rebuildContent();

        repaint();
    }

    //==============================================================================
    juce::Rectangle<int> HelpDialog::getPanelBounds() const
    {
        const auto w = getWidth(), h = getHeight();
        // The margin is a twelfth of the shorter side, at most 40, and the panel is at most 880 by
        // 680, centred: 1200 by 800 gives margin 40 and a panel at 160, 60 sized 880 by 680.
        const auto m = std::min (std::min (w, h) / 12, 40);
        const auto areaWidth = std::max (w - 2 * m, 0), areaHeight = std::max (h - 2 * m, 0);
        const auto pw = std::min (areaWidth, 880), ph = std::min (areaHeight, 680);

        return { m + (areaWidth - pw) / 2, m + (areaHeight - ph) / 2, pw, ph };
    }

    void HelpDialog::resized()
    {
        const auto panel = getPanelBounds();
        const auto px = panel.getX(), py = panel.getY(), pw = panel.getWidth(), ph = panel.getHeight();

        const auto header = std::min (ph, headerHeight);
        const auto rest = ph - header;
        // 25 pixels on each side, so Close ends 25 pixels before the panel's right edge.
        const auto inner = std::max (pw - 50, 0);

        closeButton.setBounds (px + inner - 43, py + 15, 68, 24);

        const auto compact = pw < 560;
        const auto size = compact ? 20 : 24;
        const auto step = compact ? 24 : 30;
        const auto hasGuide = config.guideUrl.isNotEmpty();
        // With full-size step 30 and four icons, the first starts 132 pixels left of Close and the
        // last ends 18 pixels before it.
        auto x = closeButton.getX() - (hasGuide ? 4 : 3) * step - 12;
        const auto y = closeButton.getY() + closeButton.getHeight() / 2 - size / 2;

        for (auto* button : { &websiteButton, &discordButton, &emailButton, &documentationButton })
        {
            if (button == &documentationButton && ! hasGuide)
                continue;

            button->setBounds (x, y, size, size);
            x += step;
        }

        const auto footer = std::min (rest, footerHeight);
        // The viewport sits 10 pixels inside the panel between header and footer, never negative
        // in size.
        viewport.setBounds (px + 10, py + header + 10, std::max (pw - 20, 0), std::max (rest - footer - 20, 0));

        // Rebuilt at each layout because the viewport's width may have changed.
        rebuildContent();
        repaint();
    }

    void HelpDialog::paint (juce::Graphics& g)
    {
        const auto& p = currentPalette();
        const auto panel = getPanelBounds();
        const auto px = panel.getX(), py = panel.getY(), pw = panel.getWidth(), ph = panel.getHeight();

        g.fillAll (dialog::backdropColour());

        const auto f = dialog::strokeArea (panel);
        g.setColour (p.colour (base));
        g.fillRoundedRectangle (f, 6.0f);

        dialog::fillBand (g, f.withHeight (54.5f), true, p.colour (mantle));

        // Without room before the icons the title would shrink to an ellipsis over them.
        if (const auto titleWidth = websiteButton.getX() - (px + 25) - 8; titleWidth >= 1)
        {
            g.setColour (p.colour (text));
            g.setFont (fonts::make (22.0f, juce::Font::bold));
            // The title fills the space up to the first icon less 8 pixels and may squeeze to 75 %
            // width before truncating.
            g.drawFittedText ("Help & Privacy", px + 25, py, titleWidth, headerHeight, juce::Justification::centredLeft, 1, 0.75f);
        }

        const auto t = py + ph - footerHeight;
        dialog::fillBand (g, { f.getX(), (float) t, f.getWidth(), std::max (f.getBottom() - (float) t, 0.0f) }, false,
                          p.colour (mantle));

        g.setColour (p.colour (surface2).withMultipliedAlpha (0.5f));
        g.drawHorizontalLine (t, (float) px, (float) (px + pw));

        // The version box is at most 90 pixels, right-aligned 25 pixels from the panel's edge.
        const auto vw = std::min (std::max (pw - 50, 0), 90);
        g.setColour (p.colour (subtext0));
        g.setFont (fonts::make (12.0f));
        g.drawText ("v" + config.version, px + pw - 25 - vw, t, vw, footerHeight, juce::Justification::centredRight, true);

        g.setColour (p.colour (overlay2));
        g.drawRoundedRectangle (f, 6.0f, 1.0f);
    }

    bool HelpDialog::keyPressed (const juce::KeyPress& key)
    {
        const auto mods = key.getModifiers();

        // Only an Escape without Shift, Ctrl or Alt closes the panel.
        if (key.getKeyCode() == juce::KeyPress::escapeKey && ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown())
        {
            hideAndTellOwner();
            return true;
        }

        // The viewport gets the key first; only if it declines does the focus helper decide.
        return viewport.keyPressed (key) || focus::keepOverlayKey (*this, key);
    }

    //==============================================================================
    void HelpDialog::LookAndFeel::applyColours()
    {
        const auto& p = currentPalette();

        // The palette's base colours come first, then the dialog's own button and toggle colours
        // over them.
        applyToLookAndFeel (*this);
        setColour (juce::TextButton::buttonColourId, p.colour (surface0));
        setColour (juce::TextButton::textColourOffId, p.colour (text));
        setColour (juce::TextButton::textColourOnId, p.colour (text));
        setColour (juce::ToggleButton::textColourId, p.colour (text));
        setColour (juce::ToggleButton::tickColourId, textColourFor (p.accentColour));
    }

    void HelpDialog::LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                        bool highlighted, bool down)
    {
        const auto b = dialog::strokeArea (button.getLocalBounds());

        auto fill = slotColour (surface0);
        // A pressed button moves twice as far toward the text colour as a hovered one.
        if (down)               fill = dialog::towardText (fill, 0.16f);
        else if (highlighted)   fill = dialog::towardText (fill, 0.08f);

        g.setColour (fill);
        g.fillRoundedRectangle (b, 4.0f);

        g.setColour (slotColour (surface2).withMultipliedAlpha (0.6f));
        g.drawRoundedRectangle (b, 4.0f, 1.0f);
    }

    juce::Font HelpDialog::LookAndFeel::getTextButtonFont (juce::TextButton&, int)
    {
        // The same 13-pixel font at any button height.
        return fonts::make (13.0f);
    }
}
