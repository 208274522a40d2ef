/*
 * Embeds a plug-in view in a bare Xlib window and acts as the host's run loop for it. The
 * constructor opens a display, creates and maps a window, waits for its MapNotify and then gives
 * it the focus. Frame collects the file descriptors and timers the plug-in registers. Each step
 * polls those descriptors together with the X connection for up to 5 ms, calls the ready handlers
 * and due timers, records the window's own key events and dispatches at most one JUCE message.
 * Reading or clearing the keys first drains the events already queued at the X connection.
 */
#include "PlainHostWindow.h"

#include <pluginterfaces/gui/iplugview.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>

#include <algorithm>

namespace
{
    /** The host's side of a view: its size, and the run loop that the plug-in registers its
        file descriptors and timers with, as a Linux host offers it. */
    struct Frame : public Steinberg::IPlugFrame,
                   public Steinberg::Linux::IRunLoop
    {
        // A plug-in asking this frame for IRunLoop gets this same object; any other interface
        // yields null and kNoInterface.
        Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override
        {
            // With two bases there are two FUnknown subobjects, so FUnknown is answered through
            // the IPlugFrame base.
            QUERY_INTERFACE (iid, obj, Steinberg::FUnknown::iid, Steinberg::IPlugFrame)
            QUERY_INTERFACE (iid, obj, Steinberg::IPlugFrame::iid, Steinberg::IPlugFrame)
            QUERY_INTERFACE (iid, obj, Steinberg::Linux::IRunLoop::iid, Steinberg::Linux::IRunLoop)
            *obj = nullptr;
            return Steinberg::kNoInterface;
        }

        // Owned by the host window, which outlives every view attached to it.
        Steinberg::uint32 PLUGIN_API addRef() override    { return 1; }
        Steinberg::uint32 PLUGIN_API release() override   { return 1; }

        Steinberg::tresult PLUGIN_API resizeView (Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override
        {
            // The requested size is passed straight back to the view's onSize, so the host accepts
            // any size; a null view or rect yields kInvalidArgument and calls nothing.
            return view != nullptr && newSize != nullptr ? view->onSize (newSize) : Steinberg::kInvalidArgument;
        }

        Steinberg::tresult PLUGIN_API registerEventHandler (Steinberg::Linux::IEventHandler* handler, Steinberg::Linux::FileDescriptor fd) override
        {
            // Entries keep registration order, and nothing checks for duplicates.
            handlers.push_back ({ handler, fd });
            return Steinberg::kResultOk;
        }

        Steinberg::tresult PLUGIN_API unregisterEventHandler (Steinberg::Linux::IEventHandler* handler) override
        {
            // Removes every entry of that handler, whatever its descriptor.
            handlers.erase (std::remove_if (handlers.begin(), handlers.end(), [&] (const auto& h) { return h.handler == handler; }),
                            handlers.end());
            return Steinberg::kResultOk;
        }

        Steinberg::tresult PLUGIN_API registerTimer (Steinberg::Linux::ITimerHandler* handler, Steinberg::Linux::TimerInterval ms) override
        {
            // The first firing is one interval after registration: registered at 1000.0 ms with 50
            // ms, dueMs is 1050.0.
            timers.push_back ({ handler, (double) ms, juce::Time::getMillisecondCounterHiRes() + (double) ms });
            return Steinberg::kResultOk;
        }

        Steinberg::tresult PLUGIN_API unregisterTimer (Steinberg::Linux::ITimerHandler* handler) override
        {
            timers.erase (std::remove_if (timers.begin(), timers.end(), [&] (const auto& t) { return t.handler == handler; }),
                          timers.end());
            return Steinberg::kResultOk;
        }

        struct Handler
        {
            Steinberg::Linux::IEventHandler* handler;
            int fd;
        };

        struct Timer
        {
            Steinberg::Linux::ITimerHandler* handler;
            // dueMs is on the getMillisecondCounterHiRes clock, like the now it is compared with.
            double intervalMs, dueMs;
        };

        std::vector<Handler> handlers;
        std::vector<Timer> timers;
    };
}

// display stays null when XOpenDisplay fails, and every use of the connection checks it first.
struct PlainHostWindow::Native
{
    ::Display* display = nullptr;
    ::Window window = 0;
    Frame frame;
    std::vector<Key> keys;

    // Only key presses and releases are kept. The code is the keysym at index 0, so Shift+s
    // records XK_s. The Ctrl flag comes from the state before the event, so Ctrl's own press
    // records ctrl false.
    void readOwnEvents()
    {
        while (display != nullptr && XPending (display) > 0)
        {
            XEvent event;
            XNextEvent (display, &event);

            if (event.type == KeyPress || event.type == KeyRelease)
                keys.push_back ({ event.type == KeyPress ? Key::Kind::down : Key::Kind::up,
                                  (int) XLookupKeysym (&event.xkey, 0), (event.xkey.state & ControlMask) != 0 });
        }
    }

    // What is ready for the plug-in, once: a handler may go while another is called.
    void serveThePlugIn (int waitMs)
    {
        // One entry per registered handler, then the X connection, so X events also end the wait
        // early.
        std::vector<pollfd> fds;

        for (const auto& h : frame.handlers)
            fds.push_back ({ h.fd, POLLIN, 0 });

        if (display != nullptr)
            fds.push_back ({ ConnectionNumber (display), POLLIN, 0 });

        // POLLHUP and POLLERR count as ready, so a closed descriptor still reaches its handler.
        // Handlers run from a copy and only while still registered, because a callback may remove
        // itself or another handler. The X connection matches no handler and is left to
        // readOwnEvents.
        if (::poll (fds.data(), (nfds_t) fds.size(), waitMs) > 0)
            for (const auto& ready : fds)
                if ((ready.revents & (POLLIN | POLLHUP | POLLERR)) != 0)
                    for (const auto& h : std::vector<Frame::Handler> (frame.handlers))
                        if (h.fd == ready.fd && std::find_if (frame.handlers.begin(), frame.handlers.end(), [&] (const auto& still)
                                                              { return still.handler == h.handler && still.fd == h.fd; })
                                                    != frame.handlers.end())
                            h.handler->onFDIsSet (h.fd);

        // Every timer is compared with this one instant, taken after the descriptors were served.
        const auto now = juce::Time::getMillisecondCounterHiRes();

        // A due timer fires once per step however many intervals it missed, and the next due time
        // counts from now. With interval 16, due 100 and now 140, there is one call and the next
        // due time is 156.
        for (const auto& t : std::vector<Frame::Timer> (frame.timers))
            if (t.dueMs <= now)
            {
                // Rescheduled before the callback, so a callback that unregisters its handler
                // leaves nothing to update afterwards.
                for (auto& still : frame.timers)
                    if (still.handler == t.handler)
                        still.dueMs = now + still.intervalMs;

                t.handler->onTimer();
            }
    }
};

// These are X keysyms, which is what readOwnEvents records, so the letter is the lowercase XK_s.
const int PlainHostWindow::space = XK_space;
const int PlainHostWindow::returnKey = XK_Return;
const int PlainHostWindow::tab = XK_Tab;
const int PlainHostWindow::escape = XK_Escape;
const int PlainHostWindow::letterS = XK_s;
const int PlainHostWindow::shift = XK_Shift_L;

PlainHostWindow::PlainHostWindow (juce::Rectangle<int> clientArea)
    : native (std::make_unique<Native>())
{
    // On failure the window stays 0, so nativeHandle returns null for the caller to check.
    auto* display = native->display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return;

    const auto screen = DefaultScreen (display);
    // Zero border and a black background: the backdrop that stays black wherever the view has not
    // painted.
    native->window = XCreateSimpleWindow (display, RootWindow (display, screen), clientArea.getX(), clientArea.getY(),
                                          (unsigned int) clientArea.getWidth(), (unsigned int) clientArea.getHeight(), 0,
                                          BlackPixel (display, screen), BlackPixel (display, screen));

    XStoreName (display, native->window, "Plain host");

    XSizeHints hints {};
    // User-specified position and size ask the window manager to place the window exactly at
    // clientArea.
    hints.flags = USPosition | USSize;
    hints.x = clientArea.getX();
    hints.y = clientArea.getY();
    hints.width = clientArea.getWidth();
    hints.height = clientArea.getHeight();
    XSetWMNormalHints (display, native->window, &hints);

    // StructureNotifyMask is what delivers the MapNotify that the wait below looks for.
    XSelectInput (display, native->window, KeyPressMask | KeyReleaseMask | StructureNotifyMask | ExposureMask);
    XMapRaised (display, native->window);

    // Shown, then given the focus, as a host's own window has it.
    for (XEvent event; ! XCheckTypedWindowEvent (display, native->window, MapNotify, &event);)
        juce::Thread::sleep (5);

    // The focus is set only once the window is viewable. XSync waits until the server has handled
    // this, so the focus is in place when the constructor returns.
    XSetInputFocus (display, native->window, RevertToParent, CurrentTime);
    XSync (display, False);
}

// The window is destroyed before its connection is closed.
PlainHostWindow::~PlainHostWindow()
{
    if (native->display != nullptr)
    {
        if (native->window != 0)
            XDestroyWindow (native->display, native->window);

        XCloseDisplay (native->display);
    }
}

void* PlainHostWindow::nativeHandle() const
{
    // The X window id, passed as a pointer, is the parent that X11EmbedWindowID expects.
    return (void*) native->window;
}

const char* PlainHostWindow::platformType()
{
    return Steinberg::kPlatformTypeX11EmbedWindowID;
}

Steinberg::IPlugFrame* PlainHostWindow::frame()
{
    return &native->frame;
}

juce::Point<int> PlainHostWindow::clientOrigin() const
{
    int x = 0, y = 0;
    ::Window child = 0;

    if (native->display != nullptr)
        XTranslateCoordinates (native->display, native->window, DefaultRootWindow (native->display), 0, 0, &x, &y, &child);

    return { x, y };
}

const std::vector<PlainHostWindow::Key>& PlainHostWindow::keys() const
{
    // Drains pending X events first, so keys already queued at the server are included.
    native->readOwnEvents();
    return native->keys;
}

void PlainHostWindow::forgetKeys()
{
    // Draining before clearing forgets keys already queued, so they do not appear at the next
    // read.
    native->readOwnEvents();
    native->keys.clear();
}

void PlainHostWindow::step()
{
    // The plug-in's descriptors and timers come first, with up to 5 ms of waiting. Passing true
    // returns at once when no JUCE message is queued.
    native->serveThePlugIn (5);
    native->readOwnEvents();
    juce::dispatchNextMessageOnSystemQueue (true);
}
