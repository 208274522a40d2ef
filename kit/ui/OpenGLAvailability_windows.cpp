#include "OpenGLAvailability.h"

#include <windows.h>

namespace tavoli::opengl
{
    // Every Windows desktop has OpenGL 1.1 through opengl32. Wine's does not show what OpenGL
    // draws into a child window, and JUCE's context always draws into one: the editor would
    // stay black there.
    bool displayOffersOpenGL()
    {
        const auto ntdll = ::GetModuleHandleW (L"ntdll.dll");
        return ntdll == nullptr || ::GetProcAddress (ntdll, "wine_get_version") == nullptr;
    }
}
