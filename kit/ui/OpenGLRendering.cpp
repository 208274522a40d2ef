/*
 * Switches the editor between software and OpenGL painting from this button, stores the user's
 * choice in the settings, and drops OpenGL for the rest of the process if the context never shows
 * it can draw. Turning on attaches a new context, with a FrameWatch as its renderer, to the editor
 * and starts a timer on the message thread. Each tick logs the renderer name once, through the GL
 * thread, and checks the watch's atomic flag. Once the editor has been on screen for
 * firstFrameTimeoutMs without that flag, rendering goes back to software.
 */
#include "OpenGLRendering.h"

#include "OpenGLAvailability.h"
#include "kit/settings/Settings.h"

#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <cstdlib>

namespace tavoli
{
    namespace
    {
        const juce::Identifier uiSection { "ui" };
        const juce::Identifier openGLKey { "openGL" };

        // Not stored: the next process tries OpenGL again.
        bool givenUp = false;

        // Runs on JUCE's OpenGL thread with the context current; touches nothing of the button.
        void logRenderer (juce::OpenGLContext&)
        {
            // glGetString returns null when it fails, hence the fallback name.
            const auto* name = juce::gl::glGetString (juce::gl::GL_RENDERER);
            juce::Logger::writeToLog (juce::String (OpenGLRendering::logPrefix)
                                      + (name != nullptr ? juce::String::fromUTF8 ((const char*) name) : juce::String ("unknown")));
        }
    }

    //==============================================================================
    /** Runs at the start of every frame on JUCE's OpenGL thread, before the editor is painted,
        until the context has shown that it can draw the editor: a colour painted the way JUCE
        paints the editor (through its graphics context into a framebuffer) and copied the way
        JUCE puts that image into the window reads back as painted. A context without
        framebuffers or shaders (Windows' own OpenGL 1.1 in a virtual machine or a remote
        session, an old driver) would otherwise draw black frames for ever. */
    class OpenGLRendering::FrameWatch : public juce::OpenGLRenderer
    {
    public:
        explicit FrameWatch (juce::OpenGLContext& c) : context (c) {}

        void newOpenGLContextCreated() override {}
        void openGLContextClosing() override {}

        void renderOpenGL() override
        {
            if (drawn.load())
                return;

            // Saved and restored because the test sets its own 4×4 viewport, and the editor's
            // painting in the same frame needs the window's.
            GLint viewport[4] {};
            juce::gl::glGetIntegerv (juce::gl::GL_VIEWPORT, viewport);

            // A zero-sized viewport or missing shaders leaves drawn false, so the test runs again
            // next frame.
            if (viewport[2] > 0 && viewport[3] > 0 && context.areShadersAvailable())
                drawn = drawsAndCopies();

            juce::gl::glViewport (viewport[0], viewport[1], viewport[2], viewport[3]);
        }

        std::atomic<bool> drawn { false };

    private:
        bool drawsAndCopies()
        {
            using namespace juce::gl;

            constexpr int size = 4;
            const juce::Rectangle<int> area (size, size);
            const auto colour = juce::Colour (0xff3c8ad2);
            juce::OpenGLFrameBuffer painted, shown;

            // A context without framebuffers fails here, which is one of the cases the watch is
            // for.
            if (! painted.initialise (context, size, size) || ! shown.initialise (context, size, size))
                return false;

            // A null graphics context leaves painted unfilled, so the readback below fails the
            // test.
            if (auto g = juce::createOpenGLGraphicsContext (context, painted))
            {
                g->setFill (colour);
                g->fillRect (area, true);
            }

            if (! shown.makeCurrentRenderingTarget())
                return false;

            // Copies painted's texture into shown the way JUCE copies its painted image to the
            // window.
            glViewport (0, 0, size, size);
            context.extensions.glActiveTexture (GL_TEXTURE0);
            glBindTexture (GL_TEXTURE_2D, painted.getTextureID());
            context.copyTexture (area, area, size, size, false);
            glBindTexture (GL_TEXTURE_2D, 0);
            shown.releaseAsRenderingTarget();

            juce::PixelARGB pixels[size * size] {};

            if (! shown.readPixels (pixels, area))
                return false;

            // pixels[size + 1] is row 1, column 1, off the edges. A channel read back 2 off still
            // matches; 3 off does not.
            const auto& p = pixels[size + 1];
            const auto matches = [] (int a, int b) { return std::abs (a - b) <= 2; };
            return matches (p.getRed(), colour.getRed()) && matches (p.getGreen(), colour.getGreen()) && matches (p.getBlue(), colour.getBlue());
        }

        juce::OpenGLContext& context;
    };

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
        // The timer stops first, so no tick touches a context being torn down; the context
        // detaches before its renderer, the watch, is destroyed.
        stopTimer();

        if (context != nullptr)
        {
            context->detach();
            context.reset();
        }

        frameWatch.reset();
    }

    bool OpenGLRendering::isAvailable() const
    {
        return available;
    }

    //==============================================================================
    bool OpenGLRendering::chooseAtStartup (const juce::var& stored, const juce::String& environmentValue)
    {
        // A stored bool wins. With nothing stored, only a trimmed value of "0" turns it off, so an
        // unset or empty variable means on.
        if (stored.isBool())
            return (bool) stored;

        return environmentValue.trim() != "0";
    }

    void OpenGLRendering::applyStartupChoice()
    {
        // save is false, so the stored value stays as it is; a give-up earlier in this process
        // keeps OpenGL off.
        setEnabled (! givenUp && chooseAtStartup (settings::getValue (settingsKey, uiSection, openGLKey),
                                                  juce::SystemStats::getEnvironmentVariable (environmentVariable, {})),
                    false);
    }

    bool OpenGLRendering::givenUpInThisProcess()
    {
        return givenUp;
    }

    void OpenGLRendering::forgetGiveUp()
    {
        givenUp = false;
    }

    void OpenGLRendering::setEnabled (bool shouldBeOn, bool save)
    {
        // Without a display that can show it, rendering stays software and nothing is stored.
        if (shouldBeOn && ! isAvailable())
            return;

        on = shouldBeOn;

        // Only the user's own switch to on clears a give-up.
        if (on && save)
            forgetGiveUp();

        if (on && context == nullptr)
        {
            context = std::make_unique<juce::OpenGLContext>();
            frameWatch = std::make_unique<FrameWatch> (*context);
            context->setComponentPaintingEnabled (true);
            context->setContinuousRepainting (false);
            context->setRenderer (frameWatch.get());
            // The renderer is set before attaching, and the first-frame state is reset, so every
            // new context must prove itself afresh.
            context->attachTo (editor);
            rendererLogged = false;
            firstFrameSeen = false;
            onScreenSince.reset();
            startTimer (pollIntervalMs);
        }
        else if (! on && context != nullptr)
        {
            stopTimer();
            context->detach();
            context.reset();
            frameWatch.reset();
        }

        setButtonText (on ? "OpenGL On" : "OpenGL Off");
        setTooltip ("Use GPU rendering. Click to switch between OpenGL and software rendering. Your choice is remembered.");

        // A failed save leaves the switch in effect for this window and says so in the tooltip.
        if (save && ! settings::setValue (settingsKey, uiSection, openGLKey, on))
            setTooltip ("Rendering changed for this window. The preference could not be saved.");

        editor.repaint();
        repaint();
    }

    void OpenGLRendering::timerCallback()
    {
        if (context == nullptr)
        {
            stopTimer();
            return;
        }

        // Logged once the context is attached; false means the message thread does not wait for
        // the GL thread.
        if (! rendererLogged && context->isAttached())
        {
            rendererLogged = true;
            context->executeOnGLThread (logRenderer, false);
        }

        watchFirstFrame();

        // watchFirstFrame may have switched OpenGL off and cleared the context; otherwise polling
        // ends once both jobs are done.
        if (context == nullptr || (rendererLogged && firstFrameSeen))
            stopTimer();
    }

    void OpenGLRendering::watchFirstFrame()
    {
        if (firstFrameSeen)
            return;

        if (contextHasDrawnAFrame())
        {
            firstFrameSeen = true;
            return;
        }

        // Only time on the screen counts: a hidden or never-shown editor has nothing black to show.
        if (! editorIsOnScreen())
        {
            // Hiding resets the clock, so only an unbroken stretch on screen counts.
            onScreenSince.reset();
            return;
        }

        const auto now = millisecondCounter();

        // The first poll on screen only starts the clock. If it started at 1000, the give-up comes
        // at the first poll at or after 1000 + firstFrameTimeoutMs.
        if (! onScreenSince.has_value())
        {
            onScreenSince = now;
            return;
        }

        if (now - *onScreenSince < firstFrameTimeoutMs)
            return;

        // For this process only: the stored choice stays the user's.
        juce::Logger::writeToLog (fallbackLogLine);
        givenUp = true;
        // givenUp is set first, so a later applyStartupChoice in this process leaves OpenGL off.
        setEnabled (false, false);
    }

    bool OpenGLRendering::contextHasDrawnAFrame() const
    {
        return frameWatch != nullptr && frameWatch->drawn.load();
    }

    bool OpenGLRendering::editorIsOnScreen() const
    {
        return editor.isShowing();
    }

    juce::uint32 OpenGLRendering::millisecondCounter() const
    {
        return juce::Time::getMillisecondCounter();
    }
}
