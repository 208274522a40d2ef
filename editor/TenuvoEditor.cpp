/*
 * The plug-in's editor builds a header and a body of controls, moves them all into a content
 * wrapper, and adds help, support and welcome overlays over them. A 30 Hz timer reads the engine's
 * snapshot on each tick to drive the note spiral and the status line. Change messages from the
 * update checker refresh the update notice. Construction depends on its order: the accent is set
 * before the theme attachment, the children are moved into the wrapper before the kit controls are
 * added, and the first size comes before the welcome card's bounds. The destructor first silences
 * timers and callbacks, then detaches the kit controls before freeing them.
 */
#include "TenuvoEditor.h"

#include "SostraHelpDialog.h"
#include "SupportSnapshot.h"
#include "plugin/ProductIdentity.h"

#include "kit/ui/DisplayMenu.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/KeyboardScope.h"
#include "kit/ui/OpenGLRendering.h"
#include "kit/ui/Palette.h"
#include "kit/ui/SupportDialog.h"
#include "kit/ui/ThemeMenu.h"
#include "kit/ui/WelcomeDialog.h"

using namespace tavoli::theme;

namespace
{
    // One tick of the 30 Hz timer. The spiral is advanced by this fixed step rather than by
    // measured time, so a late tick slows the animation instead of making it jump.
    constexpr float statusTickSeconds = 1.0f / 30.0f;

    void setLabelText (juce::Label& label, const juce::String& text, float height, bool bold)
    {
        label.setText (text, juce::dontSendNotification);
        label.setFont (tavoli::fonts::make (height, bold ? juce::Font::bold : juce::Font::plain));
        label.setJustificationType (juce::Justification::centredLeft);
    }

    // The product's accent is set before the theme attachment applies the stored theme.
    juce::Component& withProductAccent (juce::Component& editor)
    {
        currentPalette().accentSlot = teal;
        updateAccent();
        return editor;
    }

    tavoli::SupportDialog::Config supportConfig (TenuvoProcessor& processor)
    {
        const auto& telemetry = processor.getTelemetry().config;

        tavoli::SupportDialog::Config config;
        config.productId = ProductIdentity::slug;
        config.productName = ProductIdentity::name;
        config.version = telemetry.version;
        config.pluginFormat = telemetry.pluginFormat;
        config.projectToggleText = "Include current plugin state as project JSON";
        config.endpoint = processor.getSupportEndpoint();
        // Captures the processor's telemetry client by reference and asks it for the DAW name when
        // called.
        config.dawNameProvider = [&client = processor.getTelemetry()] { return client.getDawName(); };
        return config;
    }

    tavoli::WelcomeDialog::Config welcomeConfig()
    {
        return { "Sostra holds notes across loop restarts. MIDI only. Place it before an instrument. Use ? for details.",
                 ProductIdentity::siteBase() + "/terms" };
    }

    tavoli::EditorScaling::Options scalingOptions()
    {
        tavoli::EditorScaling::Options options;
        options.logicalWidth = TenuvoEditor::logicalWidth;
        options.logicalHeight = TenuvoEditor::logicalHeight;
        options.minScale = 0.5;
        options.maxScale = 2.0;
        options.defaultScale = 1.0;
        options.freeAspect = false;
        return options;
    }
}

//==============================================================================
TenuvoEditor::TenuvoEditor (TenuvoProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p),
      themeAttachment (withProductAccent (*this), tavoli::SettingsKey (ProductIdentity::settingsFolder)),
      brandTitle (ProductIdentity::name)
{
    // The editor's own look-and-feel is themed, then set on the editor, so every child without a
    // look-and-feel of its own uses it.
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

    // Shown or hidden by refreshUpdateNotice before the window shows.
    updateNotice.setButtonText ("Update available - download");
    updateNotice.setFont (tavoli::fonts::make (13.0f, juce::Font::bold), false, juce::Justification::centredLeft);
    // Indented like the description's text, so the notice lines up with the paragraph above it.
    updateNotice.textIndent = descriptionLabel.getBorderSize().getLeft();
    updateNotice.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    addAndMakeVisible (updateNotice);

    helpButton.setLookAndFeel (&helpButtonLookAndFeel);
    helpButton.setTooltip ("Open Sostra help and privacy settings");
    helpButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    helpButton.onClick = [this] { openHelp(); };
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

    helpDialog = std::make_unique<SostraHelpDialog>();
    helpDialog->onClose = [this]
    {
        if (helpDialog != nullptr)
            helpDialog->setVisible (false);

        helpButton.grabKeyboardFocus();
    };
    helpDialog->onContactSupport = [this] { openSupport(); };
    // The new state goes to the telemetry client and is then read back into the toggle. A ping is
    // requested only when telemetry was switched on.
    helpDialog->onTelemetryToggled = [this] (bool on)
    {
        processor.getTelemetry().setEnabled (on);
        refreshHelpInfo();

        if (on)
            processor.requestTelemetryPing();
    };
    addChildComponent (*helpDialog);

    supportDialog = std::make_unique<tavoli::SupportDialog> (supportConfig (processor));
    supportDialog->snapshotProvider = [this] { return buildSupportSnapshotJson (processor); };

    // The keys go back to the help panel's "Email" that opened the form, or to "?" when the
    // panel is gone.
    supportDialog->onClose = [this]
    {
        if (helpDialog != nullptr && helpDialog->isShowing())
            helpDialog->getEmailButton().grabKeyboardFocus();
        else
            helpButton.grabKeyboardFocus();
    };
    addChildComponent (*supportDialog);

    welcomeDialog = std::make_unique<tavoli::WelcomeDialog> (processor.getTelemetry(), welcomeConfig());
    welcomeDialog->onFinished = [this] (bool consented)
    {
        grabKeyboardFocus();
        refreshHelpInfo();

        if (consented)
            processor.requestTelemetryPing();
    };

    // Keeps the button and the processor's enabledId parameter in step both ways, and is made once
    // the button is configured.
    enabledAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        processor.getParameters(), TenuvoProcessor::enabledId, enabledButton);

    addChildComponent (*welcomeDialog);

    contentWrapper.owner = this;
    addAndMakeVisible (contentWrapper);

    // Everything but the wrapper moves into it, keeping its visibility.
    juce::Array<juce::Component*> children;

    // The children are gathered first, because moving one into the wrapper removes it from the
    // editor and shifts the indices being walked.
    for (int i = getNumChildComponents(); --i >= 0;)
        if (auto* child = getChildComponent (i); child != &contentWrapper)
            children.add (child);

    for (auto* child : children)
        contentWrapper.addChildComponent (child, -1);

    // The host may resize the window; the editor's own grip replaces JUCE's corner.
    setConstrainer (&constrainer);
    setResizable (true, false);

    const juce::String settingsFolder (ProductIdentity::settingsFolder);

    // The scaler gets the same constrainer that the host's resizing and the corner grip use.
    editorScaling = std::make_unique<tavoli::EditorScaling> (*this, constrainer, settingsFolder, scalingOptions());
    editorScaling->setLookAndFeel (&helpButtonLookAndFeel);
    contentWrapper.addChildComponent (*editorScaling);

    openGLRendering = std::make_unique<tavoli::OpenGLRendering> (*this, settingsFolder, juce::File());
    openGLRendering->setLookAndFeel (&helpButtonLookAndFeel);
    openGLRendering->setVisible (false);
    contentWrapper.addChildComponent (*openGLRendering);

    themeMenu = std::make_unique<tavoli::ThemeMenu> (settingsFolder, juce::File());
    themeMenu->setLookAndFeel (&helpButtonLookAndFeel);
    themeMenu->setVisible (false);
    contentWrapper.addChildComponent (*themeMenu);

    // The scaling, theme-menu and renderer buttons stay hidden: the display menu stands in
    // for them, with the theme button beside it.
    displayMenu = std::make_unique<tavoli::DisplayMenu> (editorScaling.get(), themeMenu.get(), openGLRendering.get());
    displayMenu->setLookAndFeel (&helpButtonLookAndFeel);
    contentWrapper.addAndMakeVisible (*displayMenu);

    // Always on top: above everything added later, the theme picker included.
    contentWrapper.addAndMakeVisible (popupHost);
    contentWrapper.addChildComponent (tooltipWindow);

    // Tab goes round the editor's own controls as they are laid out: the header from left to
    // right, then the body. With the focus on the editor itself (after the welcome card, or as
    // the window gets it), the first Tab goes to "Theme". A click takes no keyboard focus, as
    // the kit's header buttons take none: the host keeps its keys.
    int focusOrder = 0;
    // In list order this gives Theme 1, the display menu 2, help 3, Enabled 4, Re-arm 5 and the
    // update notice 6.
    for (auto* control : std::initializer_list<juce::Component*> { &displayMenu->getThemeButton(), displayMenu.get(), &helpButton,
                                                                   &enabledButton, &reArmButton, &updateNotice })
    {
        control->setExplicitFocusOrder (++focusOrder);
        control->setMouseClickGrabsKeyboardFocus (false);
    }

    setWantsKeyboardFocus (true);
    tavoli::focus::keepTabInside (*this);

    scaleCorner = std::make_unique<ScaleCorner> (this, &constrainer);
    scaleCorner->gripSize = 18;
    scaleCorner->openOverlayCount = [this] { return openOverlayCount(); };
    addAndMakeVisible (*scaleCorner);

    // The first theme is applied here, before the callback is set; every later theme change
    // applies it again.
    applyTheme();
    themeAttachment.onThemeChanged = [this] { applyTheme(); };

    // The first size, and with it the first layout.
    editorScaling->start();
    openGLRendering->applyStartupChoice();

    // Listening starts before the first read, so a result that lands between the two still brings
    // a callback.
    processor.getUpdateChecker().addChangeListener (this);
    refreshUpdateNotice();
    refreshHelpInfo();

    // Sized only after the first layout, so the wrapper already has the window's size.
    welcomeDialog->setBounds (contentWrapper.getLocalBounds());

    // No focus is grabbed here, because the window may not have the system focus yet. The timer
    // hands the focus over once it does.
    if (welcomeDialog->showIfNeeded())
    {
        welcomeDialog->toFront (true);
        welcomeFocusPending = true;
    }

    const auto snapshot = processor.getEngine().readSnapshot();
    // Without animation the dots open at full strength. The cancelled count is seeded so that
    // releases cancelled before the editor opened cause no pulse on the first tick.
    spiral.setNotes (snapshot.heldMask, false);
    lastCancelledCount = snapshot.cancelledReleaseCount;

    // One tick now, so the status text and the spiral are filled before the first timer tick, 33
    // ms later.
    timerCallback();
    startTimerHz (30);

    // Every opening asks for a heartbeat; the telemetry client sends it only with consent.
    heartbeatRequest.call = [this] { processor.requestForcedTelemetryPing(); };
    // DelayedCall fires once, heartbeatDelayMs after the opening. The destructor stops it, so
    // closing the editor sooner requests no heartbeat.
    heartbeatRequest.startTimer (heartbeatDelayMs);
}

TenuvoEditor::~TenuvoEditor()
{
    // Nothing restyles, ticks or opens while the parts go: the picker is cancelled while the
    // editor is whole, and the kit's buttons leave the content before they are destroyed.
    stopTimer();
    heartbeatRequest.stopTimer();
    themeAttachment.onThemeChanged = nullptr;

    // A closing overlay gives the focus back to its opener: not to a window that is closing.
    giveAwayKeyboardFocus();

    if (displayMenu != nullptr)
        displayMenu->getThemeButton().cancelPicker();

    // Each kit control leaves its parent before it is freed below, so no parent keeps a pointer to
    // a destroyed child. The theme button is reached through displayMenu, hence its own null
    // check.
    for (auto* kitButton : { displayMenu != nullptr ? static_cast<juce::Component*> (&displayMenu->getThemeButton()) : nullptr,
                             static_cast<juce::Component*> (displayMenu.get()),
                             static_cast<juce::Component*> (openGLRendering.get()),
                             static_cast<juce::Component*> (themeMenu.get()),
                             static_cast<juce::Component*> (editorScaling.get()) })
        if (kitButton != nullptr)
            if (auto* parent = kitButton->getParentComponent())
                parent->removeChildComponent (kitButton);

    displayMenu.reset();
    openGLRendering.reset();
    themeMenu.reset();

    // These buttons drop their look-and-feel pointers before the look-and-feel members are
    // destroyed; JUCE asserts when a look-and-feel is deleted while still in use.
    helpButton.setLookAndFeel (nullptr);
    reArmButton.setLookAndFeel (nullptr);

    // Without this the checker, which the processor owns, could call back into a freed editor.
    processor.getUpdateChecker().removeChangeListener (this);
    setLookAndFeel (nullptr);
}

//==============================================================================
TenuvoEditor::DelayedCall::~DelayedCall()
{
    stopTimer();
}

void TenuvoEditor::DelayedCall::timerCallback()
{
    // Stopping first makes each start a single call, and a call that restarts the timer still
    // works.
    stopTimer();

    if (call)
        call();
}

//==============================================================================
bool TenuvoEditor::keyPressed (const juce::KeyPress& key)
{
    // Handled only when the editor itself, not a child, has the focus; a false result leaves the
    // key to the host.
    return hasKeyboardFocus (false) && tavoli::focus::moveFocusInside (*this, key);
}

//==============================================================================
void TenuvoEditor::openHelp()
{
    // The telemetry toggle is brought up to date before the panel shows.
    refreshHelpInfo();

    if (helpDialog == nullptr)
        return;

    auto area = contentWrapper.getLocalBounds();

    // Before the first layout the wrapper is empty, so the panel falls back to its parent's area.
    if (area.isEmpty())
        if (auto* parent = helpDialog->getParentComponent())
            area = parent->getLocalBounds();

    helpDialog->setBounds (area);
    helpDialog->setVisible (true);
    helpDialog->toFront (true);
    // setBounds calls resized only when the size changes, so this lays the panel out again even at
    // an unchanged size.
    helpDialog->resized();
    helpDialog->grabKeyboardFocus();
}

void TenuvoEditor::openSupport()
{
    if (supportDialog == nullptr)
        return;

    supportDialog->setBounds (contentWrapper.getLocalBounds());
    supportDialog->open ({});
}

// Counts the visible help, support and welcome panels, from 0 to 3; the corner grip is given this
// count.
int TenuvoEditor::openOverlayCount() const
{
    int count = 0;

    for (auto* dialog : { static_cast<juce::Component*> (helpDialog.get()), static_cast<juce::Component*> (supportDialog.get()),
                          static_cast<juce::Component*> (welcomeDialog.get()) })
        if (dialog != nullptr && dialog->isVisible())
            ++count;

    return count;
}

void TenuvoEditor::refreshHelpInfo()
{
    if (helpDialog != nullptr)
        helpDialog->content.telemetryToggle.setToggleState (processor.getTelemetry().isEnabled(), juce::dontSendNotification);
}

void TenuvoEditor::refreshUpdateNotice()
{
    // One copy of the result: a fetch that lands meanwhile cannot mix two answers.
    const auto info = processor.getUpdateChecker().getInfo();
    const auto available = info.status == tavoli::UpdateChecker::updateAvailable;

    const auto wasVisible = updateNotice.isVisible();
    // A layout runs only when the notice appears or disappears, not on every refresh.
    updateNotice.setVisible (available);

    if (available != wasVisible)
        layoutContent();

    // With no update the link and the help panel's version and address are cleared to empty.
    updateNotice.setURL (available ? juce::URL (info.downloadUrl) : juce::URL());
    updateNotice.setTooltip ({});

    if (helpDialog != nullptr)
        helpDialog->setUpdateInfo (available ? info.latestVersion : juce::String(),
                                   available ? info.downloadUrl : juce::String());
}

void TenuvoEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &processor.getUpdateChecker())
        refreshUpdateNotice();
}

//==============================================================================
juce::String TenuvoEditor::statusTextFor (int heldCount)
{
    // 0 gives "Waiting for notes", 1 gives "1 note held" and 5 gives "5 notes held".
    if (heldCount == 0)
        return "Waiting for notes";

    if (heldCount == 1)
        return "1 note held";

    return juce::String (heldCount) + " notes held";
}

void TenuvoEditor::timerCallback()
{
    // The welcome card's pending focus is tried on every tick until it lands or the card closes.
    giveWelcomeItsFocus();

    const auto snapshot = processor.getEngine().readSnapshot();

    // Animated, so a mask that has not changed since the last tick costs no repaint.
    spiral.setNotes (snapshot.heldMask, true);

    // However many releases were cancelled since the last tick, one pulse shows them.
    if (snapshot.cancelledReleaseCount != lastCancelledCount)
    {
        lastCancelledCount = snapshot.cancelledReleaseCount;
        spiral.pulse();
    }

    spiral.advance (statusTickSeconds);
    // The count comes from the mask just set, so the text matches the dots' targets.
    statusLabel.setText (statusTextFor (spiral.heldCount()), juce::dontSendNotification);
}

void TenuvoEditor::giveWelcomeItsFocus()
{
    if (! welcomeFocusPending || welcomeDialog == nullptr)
        return;

    if (! welcomeDialog->isVisible())
    {
        // The card was closed before it got the focus, so there is nothing left to hand over.
        welcomeFocusPending = false;
        return;
    }

    // Only once the window has the system's focus: asking for it from here would take it from
    // whatever the user is working in.
    auto* peer = getPeer();

    if (welcomeDialog->isShowing() && peer != nullptr && peer->isFocused())
    {
        welcomeDialog->grabKeyboardFocus();
        // Stays pending if the grab did not land, and is tried again on the next tick.
        welcomeFocusPending = ! welcomeDialog->hasKeyboardFocus (true);
    }
}
