#pragma once

#include "NoteSpiral.h"
#include "kit/ui/BrandTitle.h"
#include "kit/ui/EditorScaling.h"
#include "kit/ui/HostKeys.h"
#include "kit/ui/KeyboardFocusMarker.h"
#include "kit/ui/PopupMenuPlacement.h"
#include "kit/ui/QueuedInputDispatch.h"
#include "kit/ui/RepaintFlusher.h"
#include "kit/ui/RoundedShapes.h"
#include "kit/ui/ScopedTooltipWindow.h"
#include "kit/ui/ThemeAttachment.h"
#include "processor/TenuvoProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace tavoli
{
    class DisplayMenu;
    class HelpDialog;
    class OpenGLRendering;
    class SupportDialog;
    class ThemeMenu;
    class WelcomeDialog;
}

/** Sostra's editor: a header with the brand title, the Display and Theme buttons and the help
    button, a card with the held-notes spiral beside the title, description, status line and
    update notice, and a bottom row with "Enabled", two hint lines and "Re-arm Notes". Everything
    lives in one content wrapper laid out at 460 x 378 and drawn through a single scale
    transform, the kit's dialogs and pop-ups included; only the resize grip is in window pixels.

    TenuvoEditor.cpp builds, wires and takes the editor apart; TenuvoEditorLayout.cpp lays it out
    and paints it; TenuvoEditorLook.cpp holds its look-and-feels and its colours. */
class TenuvoEditor : public juce::AudioProcessorEditor,
                     public juce::ChangeListener,
                     public juce::Timer
{
public:
    static constexpr int logicalWidth = 460;
    static constexpr int logicalHeight = 378;

    /** The logical-size content; every control, dialog and pop-up lives in it. */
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
    class UpdateNoticeButton : public tavoli::KeyboardFocusMarker<juce::HyperlinkButton>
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
    class EnabledButtonLookAndFeel : public juce::LookAndFeel_V4,
                                     public tavoli::focus::RingColours
    {
    public:
        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                                   bool highlighted, bool down) override;
        void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;

        /** The text colour, but on the accent that fills "Enabled" when the accent looks like
            the text colour, the colour of its text there. */
        juce::Colour getFocusRingColour (juce::Component& control) override;
    };

    /** A call made once, a delay after it is started, unless its owner is gone by then. */
    class DelayedCall : public juce::Timer
    {
    public:
        ~DelayedCall() override;
        void timerCallback() override;

        std::function<void()> call;
    };

    explicit TenuvoEditor (TenuvoProcessor& processor);
    ~TenuvoEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Tab and Shift+Tab with the focus on the editor itself go to its first or last control. */
    bool keyPressed (const juce::KeyPress& key) override;

    /** The update checker's change messages; any other broadcaster is ignored. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** The status step: snapshot to spiral and status line. */
    void timerCallback() override;

    void layoutContent();
    void paintContent (juce::Graphics& g);

    /** Recolours everything from the palette. */
    void applyTheme();

    /** Shows or hides the update link under the status line and passes the update to the help
        panel, from one copy of the update checker's result. */
    void refreshUpdateNotice();

    /** The help panel's consent toggle follows the stored consent. */
    void refreshHelpInfo();

    /** How many of the help, support and welcome dialogs are showing. */
    int openOverlayCount() const;

    static juce::Colour enabledButtonColour (bool highlighted, bool down);
    static juce::Colour enabledButtonAccent (bool highlighted, bool down);

    static juce::String statusTextFor (int heldCount);

    static constexpr int heartbeatDelayMs = 250;

    //==============================================================================
    // The kit's parts, for the tests; null only while the editor is built or taken apart.
    tavoli::HelpDialog* getHelpDialog() const noexcept          { return helpDialog.get(); }
    tavoli::SupportDialog* getSupportDialog() const noexcept    { return supportDialog.get(); }
    tavoli::WelcomeDialog* getWelcomeDialog() const noexcept    { return welcomeDialog.get(); }
    tavoli::EditorScaling* getEditorScaling() const noexcept    { return editorScaling.get(); }
    tavoli::OpenGLRendering* getOpenGLRendering() const noexcept { return openGLRendering.get(); }
    tavoli::ThemeMenu* getThemeMenu() const noexcept            { return themeMenu.get(); }
    tavoli::DisplayMenu* getDisplayMenu() const noexcept        { return displayMenu.get(); }
    ScaleCorner* getScaleCorner() const noexcept                { return scaleCorner.get(); }
    juce::Component& getPopupHost() noexcept                     { return popupHost; }
    juce::TooltipWindow& getTooltipWindow() noexcept             { return tooltipWindow; }

private:
    void openHelp();
    void openSupport();
    void bringOverlaysToFront();
    void giveWelcomeItsFocus();

    TenuvoProcessor& processor;

    tavoli::ThemeAttachment themeAttachment;
    EditorLookAndFeel editorLookAndFeel;
    tavoli::BrandTitle brandTitle;
    HelpButtonLookAndFeel helpButtonLookAndFeel;
    tavoli::KeyboardFocusMarker<juce::TextButton> helpButton { "?" };
    juce::Label titleLabel, descriptionLabel, statusLabel;
    NoteSpiral spiral;
    int32_t lastCancelledCount = 0;
    UpdateNoticeButton updateNotice;
    EnabledButtonLookAndFeel enabledButtonLookAndFeel;
    tavoli::KeyboardFocusMarker<juce::TextButton> enabledButton { "Enabled" };
    juce::Label hintLabel, hintDetailLabel;
    tavoli::KeyboardFocusMarker<juce::TextButton> reArmButton { "Re-arm Notes" };
    std::unique_ptr<tavoli::HelpDialog> helpDialog;
    std::unique_ptr<tavoli::SupportDialog> supportDialog;
    std::unique_ptr<tavoli::WelcomeDialog> welcomeDialog;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> enabledAttachment;
    ContentWrapper contentWrapper;
    tavoli::PopupMenuPlacement::Host popupHost;

    // The tips of the editor's content; the help panel shows its own in its own look.
    tavoli::ScopedTooltipWindow tooltipWindow { nullptr, 700 };

    // The scaling tells the grip's drags from the host's resizes through this constrainer.
    tavoli::EditorScaling::Constrainer constrainer;
    std::unique_ptr<ScaleCorner> scaleCorner;
    std::unique_ptr<tavoli::EditorScaling> editorScaling;
    std::unique_ptr<tavoli::OpenGLRendering> openGLRendering;
    std::unique_ptr<tavoli::ThemeMenu> themeMenu;
    std::unique_ptr<tavoli::DisplayMenu> displayMenu;

    // A constructor cannot focus a card that is not showing yet: the status timer does it.
    bool welcomeFocusPending = false;

    // JUCE's callAfterDelay would leak its call when the host quits before it runs; this one
    // goes with the editor, and with it the heartbeat request of an editor closed too soon.
    DelayedCall heartbeatRequest;

    // On Windows, paints what the display's missing vertical blanks would leave unshown; one
    // for all the editors of the process.
    juce::SharedResourcePointer<tavoli::RepaintFlusher> repaintFlusher;

    // Input that JUCE's Linux message loop would leave waiting in the X queue reaches the editor.
    tavoli::QueuedInputDispatch queuedInput;

    // In a plug-in host, the keys no control uses go on to the host's window.
    tavoli::HostKeys hostKeys { *this, processor.wrapperType != juce::AudioProcessor::wrapperType_Standalone
                                           && processor.wrapperType != juce::AudioProcessor::wrapperType_Undefined };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TenuvoEditor)
};
