// The editor's wiring of the kit, headless: each callback through what it visibly does, the
// update notice from the update checker, the welcome card, the forced heartbeat and the
// teardown with an open theme picker.
#include "EditorHarness.h"
#include "kit/ui/ColourMeasures.h"
#include "kit/ui/DisplayMenu.h"
#include "kit/ui/HelpDialog.h"
#include "kit/ui/Palette.h"
#include "kit/ui/SupportDialog.h"
#include "kit/ui/ThemeButton.h"
#include "kit/ui/ThemeMenu.h"
#include "kit/ui/WelcomeDialog.h"
#include "support/LocalHttpServer.h"
#include "support/MessagePump.h"
#include "support/RecordingBrowser.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace testing_editor;
using namespace tavoli::theme;

namespace
{
    // The download link is expected in three places: in the manifest, on the notice, and in what
    // the browser is asked to open.
    const juce::String download ("https://tavoli.example/download/sostra-9.9.9");

    juce::String manifest()
    {
        // An empty release-notes link is sent on purpose, so the update is offered with nothing
        // but a version and a download.
        return R"({"latest_version": "9.9.9", "download_url": ")" + download + R"(", "release_notes_url": ""})";
    }

    /** A server that answers the update manifest with a newer version, once the gate (when
        there is one) opens; it waits ten seconds at most. */
    std::unique_ptr<LocalHttpServer> updateServer (const std::atomic<bool>* gate = nullptr)
    {
        // With no gate, the server answers at once. With a gate, it polls every 10 ms up to 1000
        // times, which is 10 s, and then answers whether or not the gate opened.
        return std::make_unique<LocalHttpServer> ([gate] (const LocalHttpServer::Request& r)
        {
            for (int i = 0; i < 1000 && gate != nullptr && ! gate->load(); ++i)
                juce::Thread::sleep (10);

            // Only the manifest path gets a 200; every other path, heartbeat and support included,
            // gets a 404 with the same body.
            return LocalHttpServer::Reply::json (r.target == TenuvoProcessor::updateManifestPath ? 200 : 404, manifest());
        });
    }

    juce::String baseOf (const LocalHttpServer& server)
    {
        // The trailing slash of the server's root URL is removed, whereas the window tests pass
        // server.url("") unchanged.
        return server.url ("").trimCharactersAtEnd ("/");
    }

    juce::Label& statusLabelOf (TenuvoEditor& editor)
    {
        // The label is found by its text, so this only works while no notes are held. A missing
        // label is dereferenced without any check.
        return *find<juce::Label> (editor, [] (juce::Label& l) { return l.getText() == "Waiting for notes"; });
    }

    TenuvoEditor::UpdateNoticeButton& noticeOf (TenuvoEditor& editor)
    {
        // The notice button exists whether or not an update is known; the tests check its
        // visibility and its bounds instead.
        return *find<TenuvoEditor::UpdateNoticeButton> (editor);
    }

    bool heartbeatRequested (TenuvoProcessor& processor)
    {
        // A heartbeat counts as requested while the telemetry thread is running.
        return processor.getTelemetry().isThreadRunning();
    }

    class EditorWiring : public ::testing::Test
    {
    protected:
        // Every test starts and ends on selection { 0, 0 }, so a theme applied in one test does
        // not reach the next. No display is needed here.
        void SetUp() override      { apply ({ 0, 0 }, true); }
        void TearDown() override   { apply ({ 0, 0 }, true); }
    };
}

TEST_F (EditorWiring, HelpButtonOpensThePanelWithTheStoredConsentAndCloseHidesIt)
{
    Harness harness;
    auto& editor = harness.openEditor();
    auto& help = *editor.getHelpDialog();
    auto& grip = *editor.getScaleCorner();

    // A fresh settings folder holds no consent, so the toggle starts off.
    EXPECT_FALSE (help.content.telemetryToggle.getToggleState()) << "no consent stored";
    // Consent is turned on after the editor has been built. The toggle being on later therefore
    // proves the panel re-reads it when it opens.
    harness.processor->getTelemetry().setEnabled (true);

    clickNow (*findButton (editor, "?"));
    EXPECT_TRUE (help.isVisible());
    // The panel covers the whole editor at its 460 x 378 base size.
    EXPECT_EQ (help.getBounds(), juce::Rectangle<int> (0, 0, 460, 378));
    EXPECT_TRUE (help.content.telemetryToggle.getToggleState()) << "refreshed before it opened";
    // The scale corner counts open overlays: 1 while the panel shows, and 0 again once it is
    // closed.
    EXPECT_EQ (grip.openOverlayCount(), 1);

    clickNow (help.getCloseButton());
    EXPECT_FALSE (help.isVisible());
    EXPECT_EQ (grip.openOverlayCount(), 0);
}

TEST_F (EditorWiring, ContactSupportOpensTheFormAboveThePanelWithAnEmptyAddress)
{
    Harness harness;
    auto& editor = harness.openEditor();
    auto& help = *editor.getHelpDialog();
    auto& support = *editor.getSupportDialog();

    // An address is typed before the form opens. Opening the form must clear it.
    support.getEmailEditor().setText ("earlier@example.com", false);
    clickNow (*findButton (editor, "?"));
    clickNow (help.getEmailButton());

    ASSERT_TRUE (support.isVisible());
    EXPECT_EQ (support.getBounds(), juce::Rectangle<int> (0, 0, 460, 378));
    EXPECT_TRUE (support.getEmailEditor().isEmpty());
    auto* content = support.getParentComponent();
    // A higher child index in the same parent means the form is painted above the panel.
    EXPECT_GT (content->getIndexOfChildComponent (&support), content->getIndexOfChildComponent (&help));
    // Both the panel and the form count as open, which gives 2.
    EXPECT_EQ (editor.getScaleCorner()->openOverlayCount(), 2);

    // A later layout keeps the form above the panel.
    editor.setSize (690, 567);
    EXPECT_GT (content->getIndexOfChildComponent (&support), content->getIndexOfChildComponent (&help));
}

TEST_F (EditorWiring, ConsentToggleInThePanelStoresTheChoiceAndOnlyConsentRequestsAHeartbeat)
{
    struct Row { const char* name; bool on; };
    const Row rows[] { { "consent given", true }, { "consent refused", false } };

    for (const auto& row : rows)
    {
        Harness harness;
        auto& editor = harness.openEditor();
        auto& toggle = editor.getHelpDialog()->content.telemetryToggle;
        auto& telemetry = harness.processor->getTelemetry();
        // Consent starts opposite to the row's target, so the single click below flips it to
        // row.on.
        telemetry.setEnabled (! row.on);
        // The panel is refreshed so the toggle shows the state set just above; otherwise the click
        // would flip a stale state.
        editor.refreshHelpInfo();

        clickNow (toggle);

        EXPECT_EQ (telemetry.isEnabled(), row.on) << row.name;
        EXPECT_EQ (toggle.getToggleState(), row.on) << row.name;
        // The telemetry thread runs only in the row where consent was given.
        EXPECT_EQ (heartbeatRequested (*harness.processor), row.on) << row.name;
    }
}

TEST_F (EditorWiring, WelcomeCardContinueStoresTheChoiceAndOnlyConsentRequestsAHeartbeat)
{
    struct Row { const char* name; bool consent; };
    const Row rows[] { { "toggle left on", true }, { "toggle turned off", false } };

    for (const auto& row : rows)
    {
        Harness::Options options;
        options.welcomeSeen = false;
        Harness harness (options);
        auto& editor = harness.openEditor();
        auto& welcome = *editor.getWelcomeDialog();

        ASSERT_TRUE (welcome.isVisible()) << row.name;
        EXPECT_EQ (welcome.getBounds(), juce::Rectangle<int> (0, 0, 460, 378)) << row.name;
        EXPECT_EQ (editor.getScaleCorner()->openOverlayCount(), 1) << row.name;

        // The toggle is set without notification, so only Continue can store the choice.
        welcome.getConsentToggle().setToggleState (row.consent, juce::dontSendNotification);
        clickNow (welcome.getContinueButton());

        EXPECT_FALSE (welcome.isVisible()) << row.name;
        EXPECT_EQ (harness.processor->getTelemetry().isEnabled(), row.consent) << row.name;
        // Continue also carries the choice to the help panel's toggle.
        EXPECT_EQ (editor.getHelpDialog()->content.telemetryToggle.getToggleState(), row.consent) << row.name;
        EXPECT_EQ (heartbeatRequested (*harness.processor), row.consent) << row.name;
    }
}

TEST_F (EditorWiring, WelcomeCardShowsOnFirstOpeningsUntilContinued)
{
    Harness::Options options;
    options.welcomeSeen = false;
    Harness harness (options);

    EXPECT_TRUE (harness.openEditor().getWelcomeDialog()->isVisible()) << "first opening";
    // Opening again replaces the harness's editor. The card shows again because Continue was never
    // clicked.
    EXPECT_TRUE (harness.openEditor().getWelcomeDialog()->isVisible()) << "closed without Continue: again";

    auto& welcome = *harness.editor->getWelcomeDialog();
    clickNow (welcome.getContinueButton());

    // After Continue, the seen flag is stored, so the next editor of the same harness skips the
    // card.
    EXPECT_FALSE (harness.openEditor().getWelcomeDialog()->isVisible()) << "after Continue";

    Harness::Options later;
    // This harness keeps the settings the first one stored, so the Continue given there hides the
    // card despite welcomeSeen being false.
    later.freshSettings = false;
    later.welcomeSeen = false;
    Harness another (later);
    EXPECT_FALSE (another.openEditor().getWelcomeDialog()->isVisible()) << "another instance";
}

TEST_F (EditorWiring, SupportFormSendsTheSnapshotAndTheProductsIdentity)
{
    LocalHttpServer server ([] (const LocalHttpServer::Request&)
    {
        // Every request is answered with success, whatever its path.
        return LocalHttpServer::Reply::json (200, R"({"ok": true, "requestId": "R-1"})");
    });

    Harness::Options options;
    options.serviceBase = baseOf (server);
    Harness harness (options);
    auto& editor = harness.openEditor();
    auto& support = *editor.getSupportDialog();

    // The form is opened through the panel's email button without showing the panel first, which
    // works headless.
    clickNow (editor.getHelpDialog()->getEmailButton());
    support.getEmailEditor().setText ("musician@example.com", false);
    support.getMessageEditor().setText ("Notes hang after the loop restarts.", false);
    support.getIncludeProjectToggle().setToggleState (true, juce::dontSendNotification);
    clickNow (support.getSendButton());

    // The status text is printed if no success arrives within 20 s.
    ASSERT_TRUE (message_pump::until ([&] { return support.wasSent(); }, 20000)) << support.getStatusText();

    std::vector<LocalHttpServer::Request> requests;
    // Only support requests are kept, since update and heartbeat requests reach the same server.
    for (const auto& r : server.getRequests())
        if (r.target == TenuvoProcessor::supportPath)
            requests.push_back (r);

    ASSERT_EQ (requests.size(), 1u);
    const auto body = juce::JSON::parse (requests[0].body);
    const auto& config = harness.processor->getTelemetry().config;
    EXPECT_EQ (body["product"].toString(), "sostra");
    EXPECT_EQ (body["product_name"].toString(), "Sostra");
    EXPECT_EQ (body["version"].toString(), config.version);
    EXPECT_EQ (body["format"].toString(), config.pluginFormat);
    EXPECT_EQ (body["daw"].toString(), harness.processor->getTelemetry().getDawName());

    // project_json arrives as a string holding JSON, so it is parsed a second time.
    const auto project = juce::JSON::parse (body["project_json"].toString());
    EXPECT_EQ (project["format"].toString(), "tavoli-plugin-project");
    EXPECT_EQ (project["plugin"].toString(), "Sostra");

    juce::MemoryBlock sent, state;
    ASSERT_TRUE (sent.fromBase64Encoding (project["stateBase64"].toString()));
    harness.processor->getStateInformation (state);
    // The decoded state must match getStateInformation byte for byte.
    EXPECT_EQ (sent, state);

    EXPECT_EQ (support.getIncludeProjectToggle().getButtonText(), "Include current plugin state as project JSON");
}

TEST_F (EditorWiring, ThemeChangesRecolourTheEditorAndItsHeaderButtons)
{
    Harness harness;
    auto& editor = harness.openEditor();

    apply ({ 3, 1 }, false);   // gruvbox light
    const auto& p = currentPalette();
    auto& title = *findLabel (editor, "Between clip and instrument");

    // The title uses the text colour, with its contrast raised to at least 4.5 against mantle.
    EXPECT_EQ (title.findColour (juce::Label::textColourId), ensureContrast (p.colour (text), p.colour (mantle), 4.5f));
    EXPECT_EQ (editor.getDisplayMenu()->findColour (juce::TextButton::textColourOffId), p.colour (text));
    // The theme menu's button shares its background colour with the "?" button.
    EXPECT_EQ (editor.getThemeMenu()->findColour (juce::TextButton::buttonColourId),
               findButton (editor, "?")->findColour (juce::TextButton::buttonColourId));
}

TEST_F (EditorWiring, UpdateKnownAtOpeningShowsAtOnceAndItsClickOpensTheDownload)
{
    RecordingBrowser browser;
    const auto server = updateServer();

    Harness::Options options;
    options.serviceBase = baseOf (*server);
    Harness withUpdate (options);
    // The test waits for the checker to know of the update before the editor exists, so the notice
    // must be visible from construction.
    ASSERT_TRUE (message_pump::until ([&] { return withUpdate.processor->getUpdateChecker().isUpdateAvailable(); }));
    auto& editor = withUpdate.openEditor();
    auto& notice = noticeOf (editor);
    auto& status = statusLabelOf (editor);

    ASSERT_TRUE (notice.isVisible());
    EXPECT_EQ (notice.getURL().toString (false), download);
    EXPECT_EQ (editor.getHelpDialog()->content.updateVersion, "9.9.9");
    // The notice sits 4 units under the status, 20 units high, with the status's x and width.
    EXPECT_EQ (notice.getBounds(), status.getBounds().withY (status.getBottom() + 4).withHeight (20));

    Harness withoutUpdate;
    auto& plain = withoutUpdate.openEditor();
    EXPECT_FALSE (noticeOf (plain).isVisible());
    // Without an update, the hidden notice also has empty bounds.
    EXPECT_TRUE (noticeOf (plain).getBounds().isEmpty()) << "no space taken";
    EXPECT_TRUE (plain.getHelpDialog()->content.updateVersion.isEmpty());
    // The status is compared across the two editors. The notice's row is 20 high plus a 4 gap,
    // which makes 24, so the block moves up by 12.
    EXPECT_EQ (status.getY(), statusLabelOf (plain).getY() - 12) << "the block moved up by half the notice's row";

    notice.triggerClick();
    message_pump::until ([&] { return browser.starts().size() > 0; }, 2000);
    // waitForStarts checks that exactly one browser start, for the download link, was recorded.
    EXPECT_EQ (browser.waitForStarts (1), juce::StringArray (RecordingBrowser::startOf (download)));
}

TEST_F (EditorWiring, UpdateArrivingLaterShowsTheNoticeAndMovesTheBlock)
{
    std::atomic<bool> answer { false };
    const auto server = updateServer (&answer);

    Harness::Options options;
    options.serviceBase = baseOf (*server);
    Harness harness (options);
    auto& editor = harness.openEditor();
    auto& notice = noticeOf (editor);
    auto& status = statusLabelOf (editor);
    const auto statusBefore = status.getBounds();

    EXPECT_FALSE (notice.isVisible()) << "nothing known yet";
    EXPECT_TRUE (editor.getHelpDialog()->content.updateVersion.isEmpty());

    answer = true;
    ASSERT_TRUE (message_pump::until ([&] { return notice.isVisible(); }, 10000));
    EXPECT_EQ (notice.getURL().toString (false), download);
    EXPECT_EQ (editor.getHelpDialog()->content.updateVersion, "9.9.9");
    // When the update arrives after opening, the status moves up by the same 12 units.
    EXPECT_EQ (status.getBounds(), statusBefore.translated (0, -12));
    EXPECT_EQ (notice.getY(), status.getBottom() + 4);
}

// The heartbeat itself leaves after the telemetry client's start delay: the test waits for it.
TEST_F (EditorWiring, ForcedHeartbeatFollowsEveryOpeningButNotOneClosedWithin250ms)
{
    // Counts the heartbeat requests a server has received.
    const auto heartbeats = [] (const LocalHttpServer& server)
    {
        int n = 0;
        for (const auto& r : server.getRequests())
            n += r.target == TenuvoProcessor::heartbeatPath ? 1 : 0;
        return n;
    };

    // Each harness has its own server, so their heartbeats are counted apart.
    LocalHttpServer keptServer, closedServer;

    Harness::Options keptOptions;
    keptOptions.serviceBase = baseOf (keptServer);
    Harness kept (keptOptions);
    kept.processor->getTelemetry().setEnabled (true);

    Harness::Options closedOptions;
    closedOptions.freshSettings = false;
    closedOptions.serviceBase = baseOf (closedServer);
    // Without fresh settings, this harness reads the consent the first one stored. So the missing
    // heartbeat below comes from the early close, not from missing consent.
    Harness closed (closedOptions);

    // Closed well within the 250 ms, before the message loop runs at all.
    closed.openEditor();
    closed.editor.reset();

    const auto opened = juce::Time::getMillisecondCounter();
    kept.openEditor();

    ASSERT_TRUE (message_pump::until ([&] { return heartbeats (keptServer) == 1; }, 30000));
    // The heartbeat leaves no sooner than the editor's delay plus the telemetry client's start
    // delay, both counted from opening.
    EXPECT_GE (juce::Time::getMillisecondCounter() - opened,
               (juce::uint32) (TenuvoEditor::heartbeatDelayMs + kept.processor->getTelemetry().config.startDelayMs));

    // The closed editor's processor never started its telemetry thread.
    EXPECT_FALSE (heartbeatRequested (*closed.processor));
    EXPECT_EQ (heartbeats (closedServer), 0);
}

// Closing with the picker open puts the earlier theme back while the editor is still whole:
// nothing restyles a half-destroyed editor.
TEST_F (EditorWiring, ClosingWithThePickerOpenRestoresTheThemeWhileTheEditorIsWhole)
{
    // Listens to palette changes and records, at each change, whether the editor's parts still
    // exist and are still attached.
    struct Observer : public Listener
    {
        // It holds a reference to the pointer, so the test can null it after the reset and stop
        // any later change from being recorded.
        explicit Observer (TenuvoEditor*& e) : editor (e)   { currentPalette().listeners.add (this); }
        ~Observer() override                                  { removeListener (this); }

        void themeChanged() override
        {
            if (editor != nullptr)
                wholeAtEachChange.push_back (editor->getDisplayMenu() != nullptr && editor->getThemeMenu() != nullptr
                                             && editor->getOpenGLRendering() != nullptr
                                             && editor->getDisplayMenu()->getParentComponent() != nullptr);
        }

        TenuvoEditor*& editor;
        std::vector<bool> wholeAtEachChange;
    };

    Harness harness;
    auto& editor = harness.openEditor();
    const auto before = currentPalette().selection;

    auto& themeButton = editor.getDisplayMenu()->getThemeButton();
    themeButton.openPicker();
    ASSERT_NE (themeButton.picker, nullptr);
    // Selecting a family previews it, which changes the current selection.
    themeButton.picker->selectFamily (3);
    ASSERT_NE (currentPalette().selection, before);

    TenuvoEditor* closing = &editor;
    Observer observer (closing);
    // Destroying the editor cancels the preview. The cancel is the one theme change that should
    // reach the observer.
    harness.editor.reset();
    closing = nullptr;

    EXPECT_EQ (currentPalette().selection, before);
    // Exactly one change must happen during the reset, and the editor must be whole at that
    // change.
    ASSERT_EQ (observer.wholeAtEachChange.size(), 1u);
    EXPECT_TRUE (observer.wholeAtEachChange[0]);
}
