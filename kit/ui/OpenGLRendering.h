#pragma once

#include "KeyboardFocusMarker.h"
#include "kit/settings/SettingsKey.h"

#include <memory>
#include <optional>

namespace juce
{
    class OpenGLContext;
}

namespace tavoli
{
    /** Switches the editor between JUCE's software renderer and an OpenGL context attached to
        it, remembers a user's switch in the "ui" section of the product's settings file, and
        logs the GPU's renderer name once per context, from JUCE's OpenGL thread. A display that
        cannot show OpenGL keeps software rendering and offers no switch.

        A context that has drawn no frame of the editor within firstFrameTimeoutMs of the
        editor being on screen is given up: the editor renders in software, says why in the
        log, and nothing is stored, so a machine whose OpenGL does not work never keeps a black
        window. The give-up lasts as long as the process: editors opened later start in
        software at once, until the user switches OpenGL on. */
    class OpenGLRendering : public KeyboardFocusMarker<juce::TextButton>,
                            public juce::Timer
    {
    public:
        static constexpr const char* environmentVariable = "TAVOLI_OPENGL";
        static constexpr const char* logPrefix = "OpenGL renderer: ";
        static constexpr const char* fallbackLogLine =
            "OpenGL rendering stopped: no frame drawn within 2 s of the window showing; windows render in software until OpenGL is switched on";

        OpenGLRendering (juce::Component& editor, juce::String settingsFolder, juce::File overrideBaseDir);
        ~OpenGLRendering() override;

        /** The only way the renderer changes; save writes the choice as the user's, and a
            user's switch to OpenGL tries it again after a give-up. */
        void setEnabled (bool on, bool save);

        bool isOn() const noexcept   { return on; }

        /** Whether this display can render OpenGL; without it setEnabled keeps software
            rendering and writes nothing. */
        virtual bool isAvailable() const;

        /** The start-up choice: a stored boolean wins; otherwise the environment variable's
            value, trimmed, "0" selecting software and anything else (unset too) OpenGL. */
        static bool chooseAtStartup (const juce::var& stored, const juce::String& environmentValue);

        /** Applies the start-up choice from the settings file and the environment, unsaved;
            software after a give-up in this process. */
        void applyStartupChoice();

        /** Whether a context of this process was given up and no user has switched OpenGL on
            since. Message thread only. */
        static bool givenUpInThisProcess();

        /** Ends a give-up, as a user's switch to OpenGL does. */
        static void forgetGiveUp();

        /** Polls while a new context is young: logs its renderer once it is attached, and
            gives it up when it draws no first frame in time. */
        void timerCallback() override;

        static constexpr int pollIntervalMs = 250;
        static constexpr juce::uint32 firstFrameTimeoutMs = 2000;

    protected:
        /** Whether the current context has reached a frame in which it showed that it can draw
            the editor: a colour painted the way JUCE paints the editor and copied the way JUCE
            puts it into the window read back as painted. */
        virtual bool contextHasDrawnAFrame() const;

        /** Whether the editor is on the screen; the wait for a first frame counts only then. */
        virtual bool editorIsOnScreen() const;

        virtual juce::uint32 millisecondCounter() const;

    private:
        class FrameWatch;

        void watchFirstFrame();

        juce::Component& editor;
        const SettingsKey settingsKey;
        bool on = false;
        std::unique_ptr<FrameWatch> frameWatch;   // outlives the context it watches
        std::unique_ptr<juce::OpenGLContext> context;
        bool rendererLogged = false;
        bool firstFrameSeen = false;
        std::optional<juce::uint32> onScreenSince;
        const bool available;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OpenGLRendering)
    };
}
