#pragma once

#include "NoteSpiral.h"
#include "kit/ui/BrandTitle.h"
#include "kit/ui/RoundedShapes.h"
#include "processor/TenuvoProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** Sostra's editor: a header with the brand title and the help button, a card with the
    held-notes spiral beside the title, description, status line and update notice, and a
    bottom row with "Enabled", two hint lines and "Re-arm Notes". Everything lives in one
    content wrapper laid out at 460 x 378 and drawn through a single scale transform. */
class TenuvoEditor : public juce::AudioProcessorEditor,
                     public juce::ChangeListener,
                     public juce::Timer
{
public:
    static constexpr int logicalWidth = 460;
    static constexpr int logicalHeight = 378;

    /** The logical-size content; every control lives in it. */
    class ContentWrapper : public juce::Component
    {
    public:
        ~ContentWrapper() override;
        void paint (juce::Graphics& g) override;
        void resized() override;

        TenuvoEditor* owner = nullptr;
        juce::Rectangle<int> card;   // painted behind the spiral and the text
    };

    /** The update link under the status line. */
    class UpdateNoticeButton : public juce::HyperlinkButton
    {
    public:
        ~UpdateNoticeButton() override;
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

        /** Opens the address through the kit's browser launcher, never through a shell. */
        void clicked() override;

        int textIndent = 1;
    };

    /** The resize grip, the one control in window pixels. */
    class ScaleCorner : public juce::ResizableCornerComponent
    {
    public:
        using juce::ResizableCornerComponent::ResizableCornerComponent;
        ~ScaleCorner() override;
        void paint (juce::Graphics& g) override;

        int gripSize = 18;
        std::function<int()> openOverlayCount;
    };

    class EditorLookAndFeel : public tavoli::theme::RoundedShapes<juce::LookAndFeel_V4>
    {
    };

    /** The "?" button and the kit's header buttons. */
    class HelpButtonLookAndFeel : public tavoli::theme::RoundedShapes<juce::LookAndFeel_V4>
    {
    public:
        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                                   bool highlighted, bool down) override;
        juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
        void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    };

    /** "Enabled" and "Re-arm Notes". */
    class EnabledButtonLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                                   bool highlighted, bool down) override;
        void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    };

    explicit TenuvoEditor (TenuvoProcessor& processor);
    ~TenuvoEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** The status step: snapshot to spiral and status line. */
    void timerCallback() override;

    void layoutContent();
    void paintContent (juce::Graphics& g);

    /** Recolours everything from the palette. */
    void applyTheme();

    /** Shows the update link under the status line, aimed at the download address, or hides it;
        the text block moves when the row appears or goes. */
    void setUpdateNotice (bool available, const juce::URL& downloadUrl);

    static juce::Colour enabledButtonColour (bool highlighted, bool down);
    static juce::Colour enabledButtonAccent (bool highlighted, bool down);

    static juce::String statusTextFor (int heldCount);

private:
    TenuvoProcessor& processor;

    EditorLookAndFeel editorLookAndFeel;
    tavoli::BrandTitle brandTitle;
    HelpButtonLookAndFeel helpButtonLookAndFeel;
    juce::TextButton helpButton { "?" };
    juce::Label titleLabel, descriptionLabel, statusLabel;
    NoteSpiral spiral;
    int32_t lastCancelledCount = 0;
    UpdateNoticeButton updateNotice;
    EnabledButtonLookAndFeel enabledButtonLookAndFeel;
    juce::TextButton enabledButton { "Enabled" };
    juce::Label hintLabel, hintDetailLabel;
    juce::TextButton reArmButton { "Re-arm Notes" };
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> enabledAttachment;
    ContentWrapper contentWrapper;
    std::unique_ptr<ScaleCorner> scaleCorner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TenuvoEditor)
};
