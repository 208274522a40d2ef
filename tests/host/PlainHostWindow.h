#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>

/** A host's own top-level window, made with the platform's plain window calls and none of
    JUCE's, to which a plug-in's view is attached as a host attaches one. Its window procedure
    records the keys that reach it: those pressed while it has the focus, and those a plug-in
    window inside it passes on to its parent. Windows only. */
class PlainHostWindow
{
public:
    /** Shown at once, with a client area of this size at this place of the screen. */
    explicit PlainHostWindow (juce::Rectangle<int> clientArea);
    ~PlainHostWindow();

    void* nativeHandle() const;

    /** Where the client area's top left corner is on the screen. */
    juce::Point<int> clientOrigin() const;

    /** Whether a key-down message for this virtual key code reached the window procedure since
        the last forgetKeys. */
    bool sawKeyDown (int virtualKey) const;
    void forgetKeys();

    static constexpr int spaceKey = 0x20, returnKey = 0x0d;

private:
    struct Native;
    std::unique_ptr<Native> native;
};
