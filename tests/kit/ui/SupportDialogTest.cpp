/*
 * Drives SupportDialog against a LocalHttpServer on this machine. The fixture places the form in a
 * 460 x 378 editor, with a product config and a server that answers every request with success.
 * Tests fill the fields, click Send and pump the message loop until the status leaves the sending
 * message. Validation runs at the click, so a failure shows at once and nothing goes out. A valid
 * form is sent in the background, and the reply returns through the message loop, where a form
 * reopened since the send ignores it.
 */
#include "DialogTesting.h"
#include "kit/services/Platform.h"
#include "kit/ui/ColourMeasures.h"
#include "kit/ui/SupportDialog.h"
#include "support/JsonKeys.h"
#include "support/LocalHttpServer.h"
#include "support/Pixels.h"

#include <gtest/gtest.h>

using namespace tavoli;
using namespace testing_dialogs;

namespace
{
    using Reply = LocalHttpServer::Reply;

    // The message passes the 10-character minimum after trimming, and the address passes the
    // format check.
    const juce::String validEmail ("someone@example.com");
    const juce::String validMessage ("Notes stop holding after a loop restart.");

    /** A form over a stand-in editor of 460 x 378, sending to a local server. */
    class SupportForm : public ::testing::Test
    {
    protected:
        // Selects the dark theme for every test; PaintsStatusInItsColour switches themes and
        // restores this one.
        void SetUp() override
        {
            useTheme (true);
            makeForm();
        }

        // Drops any earlier form first, so the editor never holds two. The form is added hidden
        // and only open shows it. Tests pass their own DAW provider to control the daw field of
        // the request.
        void makeForm (std::function<juce::String()> dawName = [] { return juce::String ("Bitwig Studio"); })
        {
            form.reset();
            SupportDialog::Config config;
            config.productId = "sostra";
            config.productName = "Sostra";
            config.version = "1.3.7";
            config.pluginFormat = "VST3";
            config.endpoint = server.url ("/api/plugin-support");
            config.dawNameProvider = std::move (dawName);

            form = std::make_unique<SupportDialog> (std::move (config));
            form->onClose = [this] { ++closes; };
            editor.setSize (460, 378);
            editor.addChildComponent (*form);
            form->setBounds (editor.getLocalBounds());
        }

        // Sets the three inputs without notifications; Send reads them when clicked.
        void fill (const juce::String& email, const juce::String& message, bool includeProject = false)
        {
            form->getEmailEditor().setText (email, false);
            form->getMessageEditor().setText (message, false);
            form->getIncludeProjectToggle().setToggleState (includeProject, juce::dontSendNotification);
        }

        // All four inputs must be enabled, while controlsDisabled needs all four disabled, so a
        // mix fails both. Cancel is in neither and is checked on its own.
        bool controlsEnabled()
        {
            return form->getEmailEditor().isEnabled() && form->getMessageEditor().isEnabled()
                && form->getIncludeProjectToggle().isEnabled() && form->getSendButton().isEnabled();
        }

        bool controlsDisabled()
        {
            return ! form->getEmailEditor().isEnabled() && ! form->getMessageEditor().isEnabled()
                && ! form->getIncludeProjectToggle().isEnabled() && ! form->getSendButton().isEnabled();
        }

        /** Sends and waits for the outcome on the message thread. */
        void sendAndWait()
        {
            click (form->getSendButton());
            // The 20 s bound keeps a broken server from hanging the test, and a validation error
            // changes the status at once.
            message_pump::until ([this] { return form->getStatusText() != SupportDialog::sendingMessage; }, 20000);
        }

        // Parses the newest request body. When nothing was sent it returns an empty var, so every
        // property check fails rather than crashes.
        juce::var lastBody() const
        {
            const auto requests = server.getRequests();
            return requests.empty() ? juce::var() : juce::JSON::parse (requests.back().body);
        }

        // The default reply is success with a reference; tests that need other answers replace the
        // handler.
        LocalHttpServer server { [] (const LocalHttpServer::Request&) { return Reply::json (200, R"({"ok": true, "requestId": "R-7"})"); } };
        juce::Component editor;
        std::unique_ptr<SupportDialog> form;
        int closes = 0;
    };
}

// The 460 x 378 editor gives the card an 8 px side margin, so it is 460 - 16 = 444 wide, and
// centres its 314 height: (378 - 314) / 2 = 32. Controls sit 16 px inside the card, at x 24 with
// width 412. Send ends at 436, 16 px from the card's right edge, and Cancel ends 8 px before Send.
TEST_F (SupportForm, LayoutOfTheEditorSizedForm)
{
    form->open ({});

    EXPECT_EQ (form->getName(), "Contact TAVOLI support");
    EXPECT_EQ (form->getCardBounds(), juce::Rectangle<int> (8, 32, 444, 314));

    const std::vector<std::pair<const char*, std::pair<juce::Rectangle<int>, juce::Rectangle<int>>>> rows {
        { "reply label", { form->getReplyLabelArea(), { 24, 80, 412, 15 } } },
        { "email", { form->getEmailEditor().getBounds(), { 24, 95, 412, 25 } } },
        { "message label", { form->getMessageLabelArea(), { 24, 125, 412, 15 } } },
        { "message", { form->getMessageEditor().getBounds(), { 24, 140, 412, 68 } } },
        { "toggle", { form->getIncludeProjectToggle().getBounds(), { 22, 211, 416, 26 } } },
        { "footnote", { form->getFootnoteArea(), { 24, 238, 412, 32 } } },
        { "status", { form->getStatusArea(), { 24, 270, 412, 18 } } },
        { "Cancel", { form->getCancelButton().getBounds(), { 236, 310, 76, 30 } } },
        { "Send", { form->getSendButton().getBounds(), { 320, 310, 116, 30 } } },
    };

    for (const auto& [name, pair] : rows)
        EXPECT_EQ (pair.first, pair.second) << name;

    // A large form keeps the card at 520 x 314, centred; a tiny one gives nothing a negative size.
    form->setSize (1000, 800);
    // The card is centred by (1000 - 520) / 2 = 240 and (800 - 314) / 2 = 243.
    EXPECT_EQ (form->getCardBounds(), juce::Rectangle<int> (240, 243, 520, 314));
    form->setSize (10, 10);
    EXPECT_EQ (form->getCardBounds(), juce::Rectangle<int> (8, 8, 0, 0));
    EXPECT_EQ (form->getSendButton().getWidth(), 0);
}

// Opening clears what an earlier use left, namely the message, the toggle and the status, and it
// trims the prefilled address.
TEST_F (SupportForm, OpeningResetsEverything)
{
    const auto& email = form->getEmailEditor();
    EXPECT_FALSE (form->isVisible());
    EXPECT_EQ (email.getName(), "Reply email");
    EXPECT_EQ (form->getMessageEditor().getName(), "Problem description");
    EXPECT_TRUE (form->getMessageEditor().isMultiLine());
    EXPECT_TRUE (form->getMessageEditor().getReturnKeyStartsNewLine());
    EXPECT_EQ (form->getIncludeProjectToggle().getButtonText(), "Include current project JSON");
    EXPECT_EQ (form->getIncludeProjectToggle().getTooltip(), "Optional. Includes a restorable JSON snapshot of the current plugin project.");
    EXPECT_TRUE ((bool) form->getSendButton().getProperties()["isPrimary"]);
    // The default endpoint is the service base address plus the support path.
    EXPECT_EQ (SupportDialog::Config().endpoint, web::makerAddresses().serviceBase + "/api/plugin-support");

    fill ("old@example.com", "old text", true);
    form->open ("  prefilled@example.com  ");

    EXPECT_TRUE (form->isVisible());
    EXPECT_EQ (email.getText(), "prefilled@example.com");
    EXPECT_TRUE (form->getMessageEditor().isEmpty());
    EXPECT_FALSE (form->getIncludeProjectToggle().getToggleState());
    EXPECT_TRUE (form->getStatusText().isEmpty());
    EXPECT_EQ (form->getCancelButton().getButtonText(), "Cancel");
    EXPECT_EQ (form->getSendButton().getButtonText(), "Send to TAVOLI");
    EXPECT_TRUE (controlsEnabled());

    // The fields hold at most 254 and 4000 characters as typed.
    form->getEmailEditor().insertTextAtCaret (juce::String::repeatedString ("a", 300));
    form->getMessageEditor().insertTextAtCaret (juce::String::repeatedString ("b", 4100));
    // The 300 and 4100 inserted characters are cut to the limits rather than refused.
    EXPECT_EQ (form->getEmailEditor().getTotalNumChars(), 254);
    EXPECT_EQ (form->getMessageEditor().getTotalNumChars(), 4000);
}

// Checked in order; only the first failing check shows, and nothing is sent.
TEST_F (SupportForm, ValidationTable)
{
    struct Row
    {
        const char* name;
        juce::String email, message;
        bool includeProject;
        int provider;   // 0 none, 1 blanks, 2 a snapshot
        const char* error;
    };

    const Row rows[]
    {
        { "no @", "someone.example.com", validMessage, false, 0, SupportDialog::invalidEmailMessage },
        { "@ first", "@example.com", validMessage, false, 0, SupportDialog::invalidEmailMessage },
        { "a dot right after @ and none later", "a@.com", validMessage, false, 0, SupportDialog::invalidEmailMessage },
        { "ends with a dot", "a@b.c.", validMessage, false, 0, SupportDialog::invalidEmailMessage },
        { "empty", "   ", validMessage, false, 0, SupportDialog::invalidEmailMessage },
        { "the address before the description", "nope", "short", true, 0, SupportDialog::invalidEmailMessage },
        { "nine characters after trimming", "a@b.c", "  123456789  ", false, 0, SupportDialog::shortMessageMessage },
        { "the description before the project", "a@b.c", "tiny", true, 0, SupportDialog::shortMessageMessage },
        { "project without a provider", "a@b.c", "1234567890", true, 0, SupportDialog::noProjectMessage },
        { "project provider gives blanks", "a@b.c", "1234567890", true, 1, SupportDialog::noProjectMessage },
    };

    for (const auto& row : rows)
    {
        form->open ({});
        // The rows share one form, so the previous row's provider is cleared first.
        form->snapshotProvider = nullptr;

        if (row.provider == 1)   form->snapshotProvider = [] { return juce::String (" \n "); };
        if (row.provider == 2)   form->snapshotProvider = [] { return juce::String ("{}"); };

        fill (row.email, row.message, row.includeProject);
        click (form->getSendButton());

        EXPECT_EQ (form->getStatusText(), row.error) << row.name;
        EXPECT_TRUE (form->isStatusError()) << row.name;
        EXPECT_TRUE (controlsEnabled()) << row.name;
        EXPECT_FALSE (form->wasSent()) << row.name;
    }

    // Gives any request that had been started time to reach the server before the count.
    message_pump::run (100);
    EXPECT_EQ (server.getNumRequests(), 0u);
}

// Both texts are trimmed, and "exactly10!" is the shortest description that passes. The product
// fields come from the config, with the format lower-cased from VST3. A blank host name becomes
// Unknown. A standalone name in any case is sent as given with no daw_version; any other host gets
// one only when it reports a version.
TEST_F (SupportForm, TheRequestCarriesTrimmedTextsAndTheProduct)
{
    struct Row
    {
        const char* name;
        juce::String dawName;
        bool includeProject;
        const char* daw;
        bool hasDawVersion;
    };

    const Row rows[]
    {
        { "a host", " Bitwig Studio ", true, "Bitwig Studio", true },
        { "no host name", "  ", false, "Unknown", true },
        { "standalone in any case", "sTANDALONE", false, "sTANDALONE", false },
    };

    for (const auto& row : rows)
    {
        // Builds a new form for each row, so the DAW provider returns this row's name.
        makeForm ([name = row.dawName] { return name; });
        int snapshots = 0;
        form->snapshotProvider = [&snapshots] { ++snapshots; return juce::String ("  {\"format\": \"tavoli-plugin-project\"}  "); };

        form->open ({});
        fill ("  a@b.c  ", "  exactly10!  ", row.includeProject);
        sendAndWait();

        const auto body = lastBody();
        EXPECT_EQ (body.getProperty ("reply_email", {}), juce::var ("a@b.c")) << row.name;
        EXPECT_EQ (body.getProperty ("message", {}), juce::var ("exactly10!")) << row.name;
        EXPECT_EQ (body.getProperty ("product", {}), juce::var ("sostra")) << row.name;
        EXPECT_EQ (body.getProperty ("product_name", {}), juce::var ("Sostra")) << row.name;
        EXPECT_EQ (body.getProperty ("version", {}), juce::var ("1.3.7")) << row.name;
        EXPECT_EQ (body.getProperty ("platform", {}), juce::var (platformName())) << row.name;
        EXPECT_EQ (body.getProperty ("format", {}), juce::var ("vst3")) << row.name;
        EXPECT_EQ (body.getProperty ("daw", {}), juce::var (row.daw)) << row.name;
        EXPECT_EQ (body.hasProperty ("daw_version"), row.hasDawVersion && hostApplicationVersion().isNotEmpty()) << row.name;
        EXPECT_EQ (snapshots, row.includeProject ? 1 : 0) << row.name << ": the provider is asked only with the toggle on";
        // The snapshot is sent trimmed of its surrounding spaces.
        EXPECT_EQ (body.getProperty ("project_json", {}),
                   row.includeProject ? juce::var ("{\"format\": \"tavoli-plugin-project\"}") : juce::var()) << row.name;
    }
}

// Text typed or pasted into the form reaches the service as valid JSON: control characters
// travel as \u escapes, never as JUCE's "\a".
TEST_F (SupportForm, ControlCharactersInTheMessageTravelAsJsonEscapes)
{
    form->open ({});
    // 0x07 and 0x1f are control characters below 0x20, which JSON requires to be escaped.
    fill (validEmail, "Loop " + juce::String::charToString (0x07) + "bell" + juce::String::charToString (0x1f) + " holds");
    sendAndWait();

    const auto requests = server.getRequests();
    ASSERT_EQ (requests.size(), 1u);
    const auto raw = requests[0].body;
    EXPECT_TRUE (raw.contains (R"("message": "Loop \u0007bell\u001f holds")")) << raw;
    EXPECT_FALSE (raw.contains ("\\a")) << raw;
    // The parsed message equals the trimmed editor text, so the escapes round-trip.
    EXPECT_EQ (lastBody().getProperty ("message", {}).toString(), form->getMessageEditor().getText().trim());
}

// The reference comes from requestId, and the service's own message field is not shown. After
// success the inputs and Send lock and Send reads Sent, while Cancel is renamed Close and stays
// enabled.
TEST_F (SupportForm, SuccessWithAndWithoutAReference)
{
    struct Row
    {
        const char* name;
        const char* reply;
        const char* status;
    };

    const Row rows[]
    {
        { "with a reference", R"({"ok": true, "requestId": "R-7", "message": "Thanks!"})", "Message sent. Reference: R-7" },
        { "without one", R"({"ok": true})", "Message sent." },
    };

    for (const auto& row : rows)
    {
        server.setHandler ([reply = juce::String (row.reply)] (const LocalHttpServer::Request&) { return Reply::json (200, reply); });
        form->open ({});
        fill (validEmail, validMessage);
        sendAndWait();

        EXPECT_EQ (form->getStatusText(), row.status) << row.name;
        EXPECT_FALSE (form->isStatusError()) << row.name;
        EXPECT_TRUE (form->wasSent()) << row.name;
        EXPECT_EQ (form->getCancelButton().getButtonText(), "Close") << row.name;
        EXPECT_EQ (form->getSendButton().getButtonText(), "Sent") << row.name;
        EXPECT_TRUE (controlsDisabled()) << row.name;
        EXPECT_TRUE (form->getCancelButton().isEnabled()) << row.name;
    }

    // Sent: nothing more goes out until the form is opened again.
    const auto requests = server.getNumRequests();
    // Enabling Send by hand shows that the sent state, and not only the disabled button, blocks a
    // second request.
    form->getSendButton().setEnabled (true);
    click (form->getSendButton());
    message_pump::run (200);
    EXPECT_EQ (server.getNumRequests(), requests);

    // Cancel after a success hides the form and fires onClose once.
    click (form->getCancelButton());
    EXPECT_FALSE (form->isVisible());
    EXPECT_EQ (closes, 1);
}

// A 503 that arrives after 400 ms leaves time to see the busy state: the sending status, disabled
// inputs and an enabled Cancel. The failure shows the client's unavailable message and unlocks the
// form.
TEST_F (SupportForm, BusyThenAFailureLeavesTheFormEditable)
{
    server.setHandler ([] (const LocalHttpServer::Request&)
    {
        auto r = Reply::json (503, R"({"ok": false})");
        r.delayMs = 400;
        return r;
    });

    form->open ({});
    fill (validEmail, validMessage);
    click (form->getSendButton());

    EXPECT_EQ (form->getStatusText(), SupportDialog::sendingMessage);
    EXPECT_FALSE (form->isStatusError());
    EXPECT_TRUE (controlsDisabled());
    EXPECT_TRUE (form->getCancelButton().isEnabled());

    message_pump::until ([this] { return form->getStatusText() != SupportDialog::sendingMessage; }, 20000);

    EXPECT_EQ (form->getStatusText(), SupportRequestClient::unavailableMessage);
    EXPECT_TRUE (form->isStatusError());
    EXPECT_FALSE (form->wasSent());
    EXPECT_TRUE (controlsEnabled());
    EXPECT_EQ (form->getCancelButton().getButtonText(), "Cancel");
}

// A reply to a request made before the form was closed and opened again is not shown.
TEST_F (SupportForm, AStaleReplyDoesNotReachTheReopenedForm)
{
    // A 300 ms delay followed by an 800 ms sleep while the loop is not pumped lets the request
    // finish with its reply queued before close and open run.
    server.setHandler ([] (const LocalHttpServer::Request&)
    {
        auto r = Reply::json (200, R"({"ok": true, "requestId": "R-old"})");
        r.delayMs = 300;
        return r;
    });

    form->open ({});
    fill (validEmail, validMessage);
    click (form->getSendButton());

    // The request ends and its reply waits in the message queue while the user closes the
    // form and opens it again.
    ASSERT_EQ (form->getStatusText(), SupportDialog::sendingMessage);
    ASSERT_TRUE (server.waitForRequests (1));
    juce::Thread::sleep (800);

    form->close();
    form->open ({});
    // Delivers the old reply to the reopened form, which must keep an empty status and stay
    // unsent.
    message_pump::run (300);

    EXPECT_TRUE (form->getStatusText().isEmpty()) << form->getStatusText();
    EXPECT_FALSE (form->wasSent());
    EXPECT_TRUE (controlsEnabled());
    EXPECT_EQ (form->getSendButton().getButtonText(), "Send to TAVOLI");
}

// Only Escape with no modifier is handled and closes the form. With Shift, Ctrl or Alt, keyPressed
// returns false and the form stays open.
TEST_F (SupportForm, EscapeClosesOnlyWithoutModifiers)
{
    struct Row
    {
        const char* name;
        int mods;
        bool closes;
    };

    const Row rows[]
    {
        { "Escape", 0, true },
        { "Shift+Escape", juce::ModifierKeys::shiftModifier, false },
        { "Ctrl+Escape", juce::ModifierKeys::ctrlModifier, false },
        { "Alt+Escape", juce::ModifierKeys::altModifier, false },
    };

    for (const auto& row : rows)
    {
        form->open ({});
        const auto before = closes;
        const auto handled = form->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys (row.mods), 0));

        EXPECT_EQ (handled, row.closes) << row.name;
        EXPECT_EQ (form->isVisible(), ! row.closes) << row.name;
        EXPECT_EQ (closes - before, row.closes ? 1 : 0) << row.name;
    }

    // JUCE's fields hand Escape on instead of swallowing it.
    EXPECT_FALSE (form->getEmailEditor().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (form->getMessageEditor().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
}

// Closing or destroying the form while the server says nothing returns at once.
TEST_F (SupportForm, ClosingAndDestroyingNeverWaitOnTheServer)
{
    // A stalled server never answers, so any wait on the request would block.
    server.setHandler ([] (const LocalHttpServer::Request&) { Reply r; r.stall = true; return r; });

    form->open ({});
    fill (validEmail, validMessage);
    click (form->getSendButton());
    ASSERT_TRUE (server.waitForRequests (1));

    auto started = juce::Time::getMillisecondCounterHiRes();
    click (form->getCancelButton());
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 1000.0);   // a guard against hanging, not a timing claim
    EXPECT_FALSE (form->isVisible());

    form->open ({});
    // Pumps for the full 300 ms, since the condition is never met.
    message_pump::until ([] { return false; }, 300);
    fill (validEmail, validMessage);
    click (form->getSendButton());
    ASSERT_TRUE (server.waitForRequests (2));

    started = juce::Time::getMillisecondCounterHiRes();
    // Destroying the form while its second request is still stalled must also return promptly.
    form.reset();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 3000.0);
    // Lets any callback queued by the abandoned requests run after the form is gone.
    message_pump::run (100);
}

// Open takes a backdrop and makes the form opaque, and a look-and-feel change drops both.
TEST_F (SupportForm, BackdropIsTakenOnOpenAndDroppedOnAThemeChange)
{
    form->open ({});
    EXPECT_TRUE (form->hasBackdrop());
    EXPECT_TRUE (form->isOpaque());

    form->sendLookAndFeelChange();
    EXPECT_FALSE (form->hasBackdrop());
    EXPECT_FALSE (form->isOpaque());

    // Opening an open form, or one without a parent, takes none.
    form->open ({});
    EXPECT_FALSE (form->hasBackdrop());

    editor.removeChildComponent (form.get());
    form->setVisible (false);
    form->open ({});
    EXPECT_FALSE (form->hasBackdrop());
}

// An invalid address gives a red error status. In each theme, the status must have over 20 pixels
// within 12 of red and the footnote over 100 pixels of ink against the base colour. A point inside
// the card must show the base colour.
TEST_F (SupportForm, PaintsStatusInItsColour)
{
    form->open ({});
    fill ("nope", validMessage);
    click (form->getSendButton());

    for (bool dark : { true, false })
    {
        useTheme (dark);
        form->sendLookAndFeelChange();

        const auto image = render (*form);
        const auto& p = tavoli::theme::currentPalette();
        const auto red = tavoli::theme::textColourFor (p.colour (tavoli::theme::red));

        EXPECT_GT (testing_gui::countNear (image, form->getStatusArea(), red, 12), 20) << "error in red";
        EXPECT_GT (testing_gui::countInk (image, form->getFootnoteArea(), p.colour (tavoli::theme::base)), 100) << "footnote";
        EXPECT_TRUE (testing_gui::isNear (image.getPixelAt (form->getCardBounds().getX() + 40, form->getCardBounds().getY() + 60), p.colour (tavoli::theme::base)));
    }

    // Restores the fixture's dark theme for later tests.
    useTheme (true);
}

// The status line stays one line whatever the service's message holds, and a form too small for
// the footnote leaves out its lines instead of drawing them over the footer.
TEST_F (SupportForm, TextStaysInsideItsAreas)
{
    server.setHandler ([] (const LocalHttpServer::Request&)
    {
        return Reply::json (400, R"({"ok": false, "message": "First line.\nSecond line.\r\nThird line."})");
    });

    form->open ({});
    fill (validEmail, validMessage);
    sendAndWait();
    ASSERT_EQ (form->getStatusText(), "First line.\nSecond line.\r\nThird line.");

    const auto& p = tavoli::theme::currentPalette();
    const auto red = tavoli::theme::textColourFor (p.colour (tavoli::theme::red));
    auto image = render (*form);
    const auto status = form->getStatusArea();

    EXPECT_GT (testing_gui::countNear (image, status, red, 12), 20) << "the message";
    EXPECT_EQ (testing_gui::countNear (image, form->getFootnoteArea(), red, 60), 0) << "above the status line";
    EXPECT_EQ (testing_gui::countNear (image, { status.getX(), status.getBottom(), status.getWidth(), 14 }, red, 60), 0)
        << "below the status line";

    // 300 x 200: the stack ends inside the description field; the footnote gets no height.
    form->setSize (300, 200);
    ASSERT_EQ (form->getFootnoteArea().getHeight(), 0);
    image = render (*form);

    const auto card = form->getCardBounds();
    // The footer is the card's bottom 42 pixels.
    const auto footerTop = card.getBottom() - 42;
    // The strip runs from 16 px inside the card to 2 px before Cancel and is 38 px high. It is
    // compared against a background pixel 6 px inside the card, so any ink there would be footnote
    // text drawn over the footer.
    const juce::Rectangle<int> besideCancel (card.getX() + 16, footerTop + 2, form->getCancelButton().getX() - card.getX() - 18, 38);
    EXPECT_EQ (testing_gui::countInk (image, besideCancel, image.getPixelAt (card.getX() + 6, footerTop + 20)), 0);
}

// Captures three states: a validation error, a sent form with its reference, and the sent form at
// 300 x 200.
TEST_F (SupportForm, Screenshots)
{
    form->open ({});
    fill ("nope", "The second loop starts the pad again instead of holding it.", true);
    click (form->getSendButton());

    screenshots (*form, "support-error", [] {});

    server.setHandler ([] (const LocalHttpServer::Request&) { return Reply::json (200, R"({"ok": true, "requestId": "R-20261212-0042"})"); });
    fill (validEmail, validMessage, false);
    sendAndWait();
    ASSERT_TRUE (form->wasSent());

    screenshots (*form, "support-sent", [] {});

    form->setSize (300, 200);
    screenshots (*form, "support-small", [] {});
}
