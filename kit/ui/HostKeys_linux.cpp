// JUCE's X11 layer: its display connection and its table of the Xlib functions it calls.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "HostKeys.h"
#include "kit/JuceVersionCheck.h"

#include <algorithm>
#include <array>
#include <clocale>
#include <optional>
#include <vector>

TAVOLI_WRITTEN_FOR_JUCE_7_0_5 ("reads the X events JUCE takes through its Xlib table, knows which key presses its X layer hands to components and which releases it takes for repeats, and mends the focus its peer restores when the X focus comes back");

namespace tavoli
{
    namespace
    {
        // Xlib's KeyPress, which JUCE's headers undefine for their own KeyPress.
        constexpr int keyPressEvent = 2;

        ::Display* juceDisplay()
        {
            auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
            return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
        }

        /** The window that a window sits in; 0 for a window on the root (a top-level window), or
            one that is gone. */
        ::Window parentOf (::Display* display, ::Window w)
        {
            auto* x11 = juce::X11Symbols::getInstance();
            const juce::XWindowSystemUtilities::ScopedXLock xLock;

            ::Window root = 0, parent = 0, *children = nullptr;
            unsigned int childCount = 0;

            if (x11->xQueryTree (display, w, &root, &parent, &children, &childCount) == 0)
                return 0;

            if (children != nullptr)
                x11->xFree (children);

            return parent != root ? parent : 0;
        }

        /** The user's LC_CTYPE, as the environment names it (what setlocale (LC_CTYPE, "") would
            choose, read without choosing it). */
        juce::String userCType()
        {
            for (auto* name : { "LC_ALL", "LC_CTYPE", "LANG" })
                if (auto* value = ::getenv (name); value != nullptr && *value != 0)
                    return juce::String::fromUTF8 (value);

            return "C";
        }

        /** Whether JUCE 7.0.5's X layer makes a key press for components of this X key press:
            one with text, or one of the keys it has a code for. A modifier key alone, or a key
            it has no code for, reaches no component. */
        bool reachesComponents (XKeyEvent& key)
        {
            auto* x11 = juce::X11Symbols::getInstance();
            char text[64] = {};
            KeySym sym = NoSymbol;

            // In the user's character set, as JUCE looks it up: a letter of another script has
            // text there. Only LC_CTYPE, which is all the text depends on, and only when the
            // host's differs: numbers other threads of the host format keep their locale.
            const auto hostCType = juce::String::fromUTF8 (::setlocale (LC_CTYPE, nullptr));
            const auto switched = hostCType != userCType();

            if (switched)
                ::setlocale (LC_CTYPE, "");

            x11->xLookupString (&key, text, (int) sizeof (text) - 1, &sym, nullptr);

            if (switched && hostCType.isNotEmpty())
                ::setlocale (LC_CTYPE, hostCType.toRawUTF8());

            if (text[0] != 0 || ((sym & 0xff00) == 0 && sym >= 8))
                return true;

            auto code = (KeySym) x11->xkbKeycodeToKeysym (key.display, (::KeyCode) key.keycode, 0, (key.state & ShiftMask) != 0 ? 1 : 0);

            if ((sym & 0xff00) != 0xff00 && code != XK_ISO_Left_Tab)
                return false;

            if (sym >= XK_F1 && sym <= XK_F35)
                return true;

            switch (sym)
            {
                case XK_KP_Enter:       code = XK_Return;    break;
                case XK_KP_Insert:      code = XK_Insert;    break;
                case XK_KP_Delete:      code = XK_Delete;    break;
                case XK_KP_Left:        code = XK_Left;      break;
                case XK_KP_Right:       code = XK_Right;     break;
                case XK_KP_Up:          code = XK_Up;        break;
                case XK_KP_Down:        code = XK_Down;      break;
                case XK_KP_Home:        code = XK_Home;      break;
                case XK_KP_End:         code = XK_End;       break;
                case XK_KP_Page_Down:   code = XK_Page_Down; break;
                case XK_KP_Page_Up:     code = XK_Page_Up;   break;
                default:                break;
            }

            switch (code)
            {
                case XK_Left: case XK_Right: case XK_Up: case XK_Down: case XK_Page_Up: case XK_Page_Down:
                case XK_End: case XK_Home: case XK_Delete: case XK_Insert:
                case XK_Tab: case XK_Return: case XK_Escape: case XK_BackSpace: case XK_ISO_Left_Tab:
                    return true;

                default:
                    return false;
            }
        }

        /** Whether a window is a top-level window of a client, which a window manager marks
            with WM_STATE; the windows above it are the window manager's. */
        bool isTopLevel (::Display* display, ::Window w)
        {
            const auto wmState = juce::XWindowSystemUtilities::Atoms::getIfExists (display, "WM_STATE");

            if (wmState == None)
                return false;

            Atom type = None;
            int format = 0;
            unsigned long count = 0, remaining = 0;
            unsigned char* data = nullptr;
            const auto status = juce::X11Symbols::getInstance()->xGetWindowProperty (display, w, wmState, 0, 0, False, AnyPropertyType,
                                                                                    &type, &format, &count, &remaining, &data);
            if (data != nullptr)
                juce::X11Symbols::getInstance()->xFree (data);

            return status == Success && type != None;
        }

        /** Sends a key event of a plug-in window on to the host, as X would have delivered it
            had the plug-in's window not been there: same key, modifiers and time, at the same
            place, to the nearest of the host's windows (up to its top-level window) on which a
            client selected that kind of key event. Toolkits that read the keyboard through the
            XInput2 extension (GTK3) select no core key events at all: there the event goes to
            the client that made the window the plug-in sits in, which X does for an event sent
            with no mask. Either way each client gets it once. */
        void sendToHost (const XKeyEvent& key)
        {
            auto* x11 = juce::X11Symbols::getInstance();
            const juce::XWindowSystemUtilities::ScopedXLock xLock;

            const auto parent = parentOf (key.display, key.window);

            if (parent == 0)
                return;

            const long mask = key.type == keyPressEvent ? KeyPressMask : KeyReleaseMask;
            ::Window target = 0, towardsPlugIn = key.window;   // the target's child on the way down

            for (auto w = parent; w != 0; towardsPlugIn = w, w = parentOf (key.display, w))
            {
                XWindowAttributes attributes {};

                if (x11->xGetWindowAttributes (key.display, w, &attributes) == 0)
                    break;

                if ((attributes.all_event_masks & mask) != 0)
                {
                    target = w;
                    break;
                }

                if ((attributes.do_not_propagate_mask & mask) != 0 || isTopLevel (key.display, w))
                    break;
            }

            XEvent event {};
            event.xkey = key;
            event.xkey.window = target != 0 ? target : parent;
            event.xkey.subwindow = target != 0 ? towardsPlugIn : key.window;

            ::Window unused = 0;
            int x = 0, y = 0;

            if (x11->xTranslateCoordinates (key.display, key.window, event.xkey.window, key.x, key.y, &x, &y, &unused))
            {
                event.xkey.x = x;
                event.xkey.y = y;
            }

            x11->xSendEvent (key.display, event.xkey.window, False, target != 0 ? mask : NoEventMask, &event);
            x11->xFlush (key.display);
        }

        /** Whether a key release is one of the release and press pairs by which X repeats a held
            key (where it cannot repeat by presses alone), by JUCE's own rule: the next event
            queued is a press of that key at the same time. JUCE drops such a release, and so
            does the host: it gets the key's presses and, when it is let go, one release. */
        bool isAutoRepeat (XKeyEvent& release)
        {
            auto* x11 = juce::X11Symbols::getInstance();

            if (x11->xPending (release.display) == 0)
                return false;

            XEvent next {};
            x11->xPeekEvent (release.display, &next);
            return next.type == keyPressEvent && next.xkey.keycode == release.keycode && next.xkey.time == release.time;
        }

        /** Sees the X events that JUCE takes from its display connection through its table of
            Xlib functions, in that table, before JUCE handles them (not the few JUCE drains
            while it destroys a window). One per plug-in library, whose JUCE has a table of its
            own, while any editor of it sits in a host's window. */
        class KeyTap
        {
        public:
            KeyTap()
            {
                auto* x11 = juce::X11Symbols::getInstance();

                if (x11->xNextEvent != nextEvent)
                    takenFrom = x11->xNextEvent;

                x11->xNextEvent = nextEvent;
                installed = this;

                repeatAsPressesOnly = setDetectableAutoRepeat (true);
            }

            ~KeyTap()
            {
                if (repeatAsPressesOnly)
                    setDetectableAutoRepeat (false);

                if (auto* x11 = juce::X11Symbols::getInstanceWithoutCreating())
                    if (x11->xNextEvent == nextEvent)
                        x11->xNextEvent = takenFrom;

                installed = nullptr;
            }

            void add (::Window w, juce::Component& topLevel)   { windows.push_back ({ w, &topLevel }); }

            void remove (::Window w)
            {
                windows.erase (std::remove_if (windows.begin(), windows.end(), [w] (const auto& r) { return r.window == w; }),
                               windows.end());
            }

            /** The press JUCE is handling now goes to the host, with its release to come. */
            void passOnPress (::Window w)
            {
                if (! pressBeingHandled.has_value() || pressBeingHandled->window != w)
                    return;

                sendToHost (*pressBeingHandled);
                ownerOfKey[pressBeingHandled->keycode & 0xff] = Owner::host;
                pressBeingHandled.reset();
            }

        private:
            /** Where a key that is down went: its release goes there too. */
            enum class Owner : unsigned char { none, plugIn, host };

            static int nextEvent (::Display* display, XEvent* event)
            {
                const auto result = takenFrom (display, event);

                if (auto* tap = installed)
                    tap->inspect (*event);

                return result;
            }

            struct Registered
            {
                ::Window window;
                juce::Component::SafePointer<juce::Component> topLevel;
            };

            const Registered* find (::Window w) const
            {
                const auto it = std::find_if (windows.begin(), windows.end(), [w] (const auto& r) { return r.window == w; });
                return it != windows.end() ? &*it : nullptr;
            }

            void inspect (XEvent& event)
            {
                // What JUCE reads next comes after it has handled the event before.
                pressBeingHandled.reset();

                const auto* registered = find (event.xany.window);

                if (registered == nullptr)
                    return;

                if (event.type == FocusIn)
                    keepFocusTakenByAClick (*registered);

                if (event.type != keyPressEvent && event.type != KeyRelease)
                    return;

                auto& key = event.xkey;

                // A key a host sends in itself is never sent back.
                if (key.send_event)
                    return;

                auto& owner = ownerOfKey[key.keycode & 0xff];

                if (event.type == keyPressEvent)
                {
                    if (reachesComponents (key))
                    {
                        owner = Owner::plugIn;   // until no component turns out to use it
                        pressBeingHandled = key;
                    }
                    else
                    {
                        owner = Owner::host;
                        sendToHost (key);
                    }
                }
                else if (repeatAsPressesOnly || ! isAutoRepeat (key))
                {
                    // A release goes where its press went; one whose press the plug-in never
                    // saw is the host's.
                    if (owner != Owner::plugIn)
                        sendToHost (key);

                    owner = Owner::none;
                }
            }

            /* A window manager that gives the focus to the host's top-level window on a click
               takes it from the plug-in's window until JUCE takes it back for that click. When
               the focus comes back, JUCE gives it to the component that had it before the
               click, not to the one the click gave it to (a panel the click opened, a text
               field clicked into): that one gets it back, once JUCE has handled the focus
               event and let go of the display. */
            static void keepFocusTakenByAClick (const Registered& registered)
            {
                auto* focused = juce::Component::getCurrentlyFocusedComponent();

                if (focused == nullptr || registered.topLevel == nullptr || ! registered.topLevel->isParentOf (focused))
                    return;

                juce::MessageManager::callAsync ([taken = juce::Component::SafePointer<juce::Component> (focused)]
                {
                    if (auto* c = taken.getComponent(); c != nullptr && c != juce::Component::getCurrentlyFocusedComponent()
                                                        && c->isShowing() && c->getWantsKeyboardFocus())
                        c->grabKeyboardFocus();
                });
            }

            /* X repeats a held key as a release and a press at one time, unless the client
               asks for presses alone, as GTK does. JUCE takes such a pair for a repeat
               only when the press has already come in with the release; asked for presses
               alone, JUCE's connection gets the held key as the host's toolkit does, whatever
               comes in when. True when it was switched on here. */
            bool setDetectableAutoRepeat (bool detectable)
            {
                using Set = int (*) (::Display*, int, int*);
                auto set = (Set) xLib.getFunction ("XkbSetDetectableAutoRepeat");
                auto* display = juceDisplay();

                if (set == nullptr || display == nullptr)
                    return false;

                const juce::XWindowSystemUtilities::ScopedXLock xLock;
                int supported = 0;
                return set (display, detectable ? 1 : 0, &supported) != 0 && supported != 0;
            }

            static inline KeyTap* installed = nullptr;
            juce::DynamicLibrary xLib { "libX11.so.6" };
            bool repeatAsPressesOnly = false;
            static inline juce::X11Symbols::XNextEvent takenFrom = nullptr;
            std::vector<Registered> windows;
            std::optional<XKeyEvent> pressBeingHandled;
            std::array<Owner, 256> ownerOfKey {};
        };

        class X11Layer : public HostKeys::Layer
        {
        public:
            X11Layer (::Window w, juce::Component& topLevel) : handle (w)   { tap->add (handle, topLevel); }
            ~X11Layer() override                          { tap->remove (handle); }

            void passOnKeyPress() override   { tap->passOnPress (handle); }

            // X gives each key event to one window, and JUCE sends none on.
            bool passOnKeyStateChange (bool) override   { return false; }

        private:
            const ::Window handle;
            juce::SharedResourcePointer<KeyTap> tap;
        };
    }

    std::unique_ptr<HostKeys::Layer> HostKeys::Layer::attach (juce::ComponentPeer& peer)
    {
        auto* display = juceDisplay();
        const auto handle = (::Window) (juce::pointer_sized_uint) peer.getNativeHandle();

        if (display == nullptr || handle == 0)
            return {};

        if (parentOf (display, handle) == 0)
            return {};

        return std::make_unique<X11Layer> (handle, peer.getComponent());
    }
}
