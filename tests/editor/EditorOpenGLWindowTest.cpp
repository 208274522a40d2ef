// The editor as users run it: in a real window on the tests' display, rendered through OpenGL
// (Mesa's GLX) unless a test chooses otherwise, and driven by real mouse events sent while the
// message loop runs, as a user's input arrives while the editor goes on painting.
#include "EditorHarness.h"
#include "EditorWindowFixture.h"
#include "kit/ui/DisplayMenu.h"
#include "kit/ui/OpenGLRendering.h"
#include "kit/ui/Palette.h"
#include "kit/ui/ThemeButton.h"
#include "support/InputEvents.h"
#include "support/MessagePump.h"
#include "support/Pixels.h"
#include "support/ScreenCapture.h"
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
    const juce::Identifier uiSection { "ui" };
    const tavoli::SettingsKey productKey { ProductIdentity::settingsFolder };

    /** The renderer variable for the editors a test opens; the test run's own value after. */
    class RendererVariable
    {
    public:
        explicit RendererVariable (std::optional<juce::String> value)
        {
            if (const auto* current = std::getenv (tavoli::OpenGLRendering::environmentVariable))
                previous = juce::String (current);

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

        std::optional<juce::String> previous;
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

    juce::var storedScale()
    {
        return tavoli::settings::getValue (productKey, uiSection, "scale");
    }

    /** The file keeps 15 decimal places. */
    bool isStored (double scale)
    {
        const auto stored = storedScale();
        return stored.isDouble() && std::abs ((double) stored - scale) < 1e-12;
    }

    /** Waits until the screen shows the editor's content at its scale: the card and the header
        where the layout puts them, read back from the display. */
    bool showsTheContentAtItsScale (ShownWindow& shown, TenuvoEditor& editor, juce::Image& shot)
    {
        const auto scale = (float) editor.getWidth() / (float) TenuvoEditor::logicalWidth;
        const auto at = [&] (float x, float y) { return shot.getPixelAt ((int) (x * scale), (int) (y * scale)); };
        const auto& p = currentPalette();

        return message_pump::until ([&]
        {
            message_pump::run (100);
            shot = testing_screen::capture (shown.screenBounds (editor));
            return shot.getWidth() == editor.getWidth() && shot.getHeight() == editor.getHeight()
                && testing_gui::isNear (at (213.0f, 100.0f), p.colour (mantle))
                && testing_gui::isNear (at (20.0f, 80.0f), p.colour (surface0))
                && testing_gui::isNear (at (5.0f, 30.0f), p.colour (base));
        }, 10000);
    }

    /** Calls back at every resize of a component. */
    struct ResizeWatch : juce::ComponentListener
    {
        ResizeWatch (juce::Component& c, std::function<void()> f) : component (c), onResize (std::move (f))
        {
            component.addComponentListener (this);
        }

        ~ResizeWatch() override   { component.removeComponentListener (this); }

        void componentMovedOrResized (juce::Component&, bool, bool wasResized) override
        {
            if (wasResized)
                onResize();
        }

        juce::Component& component;
        std::function<void()> onResize;
    };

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

    class EditorOpenGLWindow : public EditorWindowFixture
    {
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

//==============================================================================
// The user drags the editor's own grip: the new size is stored by the save timer, and an
// editor closed 100 ms after the drag has written it on its way out.
TEST_F (EditorOpenGLWindow, ADragOfTheGripIsStoredAndAnEditorClosedSoonAfterWritesIt)
{
    for (const bool closeSoon : { false, true })
    {
        SCOPED_TRACE (closeSoon ? "closed 100 ms after the drag" : "left open");

        Harness harness;
        auto& editor = harness.openEditor();
        ASSERT_TRUE (editor.getOpenGLRendering()->isOn());
        ASSERT_EQ (editor.getWidth(), 460);

        auto shown = std::make_unique<ShownWindow> (editor);
        ASSERT_TRUE (shown->waitUntilShowing());
        ASSERT_TRUE (message_pump::until ([&] { return rendersThroughOpenGL (editor); }, 5000));

        auto& scaling = *editor.getEditorScaling();
        auto lastResize = juce::Time::getMillisecondCounter();
        const ResizeWatch watch (editor, [&] { lastResize = juce::Time::getMillisecondCounter(); });

        auto& grip = *editor.getScaleCorner();
        const auto from = shown->onScreen (grip, grip.getLocalBounds().getCentre());
        ASSERT_TRUE (sendWhileTheLoopRuns ([from] { return testing_input::drag (from, from + juce::Point<int> (140, 115)); }));
        ASSERT_TRUE (message_pump::until ([&] { return editor.getWidth() != 460 && ! scaling.constrainer.isDragging(); }, 5000))
            << "the drag never ended";

        // Between the presets, the height following the width's aspect.
        const auto scale = scaling.scale;
        EXPECT_NEAR (editor.getWidth(), 600, 2);
        EXPECT_DOUBLE_EQ (scale, editor.getWidth() / 460.0);
        EXPECT_EQ (editor.getHeight(), juce::roundToInt (378.0 * scale));

        if (closeSoon)
        {
            message_pump::run (100);

            // Within the save delay of the last resize the timer cannot have written it yet.
            if (juce::Time::getMillisecondCounter() - lastResize < (juce::uint32) tavoli::EditorScaling::saveDelayMs)
            {
                EXPECT_TRUE (storedScale().isVoid()) << storedScale().toString();
            }

            shown.reset();
            harness.editor.reset();
            EXPECT_TRUE (isStored (scale)) << storedScale().toString();
        }
        else
        {
            juce::Image shot;
            EXPECT_TRUE (showsTheContentAtItsScale (*shown, editor, shot)) << "OpenGL paints the dragged size";
            testing_screenshots::save (shot, "editor-opengl-after-grip-drag.png");

            EXPECT_TRUE (message_pump::until ([&] { return isStored (scale); }, 5000)) << storedScale().toString();
        }
    }
}

// An editor opened with a stored scale opens at it, painted through OpenGL at that size, and
// stores nothing new.
TEST_F (EditorOpenGLWindow, AStoredScaleOpensTheEditorAtIt)
{
    for (const double scale : { 0.75, 1.5 })
    {
        SCOPED_TRACE (scale);

        Harness harness;
        ASSERT_TRUE (tavoli::settings::setValue (productKey, uiSection, "scale", scale));
        const auto settingsText = productSettingsFile().loadFileAsString();

        auto& editor = harness.openEditor();
        EXPECT_EQ (editor.getWidth(), juce::roundToInt (460.0 * scale));
        EXPECT_EQ (editor.getHeight(), juce::roundToInt (378.0 * scale));
        EXPECT_DOUBLE_EQ (editor.getEditorScaling()->scale, scale);

        {
            ShownWindow shown (editor);
            ASSERT_TRUE (shown.waitUntilShowing());
            ASSERT_TRUE (message_pump::until ([&] { return rendersThroughOpenGL (editor); }, 5000));

            juce::Image shot;
            EXPECT_TRUE (showsTheContentAtItsScale (shown, editor, shot));
            testing_screenshots::save (shot, "editor-opengl-stored-scale-" + juce::String (juce::roundToInt (scale * 100)) + ".png");
            EXPECT_EQ (editor.getWidth(), juce::roundToInt (460.0 * scale)) << "the window keeps the stored size";
        }

        harness.editor.reset();
        EXPECT_EQ (productSettingsFile().loadFileAsString(), settingsText) << "opening at a stored size is no new choice";
    }
}

// The renderer the product editor starts with: a stored boolean wins, else the variable
// (trimmed, "0" for software), else OpenGL; the choice is applied, shown and never written.
TEST_F (EditorOpenGLWindow, TheEditorStartsWithTheStoredRendererElseTheVariablesElseOpenGL)
{
    struct Row
    {
        const char* name;
        std::optional<bool> stored;
        std::optional<juce::String> variable;
        bool openGL;
    };

    const Row rows[]
    {
        { "a stored true wins over a variable of 0",        true,         "0",          true },
        { "a stored false wins over an unset variable",     false,        std::nullopt, false },
        { "the variable \" 0 \" selects software",          std::nullopt, " 0 ",        false },
        { "nothing stored and no variable: OpenGL",         std::nullopt, std::nullopt, true },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);

        Harness harness;
        if (row.stored.has_value())
        {
            ASSERT_TRUE (tavoli::settings::setValue (productKey, uiSection, "openGL", *row.stored));
        }

        const auto settingsText = productSettingsFile().loadFileAsString();
        const RendererVariable variable { row.variable };

        auto& editor = harness.openEditor();
        EXPECT_EQ (editor.getOpenGLRendering()->isOn(), row.openGL);

        {
            ShownWindow shown (editor);
            ASSERT_TRUE (shown.waitUntilShowing());
            EXPECT_TRUE (message_pump::until ([&] { return rendersThroughOpenGL (editor) == row.openGL; }, 5000));
            EXPECT_EQ (juce::OpenGLContext::getContextAttachedTo (editor) != nullptr, row.openGL);

            juce::Image shot;
            EXPECT_TRUE (showsTheContentAtItsScale (shown, editor, shot)) << "the editor paints";
        }

        harness.editor.reset();
        EXPECT_EQ (productSettingsFile().loadFileAsString(), settingsText) << "the start-up choice is not written";
    }
}
