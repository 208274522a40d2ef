#include "OpenGLRendering.h"

#include "OpenGLAvailability.h"
#include "kit/settings/Settings.h"

#include <juce_opengl/juce_opengl.h>

namespace tavoli
{
    namespace
    {
        const juce::Identifier uiSection { "ui" };
        const juce::Identifier openGLKey { "openGL" };

        // Runs on JUCE's OpenGL thread with the context current; touches nothing of the button.
        void logRenderer (juce::OpenGLContext&)
        {
            const auto* name = juce::gl::glGetString (juce::gl::GL_RENDERER);
            juce::Logger::writeToLog (juce::String (OpenGLRendering::logPrefix)
                                      + (name != nullptr ? juce::String::fromUTF8 ((const char*) name) : juce::String ("unknown")));
        }
    }

    OpenGLRendering::OpenGLRendering (juce::Component& editorToRender, juce::String settingsFolder, juce::File overrideBaseDir)
        : editor (editorToRender),
          settingsKey (std::move (settingsFolder), std::move (overrideBaseDir)),
          available (opengl::displayOffersOpenGL())
    {
        setName ("OpenGL rendering");
        setWantsKeyboardFocus (true);
        setMouseClickGrabsKeyboardFocus (false);
        focusRingCornerSize = 0.0f;
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
        onClick = [this] { setEnabled (! on, true); };
        setButtonText ("OpenGL Off");
        setVisible (true);
    }

    OpenGLRendering::~OpenGLRendering()
    {
        stopTimer();

        if (context != nullptr)
        {
            context->detach();
            context.reset();
        }
    }

    bool OpenGLRendering::isAvailable() const
    {
        return available;
    }

    //==============================================================================
    bool OpenGLRendering::chooseAtStartup (const juce::var& stored, const juce::String& environmentValue)
    {
        if (stored.isBool())
            return (bool) stored;

        return environmentValue.trim() != "0";
    }

    void OpenGLRendering::applyStartupChoice()
    {
        setEnabled (chooseAtStartup (settings::getValue (settingsKey, uiSection, openGLKey),
                                     juce::SystemStats::getEnvironmentVariable (environmentVariable, {})),
                    false);
    }

    void OpenGLRendering::setEnabled (bool shouldBeOn, bool save)
    {
        // Without a display that can show it, rendering stays software and nothing is stored.
        if (shouldBeOn && ! isAvailable())
            return;

        on = shouldBeOn;

        if (on && context == nullptr)
        {
            context = std::make_unique<juce::OpenGLContext>();
            context->setComponentPaintingEnabled (true);
            context->setContinuousRepainting (false);
            context->attachTo (editor);
            rendererLogged = false;
            startTimer (pollIntervalMs);
        }
        else if (! on && context != nullptr)
        {
            stopTimer();
            context->detach();
            context.reset();
        }

        setButtonText (on ? "OpenGL On" : "OpenGL Off");
        setTooltip ("Use GPU rendering. Click to switch between OpenGL and software rendering. Your choice is remembered.");

        if (save && ! settings::setValue (settingsKey, uiSection, openGLKey, on))
            setTooltip ("Rendering changed for this window. The preference could not be saved.");

        editor.repaint();
        repaint();
    }

    void OpenGLRendering::timerCallback()
    {
        if (context == nullptr || rendererLogged)
        {
            stopTimer();
            return;
        }

        if (! context->isAttached())
            return;

        rendererLogged = true;
        stopTimer();
        context->executeOnGLThread (logRenderer, false);
    }
}
