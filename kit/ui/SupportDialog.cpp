/*
 * The support form's behaviour. The constructor sets up two text fields, a toggle and two buttons
 * with the dialog's own look-and-feels. open resets them and takes a picture of the parent under
 * the form's bounds to use as a backdrop. sendRequest checks the fields, builds a SupportRequest
 * and hands it to the client. The client's reply reaches showResult only while the dialog exists
 * and no later open or send has advanced requestSerial. resized lays the controls out from the top
 * and stores the label, footnote and status rectangles that paint later draws into.
 */
#include "SupportDialog.h"

#include "ColourMeasures.h"
#include "DialogDrawing.h"
#include "Fonts.h"
#include "KeyboardScope.h"
#include "Palette.h"
#include "../services/Platform.h"

namespace tavoli
{
    using namespace theme;

    namespace
    {
        // Card band heights in pixels; resized and paint both cap them at the card's remaining
        // height, so a very small card never gets a negative body.
        constexpr int headerHeight = 40, footerHeight = 42;
        constexpr const char* footnote = "Product, version, operating system, plugin format, and DAW are included. "
                                         "Project JSON is sent only when selected.";

        // The palette is read on every call, so colours follow whatever theme is current when
        // applyTheme or a paint runs.
        juce::Colour slotColour (int slot)   { return currentPalette().colour (slot); }
        juce::Colour accent()                { return currentPalette().accentColour; }

        // JUCE draws a text with line breaks on several lines whatever line limit it is given;
        // the service's message may hold some.
        juce::String asOneLine (const juce::String& text)
        {
            // Example: "Line one\n\n  two " splits into "Line one", "", "  two ", trims to "Line
            // one", "", "two", drops the empty entry and joins as "Line one two".
            juce::StringArray lines;
            lines.addLines (text);
            lines.trim();
            lines.removeEmptyStrings();
            return lines.joinIntoString (" ");
        }

        void styleTextInput (juce::TextEditor& editor, const juce::String& placeholder)
        {
            editor.setTextToShowWhenEmpty (placeholder, slotColour (overlay1));
            editor.setColour (juce::TextEditor::backgroundColourId, slotColour (mantle));
            editor.setColour (juce::TextEditor::outlineColourId, slotColour (overlay2));
            editor.setColour (juce::TextEditor::focusedOutlineColourId, accent().withAlpha (0.84f));
            editor.setColour (juce::TextEditor::highlightColourId, accent().withAlpha (0.24f));
            editor.setColour (juce::TextEditor::highlightedTextColourId, slotColour (text));
            // Fully transparent, so the editor draws no shadow.
            editor.setColour (juce::TextEditor::shadowColourId, juce::Colour (0x00000000));
            editor.setColour (juce::TextEditor::textColourId, slotColour (text));
            // setColour does not recolour text already typed; this recolours it, and true makes
            // new typing use the same colour.
            editor.applyColourToAllText (slotColour (text), true);
        }

        // JUCE's field swallows Escape; the form closes on it whichever field has the focus.
        void setUpField (juce::TextEditor& editor, juce::LookAndFeel& lookAndFeel, int maxLength)
        {
            // The empty second argument allows any character; only the length is capped.
            editor.setInputRestrictions (maxLength, {});
            editor.setLookAndFeel (&lookAndFeel);
            editor.setFont (fonts::make (13.0f));
            // With false, Return in the single-line address field also travels up to
            // SupportDialog::keyPressed instead of stopping in the editor.
            editor.setEscapeAndReturnKeysConsumed (false);
        }
    }

    //==============================================================================
    SupportDialog::SupportDialog (Config configToUse)
        : config (std::move (configToUse)),
          client ({ config.endpoint, 10000 })
    {
        setName ("Contact TAVOLI support");
        // Clicks anywhere on the form, the dimmed margin around the card included, stop here and
        // do not reach the editor beneath.
        setInterceptsMouseClicks (true, true);
        setWantsKeyboardFocus (true);
        focus::keepTabInside (*this);

        emailEditor.setMultiLine (false);
        // The address is capped at 254 characters and the message at 4000; the editor cuts longer
        // input at the cap.
        setUpField (emailEditor, inputLookAndFeel, 254);
        addAndMakeVisible (emailEditor);

        // Multi-line with word wrap on; Return inserts a line break here rather than passing up.
        messageEditor.setMultiLine (true, true);
        messageEditor.setReturnKeyStartsNewLine (true);
        messageEditor.setScrollbarsShown (true);
        setUpField (messageEditor, inputLookAndFeel, 4000);
        addAndMakeVisible (messageEditor);

        includeProjectToggle.setLookAndFeel (&toggleLookAndFeel);
        includeProjectToggle.setButtonText (config.projectToggleText);
        includeProjectToggle.setClickingTogglesState (true);
        // The toggle starts off, so a project is only sent when chosen; open clears it again every
        // time.
        includeProjectToggle.setToggleState (false, juce::dontSendNotification);
        includeProjectToggle.setMouseCursor (juce::MouseCursor::PointingHandCursor);
        includeProjectToggle.setTooltip ("Optional. Includes a restorable JSON snapshot of the current plugin project.");
        addAndMakeVisible (includeProjectToggle);

        cancelButton.setLookAndFeel (&buttonLookAndFeel);
        cancelButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
        cancelButton.onClick = [this] { close(); };
        addAndMakeVisible (cancelButton);

        sendButton.setLookAndFeel (&buttonLookAndFeel);
        sendButton.getProperties().set ("isPrimary", true);
        sendButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
        sendButton.onClick = [this] { sendRequest(); };
        addAndMakeVisible (sendButton);

        // Colours are set before the first display; lookAndFeelChanged sets them again on every
        // theme change.
        applyTheme();
        // Stays hidden until the owner calls open.
        setVisible (false);
    }

    // The client's own destructor stops its request by aborting the connection; it never
    // waits out a time-out or kills the thread.
    SupportDialog::~SupportDialog()
    {
        // Runs first, while every member the reply callback could touch still exists; the
        // callback's SafePointer also becomes null once the dialog is gone.
        client.cancel();

        // Each control lets go of the dialog's look-and-feel members before any member is
        // destroyed.
        for (juce::Component* c : { (juce::Component*) &emailEditor, (juce::Component*) &messageEditor,
                                    (juce::Component*) &includeProjectToggle, (juce::Component*) &cancelButton,
                                    (juce::Component*) &sendButton })
            c->setLookAndFeel (nullptr);
    }

    //==============================================================================
    void SupportDialog::open (const juce::String& prefillEmail)
    {
        client.cancel();
        // A reply still on its way carries the old serial and fails the check in sendRequest's
        // callback, so it never writes into the fresh form.
        ++requestSerial;

        emailEditor.setText (prefillEmail.trim(), false);
        messageEditor.clear();
        includeProjectToggle.setToggleState (false, juce::dontSendNotification);

        statusText.clear();
        statusIsError = false;
        // Clearing sent lets sendRequest run again after an earlier successful send.
        sent = false;
        cancelButton.setButtonText ("Cancel");
        sendButton.setButtonText ("Send to TAVOLI");
        // Undoes the disabling left by a running send or a success.
        setControlsEnabled (true);

        // Emptied first, so a form opened again while already visible keeps no stale picture.
        backdrop = {};

        // The picture is taken only while hidden: a visible form would appear in the parent's
        // snapshot of itself. A parent and a non-zero size are also required.
        if (auto* parent = getParentComponent(); parent != nullptr && getWidth() > 0 && getHeight() > 0 && ! isVisible())
        {
            // The scale is clamped to 1..4: at 200% display scaling the picture is taken at 2x and
            // stays sharp, while a reported 0.8 is raised to 1.
            const auto scale = juce::jlimit (1.0f, 4.0f, juce::Component::getApproximateScaleFactorForComponent (this));
            backdrop = parent->createComponentSnapshot (getBounds(), true, scale);
        }

        // Opaque only when the picture covers every pixel in paint; otherwise JUCE must paint the
        // parent beneath the dimmed layer.
        setOpaque (backdrop.isValid());

        setVisible (true);
        toFront (true);
        // toFront (true) gives the form focus; the address field then takes it, so typing starts
        // there.
        emailEditor.grabKeyboardFocus();
        repaint();
    }

    void SupportDialog::close()
    {
        client.cancel();
        setVisible (false);
        // The picture is released while hidden and a new one is taken at the next open.
        dropBackdrop();

        // Called only after the form is hidden.
        if (onClose)
            onClose();
    }

    void SupportDialog::dropBackdrop()
    {
        backdrop = {};
        // With no picture left to fill every pixel, the parent has to be painted beneath again.
        setOpaque (false);
    }

    void SupportDialog::setControlsEnabled (bool enabled)
    {
        // Cancel is left out so the form can always be closed, even while a request is being sent.
        for (juce::Component* c : { (juce::Component*) &emailEditor, (juce::Component*) &messageEditor,
                                    (juce::Component*) &includeProjectToggle, (juce::Component*) &sendButton })
            c->setEnabled (enabled);
    }

    void SupportDialog::showError (const juce::String& message)
    {
        statusText = message;
        statusIsError = true;
        // Only the status strip is repainted; the rest of the card is unchanged.
        repaint (statusArea);
    }

    void SupportDialog::sendRequest()
    {
        // Returns early while a request is running, or after a success until open resets sent.
        if (client.isThreadRunning() || sent)
            return;

        const auto email = emailEditor.getText().trim();
        const auto message = messageEditor.getText().trim();

        // A failed check puts the focus on the field at fault so the user can correct it at once.
        if (! juce::URL::isProbablyAnEmailAddress (email))
        {
            showError (invalidEmailMessage);
            emailEditor.grabKeyboardFocus();
            return;
        }

        // Counted after trimming: "   crash   " trims to 5 characters and is rejected.
        if (message.length() < 10)
        {
            showError (shortMessageMessage);
            messageEditor.grabKeyboardFocus();
            return;
        }

        juce::String project;

        if (includeProjectToggle.getToggleState())
        {
            // The provider is called only when the toggle is on. A missing provider and a blank
            // result both stop the send with an error.
            project = snapshotProvider != nullptr ? snapshotProvider().trim() : juce::String();

            if (project.isEmpty())
            {
                showError (noProjectMessage);
                return;
            }
        }

        SupportRequest request;
        request.replyEmail = email;
        request.message = message;
        request.productId = config.productId;
        request.productName = config.productName;
        request.version = config.version;
        request.platform = platformName();
        request.format = config.pluginFormat;
        // A missing provider or a blank name is sent as "Unknown".
        request.daw = config.dawNameProvider != nullptr ? config.dawNameProvider().trim() : juce::String();

        if (request.daw.isEmpty())
            request.daw = "Unknown";

        // Case-insensitive, so "standalone" also skips the host version.
        if (! request.daw.equalsIgnoreCase ("Standalone"))
            request.dawVersion = hostApplicationVersion();

        request.projectJson = project;

        // The fields are locked so they cannot change while the request runs; Cancel stays usable.
        setControlsEnabled (false);
        statusText = sendingMessage;
        statusIsError = false;
        repaint (statusArea);

        // The callback acts only while the dialog exists and requestSerial still equals this
        // value, meaning no open or later send has happened since.
        const auto serial = ++requestSerial;
        const auto accepted = client.send (std::move (request), [safe = juce::Component::SafePointer<SupportDialog> (this), serial] (const SupportResponse& response)
        {
            if (safe != nullptr && safe->requestSerial == serial)
                safe->showResult (response);
        });

        // A refused send leaves nothing running, so the controls come back for another try.
        if (! accepted)
        {
            setControlsEnabled (true);
            showError (busyMessage);
        }
    }

    void SupportDialog::showResult (const SupportResponse& response)
    {
        // Enabled first so that a failure leaves the form editable for a retry; a success locks it
        // again below.
        setControlsEnabled (true);
        sent = response.ok;

        if (sent)
        {
            // After a success only Cancel, renamed Close, stays usable.
            cancelButton.setButtonText ("Close");
            sendButton.setButtonText ("Sent");
            setControlsEnabled (false);
            // A non-empty request id is appended after " Reference: ".
            statusText = SupportRequestClient::sentMessage;

            if (response.requestId.isNotEmpty())
                statusText << " Reference: " << response.requestId;

            statusIsError = false;
        }
        else
        {
            // The service's text is shown as given; paint flattens any line breaks in it with
            // asOneLine.
            statusText = response.message;
            statusIsError = true;
        }

        repaint (statusArea);
    }

    //==============================================================================
    void SupportDialog::applyTheme()
    {
        // Each look-and-feel member takes its colours from the current palette.
        for (juce::LookAndFeel* lf : { (juce::LookAndFeel*) &buttonLookAndFeel, (juce::LookAndFeel*) &toggleLookAndFeel,
                                       (juce::LookAndFeel*) &inputLookAndFeel })
            applyToLookAndFeel (*lf);

        // Both fields are restyled, so new palette colours reach their text, outline and
        // placeholder.
        styleTextInput (emailEditor, "you@example.com");
        styleTextInput (messageEditor, "Describe what happened and what you expected.");

        includeProjectToggle.setColour (juce::ToggleButton::textColourId, slotColour (text));

        cancelButton.setColour (juce::TextButton::buttonColourId, slotColour (surface0));
        cancelButton.setColour (juce::TextButton::textColourOffId, slotColour (text));
        cancelButton.setColour (juce::TextButton::textColourOnId, slotColour (text));

        // Send is drawn in the accent colour, with the same text colour on and off.
        sendButton.setColour (juce::TextButton::buttonColourId, accent());
        sendButton.setColour (juce::TextButton::textColourOffId, onColourFor (accent(), 4.5f));
        sendButton.setColour (juce::TextButton::textColourOnId, onColourFor (accent(), 4.5f));
    }

    // A picture taken under the old colours is not reused.
    void SupportDialog::lookAndFeelChanged()
    {
        // Recolours the controls for the new palette.
        applyTheme();

        // dropBackdrop also makes the form non-opaque, so the parent shows through in its new
        // colours.
        if (backdrop.isValid())
            dropBackdrop();

        repaint();
    }

    bool SupportDialog::keyPressed (const juce::KeyPress& key)
    {
        // Works from any control, because the fields do not consume Escape.
        if (key == juce::KeyPress (juce::KeyPress::escapeKey))
        {
            close();
            return true;
        }

        // Return in the one-line address field ends here too, so no shortcut of the host acts
        // on it while the user types; a Return or Space outside the fields goes on to the host.
        return focus::keepOverlayKey (*this, key);
    }

    //==============================================================================
    juce::Rectangle<int> SupportDialog::getCardBounds() const
    {
        // An 8 px margin on each side, the card capped at 520 by 314 and centred. Example: an 800
        // by 600 form gives 784 by 584 available, a 520 by 314 card at (8 + 132, 8 + 135) = (140,
        // 143).
        const auto availableWidth = std::max (0, getWidth() - 16);
        const auto availableHeight = std::max (0, getHeight() - 16);
        const auto cardWidth = std::min (availableWidth, 520);
        const auto cardHeight = std::min (availableHeight, 314);

        return { 8 + (availableWidth - cardWidth) / 2, 8 + (availableHeight - cardHeight) / 2, cardWidth, cardHeight };
    }

    void SupportDialog::resized()
    {
        auto body = getCardBounds();
        // The header comes off the top and the footer off the bottom, each capped at the height
        // left, matching the arithmetic in paint.
        body.removeFromTop (std::min (body.getHeight(), headerHeight));
        const auto footer = body.removeFromBottom (std::min (body.getHeight(), footerHeight));

        const auto columnX = body.getX() + 16;
        const auto columnWidth = std::max (0, body.getWidth() - 32);

        // The button row sits 6 px inside the footer (30 px tall for a 42 px footer). Send takes
        // 116 px on the right, then an 8 px gap, then Cancel 76 px.
        auto row = juce::Rectangle<int> (columnX, footer.getY() + 6, columnWidth, std::max (0, footer.getHeight() - 12));
        sendButton.setBounds (row.removeFromRight (std::min (row.getWidth(), 116)));
        row.removeFromRight (std::min (row.getWidth(), 8));
        cancelButton.setBounds (row.removeFromRight (std::min (row.getWidth(), 76)));

        auto stack = juce::Rectangle<int> (columnX, body.getY() + 8, columnWidth, std::max (0, body.getHeight() - 16));
        // Each strip is cut from the top and never exceeds what is left; once the body runs out,
        // later areas are empty.
        const auto take = [&stack] (int height) { return stack.removeFromTop (std::min (stack.getHeight(), height)); };

        // The strips total 208 px; a full card's stack is 314 - 40 - 42 - 16 = 216 px, leaving 8
        // px spare below the status line.
        replyLabelArea = take (15);
        emailEditor.setBounds (take (25));
        take (5);
        messageLabelArea = take (15);
        messageEditor.setBounds (take (68));
        take (5);
        includeProjectToggle.setBounds (dialog::toggleBounds (take (22)));
        take (3);
        // The footnote, status and label areas are only stored here; paint draws into them.
        footnoteArea = take (32);
        statusArea = take (18);
    }

    void SupportDialog::paint (juce::Graphics& g)
    {
        const auto& p = currentPalette();

        // The picture has the form's size times the snapshot scale, so drawing it into the local
        // bounds maps it back 1:1 on screen.
        if (backdrop.isValid())
            g.drawImage (backdrop, getLocalBounds().toFloat());

        // The dim layer covers either the picture or, with none, the parent painted beneath.
        g.fillAll (dialog::backdropColour());

        const auto card = getCardBounds();
        const auto cardF = dialog::strokeArea (card);
        const auto header = std::min (card.getHeight(), headerHeight);
        // The footer is limited to what the header leaves, so footerTop agrees with the footer cut
        // made in resized.
        const auto footer = std::min (card.getHeight() - header, footerHeight);
        const auto footerTop = card.getBottom() - footer;

        g.setColour (p.colour (base));
        g.fillRoundedRectangle (cardF, 6.0f);

        dialog::fillBand (g, card.withHeight (header).toFloat(), true, p.colour (mantle));

        g.setColour (p.colour (text));
        g.setFont (fonts::make (20.0f, juce::Font::bold));
        g.drawFittedText ("Contact support", card.getX() + 16, card.getY(), std::max (0, card.getWidth() - 32), header,
                          juce::Justification::centredLeft, 1);

        dialog::fillBand (g, juce::Rectangle<int> (card.getX(), footerTop, card.getWidth(), footer).toFloat(), false,
                          p.colour (mantle).withMultipliedAlpha (0.78f));
        g.setColour (p.colour (surface2).withMultipliedAlpha (0.4f));
        g.drawLine ((float) card.getX(), (float) footerTop, (float) card.getRight(), (float) footerTop, 1.0f);

        g.setColour (ensureContrast (p.colour (subtext1), p.colour (base), 4.5f));
        g.setFont (fonts::make (12.5f, juce::Font::bold));
        g.drawFittedText ("Reply email", replyLabelArea, juce::Justification::centredLeft, 1);
        g.drawFittedText ("What happened?", messageLabelArea, juce::Justification::centredLeft, 1);

        dialog::drawTextWithin (g, footnote, fonts::make (11.5f), p.colour (subtext0), footnoteArea, 0.0f);

        if (statusText.isNotEmpty())
        {
            // Red for an error, green after a success, and the accent colour for the neutral
            // "sending" state.
            g.setColour (textColourFor (statusIsError ? p.colour (red) : sent ? p.colour (green) : accent()));
            g.setFont (fonts::make (11.5f, juce::Font::bold));
            g.drawFittedText (asOneLine (statusText), statusArea, juce::Justification::centredLeft, 1);
        }

        g.setColour (p.colour (overlay2));
        // The outline is drawn last so it sits over both bands' edges.
        g.drawRoundedRectangle (cardF, 6.0f, 2.0f);
    }

    //==============================================================================
    void SupportDialog::DialogButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                                       const juce::Colour& backgroundColour,
                                                                       bool highlighted, bool down)
    {
        const auto r = dialog::strokeArea (button.getLocalBounds());

        auto fill = backgroundColour;
        // Pressed shifts the fill twice as far as hover (0.16 against 0.08).
        if (down)               fill = dialog::towardText (backgroundColour, 0.16f);
        else if (highlighted)   fill = dialog::towardText (backgroundColour, 0.08f);

        // A disabled button fades to 45% alpha, so a locked Send is visibly inactive.
        g.setColour (fill.withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.45f));
        g.fillRoundedRectangle (r, 6.0f);

        g.setColour (slotColour (surface2).withMultipliedAlpha (highlighted ? 0.7f : 0.42f));
        g.drawRoundedRectangle (r, 6.0f, 1.0f);
    }

    void SupportDialog::DialogButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
    {
        // The colour is picked by toggle state, then faded to 48% when the button is disabled.
        const auto colour = button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                                       : juce::TextButton::textColourOffId);
        g.setColour (colour.withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.48f));
        g.setFont (fonts::make (12.5f, juce::Font::bold));
        // 8 px side padding and a single line; text that is too long is squeezed or cut by
        // drawFittedText.
        g.drawFittedText (button.getButtonText(), button.getLocalBounds().reduced (8, 0), juce::Justification::centred, 1);
    }

    void SupportDialog::ToggleLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                                             bool highlighted, bool down)
    {
        dialog::drawToggle (g, button, highlighted, down, 12.5f);
    }

    void SupportDialog::RoundedInputLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height,
                                                                           juce::TextEditor& editor)
    {
        g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
        // A half-pixel inset puts the 1 px outline drawn with the same rectangle on pixel centres,
        // and fill and outline share the 6 px radius.
        g.fillRoundedRectangle (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f, 6.0f);
    }

    void SupportDialog::RoundedInputLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height,
                                                                        juce::TextEditor& editor)
    {
        // true counts focus held by a child of the editor too; a focused field gets the focus
        // colour and a 2 px stroke.
        const auto focused = editor.hasKeyboardFocus (true);
        g.setColour (editor.findColour (focused ? juce::TextEditor::focusedOutlineColourId : juce::TextEditor::outlineColourId));
        g.drawRoundedRectangle (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f, 6.0f, focused ? 2.0f : 1.0f);
    }
}
