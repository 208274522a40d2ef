// JUCE's X11 layer, which opened the editor's display.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "OpenGLAvailability.h"

namespace tavoli::opengl
{
    bool displayOffersOpenGL()
    {
        // Uses the display that JUCE's X11 layer already opened; with no window system or no
        // display there is no GLX to ask about.
        auto* windowSystem = juce::XWindowSystem::getInstance();
        auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;

        if (display == nullptr)
            return false;

        // Xlib calls on the shared display are made under JUCE's X lock; a nonzero result means
        // the server offers GLX.
        const juce::XWindowSystemUtilities::ScopedXLock xLock;
        int opcode = 0, firstEvent = 0, firstError = 0;
        return juce::X11Symbols::getInstance()->xQueryExtension (display, "GLX", &opcode, &firstEvent, &firstError) != 0;
    }
}
