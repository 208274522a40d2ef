/*
 * Hands each query to the Native window that make builds for the toolkit, and answers null or a
 * point at (0, 0) where none could be made.
 */
#include "HostWindow.h"

HostWindow::HostWindow (Toolkit toolkit, juce::Rectangle<int> clientArea)
    : native (make (toolkit, clientArea))
{
}

HostWindow::~HostWindow() = default;

const char* HostWindow::nameOf (Toolkit toolkit)
{
    switch (toolkit)
    {
        case Toolkit::xlib:       return "Xlib";
        case Toolkit::xlibChild:  return "XlibChildWindow";
        case Toolkit::gtk3:       return "Gtk3";
        case Toolkit::win32:      return "Win32";
    }

    return "";
}

void* HostWindow::nativeHandle() const
{
    return native != nullptr ? native->handle() : nullptr;
}

Steinberg::IPlugFrame* HostWindow::frame()
{
    return native != nullptr ? native->frame() : nullptr;
}

juce::Point<int> HostWindow::clientOrigin() const
{
    return native != nullptr ? native->clientOrigin() : juce::Point<int>();
}

// Takes in waiting keys first, so the list holds each key that reached the host up to this call.
const std::vector<HostWindow::Key>& HostWindow::keys() const
{
    native->readKeys();
    return native->keys;
}

// Reading before clearing keeps keys still waiting from being recorded after the clear and counted
// later.
void HostWindow::forgetKeys()
{
    native->readKeys();
    native->keys.clear();
}
