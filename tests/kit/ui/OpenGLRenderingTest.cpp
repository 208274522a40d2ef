/*
 * Tests for the OpenGL switch. It decides at start-up from a stored boolean and an environment
 * variable, it stores a user's switch, and it gives up on a context that draws no first frame.
 * `AvailableRendering` and `WatchedRendering` replace the display check, and for the watched one
 * also the clock, screen state and first-frame check, so the headless runs can drive the renderer.
 * `WatchedRendering::poll` calls `timerCallback` directly, one moment at a time. A give-up is
 * process-wide state, so each first-frame test clears it before and after with
 * `NoGiveUpBeforeOrAfter`, and `RecordingLogger` captures the fallback line logged on give-up.
 */
#include "ScaledEditor.h"
#include "kit/ui/OpenGLRendering.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

using namespace testing_scaling;
using tavoli::OpenGLRendering;

namespace
{
    // The section and key under which the choice is stored, matching the `{"ui":{"openGL":...}}`
    // texts used below.
    const juce::Identifier ui { "ui" }, openGLKey { "openGL" };

    /** A renderer on a display that offers OpenGL; headless, its context never attaches. */
    struct AvailableRendering : OpenGLRendering
    {
        using OpenGLRendering::OpenGLRendering;
        // Claims OpenGL is available so the choice logic runs; with no display, no context ever
        // attaches.
        bool isAvailable() const override   { return true; }
    };

    /** Sets the environment variable for one scope; nullopt unsets it. */
    struct ScopedEnvironment
    {
        // With a value the variable is set, overwriting any existing one; with `nullopt` it is
        // removed.
        explicit ScopedEnvironment (std::optional<juce::String> value)
        {
            if (value.has_value())
                ::setenv (OpenGLRendering::environmentVariable, value->toRawUTF8(), 1);
            else
                ::unsetenv (OpenGLRendering::environmentVariable);
        }

        // Always unsets on exit, rather than restoring an earlier value, so no test leaves the
        // variable behind.
        ~ScopedEnvironment()   { ::unsetenv (OpenGLRendering::environmentVariable); }
    };
}

TEST (OpenGLRenderingChoice, AStoredBooleanWinsElseTheEnvironmentVariableDecides)
{
    struct Row
    {
        const char* name;
        juce::var stored;
        const char* environment;
        bool on;
    };

    // A stored boolean decides on its own. Otherwise only a variable that trims to exactly "0"
    // turns OpenGL off; "false", "no" and "00" leave it on. A stored number or string counts as
    // nothing stored.
    const Row rows[]
    {
        { "nothing at all",                 {},                       "",      true },
        { "variable 0",                     {},                       "0",     false },
        { "variable 0 with blanks",         {},                       " \t0 ", false },
        { "variable 1",                     {},                       "1",     true },
        { "variable false",                 {},                       "false", true },
        { "variable no",                    {},                       "no",    true },
        { "variable 00",                    {},                       "00",    true },
        { "stored false wins over unset",   false,                    "",      false },
        { "stored false wins over 1",       false,                    "1",     false },
        { "stored true wins over 0",        true,                     "0",     true },
        { "stored number is ignored",       0,                        "",      true },
        { "stored string is ignored",       "false",                  "0",     false },
        { "stored string true is ignored",  "true",                   "0",     false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // Tests the pure decision function, with no files, environment or renderer involved.
        EXPECT_EQ (OpenGLRendering::chooseAtStartup (row.stored, row.environment), row.on);
    }
}

TEST (OpenGLRenderingChoice, StartUpReadsTheFileAndTheVariableAndWritesNothing)
{
    struct Row
    {
        const char* name;
        const char* settingsText;   // null: no file
        std::optional<juce::String> environment;
        bool on;
    };

    const Row rows[]
    {
        { "no file, variable unset",           nullptr,                      std::nullopt, true },
        { "no file, variable 0",               nullptr,                      " 0",         false },
        { "stored false, variable unset",      "{\"ui\":{\"openGL\":false}}", std::nullopt, false },
        { "stored true, variable 0",           "{\"ui\":{\"openGL\":true}}",  "0",          true },
        { "stored number, variable 0",         "{\"ui\":{\"openGL\":1}}",     "0",          false },
        { "unreadable file, variable unset",   "{not json",                  std::nullopt, true },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);

        // A fresh folder per row, so one row's file cannot affect the next.
        const auto folder = freshSettingsFolder();
        const auto file = settingsFileOf (folder);

        // A null text means no file is written, the case where nothing has been stored yet.
        if (row.settingsText != nullptr)
            writeSettingsText (folder, row.settingsText);

        // Lives until the end of the loop body, so the variable is in place during
        // `applyStartupChoice`.
        const ScopedEnvironment environment (row.environment);
        juce::Component editor;
        AvailableRendering rendering (editor, folder, {});
        // Reads the file and the variable. The checks below compare the file byte for byte, so any
        // rewrite on start-up would fail.
        rendering.applyStartupChoice();

        EXPECT_EQ (rendering.isOn(), row.on);
        EXPECT_EQ (rendering.getButtonText(), row.on ? "OpenGL On" : "OpenGL Off");

        // Without a file, start-up must not create one. An unreadable file is treated as nothing
        // stored and is left as it was.
        if (row.settingsText == nullptr)
            EXPECT_FALSE (file.exists());
        else
            EXPECT_EQ (file.loadFileAsString(), row.settingsText);
    }
}

TEST (OpenGLRenderingChoice, AUsersSwitchIsStoredAndAFailedWriteIsSaidInTheTooltip)
{
    const auto folder = freshSettingsFolder();
    const tavoli::SettingsKey key (folder);
    juce::Component editor;
    AvailableRendering rendering (editor, folder, {});

    // Turns on without storing; only `onClick` and `setEnabled` with `true` as its second argument
    // write the choice, as the checks below show.
    rendering.setEnabled (true, false);
    // A click switches from on to off and stores false.
    rendering.onClick();

    EXPECT_FALSE (rendering.isOn());
    EXPECT_EQ (tavoli::settings::getValue (key, ui, openGLKey), juce::var (false));

    rendering.setEnabled (true, true);
    EXPECT_EQ (tavoli::settings::getValue (key, ui, openGLKey), juce::var (true));
    EXPECT_EQ (rendering.getTooltip(), "Use GPU rendering. Click to switch between OpenGL and software rendering. Your choice is remembered.");

    // A file where the settings folder should be makes the write fail.
    const auto settingsFolder = settingsFileOf (folder).getParentDirectory();
    // Swaps the settings directory for a plain file, so the next write of the choice cannot
    // succeed.
    ASSERT_TRUE (settingsFolder.deleteRecursively());
    ASSERT_TRUE (settingsFolder.replaceWithText ("in the way"));

    // The switch still takes effect; the failure appears only in the tooltip.
    rendering.setEnabled (false, true);
    EXPECT_FALSE (rendering.isOn()) << "switched all the same";
    EXPECT_EQ (rendering.getTooltip(), "Rendering changed for this window. The preference could not be saved.");
}

TEST (OpenGLRenderingChoice, WithoutADisplayThatOffersOpenGLRenderingStaysSoftwareAndNothingIsWritten)
{
    const auto folder = freshSettingsFolder();
    const ScopedEnvironment environment ("1");
    juce::Component editor;
    // The base class's own `isAvailable` is used here and reports no OpenGL on a headless machine.
    OpenGLRendering rendering (editor, folder, {});   // headless: no display at all

    EXPECT_FALSE (rendering.isAvailable());

    // Even with the variable set to "1", the renderer stays off without availability.
    rendering.applyStartupChoice();
    EXPECT_FALSE (rendering.isOn());

    // A storing switch-on is refused too, and because nothing switched, nothing is stored and no
    // file appears.
    rendering.setEnabled (true, true);
    EXPECT_FALSE (rendering.isOn());
    EXPECT_EQ (rendering.getButtonText(), "OpenGL Off");
    EXPECT_FALSE (settingsFileOf (folder).exists());
}

//==============================================================================
namespace
{
    /** A renderer whose clock, screen and context's first frame the test sets, one poll at a
        time (headless, no context ever attaches). */
    struct WatchedRendering : OpenGLRendering
    {
        using OpenGLRendering::OpenGLRendering;

        // These four overrides replace the checks the timer reads, so each poll sees exactly the
        // values the test passes in.
        bool isAvailable() const override             { return true; }
        bool contextHasDrawnAFrame() const override   { return drawn; }
        bool editorIsOnScreen() const override        { return onScreen; }
        juce::uint32 millisecondCounter() const override   { return now; }

        /** One poll of the renderer's timer at this moment. */
        void poll (juce::uint32 time, bool shown, bool frameDrawn)
        {
            now = time;
            onScreen = shown;
            drawn = frameDrawn;
            // Runs one tick of the renderer's timer directly, with no real timer or message loop.
            timerCallback();
        }

        /** On the screen from this moment, a whole wait without a first frame. */
        void drawNothingForTheWholeWait (juce::uint32 from)
        {
            // Two polls exactly the timeout apart while on screen with no frame, which is the
            // smallest run the renderer gives up on.
            poll (from, true, false);
            poll (from + firstFrameTimeoutMs, true, false);
        }

        bool drawn = false, onScreen = false;
        juce::uint32 now = 0;
    };

    /** A give-up lasts for the process: each test starts and ends without one. */
    struct NoGiveUpBeforeOrAfter
    {
        // Clears the process-wide give-up on entry and exit, so the order in which tests run
        // cannot matter.
        NoGiveUpBeforeOrAfter()    { OpenGLRendering::forgetGiveUp(); }
        ~NoGiveUpBeforeOrAfter()   { OpenGLRendering::forgetGiveUp(); }
    };

    /** Every line written through JUCE's logger meanwhile. */
    struct RecordingLogger : juce::Logger
    {
        // Installs itself as JUCE's current logger and removes itself in the destructor. It must
        // outlive anything that logs through it.
        RecordingLogger()             { juce::Logger::setCurrentLogger (this); }
        ~RecordingLogger() override   { juce::Logger::setCurrentLogger (nullptr); }
        void logMessage (const juce::String& message) override   { lines.add (message); }

        juce::StringArray lines;
    };
}

// The time a chosen context has to draw its first frame counts only while the editor is on the
// screen; a context that draws none by then is given up for software rendering.
TEST (OpenGLRenderingFirstFrame, AContextThatDrawsNothingOnScreenFor2SecondsIsGivenUp)
{
    struct Poll
    {
        juce::uint32 time;
        bool onScreen, drawn;
        bool onAfter;
    };

    struct Row
    {
        const char* name;
        std::vector<Poll> polls;
    };

    // Each row lists polls with the state seen and whether OpenGL is expected to remain on
    // afterwards.
    constexpr auto wait = OpenGLRendering::firstFrameTimeoutMs;
    // 1000 ms before the 32-bit counter wraps, so `late + wait` wraps to a small value. The
    // renderer must still count the elapsed time as `wait`.
    const juce::uint32 late = 0xffffffffu - 999u;   // the millisecond counter wraps meanwhile

    // OpenGL is given up exactly when `wait` ms have passed on screen with no frame, never at
    // `wait - 1`. A frame seen before or during showing ends the watch. Leaving the screen
    // restarts the count at the next showing, and never being shown keeps waiting indefinitely.
    const Row rows[]
    {
        { "nothing drawn for 2 s on screen",  { { 0, true, false, true }, { 1000, true, false, true }, { wait - 1, true, false, true },
                                                { wait, true, false, false } } },
        { "a first frame in time",            { { 0, true, false, true }, { 1900, true, true, true }, { 5000, true, false, true } } },
        { "a first frame before showing",     { { 0, false, true, true }, { 5000, true, false, true } } },
        { "time off the screen does not count", { { 0, false, false, true }, { 5000, false, false, true }, { 5250, true, false, true },
                                                  { 5250 + wait - 1, true, false, true }, { 5250 + wait, true, false, false } } },
        { "hidden again, the wait starts again", { { 0, true, false, true }, { 1500, true, false, true }, { 1750, false, false, true },
                                                   { 2000, true, false, true }, { 2000 + wait - 1, true, false, true },
                                                   { 2000 + wait, true, false, false } } },
        { "across the counter's wrap",        { { late, true, false, true }, { late + wait - 1, true, false, true },
                                                { late + wait, true, false, false } } },
        { "never shown keeps waiting",        { { 0, false, false, true }, { 60000, false, false, true } } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // Declared first in the loop body, so its destructor runs after the renderer's at the end
        // of each row.
        const NoGiveUpBeforeOrAfter noGiveUp;
        const auto folder = freshSettingsFolder();
        RecordingLogger logger;
        juce::Component editor;
        WatchedRendering rendering (editor, folder, {});
        // Turns on without storing, which starts the first-frame watch.
        rendering.setEnabled (true, false);
        bool gaveUp = false;

        for (const auto& poll : row.polls)
        {
            SCOPED_TRACE ("poll at " + juce::String (poll.time));
            // Each poll sets screen, frame and clock state before running the timer. The expected
            // on/off state is checked after every step.
            rendering.poll (poll.time, poll.onScreen, poll.drawn);
            EXPECT_EQ (rendering.isOn(), poll.onAfter);
            // Once a row has given up, every later check expects the off state.
            gaveUp = gaveUp || ! poll.onAfter;
        }

        EXPECT_EQ (rendering.getButtonText(), gaveUp ? "OpenGL Off" : "OpenGL On");
        // A give-up logs exactly one line, `fallbackLogLine`; a row that stays on logs nothing.
        EXPECT_EQ (logger.lines, gaveUp ? juce::StringArray (OpenGLRendering::fallbackLogLine) : juce::StringArray());
        // The watch timer stops with the give-up; a row still waiting keeps it running.
        EXPECT_EQ (rendering.isTimerRunning(), ! gaveUp) << "the poll goes with the context";
        EXPECT_FALSE (settingsFileOf (folder).exists()) << "nothing is stored";
    }
}

// Giving up stores nothing: the user's stored choice stays, and switching OpenGL on again gives
// the new context its own wait.
TEST (OpenGLRenderingFirstFrame, GivingUpKeepsTheStoredChoiceAndASwitchOnWaitsAgain)
{
    // A stored true means start-up turns OpenGL on from the file.
    const NoGiveUpBeforeOrAfter noGiveUp;
    const auto folder = freshSettingsFolder();
    writeSettingsText (folder, "{\"ui\":{\"openGL\":true}}");
    RecordingLogger logger;
    juce::Component editor;
    WatchedRendering rendering (editor, folder, {});
    rendering.applyStartupChoice();
    ASSERT_TRUE (rendering.isOn());

    // A full wait without a frame, starting at 100 ms, switches it off.
    rendering.drawNothingForTheWholeWait (100);
    ASSERT_FALSE (rendering.isOn());
    // The stored true is unchanged; a give-up changes only this window's rendering.
    EXPECT_EQ (settingsFileOf (folder).loadFileAsString(), "{\"ui\":{\"openGL\":true}}");

    // A new switch-on gets its own wait measured from its first poll at 10000, not from the
    // earlier give-up.
    rendering.setEnabled (true, false);
    rendering.poll (10000, true, false);
    rendering.poll (10000 + OpenGLRendering::firstFrameTimeoutMs - 1, true, false);
    EXPECT_TRUE (rendering.isOn()) << "a new context, a new wait";
    rendering.poll (10000 + OpenGLRendering::firstFrameTimeoutMs, true, false);
    EXPECT_FALSE (rendering.isOn());
    // One log line for each of the two give-ups.
    EXPECT_EQ (logger.lines.size(), 2);
}

// A give-up lasts for the process: a renderer made after it (the next editor) starts in software
// at once, with no context and no wait, even where the user chose OpenGL, and is shown as off.
// The user's own switch to OpenGL tries again, for later editors too.
TEST (OpenGLRenderingFirstFrame, EditorsOpenedAfterAGiveUpStartInSoftwareUntilTheUserSwitchesOpenGLOn)
{
    const NoGiveUpBeforeOrAfter noGiveUp;
    const auto folder = freshSettingsFolder();
    writeSettingsText (folder, "{\"ui\":{\"openGL\":true}}");
    // Both the file and the variable ask for OpenGL here, so only the process-wide give-up can
    // explain the next renderer starting off.
    const ScopedEnvironment variable (juce::String ("1"));
    RecordingLogger logger;
    juce::Component editor;

    {
        // Scoped so the first renderer is destroyed before the next is made; the give-up must
        // outlive it.
        WatchedRendering first (editor, folder, {});
        first.applyStartupChoice();
        ASSERT_TRUE (first.isOn());
        first.drawNothingForTheWholeWait (100);
        ASSERT_FALSE (first.isOn());
    }

    // Reads the process-wide flag that later renderers consult at start-up.
    EXPECT_TRUE (OpenGLRendering::givenUpInThisProcess());

    // The next editor shares the folder and its stored true, but starts in software because of the
    // give-up.
    WatchedRendering next (editor, folder, {});
    next.applyStartupChoice();
    EXPECT_FALSE (next.isOn());
    EXPECT_EQ (next.getButtonText(), "OpenGL Off");
    // Starting off creates no context, so there is no first frame to watch for.
    EXPECT_FALSE (next.isTimerRunning()) << "nothing to wait for";
    EXPECT_EQ (settingsFileOf (folder).loadFileAsString(), "{\"ui\":{\"openGL\":true}}") << "nothing is stored";

    // Code may still turn a renderer on; only the user's switch ends the give-up.
    next.setEnabled (true, false);
    // A `setEnabled` call from code turns the renderer on but leaves the give-up in force; only
    // `onClick` clears it.
    EXPECT_TRUE (next.isOn());
    EXPECT_TRUE (OpenGLRendering::givenUpInThisProcess());
    next.setEnabled (false, false);

    // Called while off, the click turns OpenGL on and clears the process-wide give-up.
    next.onClick();
    EXPECT_TRUE (next.isOn());
    // With the flag cleared, renderers created later follow the stored choice again.
    EXPECT_FALSE (OpenGLRendering::givenUpInThisProcess());

    // Starts on from the stored true, since the give-up no longer applies.
    WatchedRendering later (editor, folder, {});
    later.applyStartupChoice();
    EXPECT_TRUE (later.isOn());
    // Only the first renderer's give-up was logged; no renderer after it gave up.
    EXPECT_EQ (logger.lines.size(), 1);
}
