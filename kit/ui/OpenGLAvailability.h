#pragma once

namespace tavoli::opengl
{
    /** Whether the editor's display can show an OpenGL context at all. On Linux the X display
        must offer GLX: without it JUCE's OpenGL thread crashes. On Windows it must not be wine,
        which leaves an OpenGL child window black. One implementation per platform. */
    bool displayOffersOpenGL();
}
