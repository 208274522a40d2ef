#include "ScaledEditor.h"
#include "kit/ui/OpenGLRendering.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

using namespace testing_scaling;
using tavoli::OpenGLRendering;

namespace
{
    const juce::Identifier ui { "ui" }, openGLKey { "openGL" };

    /** A renderer on a display that offers OpenGL; headless, its context never attaches. */
    struct AvailableRendering : OpenGLRendering
    {
        using OpenGLRendering::OpenGLRendering;
        bool isAvailable() const override   { return true; }
    };

    /** Sets the environment variable for one scope; nullopt unsets it. */
    struct ScopedEnvironment
    {
        explicit ScopedEnvironment (std::optional<juce::String> value)
        {
            if (value.has_value())
                ::setenv (OpenGLRendering::environmentVariable, value->toRawUTF8(), 1);
            else
                ::unsetenv (OpenGLRendering::environmentVariable);
        }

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

        const auto folder = freshSettingsFolder();
        const auto file = settingsFileOf (folder);

        if (row.settingsText != nullptr)
            writeSettingsText (folder, row.settingsText);

        const ScopedEnvironment environment (row.environment);
        juce::Component editor;
        AvailableRendering rendering (editor, folder, {});
        rendering.applyStartupChoice();

        EXPECT_EQ (rendering.isOn(), row.on);
        EXPECT_EQ (rendering.getButtonText(), row.on ? "OpenGL On" : "OpenGL Off");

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

    rendering.setEnabled (true, false);
    rendering.onClick();

    EXPECT_FALSE (rendering.isOn());
    EXPECT_EQ (tavoli::settings::getValue (key, ui, openGLKey), juce::var (false));

    rendering.setEnabled (true, true);
    EXPECT_EQ (tavoli::settings::getValue (key, ui, openGLKey), juce::var (true));
    EXPECT_EQ (rendering.getTooltip(), "Use GPU rendering. Click to switch between OpenGL and software rendering. Your choice is remembered.");

    // A file where the settings folder should be makes the write fail.
    const auto settingsFolder = settingsFileOf (folder).getParentDirectory();
    ASSERT_TRUE (settingsFolder.deleteRecursively());
    ASSERT_TRUE (settingsFolder.replaceWithText ("in the way"));

    rendering.setEnabled (false, true);
    EXPECT_FALSE (rendering.isOn()) << "switched all the same";
    EXPECT_EQ (rendering.getTooltip(), "Rendering changed for this window. The preference could not be saved.");
}

TEST (OpenGLRenderingChoice, WithoutADisplayThatOffersOpenGLRenderingStaysSoftwareAndNothingIsWritten)
{
    const auto folder = freshSettingsFolder();
    const ScopedEnvironment environment ("1");
    juce::Component editor;
    OpenGLRendering rendering (editor, folder, {});   // headless: no display at all

    EXPECT_FALSE (rendering.isAvailable());

    rendering.applyStartupChoice();
    EXPECT_FALSE (rendering.isOn());

    rendering.setEnabled (true, true);
    EXPECT_FALSE (rendering.isOn());
    EXPECT_EQ (rendering.getButtonText(), "OpenGL Off");
    EXPECT_FALSE (settingsFileOf (folder).exists());
}
