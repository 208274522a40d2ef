#include "OpenGLAvailability.h"

namespace tavoli::opengl
{
    // Every Windows desktop has OpenGL 1.1 through opengl32.
    bool displayOffersOpenGL()
    {
        return true;
    }
}
