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

        class Win32Window;

        /** Sees every key message the thread takes from its queue for a plug-in window, before
            JUCE does. JUCE handles a plug-in window's key-downs and key-ups either in a hook of
            its own, as the host's loop takes them, or when the loop dispatches them; either way
            the message is known here first. One per process, while any editor sits in a host's
            window; made after JUCE's plug-in wrapper put its hook in, so that it comes before
            JUCE's in the chain. */
        class MessageTap
        {
        public:
            MessageTap()
            {
                hook = ::SetWindowsHookExW (WH_GETMESSAGE, look, (HINSTANCE) juce::Process::getCurrentModuleInstanceHandle(),
                                            ::GetCurrentThreadId());
                installed = this;
            }

            ~MessageTap()
            {
                if (hook != nullptr)
                    ::UnhookWindowsHookEx (hook);

                installed = nullptr;
            }

            std::vector<Win32Window*> windows;

        private:
            static LRESULT CALLBACK look (int code, WPARAM removal, LPARAM lParam);

            static inline MessageTap* installed = nullptr;
            HHOOK hook = nullptr;
        };

        /** Posts the keys no control of the plug-in uses to the host's window, the plug-in
            window's parent, as JUCE posts what it passes on. JUCE itself passes no key on: the
            layer claims every key it is asked about. */
        class Win32Window : public HostKeys::Window
        {
        public:
            explicit Win32Window (HWND h) : hwnd (h)   { tap->windows.push_back (this); }

            ~Win32Window() override
            {
                auto& windows = tap->windows;
                windows.erase (std::remove (windows.begin(), windows.end(), this), windows.end());
            }

            void taken (const MSG& m)
            {
                if (m.hwnd != hwnd)
                    return;

                if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN)
                {
                    press = m;
                    pressPosted = false;
                    fates[m.wParam & 0xff] = Fate::plugIn;   // until no component turns out to use it

                    // A modifier key alone is never the plug-in's, whichever component JUCE
                    // tells about it (a text field claims every key): it goes on at once.
                    if (isModifierKey (m.wParam))
                        postPress();
                }
                else if (m.message == WM_KEYUP || m.message == WM_SYSKEYUP)
                {
                    release = m;

                    if (isModifierKey (m.wParam))
                        postRelease();
                }
            }

            // The character that Windows makes of the key-down comes to the host from its own
            // loop, which translates the key-down posted to it.
            void passOnKeyPress() override
            {
                postPress();
            }

            bool passOnKeyStateChange (bool isKeyDown) override
            {
                if (! isKeyDown)
                    postRelease();

                return true;
            }

        private:
            enum class Fate : unsigned char { unknown, plugIn, host };

            void postPress()
            {
                if (pressPosted || press.message == 0)
                    return;

                pressPosted = true;
                fates[press.wParam & 0xff] = Fate::host;
                post (press);
            }

            // A release goes where its press went; one whose press the plug-in never saw is the
            // host's.
            void postRelease()
            {
                if (release.message == 0)
                    return;

                auto& fate = fates[release.wParam & 0xff];

                if (fate != Fate::plugIn)
                    post (release);

                fate = Fate::unknown;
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
            std::array<Fate, 256> fates {};
            juce::SharedResourcePointer<MessageTap> tap;
        };

        LRESULT CALLBACK MessageTap::look (int code, WPARAM removal, LPARAM lParam)
        {
            if (code == HC_ACTION && removal == PM_REMOVE && installed != nullptr)
                for (auto* window : installed->windows)
                    window->taken (*(const MSG*) lParam);

            return ::CallNextHookEx (nullptr, code, removal, lParam);
        }
    }

    std::unique_ptr<HostKeys::Window> HostKeys::Window::attach (juce::ComponentPeer& peer)
    {
        const auto hwnd = (HWND) peer.getNativeHandle();

        if (hwnd == nullptr || ::GetParent (hwnd) == nullptr)
            return {};

        return std::make_unique<Win32Window> (hwnd);
    }
}
