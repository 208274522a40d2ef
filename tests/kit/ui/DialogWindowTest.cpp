// The dialogs in a real window on the tests' display: keyboard focus, keys delivered through the
// window's peer, and the system clipboard, none of which exists headless.
#include "DialogTesting.h"
#include "kit/ui/HelpDialog.h"
#include "kit/ui/SupportDialog.h"
#include "support/LocalHttpServer.h"
#include "support/WindowTest.h"

#include <gtest/gtest.h>

using namespace tavoli;
using namespace testing_dialogs;

namespace
{
    /** A window of the editor's size on the test display holding one dialog over its area. */
    struct DialogWindow
    {
        // Holds only a reference, so the caller's dialog must outlive this window. The dialog is
        // added hidden and covers the whole window, so each test makes it visible itself.
        explicit DialogWindow (juce::Component& dialogToShow)
            : dialog (dialogToShow)
        {
            window.setSize (460, 378);
            window.addChildComponent (dialog);
            dialog.setBounds (window.getLocalBounds());
            window.setTopLeftPosition (80, 80);
            // Adding the window to the desktop gives it a real peer, which keyboard focus, peer
            // key delivery and the clipboard checks depend on.
            window.addToDesktop (juce::ComponentPeer::windowHasDropShadow);
            window.setVisible (true);
            window.toFront (true);
        }

        ~DialogWindow()
        {
            // The dialog is detached before the peer is removed, so the caller's component keeps
            // no parent pointer to this window after it is destroyed.
            window.removeChildComponent (&dialog);
            window.removeFromDesktop();
        }

        /** The window on screen with the keyboard focus, so that its components can take it. */
        bool show()
        {
            // Waits up to 10 s for the peer to exist and show, then raises the window and waits up
            // to 10 s more for it to have focus. A false result lets the caller stop with ASSERT
            // instead of sending keys to an unfocused window.
            if (! message_pump::until ([this] { return window.getPeer() != nullptr && window.isShowing(); }, 10000))
                return false;

            window.toFront (true);
            return message_pump::until ([this] { return window.getPeer()->isFocused(); }, 10000);
        }

        bool press (const juce::KeyPress& key)
        {
            // Keys go in through the peer as the platform would send them, so they reach the
            // focused component first. The 30 ms pump then lets any queued close run before the
            // caller checks.
            const auto handled = window.getPeer()->handleKeyPress (key);
            message_pump::run (30);
            return handled;
        }

        juce::Component& dialog;
        juce::Component window;
    };


    // Points the form's endpoint at the local test server.
    SupportDialog::Config supportConfig (const LocalHttpServer& server)
    {
        SupportDialog::Config c;
        c.productId = "sostra";
        c.productName = "Sostra";
        c.version = "1.3.7";
        c.pluginFormat = "VST3";
        c.endpoint = server.url ("/api/plugin-support");
        return c;
    }
}

// JUCE's text field swallows Escape by default; the form closes on it whichever field has the
// focus, and not with a modifier held.
TEST (DialogWindow, EscapeInAFocusedFieldClosesTheSupportForm)
{
    expectOnTheTestDisplay();
    useTheme (true);

    LocalHttpServer server;
    SupportDialog form (supportConfig (server));
    int closes = 0;
    // Counts onClose calls so that each row can check whether exactly one close happened.
    form.onClose = [&closes] { ++closes; };

    DialogWindow w (form);
    ASSERT_TRUE (w.show());

    struct Row
    {
        const char* name;
        juce::TextEditor& field;
        juce::KeyPress key;
        bool closes;
    };

    const juce::KeyPress escape (juce::KeyPress::escapeKey);
    // Plain Escape closes the form from either field; with Shift or Ctrl held it must stay open
    // and onClose must not run.
    const Row rows[]
    {
        { "Escape in the reply field", form.getEmailEditor(), escape, true },
        { "Escape in the description", form.getMessageEditor(), escape, true },
        { "Shift+Escape in the reply field", form.getEmailEditor(), juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0), false },
        { "Ctrl+Escape in the description", form.getMessageEditor(), juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::ctrlModifier, 0), false },
    };

    for (const auto& row : rows)
    {
        // Hiding before open gives every row the same start, even after a row that left the form
        // open.
        form.setVisible (false);
        form.open ({});
        row.field.grabKeyboardFocus();
        // Focus is applied through the message loop, so it is polled for up to 5 s before the key
        // is sent.
        ASSERT_TRUE (message_pump::until ([&] { return row.field.hasKeyboardFocus (false); }, 5000)) << row.name << ": no focus";

        // Compared as a difference, because closes keeps counting across the rows.
        const auto before = closes;
        w.press (row.key);

        EXPECT_EQ (form.isVisible(), ! row.closes) << row.name;
        EXPECT_EQ (closes - before, row.closes ? 1 : 0) << row.name;
    }

    // Return still starts a new line in the description.
    form.setVisible (false);
    form.open ({});
    form.getMessageEditor().grabKeyboardFocus();
    ASSERT_TRUE (message_pump::until ([&] { return form.getMessageEditor().hasKeyboardFocus (false); }, 5000));
    form.getMessageEditor().insertTextAtCaret ("first");
    // The text is typed first, so a description reading "first" plus a newline shows that Return
    // reached the field and did not close the form.
    w.press (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (form.getMessageEditor().getText(), "first\n");
    EXPECT_TRUE (form.isVisible());

    // Opening gives the reply field the focus, drawn with the focused outline.
    for (bool dark : { true, false })
    {
        useTheme (dark);
        // Restyles the form with the theme just applied, before it is opened and snapshotted.
        form.sendLookAndFeelChange();
        form.setVisible (false);
        form.open ("someone@example.com");
        EXPECT_TRUE (message_pump::until ([&] { return form.getEmailEditor().hasKeyboardFocus (false); }, 5000));

        // Snapshots of the whole window record the focused outline at 1x and 2x for each theme.
        for (float scale : { 1.0f, 2.0f })
            save (w.window.createComponentSnapshot (w.window.getLocalBounds(), true, scale),
                  juce::String ("support-focused-") + (dark ? "dark-" : "light-") + juce::String ((int) scale) + "x.png");
    }

    // Leaves the dark theme in place for the tests that follow.
    useTheme (true);
}

TEST (DialogWindow, EscapeClosesTheFocusedHelpPanel)
{
    expectOnTheTestDisplay();
    useTheme (true);

    HelpDialog dialog ({ "Sostra", "1.3.7", {}, { { "Quick start", "Text.", {} } }, {}, {}, {}, {} });
    int closes = 0;
    dialog.onClose = [&closes] { ++closes; };

    DialogWindow w (dialog);
    ASSERT_TRUE (w.show());

    // Shift+Escape comes first and must leave the panel open; plain Escape then closes it, which
    // is why closes ends at 1.
    for (auto [key, closesIt] : { std::pair { juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0), false },
                                  std::pair { juce::KeyPress (juce::KeyPress::escapeKey), true } })
    {
        dialog.setVisible (true);
        dialog.toFront (true);
        // resized is called directly so the panel is laid out before it takes focus.
        dialog.resized();
        dialog.grabKeyboardFocus();
        ASSERT_TRUE (message_pump::until ([&] { return dialog.hasKeyboardFocus (false); }, 5000));

        w.press (key);
        EXPECT_EQ (dialog.isVisible(), ! closesIt) << key.getTextDescription();
    }

    EXPECT_EQ (closes, 1);

    // A click on the dimmed backdrop outside the panel neither closes the panel nor reaches
    // what lies beneath it.
    struct Beneath : public juce::Component
    {
        void mouseDown (const juce::MouseEvent&) override   { ++presses; }
        int presses = 0;
    } beneath;

    // Index 0 puts the recording component at the back, under the dialog, covering the whole
    // window.
    w.window.addAndMakeVisible (beneath, 0);
    beneath.setBounds (w.window.getLocalBounds());
    dialog.setVisible (true);

    // A press and then a release at (8, 8), a point on the backdrop, sent through the peer as a
    // real click would be.
    for (bool down : { true, false })
        w.window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, { 8.0f, 8.0f },
                                              down ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys(),
                                              juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                              juce::Time::currentTimeMillis());
    message_pump::run (30);

    EXPECT_TRUE (dialog.isVisible());
    EXPECT_EQ (beneath.presses, 0);
    EXPECT_EQ (closes, 1);
    // Removed here because beneath is destroyed before the window it was added to.
    w.window.removeChildComponent (&beneath);
}

// "Copy ID" puts the identifier on the system clipboard and reads "Copied" for a moment.
TEST (DialogWindow, CopyIdReachesTheClipboard)
{
    expectOnTheTestDisplay();
    useTheme (true);

    HelpDialog dialog ({ "Sostra", "1.3.7", {}, {}, "Connect an assistant.", {}, {}, {} });
    DialogWindow w (dialog);
    ASSERT_TRUE (w.show());
    dialog.setVisible (true);
    dialog.resized();

    // The clipboard is first given a known value, so finding it unchanged shows that with no
    // identifier nothing is copied.
    juce::SystemClipboard::copyTextToClipboard ("before");
    click (dialog.content.copyIdButton);
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), "before") << "no identifier, nothing copied";
    EXPECT_EQ (dialog.content.copyIdButton.getButtonText(), "Copy ID");

    // A fresh random identifier, so a match on the clipboard cannot come from an earlier run.
    const auto id = juce::Uuid().toString();
    dialog.content.setInstanceId (id);
    click (dialog.content.copyIdButton);

    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), id);
    EXPECT_EQ (dialog.content.copyIdButton.getButtonText(), "Copied");
    // The label goes back to "Copy ID" without any action; up to 3 s is allowed for that.
    EXPECT_TRUE (message_pump::until ([&] { return dialog.content.copyIdButton.getButtonText() == "Copy ID"; }, 3000));
}
