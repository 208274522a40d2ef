#pragma once

#include "BrowserLink.h"
#include "RoundedShapes.h"
#include "SmoothViewport.h"
#include "ScopedTooltipWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace tavoli
{
    /** The kit's help and privacy panel, laid over the whole editor: a dimmed backdrop and a
        centred rounded panel with a header (title, links to the maker's site, community,
        support and the product's guide, "Close"), a scrolling body (update notice, the
        product's help sections, the optional MCP block, the consent toggle, the notices) and a
        footer with the version. It knows nothing of any product: everything product-specific
        comes in its configuration. Every link opens through the kit's browser launcher. */
    class HelpDialog : public juce::Component
    {
    public:
        /** One help section: an optional heading, an optional paragraph (a line feed starts a
            new line) and an optional two-column table of label and text. */
        struct Section
        {
            juce::String title;
            juce::String body;
            std::vector<std::pair<juce::String, juce::String>> items;
        };

        struct Config
        {
            juce::String productName;
            juce::String version;
            juce::String guideUrl;          // empty hides "Documentation"
            std::vector<Section> sections;
            juce::String mcpText;           // empty hides the MCP block
            juce::String creditsText;
            juce::String extraLinkText;
            juce::String extraLinkUrl;      // empty hides the extra link
        };

        class LookAndFeel : public theme::RoundedShapes<juce::LookAndFeel_V4>
        {
        public:
            LookAndFeel()   { applyColours(); }

            /** The palette's colours with the dialog's buttons and toggle. */
            void applyColours();

            void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                                       bool highlighted, bool down) override;
            juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
        };

        /** The scrolling body: texts laid out once per width and painted from the stored
            layouts, with the links, the consent toggle and "Copy ID" placed between them. */
        class Content : public juce::Component
        {
        public:
            /** One laid-out text and the area it is drawn into, in content coordinates. */
            struct TextBlock
            {
                std::unique_ptr<juce::TextLayout> layout;
                float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
            };

            explicit Content (HelpDialog& owner);
            ~Content() override;

            /** Lays everything out for the width and sets the content's size. */
            void buildContent (int width);

            /** Lays out one text and appends it; returns its height in whole pixels. */
            int addTextBlock (const juce::String& text, int x, int y, int width, float height, juce::Colour colour, bool bold);

            void applyColours();
            void paint (juce::Graphics& g) override;

            /** The MCP instance identifier that "Copy ID" copies; blank until set. */
            void setInstanceId (const juce::String& id);

            juce::String updateVersion;
            juce::String instanceId;
            BrowserLink downloadLink;
            KeyboardFocusMarker<juce::ToggleButton> telemetryToggle;
            KeyboardFocusMarker<juce::TextButton> copyIdButton { "Copy ID" };
            juce::Label instanceIdLabel;
            HelpDialog& dialog;
            std::vector<TextBlock> blocks;
            juce::Rectangle<int> updateCard;
            juce::Rectangle<int> mcpCard;
            BrowserLink mcpLink;
            BrowserLink termsLink;
            BrowserLink noticesLink;
            BrowserLink extraLink;

        private:
            void copyId();

            JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Content)
        };

        explicit HelpDialog (Config configToUse);
        ~HelpDialog() override;

        /** Shows the update notice for the version when the download address is one the kit
            may open, and hides it otherwise; rebuilds the body at once. */
        void setUpdateInfo (const juce::String& version, const juce::String& downloadUrl);

        /** The panel inside the dialog's bounds. */
        juce::Rectangle<int> getPanelBounds() const;

        const Config& getConfig() const noexcept   { return config; }

        std::function<void()> onClose;
        std::function<void()> onContactSupport;
        std::function<void (bool enabled)> onTelemetryToggled;

        void lookAndFeelChanged() override;
        void paint (juce::Graphics& g) override;

        /** Escape closes the panel; Tab and Shift+Tab stay among its controls, Return and Space
            are kept; the other keys scroll the body. */
        bool keyPressed (const juce::KeyPress& key) override;
        void resized() override;

        juce::TextButton& getCloseButton() noexcept               { return closeButton; }
        juce::DrawableButton& getWebsiteButton() noexcept         { return websiteButton; }
        juce::DrawableButton& getDiscordButton() noexcept         { return discordButton; }
        juce::DrawableButton& getEmailButton() noexcept           { return emailButton; }
        juce::DrawableButton& getDocumentationButton() noexcept   { return documentationButton; }
        SmoothViewport& getViewport() noexcept                    { return viewport; }

    private:
        void applyThemeColours();
        void configureLinkButton (juce::DrawableButton& button, const juce::String& tooltip, const juce::String& address);
        void hideAndTellOwner();
        void rebuildContent();

    public:
        LookAndFeel lookAndFeel;

    private:
        Config config;

    public:
        Content content;

    private:
        SmoothViewport viewport;
        KeyboardFocusMarker<juce::TextButton> closeButton { "Close" };
        KeyboardFocusMarker<juce::DrawableButton> websiteButton { "Website", juce::DrawableButton::ImageFitted };
        KeyboardFocusMarker<juce::DrawableButton> discordButton { "Discord", juce::DrawableButton::ImageFitted };
        KeyboardFocusMarker<juce::DrawableButton> emailButton { "Email", juce::DrawableButton::ImageFitted };
        KeyboardFocusMarker<juce::DrawableButton> documentationButton { "Documentation", juce::DrawableButton::ImageFitted };
        ScopedTooltipWindow tooltipWindow { this, 700 };
        bool destroying = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HelpDialog)
    };
}
