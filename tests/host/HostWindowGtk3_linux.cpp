/*
 * Builds the GTK3 host window: a GtkWindow holding a drawing area whose own native X window is
 * handed to the plug-in, with GLib's default main context as the run loop that the frame offers.
 * GlibRunLoop turns each descriptor or timer the plug-in registers into a GLib source that carries
 * a heap Source record, which GLib frees through destroy when the source goes. Gtk3Host records
 * keys from the window's key signals. Its step runs one iteration of the main context, bounded by
 * a 5 ms wake-up, then takes in waiting events and dispatches one JUCE message.
 */
#include "HostWindow.h"

#include "RunLoopFrame_linux.h"

#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <gtk/gtk.h>

#include <algorithm>

namespace
{
    /** A GTK3 host's run loop: GLib's main loop, which the plug-in's descriptors and timers
        join as sources. */
    struct GlibRunLoop : public RunLoopFrame
    {
        // Removes every source still registered; GLib then calls destroy on each one's heap
        // record.
        ~GlibRunLoop() override
        {
            for (const auto& s : sources)
                g_source_remove (s.id);
        }

        Steinberg::tresult PLUGIN_API registerEventHandler (Steinberg::Linux::IEventHandler* handler, Steinberg::Linux::FileDescriptor fd) override
        {
            // The heap record is what GLib passes to fdReady until destroy frees it; the copy kept
            // in sources serves only to find the id on removal.
            auto* source = new Source { this, handler, nullptr, fd, 0 };
            // Input, hang-up and error all wake the handler, so a closed descriptor is reported as
            // well.
            source->id = g_unix_fd_add_full (G_PRIORITY_DEFAULT, fd, (GIOCondition) (G_IO_IN | G_IO_HUP | G_IO_ERR), fdReady, source, destroy);
            sources.push_back (*source);
            return Steinberg::kResultOk;
        }

        Steinberg::tresult PLUGIN_API unregisterEventHandler (Steinberg::Linux::IEventHandler* handler) override
        {
            // Every registration of this handler goes, so a handler registered on several
            // descriptors loses all of them at once.
            return remove ([&] (const Source& s) { return s.handler == handler; });
        }

        Steinberg::tresult PLUGIN_API registerTimer (Steinberg::Linux::ITimerHandler* handler, Steinberg::Linux::TimerInterval ms) override
        {
            auto* source = new Source { this, nullptr, handler, -1, 0 };
            source->id = g_timeout_add_full (G_PRIORITY_DEFAULT, (guint) ms, timerDue, source, destroy);
            sources.push_back (*source);
            return Steinberg::kResultOk;
        }

        Steinberg::tresult PLUGIN_API unregisterTimer (Steinberg::Linux::ITimerHandler* handler) override
        {
            return remove ([&] (const Source& s) { return s.timer == handler; });
        }

    private:
        struct Source
        {
            GlibRunLoop* owner;
            Steinberg::Linux::IEventHandler* handler;
            Steinberg::Linux::ITimerHandler* timer;
            int fd;
            guint id;
        };

        // The id is read before erase because the entry is gone afterwards; g_source_remove then
        // leads GLib to free the matching heap record through destroy.
        template <typename Matches>
        Steinberg::tresult remove (Matches&& matches)
        {
            for (auto it = sources.begin(); it != sources.end();)
            {
                if (matches (*it))
                {
                    const auto id = it->id;
                    it = sources.erase (it);
                    g_source_remove (id);
                }
                else
                {
                    ++it;
                }
            }

            return Steinberg::kResultOk;
        }

        static gboolean fdReady (gint fd, GIOCondition, gpointer data)
        {
            static_cast<Source*> (data)->handler->onFDIsSet (fd);
            // Continuing keeps the descriptor watched until the plug-in unregisters it.
            return G_SOURCE_CONTINUE;
        }

        static gboolean timerDue (gpointer data)
        {
            static_cast<Source*> (data)->timer->onTimer();
            // Continuing makes the timer repeat at the same interval until unregistered.
            return G_SOURCE_CONTINUE;
        }

        static void destroy (gpointer data)   { delete static_cast<Source*> (data); }

        std::vector<Source> sources;
    };

    /** A host drawn with GTK3, which reads the keyboard through XInput2. The view sits in a
        native child window of a GtkWindow; the keys recorded are those GTK hands to that
        window's key-press-event and key-release-event, as a GTK3 host's shortcuts see them. */
    struct Gtk3Host : public HostWindow::Native
    {
        explicit Gtk3Host (juce::Rectangle<int> clientArea)
        {
            // GTK is initialised once per process. GDK is forced onto X11 so that the area can
            // have an X window id for the X11 embed platform type.
            static const bool initialised = []
            {
                ::setenv ("GDK_BACKEND", "x11", 1);
                return gtk_init_check (nullptr, nullptr) != FALSE;
            }();

            if (! initialised)
                return;

            window = gtk_window_new (GTK_WINDOW_TOPLEVEL);
            // The sunk reference keeps the window object alive until the destructor's unref, after
            // gtk_widget_destroy.
            g_object_ref_sink (window);
            gtk_window_set_title (GTK_WINDOW (window), "GTK3 host");
            gtk_window_set_resizable (GTK_WINDOW (window), FALSE);
            gtk_window_move (GTK_WINDOW (window), clientArea.getX(), clientArea.getY());

            area = gtk_drawing_area_new();
            gtk_widget_set_size_request (area, clientArea.getWidth(), clientArea.getHeight());
            gtk_container_add (GTK_CONTAINER (window), area);

            g_signal_connect (window, "key-press-event", G_CALLBACK (keyEvent), this);
            g_signal_connect (window, "key-release-event", G_CALLBACK (keyEvent), this);

            gtk_widget_show_all (window);
            gtk_window_present (GTK_WINDOW (window));

            // Shown and given the focus, as a host's own window has it.
            const auto end = juce::Time::getMillisecondCounter() + 5000;

            // Pumps the loop for up to 5 s; if the window never maps, xid stays 0 and handle gives
            // null.
            while (! (gtk_widget_get_mapped (area) && gtk_window_is_active (GTK_WINDOW (window)))
                   && juce::Time::getMillisecondCounter() < end)
                step();

            auto* gdkWindow = gtk_widget_get_window (area);

            // Without a native GDK window the drawing area would have no X window of its own to
            // embed the view in.
            if (! gtk_widget_get_mapped (area) || gdkWindow == nullptr || ! gdk_window_ensure_native (gdkWindow))
                return;

            // Syncing lets the X server know the new window before its id reaches the plug-in.
            gdk_display_sync (gdk_window_get_display (gdkWindow));
            xid = gdk_x11_window_get_xid (gdkWindow);
        }

        ~Gtk3Host() override
        {
            if (window != nullptr)
            {
                gtk_widget_destroy (window);
                g_object_unref (window);

                // Drains what the destruction left waiting without blocking, so none of it reaches
                // the next window's loop.
                while (g_main_context_iteration (nullptr, FALSE)) {}
            }
        }

        void* handle() const override                  { return (void*) xid; }
        Steinberg::IPlugFrame* frame() override        { return &runLoop; }

        juce::Point<int> clientOrigin() const override
        {
            gint x = 0, y = 0;

            // Root coordinates of the area's window; (0, 0) while there is no area or GDK window.
            if (auto* gdkWindow = area != nullptr ? gtk_widget_get_window (area) : nullptr)
                gdk_window_get_origin (gdkWindow, &x, &y);

            return { (int) x, (int) y };
        }

        void readKeys() override
        {
            // Dispatches what is waiting without blocking; GTK's key signals call keyEvent during
            // these iterations.
            while (g_main_context_pending (nullptr))
                g_main_context_iteration (nullptr, FALSE);
        }

        void step() override
        {
            // GLib's loop waits at most a few milliseconds for the plug-in's descriptors and
            // timers and GTK's own events.
            bool woken = false;
            // Iterating with TRUE blocks until something is dispatched, so this 5 ms source bounds
            // the wait. Once fired it has already removed itself, so only an unfired one is
            // removed here.
            const auto wake = g_timeout_add (5, [] (gpointer w) -> gboolean
            {
                *static_cast<bool*> (w) = true;
                return G_SOURCE_REMOVE;
            }, &woken);

            g_main_context_iteration (nullptr, TRUE);

            if (! woken)
                g_source_remove (wake);

            readKeys();
            // Passes one message to JUCE's queue each step, so the plug-in's own JUCE messages are
            // delivered too.
            juce::dispatchNextMessageOnSystemQueue (true);
        }

        static gboolean keyEvent (GtkWidget*, GdkEventKey* event, gpointer data)
        {
            // Translating with no modifiers in group 0 records Shift+s as the keyval for s, the
            // same code the Xlib hosts record.
            guint keyval = 0;

            // The key as unshifted, as the Xlib hosts record it.
            gdk_keymap_translate_keyboard_state (gdk_keymap_get_for_display (gdk_display_get_default()), event->hardware_keycode,
                                                 (GdkModifierType) 0, 0, &keyval, nullptr, nullptr, nullptr);

            // Ctrl comes from the event's state, which holds the modifiers from before this event,
            // so a Ctrl press itself is recorded without Ctrl.
            static_cast<Gtk3Host*> (data)->keys.push_back ({ event->type == GDK_KEY_PRESS ? HostWindow::Key::Kind::down
                                                                                          : HostWindow::Key::Kind::up,
                                                             (int) keyval, (event->state & GDK_CONTROL_MASK) != 0 });
            // FALSE lets GTK go on handling the event after it is recorded.
            return FALSE;
        }

        GtkWidget* window = nullptr;
        GtkWidget* area = nullptr;
        ::Window xid = 0;
        GlibRunLoop runLoop;
    };
}

// Called from HostWindow::make for the gtk3 toolkit.
std::unique_ptr<HostWindow::Native> makeGtk3HostWindow (juce::Rectangle<int> clientArea)
{
    return std::make_unique<Gtk3Host> (clientArea);
}
