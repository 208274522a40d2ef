/*
 * Builds the Xlib host windows and maps HostWindow's Linux toolkits to their Native windows and
 * key codes. XlibHost opens an X connection of its own, creates a top-level window that listens
 * for key and structure events, and puts the view either in it or in a plain child window. Its
 * step has Frame poll the plug-in's registered descriptors together with that connection, then
 * reads X events into keys and dispatches one JUCE message. Frame keeps registrations in vectors
 * and fires due timers from step only, so no timer runs more often than step is called.
 */
#include "HostWindow.h"

#include "RunLoopFrame_linux.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>

#include <algorithm>

namespace
{
    /** The run loop of a host with a loop of its own, which polls the plug-in's descriptors. */
    struct Frame : public RunLoopFrame
    {
        // Duplicates are kept; each entry is polled on every serve.
        Steinberg::tresult PLUGIN_API registerEventHandler (Steinberg::Linux::IEventHandler* handler, Steinberg::Linux::FileDescriptor fd) override
        {
            handlers.push_back ({ handler, fd });
            return Steinberg::kResultOk;
        }

        Steinberg::tresult PLUGIN_API unregisterEventHandler (Steinberg::Linux::IEventHandler* handler) override
        {
            handlers.erase (std::remove_if (handlers.begin(), handlers.end(), [&] (const auto& h) { return h.handler == handler; }),
                            handlers.end());
            return Steinberg::kResultOk;
        }

        Steinberg::tresult PLUGIN_API registerTimer (Steinberg::Linux::ITimerHandler* handler, Steinberg::Linux::TimerInterval ms) override
        {
            // The first call falls due one interval after registration.
            timers.push_back ({ handler, (double) ms, juce::Time::getMillisecondCounterHiRes() + (double) ms });
            return Steinberg::kResultOk;
        }

        Steinberg::tresult PLUGIN_API unregisterTimer (Steinberg::Linux::ITimerHandler* handler) override
        {
            timers.erase (std::remove_if (timers.begin(), timers.end(), [&] (const auto& t) { return t.handler == handler; }),
                          timers.end());
            return Steinberg::kResultOk;
        }

        // One registered descriptor and the handler told when it is ready.
        struct Handler
        {
            Steinberg::Linux::IEventHandler* handler;
            int fd;
        };

        struct Timer
        {
            Steinberg::Linux::ITimerHandler* handler;
            double intervalMs, dueMs;
        };

        std::vector<Handler> handlers;
        std::vector<Timer> timers;

        /** What is ready for the plug-in, once (a handler may go while another is called), after
            waiting up to waitMs for one of its descriptors or the host's own connection. */
        void serve (int hostConnection, int waitMs)
        {
            // Rebuilt on every call, since the plug-in may register or unregister between steps.
            std::vector<pollfd> fds;

            for (const auto& h : handlers)
                fds.push_back ({ h.fd, POLLIN, 0 });

            // Polling the host's connection as well lets an X event end the wait early.
            if (hostConnection >= 0)
                fds.push_back ({ hostConnection, POLLIN, 0 });

            // Calls go over a copy of the handlers, each checked as still registered. If handlers
            // on descriptors 7 and 9 are both ready and the call for 7 unregisters 9, the handler
            // for 9 is not called.
            if (::poll (fds.data(), (nfds_t) fds.size(), waitMs) > 0)
                for (const auto& ready : fds)
                    if ((ready.revents & (POLLIN | POLLHUP | POLLERR)) != 0)
                        for (const auto& h : std::vector<Handler> (handlers))
                            if (h.fd == ready.fd && std::find_if (handlers.begin(), handlers.end(), [&] (const auto& still)
                                                                  { return still.handler == h.handler && still.fd == h.fd; })
                                                        != handlers.end())
                                h.handler->onFDIsSet (h.fd);

            // Due timers are rescheduled from now, not from their due time, so missed intervals
            // are dropped and never fired in a burst: with a 16 ms interval due at 100, a serve at
            // 130 fires once and sets 146.
            const auto now = juce::Time::getMillisecondCounterHiRes();

            for (const auto& t : std::vector<Timer> (timers))
            {
                auto still = std::find_if (timers.begin(), timers.end(), [&] (const auto& r) { return r.handler == t.handler; });

                if (still != timers.end() && still->dueMs <= now)
                {
                    still->dueMs = now + still->intervalMs;
                    t.handler->onTimer();
                }
            }
        }
    };

    /** A host drawn with plain Xlib calls, on a connection of its own. It reads keys on its
        top-level window, where the view sits, or in a child window of which it listens to
        nothing. */
    struct XlibHost : public HostWindow::Native
    {
        XlibHost (juce::Rectangle<int> clientArea, bool viewInChildWindow)
        {
            display = XOpenDisplay (nullptr);

            if (display == nullptr)
                return;

            const auto screen = DefaultScreen (display);
            // The window gets the client area's place and size, with no border.
            window = XCreateSimpleWindow (display, RootWindow (display, screen), clientArea.getX(), clientArea.getY(),
                                          (unsigned int) clientArea.getWidth(), (unsigned int) clientArea.getHeight(), 0,
                                          BlackPixel (display, screen), BlackPixel (display, screen));

            XStoreName (display, window, "Plain host");

            XSizeHints hints {};
            // User-specified position and size ask the window manager to keep the window where the
            // test puts it.
            hints.flags = USPosition | USSize;
            hints.x = clientArea.getX();
            hints.y = clientArea.getY();
            hints.width = clientArea.getWidth();
            hints.height = clientArea.getHeight();
            XSetWMNormalHints (display, window, &hints);

            // StructureNotifyMask brings the MapNotify the constructor waits for; the key masks
            // let readKeys see key events on this window.
            XSelectInput (display, window, KeyPressMask | KeyReleaseMask | StructureNotifyMask | ExposureMask);

            if (viewInChildWindow)
            {
                // The child has no input selected, so keys are listened for on the top level only.
                viewParent = XCreateSimpleWindow (display, window, 0, 0, (unsigned int) clientArea.getWidth(),
                                                  (unsigned int) clientArea.getHeight(), 0,
                                                  BlackPixel (display, screen), BlackPixel (display, screen));
                XMapWindow (display, viewParent);
            }
            else
            {
                viewParent = window;
            }

            XMapRaised (display, window);

            // Shown, then given the focus, as a host's own window has it.
            const auto end = juce::Time::getMillisecondCounter() + 5000;
            bool mapped = false;

            // Polls for MapNotify for up to 5 s, sleeping 5 ms between tries;
            // XCheckTypedWindowEvent takes only that event and leaves the others queued for
            // readKeys.
            for (XEvent event; ! (mapped = XCheckTypedWindowEvent (display, window, MapNotify, &event))
                               && juce::Time::getMillisecondCounter() < end;)
                juce::Thread::sleep (5);

            // With both handles zero, handle gives null and no view can be attached to an unmapped
            // window.
            if (! mapped)
            {
                XDestroyWindow (display, window);
                window = viewParent = 0;
                return;
            }

            // Takes the focus as a host's own window has it; RevertToParent decides where the
            // focus goes if this window becomes unviewable.
            XSetInputFocus (display, window, RevertToParent, CurrentTime);
            // Syncing sends the requests and waits until the server has handled them, before any
            // view is attached.
            XSync (display, False);
        }

        ~XlibHost() override
        {
            if (display != nullptr)
            {
                if (window != 0)
                    XDestroyWindow (display, window);

                XCloseDisplay (display);
            }
        }

        // The top-level window, or the child window when the view sits in one.
        void* handle() const override                  { return (void*) viewParent; }
        Steinberg::IPlugFrame* frame() override        { return &runLoop; }

        juce::Point<int> clientOrigin() const override
        {
            int x = 0, y = 0;
            ::Window child = 0;

            // Translating (0, 0) of the window to the root window gives its client area's place on
            // screen.
            if (display != nullptr)
                XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &x, &y, &child);

            return { x, y };
        }

        // As a host's event loop reads them: the key events of the window it listens on.
        void readKeys() override
        {
            // Drains every queued event; only key events on the top-level window are kept, the
            // rest are dropped.
            while (display != nullptr && XPending (display) > 0)
            {
                XEvent event;
                XNextEvent (display, &event);

                if ((event.type == KeyPress || event.type == KeyRelease) && event.xkey.window == window)
                    keys.push_back ({ event.type == KeyPress ? HostWindow::Key::Kind::down : HostWindow::Key::Kind::up,
                                      (int) XLookupKeysym (&event.xkey, 0), (event.xkey.state & ControlMask) != 0 });
            }
        }

        void step() override
        {
            // Waits at most 5 ms for the plug-in's descriptors or an X event.
            runLoop.serve (display != nullptr ? ConnectionNumber (display) : -1, 5);
            readKeys();
            juce::dispatchNextMessageOnSystemQueue (true);
        }

        ::Display* display = nullptr;
        ::Window window = 0, viewParent = 0;
        Frame runLoop;
    };
}

// Defined with the GTK3 host.
std::unique_ptr<HostWindow::Native> makeGtk3HostWindow (juce::Rectangle<int> clientArea);

std::vector<HostWindow::Toolkit> HostWindow::toolkits()
{
    // Only the toolkits this file can build; win32 is not offered here.
    return { Toolkit::xlib, Toolkit::xlibChild, Toolkit::gtk3 };
}

std::unique_ptr<HostWindow::Native> HostWindow::make (Toolkit toolkit, juce::Rectangle<int> clientArea)
{
    switch (toolkit)
    {
        case Toolkit::xlib:       return std::make_unique<XlibHost> (clientArea, false);
        case Toolkit::xlibChild:  return std::make_unique<XlibHost> (clientArea, true);
        case Toolkit::gtk3:       return makeGtk3HostWindow (clientArea);
        // No window for win32 here: make gives null, and HostWindow then answers null handles.
        case Toolkit::win32:      break;
    }

    return {};
}

// X keysyms, the codes readKeys and the GTK3 host record.
const int HostWindow::space = XK_space;
const int HostWindow::returnKey = XK_Return;
const int HostWindow::tab = XK_Tab;
const int HostWindow::escape = XK_Escape;
const int HostWindow::letterS = XK_s;
const int HostWindow::shift = XK_Shift_L;

const char* HostWindow::platformType()
{
    // Matches the X window id that handle returns.
    return Steinberg::kPlatformTypeX11EmbedWindowID;
}
