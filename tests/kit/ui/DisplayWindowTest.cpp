// The display controls in real windows on the tests' X display: OpenGL through Mesa, real
// pop-up menus. The tests named WithoutGlx run on a display that offers no GLX at all.
#include "ScaledEditor.h"
#include "kit/ui/OpenGLRendering.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdlib>

using namespace testing_scaling;
using tavoli::OpenGLRendering;

namespace
{
    /** Every line written through JUCE's logger, with whether the message thread wrote it. */
    class RecordingLogger : public juce::Logger
    {
    public:
        struct Line
        {
            juce::String text;
            bool onMessageThread;
        };

        RecordingLogger()    { juce::Logger::setCurrentLogger (this); }
        ~RecordingLogger() override   { juce::Logger::setCurrentLogger (nullptr); }

        void logMessage (const juce::String& message) override
        {
            const juce::ScopedLock sl (lock);
            lines.push_back ({ message, juce::MessageManager::getInstance()->isThisTheMessageThread() });
        }

        std::vector<Line> get() const
        {
            const juce::ScopedLock sl (lock);
            return lines;
        }

        std::vector<Line> rendererLines() const
        {
            std::vector<Line> result;

            for (const auto& line : get())
                if (line.text.startsWith (OpenGLRendering::logPrefix))
                    result.push_back (line);

            return result;
        }

    private:
        juce::CriticalSection lock;
        std::vector<Line> lines;
    };

    /** The renderer variable as every window test sets it. */
    struct RendererVariable
    {
        explicit RendererVariable (const char* value)   { ::setenv (OpenGLRendering::environmentVariable, value, 1); }
        ~RendererVariable()                             { ::unsetenv (OpenGLRendering::environmentVariable); }
    };

    bool displayHasGlx()
    {
        auto* display = XOpenDisplay (nullptr);

        if (display == nullptr)
            return false;

        int opcode = 0, event = 0, error = 0;
        const auto has = XQueryExtension (display, "GLX", &opcode, &event, &error) != 0;
        XCloseDisplay (display);
        return has;
    }

    /** An editor-sized editor with the kit's scaling and renderer, shown in a window. */
    class ShownEditor
    {
    public:
        ShownEditor()
        {
            editor.scaling->start();
            rendering = std::make_unique<OpenGLRendering> (editor, folder, juce::File());
            editor.addChildComponent (*rendering);

            window.setUsingNativeTitleBar (true);
            window.setContentNonOwned (&editor, true);
            window.setTopLeftPosition (40, 40);
            window.addToDesktop();
            window.setVisible (true);
        }

        ~ShownEditor()
        {
            rendering.reset();
            window.setVisible (false);
            window.clearContentComponent();
        }

        bool showing()
        {
            return message_pump::until ([&] { return window.getPeer() != nullptr && editor.isShowing(); }, 10000);
        }

        const juce::String folder = freshSettingsFolder();
        NullProcessor processor;
        ScaledEditor editor { processor, folder };
        std::unique_ptr<OpenGLRendering> rendering;
        juce::DocumentWindow window { "Sostra", juce::Colours::black, juce::DocumentWindow::closeButton, false };
    };

    class DisplayWindow : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty())
                << "run on the tests' display (tests/support/test-display.sh)";
        }

        RecordingLogger logger;
    };

    class WithoutGlx : public DisplayWindow
    {
    };

    // Longer than a few poll intervals of the renderer.
    constexpr int settleMs = 4 * OpenGLRendering::pollIntervalMs;
}

TEST_F (DisplayWindow, OpenGLLogsItsRendererOnceFromAThreadOtherThanTheMessageThread)
{
    const RendererVariable variable ("1");
    ASSERT_TRUE (displayHasGlx());

    ShownEditor shown;
    ASSERT_TRUE (shown.showing());
    EXPECT_EQ (shown.editor.getWidth(), 460);

    shown.rendering->applyStartupChoice();
    ASSERT_TRUE (shown.rendering->isOn());

    ASSERT_TRUE (message_pump::until ([&] { return ! logger.rendererLines().empty(); }, 10000)) << "no renderer line";
    message_pump::run (settleMs);

    const auto lines = logger.rendererLines();
    ASSERT_EQ (lines.size(), 1u);
    EXPECT_FALSE (lines[0].onMessageThread);
    EXPECT_GT (lines[0].text.length(), juce::String (OpenGLRendering::logPrefix).length()) << lines[0].text;
    EXPECT_EQ (logger.get().size(), 1u) << "the renderer line is the only log line";
    EXPECT_FALSE (settingsFileOf (shown.folder).exists()) << "the start-up choice is not stored";
}

TEST_F (DisplayWindow, SwitchingOffAndOnAgainLogsTheNewContext)
{
    const RendererVariable variable ("0");
    ShownEditor shown;
    ASSERT_TRUE (shown.showing());

    shown.rendering->applyStartupChoice();
    ASSERT_FALSE (shown.rendering->isOn());

    shown.rendering->setEnabled (true, false);
    ASSERT_TRUE (message_pump::until ([&] { return logger.rendererLines().size() == 1; }, 10000));

    shown.rendering->setEnabled (false, false);
    shown.rendering->setEnabled (true, false);
    ASSERT_TRUE (message_pump::until ([&] { return logger.rendererLines().size() == 2; }, 10000));

    message_pump::run (settleMs);
    EXPECT_EQ (logger.rendererLines().size(), 2u);

    for (const auto& line : logger.rendererLines())
        EXPECT_FALSE (line.onMessageThread);
}

TEST_F (DisplayWindow, ClosingBeforeTheFirstPollLogsNothing)
{
    const RendererVariable variable ("1");

    {
        ShownEditor shown;
        ASSERT_TRUE (shown.showing());

        shown.rendering->applyStartupChoice();
        ASSERT_TRUE (shown.rendering->isOn());
        // Closed at once: the renderer's first poll has not come.
    }

    message_pump::run (settleMs);
    EXPECT_TRUE (logger.rendererLines().empty());
}

TEST_F (WithoutGlx, RenderingStaysSoftwareAndNothingIsLoggedOrWritten)
{
    const RendererVariable variable ("1");
    ASSERT_FALSE (displayHasGlx()) << "run on a display without GLX (test-display.sh run-without-glx)";

    ShownEditor shown;
    ASSERT_TRUE (shown.showing());

    shown.rendering->applyStartupChoice();
    EXPECT_FALSE (shown.rendering->isAvailable());
    EXPECT_FALSE (shown.rendering->isOn());

    shown.rendering->setEnabled (true, true);
    EXPECT_FALSE (shown.rendering->isOn());

    // Long enough for JUCE's OpenGL thread to have crashed, had a context been attached.
    message_pump::run (settleMs);
    shown.editor.repaint();
    message_pump::run (settleMs);

    EXPECT_TRUE (logger.rendererLines().empty());
    EXPECT_FALSE (settingsFileOf (shown.folder).exists());
}
