#include <juce_gui_basics/juce_gui_basics.h>

#include "HostKeys.h"
#include "kit/JuceVersionCheck.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <vector>

TAVOLI_WRITTEN_FOR_JUCE_7_0_5 ("JUCE hands a plug-in window's keys to components from its own message hook or its window procedure, and passes on what no component claims in keyStateChanged");

namespace tavoli
{
    namespace
    {
        bool isModifierKey (WPARAM virtualKey)
        {
            switch (virtualKey)
            {
                case VK_SHIFT: case VK_LSHIFT: case VK_RSHIFT:
                case VK_CONTROL: case VK_LCONTROL: case VK_RCONTROL:
                case VK_MENU: case VK_LMENU: case VK_RMENU:
                case VK_LWIN: case VK_RWIN: case VK_APPS:
                case VK_CAPITAL: case VK_NUMLOCK: case VK_SCROLL:
                    return true;

                default:
                    return false;
            }
        }

        class Win32Layer;

        /** Sees the key messages the thread takes from its queue for a plug-in window, before
            JUCE does. JUCE handles a plug-in window's key-downs and key-ups either in a hook of
            its own, as the host's loop takes them, or when the loop dispatches them; either way
            the message is known here first. One per plug-in library, while any editor of it
            sits in a host's window; made after JUCE's plug-in wrapper put its hook in, so that
            it comes before JUCE's in the chain. */
        class MessageTap
        {
        public:
            MessageTap()
            {
                hook = ::SetWindowsHookExW (WH_GETMESSAGE, inspect, (HINSTANCE) juce::Process::getCurrentModuleInstanceHandle(),
                                            ::GetCurrentThreadId());
                installed = this;
            }

            ~MessageTap()
            {
                if (hook != nullptr)
                    ::UnhookWindowsHookEx (hook);

                installed = nullptr;
            }

            std::vector<Win32Layer*> layers;

        private:
            static LRESULT CALLBACK inspect (int code, WPARAM removal, LPARAM lParam);

            static inline MessageTap* installed = nullptr;
            HHOOK hook = nullptr;
        };

        /** Posts the keys no control of the plug-in uses to the host's window, the plug-in
            window's parent, as JUCE posts what it passes on. JUCE itself passes no key on: the
            layer claims every key it is asked about. */
        class Win32Layer : public HostKeys::Layer
        {
        public:
            explicit Win32Layer (HWND h) : hwnd (h)   { tap->layers.push_back (this); }

            ~Win32Layer() override
            {
                auto& layers = tap->layers;
                layers.erase (std::remove (layers.begin(), layers.end(), this), layers.end());
            }

            /** A message the thread's loop has taken, before the next hook and JUCE see it. */
            void messageTaken (const MSG& m)
            {
                // The key press JUCE makes of a key-down comes while the loop dispatches that
                // key-down, or the character Windows made of it, which is taken right after it.
                // Whatever else is taken next, that key press is over.
                const auto follows = pressBeingMade;
                pressBeingMade = Stage::none;

                if (m.hwnd != hwnd)
                    return;

                switch (m.message)
                {
                    case WM_KEYDOWN:
                    case WM_SYSKEYDOWN:
                        press = m;
                        pressPosted = false;
                        pressBeingMade = Stage::keyDown;
                        ownerOfKey[m.wParam & 0xff] = Owner::plugIn;   // until no component turns out to use it

                        // A modifier key alone is never the plug-in's, whichever component JUCE
                        // tells about it (a text field claims every key): it goes on at once.
                        if (isModifierKey (m.wParam))
                            postPress();

                        break;

                    case WM_CHAR:
                    case WM_SYSCHAR:
                        // One with no key-down of its own before it (an input method's) goes on
                        // as it is, should no control use it.
                        if (follows != Stage::keyDown)
                        {
                            press = m;
                            pressPosted = false;
                        }

                        pressBeingMade = Stage::character;
                        break;

                    case WM_DEADCHAR:
                    case WM_SYSDEADCHAR:
                        // JUCE makes no key press of a dead key's key-down, which it has claimed:
                        // the key is the host's, whose loop makes the dead key of it again.
                        if (follows == Stage::keyDown)
                            postPress();

                        break;

                    case WM_KEYUP:
                    case WM_SYSKEYUP:
                        release = m;

                        if (isModifierKey (m.wParam))
                            postRelease();

                        break;

                    default:
                        break;
                }
            }

            /** JUCE's hook took the key-down and made its key press there: that is over. */
            void takenByJuce (const MSG& m)
            {
                if (m.hwnd == hwnd)
                    pressBeingMade = Stage::none;
            }

            // The character that Windows makes of a posted key-down comes to the host from its
            // own loop, which translates it.
            void passOnKeyPress() override
            {
                if (pressBeingMade != Stage::none)
                    postPress();
            }

            bool passOnKeyStateChange (bool isKeyDown) override
            {
                if (! isKeyDown)
                    postRelease();

                return true;
            }

        private:
            enum class Stage : unsigned char { none, keyDown, character };

            /** Where a key that is down went: its release goes there too. */
            enum class Owner : unsigned char { none, plugIn, host };

            void postPress()
            {
                if (pressPosted || press.message == 0)
                    return;

                pressPosted = true;

                if (press.message == WM_KEYDOWN || press.message == WM_SYSKEYDOWN)
                    ownerOfKey[press.wParam & 0xff] = Owner::host;

                post (press);
            }

            // A release goes where its press went; one whose press the plug-in never saw is the
            // host's.
            void postRelease()
            {
                if (release.message == 0)
                    return;

                auto& owner = ownerOfKey[release.wParam & 0xff];

                if (owner != Owner::plugIn)
                    post (release);

                owner = Owner::none;
                release = {};
            }

            void post (const MSG& m) const
            {
                if (auto parent = ::GetParent (hwnd))
                    ::PostMessageW (parent, m.message, m.wParam, m.lParam);
            }

            const HWND hwnd;
            MSG press {}, release {};
            bool pressPosted = false;
            Stage pressBeingMade = Stage::none;
            std::array<Owner, 256> ownerOfKey {};
            juce::SharedResourcePointer<MessageTap> tap;
        };

        LRESULT CALLBACK MessageTap::inspect (int code, WPARAM removal, LPARAM lParam)
        {
            if (code != HC_ACTION || removal != PM_REMOVE || installed == nullptr)
                return ::CallNextHookEx (nullptr, code, removal, lParam);

            auto& m = *(MSG*) lParam;
            const auto taken = m;

            for (auto* layer : installed->layers)
                layer->messageTaken (taken);

            const auto result = ::CallNextHookEx (nullptr, code, removal, lParam);

            // JUCE's hook, next in the chain, replaces a key message it handled.
            if (installed != nullptr && m.message != taken.message)
                for (auto* layer : installed->layers)
                    layer->takenByJuce (taken);

            return result;
        }
    }

    std::unique_ptr<HostKeys::Layer> HostKeys::Layer::attach (juce::ComponentPeer& peer)
    {
        const auto hwnd = (HWND) peer.getNativeHandle();

        if (hwnd == nullptr || ::GetParent (hwnd) == nullptr)
            return {};

        return std::make_unique<Win32Layer> (hwnd);
    }
}
