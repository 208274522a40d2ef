#pragma once

namespace tavoli::opengl
{
    /** Whether the editor's display can show an OpenGL context at all. On Linux the X display
        must offer GLX: without it JUCE's OpenGL thread crashes. One implementation per platform. */
    bool displayOffersOpenGL();
}
