// Closing the editor in a real window on the tests' display at any moment: with the help
// panel, the support form (its request held by a server that never answers), the theme picker,
// a pop-up menu and the welcome card open, closed at random moments; and two editors, one
// closed while its picker previews a theme, the other changing the theme afterwards. JUCE's
// assertions fail the tests in a build that logs them. The tests run with software rendering
// and again, as users run the editor, through OpenGL on the display's GLX.
#include "EditorHarness.h"
#include "kit/ui/ColourMeasures.h"
#include "kit/ui/DisplayMenu.h"
#include "kit/ui/HelpDialog.h"
#include "kit/ui/OpenGLRendering.h"
#include "kit/ui/Palette.h"
#include "kit/ui/SupportDialog.h"
#include "kit/ui/ThemeButton.h"
#include "kit/ui/ThemeMenu.h"
#include "kit/ui/WelcomeDialog.h"
#include "support/AssertionLog.h"
#include "support/LocalHttpServer.h"
#include "support/MessagePump.h"
#include "support/ShownWindow.h"
#include "support/WindowTest.h"

#include <gtest/gtest.h>

using namespace testing_editor;
using namespace tavoli::theme;

using testing_window::ShownWindow;

namespace
{
    /** What a user can have open in the editor, each opened as a click would. */
    const std::vector<std::pair<const char*, std::function<void (TenuvoEditor&)>>>& openings()
    {
        static const std::vector<std::pair<const char*, std::function<void (TenuvoEditor&)>>> list
        {
            { "help panel", [] (TenuvoEditor& e) { clickNow (*findButton (e, "?")); } },
            { "support form sending", [] (TenuvoEditor& e)
              {
                  clickNow (e.getHelpDialog()->getEmailButton());
                  auto& form = *e.getSupportDialog();
                  form.getEmailEditor().setText ("musician@example.com", false);
                  form.getMessageEditor().setText ("Notes hang after the loop restarts.", false);
                  form.getIncludeProjectToggle().setToggleState (true, juce::dontSendNotification);
                  clickNow (form.getSendButton());
              } },
            { "theme picker previewing", [] (TenuvoEditor& e)
              {
                  auto& button = e.getDisplayMenu()->getThemeButton();
                  button.openPicker();

                  if (button.picker != nullptr)
                      button.picker->selectFamily (6);
              } },
            { "display menu", [] (TenuvoEditor& e) { e.getDisplayMenu()->showMenu(); } },
            { "theme menu", [] (TenuvoEditor& e) { e.getThemeMenu()->showMenu (*e.getDisplayMenu()); } },
        };

        return list;
    }

    class EditorTeardown : public ::testing::Test
    {
    protected:
        /** The renderer the run chose for the editors: "0" software, anything else OpenGL. */
        static bool openGLChosen()
        {
            return juce::SystemStats::getEnvironmentVariable (tavoli::OpenGLRendering::environmentVariable, {}).trim() != "0";
        }

        void SetUp() override
        {
            expectOnTheTestDisplay();
            apply ({ 0, 0 }, true);
        }

        void TearDown() override
        {
            juce::PopupMenu::dismissAllActiveMenus();
            message_pump::run (50);
            EXPECT_TRUE (assertions.get().isEmpty()) << assertions.get().joinIntoString ("\n");
            apply ({ 0, 0 }, true);
        }

        AssertionLog assertions;
    };
}

TEST_F (EditorTeardown, ClosingAtRandomMomentsWithEveryOverlayOpen)
{
    // Support requests stall; everything else is answered at once.
    LocalHttpServer server ([] (const LocalHttpServer::Request& r)
    {
        LocalHttpServer::Reply reply;
        reply.status = 404;
        reply.stall = r.target == TenuvoProcessor::supportPath;
        return reply;
    });

    Harness::Options options;
    options.welcomeSeen = false;   // the card shows at every opening until Continue
    options.serviceBase = server.url ("");
    Harness harness (options);

    const auto seed = juce::Random::getSystemRandom().nextInt64();
    juce::Random random (seed);
    SCOPED_TRACE ("seed " + juce::String (seed));

    const auto themeBefore = currentPalette().selection;
    const int cycles = 16;
    std::vector<int> opened (openings().size(), 0);

    for (int cycle = 0; cycle < cycles; ++cycle)
    {
        auto& editor = harness.openEditor();
        ASSERT_TRUE (editor.getWelcomeDialog()->isVisible()) << cycle;
        ASSERT_EQ (editor.getOpenGLRendering()->isOn(), openGLChosen()) << cycle;

        auto shown = std::make_unique<ShownWindow> (editor);

        // The openings happen at random moments of the first 300 ms, and so does the close.
        std::vector<int> when;
        for (size_t i = 0; i < openings().size(); ++i)
            when.push_back (random.nextInt (300));

        const auto closeAt = random.nextInt (300);
        const auto start = juce::Time::getMillisecondCounter();
        std::vector<bool> done (openings().size(), false);

        // An opening due before the close happens before it, also when a slow step of the
        // loop (a first OpenGL frame on a busy machine) comes back after the close's moment.
        message_pump::until ([&]
        {
            const auto now = (int) (juce::Time::getMillisecondCounter() - start);

            for (size_t i = 0; i < openings().size(); ++i)
                if (! done[i] && when[i] <= now && when[i] < closeAt)
                {
                    done[i] = true;
                    ++opened[i];
                    openings()[i].second (editor);
                }

            return now >= closeAt;
        }, 2000);

        // As hosts do it: some delete the editor inside its window, others close the window first.
        const auto closing = juce::Time::getMillisecondCounter();

        if (cycle % 2 == 0)
        {
            harness.editor.reset();
            shown.reset();
        }
        else
        {
            shown.reset();
            harness.editor.reset();
        }

        EXPECT_LT (juce::Time::getMillisecondCounter() - closing, 3000u) << "closing never waits on the stalled server";
        EXPECT_EQ (currentPalette().selection, themeBefore) << "an open picker is cancelled";

        // Whatever was still queued for the editor arrives now and finds nothing.
        message_pump::run (random.nextInt (50));
    }

    for (size_t i = 0; i < openings().size(); ++i)
        EXPECT_GT (opened[i], 0) << openings()[i].first << " was never open at a close";

    // The processor goes on: a block, a new editor that shows its status.
    harness.holdNotes ({ 60 });
    auto& last = harness.openEditor();
    EXPECT_NE (findLabel (last, "1 note held"), nullptr);
}

TEST_F (EditorTeardown, TwoEditorsOneClosedWithItsPickerOpenTheOtherChangesTheTheme)
{
    Harness first, second ([]
    {
        Harness::Options o;
        o.freshSettings = false;
        return o;
    }());

    auto& a = first.openEditor();
    ASSERT_EQ (a.getOpenGLRendering()->isOn(), openGLChosen());
    ShownWindow shownA (a);
    ASSERT_TRUE (shownA.waitUntilShowing());

    auto& b = second.openEditor();
    ShownWindow shownB (b);
    ASSERT_TRUE (shownB.waitUntilShowing());

    const auto before = currentPalette().selection;
    auto& themeButton = a.getDisplayMenu()->getThemeButton();
    themeButton.openPicker();
    ASSERT_NE (themeButton.picker, nullptr);
    themeButton.picker->selectFamily (4);
    message_pump::run (100);

    auto& titleB = *findLabel (b, "Between clip and instrument");
    const auto titleColour = [&] { return ensureContrast (currentPalette().colour (text), currentPalette().colour (mantle), 4.5f); };
    EXPECT_EQ (titleB.findColour (juce::Label::textColourId), titleColour()) << "the preview shows in the other editor";

    first.editor.reset();
    EXPECT_EQ (currentPalette().selection, before);
    EXPECT_EQ (titleB.findColour (juce::Label::textColourId), titleColour()) << "the other editor follows the cancel";

    // The other editor changes the theme: stored, applied, nothing of the closed one is called.
    b.getThemeMenu()->onMenuResult (firstFamilyItemId + 7);
    message_pump::run (400);
    EXPECT_EQ (currentPalette().selection.family, 7);
    EXPECT_EQ (titleB.findColour (juce::Label::textColourId), titleColour());
    EXPECT_EQ (b.getDisplayMenu()->findColour (juce::TextButton::textColourOffId), currentPalette().colour (text));

    second.editor.reset();
}

// The watch itself: where JUCE's assertions are logged, one reaches the log.
TEST (AssertionWatch, SeesJuceAssertionsWhereTheBuildLogsThem)
{
    AssertionLog log;
    jassertfalse;
   #if JUCE_LOG_ASSERTIONS || defined (JUCE_DEBUG)
    EXPECT_EQ (log.get().size(), 1);
   #else
    EXPECT_TRUE (log.get().isEmpty());
   #endif
}
