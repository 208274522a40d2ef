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

TAVOLI_WRITTEN_FOR_JUCE_7_0_5 ("reads the X events JUCE takes through its Xlib table, knows which key presses its X layer hands to components, and mends the focus its peer restores when the X focus comes back");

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

        /** Whether JUCE 7.0.5's X layer makes a key press for components of this X key press:
            one with text, or one of the keys it has a code for. A modifier key alone, or a key
            it has no code for, reaches no component. */
        bool reachesComponents (XKeyEvent& key)
        {
            auto* x11 = juce::X11Symbols::getInstance();
            char text[64] = {};
            KeySym sym = NoSymbol;

            // In the user's locale, as JUCE looks it up: a letter of another script has text there.
            const juce::String oldLocale (::setlocale (LC_ALL, nullptr));
            ::setlocale (LC_ALL, "");
            x11->xLookupString (&key, text, (int) sizeof (text) - 1, &sym, nullptr);

            if (oldLocale.isNotEmpty())
                ::setlocale (LC_ALL, oldLocale.toRawUTF8());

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

        /** Sends a key event of a plug-in window on to the host's window that it sits in, as X
            would have delivered it there: same key, modifiers and time, at the same place. */
        void sendToHost (const XKeyEvent& key)
        {
            auto* x11 = juce::X11Symbols::getInstance();
            const juce::XWindowSystemUtilities::ScopedXLock xLock;

            const auto parent = parentOf (key.display, key.window);

            if (parent == 0)
                return;

            XEvent event {};
            event.xkey = key;
            event.xkey.window = parent;
            event.xkey.subwindow = key.window;

            ::Window child = 0;
            int x = 0, y = 0;

            if (x11->xTranslateCoordinates (key.display, key.window, parent, key.x, key.y, &x, &y, &child))
            {
                event.xkey.x = x;
                event.xkey.y = y;
            }

            // Propagated up to the first of the host's windows that takes keys.
            x11->xSendEvent (key.display, parent, True, key.type == keyPressEvent ? KeyPressMask : KeyReleaseMask, &event);
            x11->xFlush (key.display);
        }

        /** Sees every X event JUCE takes from its display connection, in its place in JUCE's
            table of Xlib functions, before JUCE handles it. One per process, while any editor
            sits in a host's window. */
        class KeyTap
        {
        public:
            KeyTap()
            {
                auto* x11 = juce::X11Symbols::getInstance();
                original = x11->xNextEvent;
                x11->xNextEvent = nextEvent;
                installed = this;
            }

            ~KeyTap()
            {
                if (auto* x11 = juce::X11Symbols::getInstanceWithoutCreating())
                    if (x11->xNextEvent == nextEvent)
                        x11->xNextEvent = original;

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
                fates[pressBeingHandled->keycode & 0xff] = Fate::host;
                pressBeingHandled.reset();
            }

        private:
            enum class Fate : unsigned char { unknown, plugIn, host };

            static int nextEvent (::Display* display, XEvent* event)
            {
                auto* tap = installed;
                const auto result = tap != nullptr ? tap->original (display, event) : 0;

                if (tap != nullptr)
                    tap->look (*event);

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

            void look (XEvent& event)
            {
                // What JUCE reads next comes after it has handled the event before.
                pressBeingHandled.reset();
                keepFocusTakenByAClick();

                const auto* registered = find (event.xany.window);

                if (registered == nullptr)
                    return;

                if (event.type == FocusIn)
                    noteFocusBeforeFocusIn (*registered);

                if (event.type != keyPressEvent && event.type != KeyRelease)
                    return;

                auto& key = event.xkey;

                // A key a host sends in itself is never sent back.
                if (key.send_event)
                    return;

                auto& fate = fates[key.keycode & 0xff];

                if (event.type == keyPressEvent)
                {
                    if (reachesComponents (key))
                    {
                        fate = Fate::plugIn;   // until no component turns out to use it
                        pressBeingHandled = key;
                    }
                    else
                    {
                        fate = Fate::host;
                        sendToHost (key);
                    }
                }
                else
                {
                    // A release goes where its press went; one whose press the plug-in never
                    // saw is the host's.
                    if (fate != Fate::plugIn)
                        sendToHost (key);

                    fate = Fate::unknown;
                }
            }

            /* A window manager that gives the focus to the host's top-level window on a click
               takes it from the plug-in's window until JUCE takes it back for that click. When
               the focus comes back, JUCE gives it to the component that had it before the
               click, not to the one the click gave it to (a panel the click opened, a text
               field clicked into): that one gets it back. */
            void noteFocusBeforeFocusIn (const Registered& registered)
            {
                auto* focused = juce::Component::getCurrentlyFocusedComponent();

                if (focused != nullptr && registered.topLevel != nullptr && registered.topLevel->isParentOf (focused))
                    focusTakenByAClick = focused;
            }

            void keepFocusTakenByAClick()
            {
                auto* taken = focusTakenByAClick.getComponent();
                focusTakenByAClick = nullptr;

                if (taken != nullptr && taken != juce::Component::getCurrentlyFocusedComponent()
                    && taken->isShowing() && taken->getWantsKeyboardFocus())
                    taken->grabKeyboardFocus();
            }

            static inline KeyTap* installed = nullptr;
            juce::X11Symbols::XNextEvent original = nullptr;
            std::vector<Registered> windows;
            juce::Component::SafePointer<juce::Component> focusTakenByAClick;
            std::optional<XKeyEvent> pressBeingHandled;
            std::array<Fate, 256> fates {};
        };

        class X11Window : public HostKeys::Window
        {
        public:
            X11Window (::Window w, juce::Component& topLevel) : handle (w)   { tap->add (handle, topLevel); }
            ~X11Window() override                          { tap->remove (handle); }

            void passOnKeyPress() override   { tap->passOnPress (handle); }

            // X gives each key event to one window, and JUCE sends none on.
            bool passOnKeyStateChange (bool) override   { return false; }

        private:
            const ::Window handle;
            juce::SharedResourcePointer<KeyTap> tap;
        };
    }

    std::unique_ptr<HostKeys::Window> HostKeys::Window::attach (juce::ComponentPeer& peer)
    {
        auto* display = juceDisplay();
        const auto handle = (::Window) (juce::pointer_sized_uint) peer.getNativeHandle();

        if (display == nullptr || handle == 0)
            return {};

        if (parentOf (display, handle) == 0)
            return {};

        return std::make_unique<X11Window> (handle, peer.getComponent());
    }
}
