#pragma once

#include "KeyboardFocusMarker.h"
#include "RoundedShapes.h"
#include "../services/MakerAddresses.h"
#include "../services/SupportRequestClient.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tavoli
{
    /** The in-editor form for contacting the maker's support: a card over a dimmed picture of
        the editor with a reply address, a description, an optional project snapshot, "Cancel"
        and "Send to TAVOLI". It checks the input, sends one request at a time through its own
        support client and shows the outcome. Hidden until the owner opens it. */
    class SupportDialog : public juce::Component
    {
    public:
        struct Config
        {
            juce::String productId;
            juce::String productName;
            juce::String version;
            juce::String pluginFormat;
            juce::String projectToggleText { "Include current project JSON" };
            juce::String endpoint { web::makerAddresses().serviceBase + "/api/plugin-support" };
            std::function<juce::String()> dawNameProvider;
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

        class RoundedInputLookAndFeel : public theme::RoundedShapes<juce::LookAndFeel_V4>
        {
        public:
            void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
            void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
        };

        explicit SupportDialog (Config config);
        ~SupportDialog() override;

        /** Clears and shows the form over a picture of what lies beneath it, the reply address
            filled in; a request still running is abandoned. */
        void open (const juce::String& prefillEmail);

        /** Abandons a running request and hides the form; the fields keep their text. */
        void close();

        /** Returns the project JSON when the toggle is on; may be empty. */
        std::function<juce::String()> snapshotProvider;

        /** Called after the form hid itself; may be empty. */
        std::function<void()> onClose;

        void lookAndFeelChanged() override;
        void paint (juce::Graphics& g) override;

        /** Escape closes the form; Tab and Shift+Tab stay among its controls, Return and Space
            are kept. */
        bool keyPressed (const juce::KeyPress& key) override;
        void resized() override;

        //==============================================================================
        juce::TextEditor& getEmailEditor() noexcept             { return emailEditor; }
        juce::TextEditor& getMessageEditor() noexcept           { return messageEditor; }
        juce::ToggleButton& getIncludeProjectToggle() noexcept  { return includeProjectToggle; }
        juce::TextButton& getCancelButton() noexcept            { return cancelButton; }
        juce::TextButton& getSendButton() noexcept              { return sendButton; }
        const juce::String& getStatusText() const noexcept      { return statusText; }
        bool isStatusError() const noexcept                     { return statusIsError; }
        bool wasSent() const noexcept                           { return sent; }
        bool hasBackdrop() const noexcept                       { return backdrop.isValid(); }
        juce::Rectangle<int> getCardBounds() const;
        juce::Rectangle<int> getStatusArea() const noexcept     { return statusArea; }
        juce::Rectangle<int> getFootnoteArea() const noexcept   { return footnoteArea; }
        juce::Rectangle<int> getReplyLabelArea() const noexcept     { return replyLabelArea; }
        juce::Rectangle<int> getMessageLabelArea() const noexcept   { return messageLabelArea; }

        static constexpr const char* invalidEmailMessage = "Enter a valid reply email.";
        static constexpr const char* shortMessageMessage = "Describe the issue in at least 10 characters.";
        static constexpr const char* noProjectMessage = "The current project could not be captured.";
        static constexpr const char* busyMessage = "A support request is already being sent.";
        static constexpr const char* sendingMessage = "Sending securely...";

    private:
        void sendRequest();
        void showResult (const SupportResponse& response);
        void applyTheme();
        void setControlsEnabled (bool enabled);
        void showError (const juce::String& message);
        void dropBackdrop();

        Config config;
        SupportRequestClient client;
        DialogButtonLookAndFeel buttonLookAndFeel;
        ToggleLookAndFeel toggleLookAndFeel;
        RoundedInputLookAndFeel inputLookAndFeel;
        juce::TextEditor emailEditor { "Reply email" };
        juce::TextEditor messageEditor { "Problem description" };
        KeyboardFocusMarker<juce::ToggleButton> includeProjectToggle;
        KeyboardFocusMarker<juce::TextButton> cancelButton { "Cancel" };
        KeyboardFocusMarker<juce::TextButton> sendButton { "Send to TAVOLI" };
        juce::String statusText;
        juce::Image backdrop;
        bool statusIsError = false;
        bool sent = false;
        juce::Rectangle<int> replyLabelArea, messageLabelArea, footnoteArea, statusArea;

        // Advanced by each open and each send: a reply to an earlier request is not shown.
        juce::uint32 requestSerial = 0;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SupportDialog)
    };
}
