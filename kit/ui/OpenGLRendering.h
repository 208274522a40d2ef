#pragma once

#include "KeyboardFocusMarker.h"
#include "kit/settings/SettingsKey.h"

#include <memory>

namespace juce
{
    class OpenGLContext;
}

namespace tavoli
{
    /** Switches the editor between JUCE's software renderer and an OpenGL context attached to
        it, remembers a user's switch in the "ui" section of the product's settings file, and
        logs the GPU's renderer name once per context, from JUCE's OpenGL thread. A display that
        cannot show OpenGL keeps software rendering and offers no switch. */
    class OpenGLRendering : public KeyboardFocusMarker<juce::TextButton>,
                            public juce::Timer
    {
    public:
        static constexpr const char* environmentVariable = "TAVOLI_OPENGL";
        static constexpr const char* logPrefix = "OpenGL renderer: ";

        OpenGLRendering (juce::Component& editor, juce::String settingsFolder, juce::File overrideBaseDir);
        ~OpenGLRendering() override;

        /** The only way the renderer changes; save writes the choice as the user's. */
        void setEnabled (bool on, bool save);

        bool isOn() const noexcept   { return on; }

        /** Whether this display can render OpenGL; without it setEnabled keeps software
            rendering and writes nothing. */
        virtual bool isAvailable() const;

        /** The start-up choice: a stored boolean wins; otherwise the environment variable's
            value, trimmed, "0" selecting software and anything else (unset too) OpenGL. */
        static bool chooseAtStartup (const juce::var& stored, const juce::String& environmentValue);

        /** Applies the start-up choice from the settings file and the environment, unsaved. */
        void applyStartupChoice();

        /** Polls until the new context is attached, then logs its renderer once. */
        void timerCallback() override;


        static constexpr int pollIntervalMs = 250;

    private:
        juce::Component& editor;
        const SettingsKey settingsKey;
        bool on = false;
        std::unique_ptr<juce::OpenGLContext> context;
        bool rendererLogged = false;
        const bool available;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OpenGLRendering)
    };
}
