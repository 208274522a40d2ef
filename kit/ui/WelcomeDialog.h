#pragma once

#include "BrowserLink.h"
#include "../services/TelemetryClient.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tavoli
{
    /** The first-run card over the whole editor: the product's name and description, what the
        anonymous heartbeat sends, a consent toggle that starts on, the terms link and
        "Continue", which records the choice and the seen welcome version through the telemetry
        client, hides the card and tells the owner. Hidden until showIfNeeded finds it due. */
    class WelcomeDialog : public juce::Component
    {
    public:
        struct Config
        {
            juce::String description;   // one or two sentences under the title
            juce::String termsUrl;      // the maker's terms and privacy page
        };

        class DialogButtonLookAndFeel : public juce::LookAndFeel_V4
        {
        public:
            void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                                       bool highlighted, bool down) override;
            void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
        };

        class ToggleLookAndFeel : public juce::LookAndFeel_V4
        {
        public:
            void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;
        };

        /** "Terms & Privacy", drawn bold in the link colour, brighter under the mouse. */
        class LinkButton : public BrowserLink
        {
        public:
            void paintButton (juce::Graphics&, bool highlighted, bool down) override;
        };

        WelcomeDialog (TelemetryClient& telemetryClient, Config config);
        ~WelcomeDialog() override;

        /** Shows the card with the toggle on when the telemetry client says the welcome is due;
            otherwise changes nothing. */
        bool showIfNeeded();

        /** Called after Continue with the toggle's state. */
        std::function<void (bool consent)> onFinished;

        /** The card inside the given area (the component's local bounds). */
        juce::Rectangle<int> cardBounds (juce::Rectangle<int> area) const;

        /** The link's colour under the mouse. */
        static juce::Colour linkHoverColour();

        void lookAndFeelChanged() override;
        void paint (juce::Graphics& g) override;
        void resized() override;

        /** Tab and Shift+Tab stay among the card's controls; Return and Space are kept. */
        bool keyPressed (const juce::KeyPress& key) override;

        juce::ToggleButton& getConsentToggle() noexcept    { return consentToggle; }
        LinkButton& getTermsLink() noexcept                { return termsLink; }
        juce::TextButton& getContinueButton() noexcept     { return continueButton; }
        const juce::String& getProductName() const noexcept   { return productName; }

        juce::Rectangle<int> getDescriptionArea() const noexcept      { return descriptionArea; }
        juce::Rectangle<int> getPrivacyHeadingArea() const noexcept   { return privacyHeadingArea; }
        juce::Rectangle<int> getConsentTextArea() const noexcept      { return consentTextArea; }

    private:
        void applyColours();
        void finish();

        TelemetryClient& telemetry;
        juce::String productName;
        juce::String description;
        DialogButtonLookAndFeel buttonLookAndFeel;
        ToggleLookAndFeel toggleLookAndFeel;
        KeyboardFocusMarker<juce::ToggleButton> consentToggle;
        LinkButton termsLink;
        KeyboardFocusMarker<juce::TextButton> continueButton { "Continue" };
        juce::Rectangle<int> descriptionArea, privacyHeadingArea, consentTextArea;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WelcomeDialog)
    };
}
