// The editor as users run it: in a real window on the tests' display, rendered through OpenGL
// (Mesa's GLX) unless a test chooses otherwise, and driven by real mouse events sent while the
// message loop runs, as a user's input arrives while the editor goes on painting.
#include "EditorHarness.h"
#include "kit/ui/DisplayMenu.h"
#include "kit/ui/OpenGLRendering.h"
#include "kit/ui/Palette.h"
#include "kit/ui/ThemeButton.h"
#include "support/InputEvents.h"
#include "support/MessagePump.h"
#include "support/Pixels.h"
#include "support/Screenshots.h"
#include "support/ShownWindow.h"
#include "support/WindowTest.h"

#include <juce_opengl/juce_opengl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <thread>

using namespace testing_editor;
using namespace tavoli::theme;

using testing_window::ShownWindow;

namespace
{
    /** The renderer variable for the editors a test opens; the test run's own value after. */
    class RendererVariable
    {
    public:
        explicit RendererVariable (std::optional<juce::String> value)
            : previous (juce::SystemStats::getEnvironmentVariable (tavoli::OpenGLRendering::environmentVariable, {}))
        {
            set (value);
        }

        ~RendererVariable()   { set (previous); }

    private:
        static void set (const std::optional<juce::String>& value)
        {
            if (value.has_value())
                ::setenv (tavoli::OpenGLRendering::environmentVariable, value->toRawUTF8(), 1);
            else
                ::unsetenv (tavoli::OpenGLRendering::environmentVariable);
        }

        const juce::String previous;
    };

    /** Sends input from another thread while this one runs the message loop, and returns once
        all of it has reached the display. */
    bool sendWhileTheLoopRuns (std::function<bool()> send)
    {
        std::atomic<int> result { 0 };
        std::thread sender ([&] { result = send() ? 1 : 2; });
        message_pump::until ([&] { return result != 0; }, 20000);
        sender.join();
        return result == 1;
    }

    bool rendersThroughOpenGL (juce::Component& editor)
    {
        auto* context = juce::OpenGLContext::getContextAttachedTo (editor);
        return context != nullptr && context->isAttached();
    }

    struct ClickCounter : juce::Button::Listener
    {
        void buttonClicked (juce::Button*) override   { ++clicks; }
        int clicks = 0;
    };

    /** The middle of a row of the picker, found through the picker's own hit test. */
    juce::Point<int> cellCentre (const tavoli::ThemePicker& picker, tavoli::ThemePicker::Cell cell)
    {
        juce::Rectangle<int> area;

        for (int y = 0; y < picker.getHeight(); y += 2)
            for (int x = 0; x < picker.getWidth(); x += 2)
                if (picker.hitTestCell ({ x, y }) == cell)
                    area = area.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : area.getUnion ({ x, y, 1, 1 });

        return area.getCentre();
    }

    class EditorOpenGLWindow : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            expectOnTheTestDisplay();
            apply ({ 0, 0 }, true);
        }

        void TearDown() override
        {
            apply ({ 0, 0 }, true);
            testing_input::moveTo ({ 1279, 1023 });   // out of the way of the next window test
        }
    };

    class EditorClicks : public EditorOpenGLWindow,
                         public ::testing::WithParamInterface<const char*>
    {
    };
}

//==============================================================================
// A click sent in one burst (the pointer moves onto the target, presses and releases there,
// then nothing) is handled without any further input event, whichever renderer paints. JUCE's
// Linux message loop dispatches X input only when the connection's socket turns readable; Xlib
// calls elsewhere (its timers' pointer queries, GLX round trips on the OpenGL thread) read
// input that has arrived into Xlib's queue, where it would wait for the next event.
TEST_P (EditorClicks, EveryClickIsHandledWithoutAFurtherInputEvent)
{
    const RendererVariable variable { juce::String (GetParam()) };
    const bool openGL = juce::String (GetParam()) != "0";

    Harness harness;
    auto& editor = harness.openEditor();
    ASSERT_EQ (editor.getOpenGLRendering()->isOn(), openGL);

    ShownWindow shown (editor);
    ASSERT_TRUE (shown.waitUntilShowing());
    ASSERT_TRUE (message_pump::until ([&] { return rendersThroughOpenGL (editor) == openGL; }, 5000));

    auto& themeButton = editor.getDisplayMenu()->getThemeButton();
    auto& counting = *findButton (editor, "Enabled");
    ClickCounter counter;
    counting.addListener (&counter);

    struct Click
    {
        const char* target;
        std::function<juce::Point<int>()> where;
        std::function<bool()> handled;
    };

    int family = 0, clicksSent = 0;
    const auto centreOf = [&] (juce::Component& c) { return shown.onScreen (c, c.getLocalBounds().getCentre()); };

    // Theme opens the picker, a theme there previews, Cancel closes it, the counting button counts.
    const Click cycle[]
    {
        { "Theme", [&] { return centreOf (themeButton); },
                   [&] { return themeButton.picker != nullptr; } },
        { "a theme in the picker", [&]
          {
              family = family % (numFamilies - 1) + 1;
              return shown.onScreen (*themeButton.picker, cellCentre (*themeButton.picker, { false, family }));
          },
          [&] { return themeButton.picker != nullptr && themeButton.picker->previewSelection.family == family; } },
        { "Cancel", [&] { return centreOf (themeButton.picker->cancelButton); },
                    [&] { return themeButton.picker == nullptr; } },
        { "the counting button", [&] { ++clicksSent; return centreOf (counting); },
                                 [&] { return counter.clicks == clicksSent; } },
    };

    juce::StringArray waited;

    for (int i = 0; i < 100; ++i)
    {
        const auto& click = cycle[i % 4];
        const auto point = click.where();
        ASSERT_TRUE (sendWhileTheLoopRuns ([point] { return testing_input::clickInOneBurst (point); }));

        if (message_pump::until (click.handled, 1000))
            continue;

        waited.add (juce::String (i) + " (" + click.target + ")");

        // The waiting click arrives with the next input event: the pointer moves a little.
        ASSERT_TRUE (testing_input::moveTo (point + juce::Point<int> (1, 0)));
        ASSERT_TRUE (message_pump::until (click.handled, 5000)) << "click " << i << " on " << click.target << " was lost";
    }

    counting.removeListener (&counter);
    EXPECT_TRUE (waited.isEmpty()) << waited.size() << " of 100 clicks waited for another input event: "
                                   << waited.joinIntoString (", ");
    EXPECT_EQ (counter.clicks, 25);
}

INSTANTIATE_TEST_SUITE_P (Renderers, EditorClicks, ::testing::Values ("1", "0"),
                          [] (const auto& info) { return juce::String (info.param) == "0" ? "Software" : "OpenGL"; });
