// JUCE's X11 layer, which owns the editor's display connection, and its run loop's dispatch.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include "QueuedInputDispatch.h"
#include "kit/JuceVersionCheck.h"

TAVOLI_WRITTEN_FOR_JUCE_7_0_5 ("calls JUCE's internal LinuxEventLoopInternal::invokeEventLoopCallbackForFd through a private header");

namespace tavoli
{
    namespace
    {
        ::Display* displayOf (juce::XWindowSystem* windowSystem)
        {
            return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
        }
    }

    struct QueuedInputDispatch::Check : private juce::Timer
    {
        // Made with the first editor, which is about to open a window on that display anyway.
        Check()
        {
            if (displayOf (juce::XWindowSystem::getInstance()) != nullptr)
                startTimer (checkIntervalMs);
        }

        ~Check() override
        {
            stopTimer();
        }

        void timerCallback() override
        {
            // A window system that JUCE has already let go of is not made again here.
            auto* display = displayOf (juce::XWindowSystem::getInstanceWithoutCreating());

            if (display == nullptr)
                return;

            int connection = -1;

            {
                const juce::XWindowSystemUtilities::ScopedXLock xLock;
                auto* x11 = juce::X11Symbols::getInstance();

                // Also reads what the socket holds and what XCB keeps below Xlib's queue.
                if (x11->xEventsQueued (display, QueuedAfterReading) <= 0)
                    return;

                connection = x11->xConnectionNumber (display);
            }

            // JUCE's own handler, as if the socket had turned readable.
            juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (connection);
        }
    };

    QueuedInputDispatch::QueuedInputDispatch() = default;
    QueuedInputDispatch::~QueuedInputDispatch() = default;
}
