// The editor in a real window on the tests' display (the CTest fixture "display"): what the
// screen shows is read back and checked where the layout puts things, the keyboard focus and
// the tooltips as a person meets them, and pictures of every state for people to look at.
#include "EditorHarness.h"
#include "EditorWindowFixture.h"
#include "kit/ui/ColourMeasures.h"
#include "kit/ui/DisplayMenu.h"
#include "kit/ui/HelpDialog.h"
#include "kit/ui/Palette.h"
#include "kit/ui/SupportDialog.h"
#include "kit/ui/ThemeButton.h"
#include "kit/ui/ThemeSelection.h"
#include "kit/ui/WelcomeDialog.h"
#include "support/InputEvents.h"
#include "support/LocalHttpServer.h"
#include "support/MessagePump.h"
#include "support/Pixels.h"
#include "support/ScreenCapture.h"
#include "support/Screenshots.h"
#include "support/ShownWindow.h"
#include "support/WindowTest.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace testing_editor;
using namespace tavoli::theme;

using testing_screenshots::save;
using testing_window::ShownWindow;

namespace
{
    // Adds to EditorWindowFixture a helper that reads back the part of the screen where the editor
    // is painted.
    class EditorWindow : public EditorWindowFixture
    {
    protected:
        /** The editor's area of the screen once the window has painted it. */
        static juce::Image captureEditor (ShownWindow& shown, TenuvoEditor& editor)
        {
            // Runs the message loop for 400 ms so that queued repaints reach the screen before it
            // is read back.
            message_pump::run (400);
            // The bounds are used as screenBounds returns them. The layout test, by contrast,
            // multiplies them by the platform scale factor itself.
            return testing_screen::capture (shown.screenBounds (editor));
        }
    };

    // True when any TooltipWindow found under root reports isShowing. The search only finds the
    // tooltip when that window is a child of root, so a tooltip on the desktop would not count.
    bool isTooltipShowing (juce::Component& root)
    {
        return find<juce::TooltipWindow> (root, [] (juce::TooltipWindow& w) { return w.isShowing(); }) != nullptr;
    }
}

// Runs at 1x and 2x. Every position below is written in the editor's 460 x 378 layout units and
// mapped to screen pixels.
TEST_F (EditorWindow, ShowsCardSpiralDotsAndLabelsWhereTheLayoutPutsThem)
{
    // Each scale gets its own harness, editor and window, so nothing carries over from the 1x run
    // into the 2x run.
    for (int scale : { 1, 2 })
    {
        SCOPED_TRACE (juce::String (scale) + "x");

        Harness harness;
        // Holds C4 and G4, the two notes whose spiral dots are checked below.
        harness.holdNotes ({ 60, 67 });
        auto& editor = harness.openEditor();
        editor.setSize (460 * scale, 378 * scale);

        // The window as a host shows it, put on the desktop once it has its final size; read
        // where the window manager has put it.
        ShownWindow shown (editor);
        ASSERT_TRUE (shown.waitUntilShowing()) << "the window never showed";

        // Screen captures are in physical pixels, so a layout point is multiplied by both the
        // editor's scale and the peer's factor. For example, at 2x with a peer factor of 1.5, the
        // point (213, 100) lands at (639, 300).
        const auto peerScale = (float) shown.window.getPeer()->getPlatformScaleFactor();
        const auto toShot = [&] (float x, float y)
        {
            // The cast truncates rather than rounds, so a point can land up to one pixel up and to
            // the left of its exact position.
            return juce::Point<int> ((int) (x * (float) scale * peerScale), (int) (y * (float) scale * peerScale));
        };

        // Read the editor's area of the screen back until it shows at full size and painted;
        // the time-out only guards against a hang.
        juce::Image shot;
        // The card point lies inside the card. The far corner is the last layout pixel (459, 377),
        // so a capture that contains it shows the editor at full size.
        const auto cardPoint = toShot (213.0f, 100.0f), farCorner = toShot (459.0f, 377.0f);
        message_pump::until ([&]
        {
            // Every attempt pumps for 100 ms first, so the window can resize and repaint between
            // captures.
            message_pump::run (100);
            shot = testing_screen::capture ((shown.screenBounds (editor).toFloat() * peerScale).toNearestInt());
            return shot.getBounds().contains (farCorner)
                && testing_gui::isNear (shot.getPixelAt (cardPoint.x, cardPoint.y), currentPalette().colour (mantle));
        }, 10000);

        // The picture is saved before any check, so it exists even when a check fails.
        save (shot, "editor-window-" + juce::String (scale) + "x.png");

        // An ASSERT inside the loop ends the whole test. A window that is too narrow therefore
        // stops the 2x run as well, and stops the pixel reads from going beyond the image.
        ASSERT_GE (shot.getWidth(), (int) (460.0f * (float) scale * peerScale)) << "window narrower than the editor";

        const auto at = [&] (float x, float y) { const auto p = toShot (x, y); return shot.getPixelAt (p.x, p.y); };
        const auto area = [&] (juce::Rectangle<int> r)
        {
            const auto tl = toShot ((float) r.getX(), (float) r.getY()), br = toShot ((float) r.getRight(), (float) r.getBottom());
            // Each corner is mapped on its own, so the rectangle is built from two truncated
            // points rather than from a scaled width.
            return juce::Rectangle<int>::leftTopRightBottom (tl.x, tl.y, br.x, br.y);
        };

        const auto& p = currentPalette();
        // The colour a held note's dot should show: the accent, with its contrast raised to at
        // least 3.0 against the card's mantle.
        const auto dot = ensureContrast (p.accentColour, p.colour (mantle), 3.0f);
        const auto tolerance = 3;

        EXPECT_TRUE (testing_gui::isNear (at (5, 30), p.colour (base), tolerance)) << "header: " << at (5, 30);
        EXPECT_TRUE (testing_gui::isNear (at (20, 80), p.colour (surface0), tolerance)) << "main panel: " << at (20, 80);
        EXPECT_TRUE (testing_gui::isNear (at (213, 100), p.colour (mantle), tolerance)) << "card: " << at (213, 100);
        // The card's left edge lies between x 24 and x 30 in layout units, which is why these two
        // points fall on either side of it.
        EXPECT_TRUE (testing_gui::isNear (at (30, 180), p.colour (mantle), tolerance)) << "card's left edge inside";
        EXPECT_TRUE (testing_gui::isNear (at (24, 180), p.colour (surface0), tolerance)) << "outside the card";

        // Dots of the held notes: C at the top of ring 4, G one slot clockwise; D is not held.
        const juce::Rectangle<float> spiralBounds (38.0f, 96.0f, 170.0f, 170.0f);
        // Each pair is a note and whether it was held by the harness above; 62 is never held.
        for (auto [note, held] : { std::pair { 60, true }, std::pair { 67, true }, std::pair { 62, false } })
        {
            const auto c = NoteSpiral::dotCentre (note, spiralBounds);
            // Comparing against held makes the unheld D fail if its position shows the dot colour.
            EXPECT_EQ (testing_gui::isNear (at (c.x, c.y), dot, 6), held) << "note " << note << ": " << at (c.x, c.y);
        }

        // Labels: ink where the layout puts text, none in the gaps.
        EXPECT_GT (testing_gui::countInk (shot, area ({ 218, 112, 202, 40 }), p.colour (mantle)), 100 * scale) << "title";
        // The thresholds grow linearly with the scale, not with its square, so they are looser at
        // 2x than the area growth would suggest.
        EXPECT_GT (testing_gui::countInk (shot, area ({ 218, 160, 202, 66 }), p.colour (mantle)), 150 * scale) << "description";
        EXPECT_GT (testing_gui::countNear (shot, area ({ 218, 232, 202, 18 }),
                                           ensureContrast (p.accentColour, p.colour (mantle), 4.5f), 8), 20 * scale) << "status in the accent";
        // The band from y 153 to y 159 lies between the title's area and the description's area,
        // and must hold no ink at all.
        EXPECT_EQ (testing_gui::countInk (shot, area ({ 218, 153, 202, 6 }), p.colour (mantle), 3), 0) << "gap under the title";
        EXPECT_GT (testing_gui::countInk (shot, area ({ 152, 308, 164, 36 }), p.colour (surface0)), 100 * scale) << "hints";
        EXPECT_GT (testing_gui::countInk (shot, area ({ 39, 14, 150, 30 }), p.colour (base)), 150 * scale) << "brand title";

        // The header's kit buttons: "Theme" and "Display" left of "?", in the header's band.
        auto* display = editor.getDisplayMenu();
        // The button bounds come from the components, in layout units, and are mapped by area like
        // the fixed rectangles above.
        EXPECT_GT (testing_gui::countInk (shot, area (display->getBounds()), p.colour (base)), 20 * scale) << "Display";
        EXPECT_GT (testing_gui::countInk (shot, area (display->getThemeButton().getBounds()), p.colour (base)), 20 * scale) << "Theme";
        EXPECT_LT (display->getThemeButton().getRight(), display->getX());
        EXPECT_LT (display->getRight(), findButton (editor, "?")->getX());
    }
}

// Pictures of the whole editor and of each overlay, dark and light, at 1x and 2x.
TEST_F (EditorWindow, PicturesOfTheEditorAndItsOverlays)
{
    // Each entry gives the picture's name and the action, done as a user would do it, that opens
    // the state shown.
    struct State { const char* name; std::function<void (TenuvoEditor&)> open; };
    const State states[]
    {
        { "editor", [] (TenuvoEditor&) {} },
        { "help", [] (TenuvoEditor& e) { clickNow (*findButton (e, "?")); } },
        { "support", [] (TenuvoEditor& e) { clickNow (*findButton (e, "?")); clickNow (e.getHelpDialog()->getEmailButton()); } },
        { "picker", [] (TenuvoEditor& e) { e.getDisplayMenu()->getThemeButton().openPicker(); } },
        { "display-menu", [] (TenuvoEditor& e) { e.getDisplayMenu()->showMenu(); } },
    };

    // Mode 0 is saved as "dark" and mode 1 as "light". The mode is written as the second field of
    // the stored selection.
    for (int mode : { 0, 1 })
    {
        for (int scale : { 1, 2 })
        {
            for (const auto& state : states)
            {
                // For example, mode 1, scale 2 and state "help" give
                // "editor-window-help-light-2x.png".
                const auto name = juce::String ("editor-window-") + state.name + (mode == 0 ? "-dark-" : "-light-")
                                  + juce::String (scale) + "x.png";
                SCOPED_TRACE (name);

                Harness harness;
                // The selection is written to the settings before openEditor, so the editor opens
                // with that mode.
                writeSelection (tavoli::SettingsKey (ProductIdentity::settingsFolder), { 0, mode });
                harness.holdNotes ({ 48, 60, 64, 67 });
                auto& editor = harness.openEditor();
                editor.setSize (460 * scale, 378 * scale);

                ShownWindow shown (editor);
                ASSERT_TRUE (shown.waitUntilShowing());
                // The overlay is opened only once the window is showing, so its first paint
                // happens on screen.
                state.open (editor);

                const auto shot = captureEditor (shown, editor);
                save (shot, name);
                EXPECT_EQ (shot.getWidth(), 460 * scale);

                // Any open picker is closed and every menu dismissed before this harness ends, so
                // neither is left over when the next state is captured.
                if (auto* picker = editor.getDisplayMenu()->getThemeButton().picker.get())
                    picker->close (false);

                juce::PopupMenu::dismissAllActiveMenus();
                message_pump::run (50);
            }
        }
    }
}

// Typing in the support form is not interrupted by an update result or a resize.
TEST_F (EditorWindow, FocusStaysInTheSupportFormThroughAnUpdateResultAndAResize)
{
    // The server holds each request until answer is set, polling every 10 ms up to 1000 times,
    // which is 10 s at most.
    std::atomic<bool> answer { false };
    LocalHttpServer server ([&answer] (const LocalHttpServer::Request& r)
    {
        for (int i = 0; i < 1000 && ! answer.load(); ++i)
            juce::Thread::sleep (10);

        // Only the update manifest gets a 200 with a newer version. Every other path gets a 404
        // with the same body.
        return LocalHttpServer::Reply::json (r.target == TenuvoProcessor::updateManifestPath ? 200 : 404,
                                             R"({"latest_version": "9.9.9", "download_url": "https://tavoli.example/download"})");
    });

    Harness::Options options;
    options.serviceBase = server.url ("");
    Harness harness (options);
    auto& editor = harness.openEditor();

    ShownWindow shown (editor);
    ASSERT_TRUE (shown.waitUntilShowing());

    clickNow (*findButton (editor, "?"));
    clickNow (editor.getHelpDialog()->getEmailButton());
    auto& support = *editor.getSupportDialog();
    // The address field must gain the focus on its own when the form opens, with no click on it.
    ASSERT_TRUE (message_pump::until ([&] { return support.getEmailEditor().hasKeyboardFocus (false); }, 2000))
        << "opening the form focuses its address field";

    auto& message = support.getMessageEditor();
    // The message field is clicked until it reports having the focus.
    ASSERT_TRUE (shown.clickUntil (message, [&] { return message.hasKeyboardFocus (false); }));
    // These are real key events, so the text arriving in the field proves that it holds the
    // keyboard focus.
    testing_input::pressKey ("h");
    testing_input::pressKey ("i");
    ASSERT_TRUE (message_pump::until ([&] { return message.getText() == "hi"; }, 2000));

    // The notice is looked up while it is still hidden, before the server is allowed to answer.
    auto* notice = find<TenuvoEditor::UpdateNoticeButton> (editor);
    answer = true;
    ASSERT_TRUE (message_pump::until ([&] { return notice->isVisible(); }, 10000)) << "the update result arrives";
    // The extra 100 ms lets any focus change caused by the update result run before the check.
    message_pump::run (100);
    EXPECT_TRUE (message.hasKeyboardFocus (false)) << "after an update result";

    // 690 x 567 is 1.5 times the 460 x 378 base size.
    editor.setSize (690, 567);
    message_pump::run (200);
    EXPECT_TRUE (message.hasKeyboardFocus (false)) << "after a resize";

    testing_input::pressKey ("a");
    EXPECT_TRUE (message_pump::until ([&] { return message.getText() == "hia"; }, 2000)) << "typing goes on in the field";
}

TEST_F (EditorWindow, WelcomeCardGetsTheKeyboardFocusWhenFirstShown)
{
    Harness::Options options;
    options.welcomeSeen = false;
    Harness harness (options);
    auto& editor = harness.openEditor();
    auto& welcome = *editor.getWelcomeDialog();
    ASSERT_TRUE (welcome.isVisible());

    ShownWindow shown (editor);
    ASSERT_TRUE (shown.waitUntilShowing());
    // Passing true counts the focus as held when it is on any child of the card, such as its
    // toggle or button.
    EXPECT_TRUE (message_pump::until ([&] { return welcome.hasKeyboardFocus (true); }, 2000));

    const auto shot = captureEditor (shown, editor);
    save (shot, "editor-window-welcome-dark-1x.png");
}

TEST_F (EditorWindow, TooltipsShowOverTheEditorsControls)
{
    Harness harness;
    auto& editor = harness.openEditor();
    ShownWindow shown (editor);
    ASSERT_TRUE (shown.waitUntilShowing());

    auto& enabled = *findButton (editor, "Enabled");
    // The pointer is moved to the centre of the "Enabled" button, converted to screen coordinates.
    testing_input::moveTo (shown.onScreen (enabled, enabled.getLocalBounds().getCentre()));

    ASSERT_TRUE (message_pump::until ([&] { return isTooltipShowing (editor); }, 5000)) << "no tooltip over \"Enabled\"";
    // The tooltip window shares its parent with the help dialog, so it sits in the same layer as
    // the overlays.
    EXPECT_EQ (editor.getTooltipWindow().getParentComponent(), editor.getHelpDialog()->getParentComponent());
    EXPECT_TRUE (editor.getTooltipWindow().isShowing());

    save (captureEditor (shown, editor), "editor-window-tooltip-dark-1x.png");
}
