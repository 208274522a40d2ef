/*
 * Builds the Win32 host window: a top-level window of a class registered once per process, whose
 * window procedure records each key message it gets into keys and passes every message on to the
 * default procedure. The view is attached inside this window. No frame is offered, and step pumps
 * the thread's message queue through message_pump, which delivers the messages of the host window
 * and of the plug-in's windows.
 */
#include "HostWindow.h"

#include <pluginterfaces/gui/iplugview.h>

#include <windows.h>

namespace
{
    /** A host's plain Win32 window; the view sits in it, and it records the key messages that its
        window procedure gets. */
    struct Win32Host : public HostWindow::Native
    {
        using Key = HostWindow::Key;

        explicit Win32Host (juce::Rectangle<int> clientArea)
        {
            constexpr DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
            // AdjustWindowRectEx grows the client rectangle by the caption and borders, so that
            // the client area, not the outer frame, gets the requested place and size.
            RECT r { clientArea.getX(), clientArea.getY(), clientArea.getRight(), clientArea.getBottom() };
            ::AdjustWindowRectEx (&r, style, FALSE, 0);

            hwnd = ::CreateWindowExW (0, registeredClass(), L"Plain host", style, r.left, r.top, r.right - r.left,
                                      r.bottom - r.top, nullptr, nullptr, ::GetModuleHandleW (nullptr), nullptr);

            // If the class could not be registered, creation fails and hwnd stays null, so handle
            // gives null.
            if (hwnd != nullptr)
            {
                ::SetWindowLongPtrW (hwnd, GWLP_USERDATA, (LONG_PTR) this);
                ::ShowWindow (hwnd, SW_SHOW);
                ::SetForegroundWindow (hwnd);
                ::SetFocus (hwnd);
            }
        }

        ~Win32Host() override
        {
            if (hwnd != nullptr)
                ::DestroyWindow (hwnd);
        }

        void* handle() const override   { return hwnd; }

        // The thread's message loop serves the plug-in's windows: no run loop to offer, and the
        // view keeps the size it asks for.
        Steinberg::IPlugFrame* frame() override   { return nullptr; }

        juce::Point<int> clientOrigin() const override
        {
            POINT p {};
            ::ClientToScreen (hwnd, &p);
            return { (int) p.x, (int) p.y };
        }

        void step() override   { message_pump::step(); }

        static LRESULT CALLBACK procedure (HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
        {
            // The pointer is set only after CreateWindowExW returns, so messages sent during
            // creation are passed on but not recorded.
            if (auto* self = reinterpret_cast<Win32Host*> (::GetWindowLongPtrW (hwnd, GWLP_USERDATA)))
                self->record (message, wParam);

            return ::DefWindowProcW (hwnd, message, wParam, lParam);
        }

        void record (UINT message, WPARAM wParam)
        {
            const auto isControl = wParam == VK_CONTROL || wParam == VK_LCONTROL || wParam == VK_RCONTROL;

            switch (message)
            {
                case WM_KEYDOWN:
                case WM_SYSKEYDOWN:
                    // Ctrl is read before it is updated. Ctrl down, S down, S up, Ctrl up records
                    // Ctrl down without Ctrl, both S messages with Ctrl, and Ctrl up with Ctrl.
                    keys.push_back ({ Key::Kind::down, (int) wParam, ctrlHeld });
                    ctrlHeld = ctrlHeld || isControl;
                    break;

                case WM_CHAR:
                case WM_SYSCHAR:
                    keys.push_back ({ Key::Kind::character, (int) wParam, ctrlHeld });
                    break;

                case WM_KEYUP:
                case WM_SYSKEYUP:
                    keys.push_back ({ Key::Kind::up, (int) wParam, ctrlHeld });
                    ctrlHeld = ctrlHeld && ! isControl;
                    break;

                default:
                    break;
            }
        }

        static const wchar_t* registeredClass()
        {
            // Registered once per process; a failed registration gives 0, and the function then
            // answers nullptr.
            static const auto atom = []
            {
                WNDCLASSEXW c {};
                c.cbSize = sizeof (c);
                c.lpfnWndProc = procedure;
                c.hInstance = ::GetModuleHandleW (nullptr);
                c.hCursor = ::LoadCursorW (nullptr, MAKEINTRESOURCEW (32512));   // the arrow
                c.hbrBackground = (HBRUSH) ::GetStockObject (BLACK_BRUSH);
                c.lpszClassName = L"SostraPlainHostWindow";
                return ::RegisterClassExW (&c);
            }();

            return atom != 0 ? L"SostraPlainHostWindow" : nullptr;
        }

        HWND hwnd = nullptr;

        // Ctrl as the messages that reached the window have it: a host reads its key state so.
        bool ctrlHeld = false;
    };
}

const int HostWindow::space = VK_SPACE;
const int HostWindow::returnKey = VK_RETURN;
const int HostWindow::tab = VK_TAB;
const int HostWindow::escape = VK_ESCAPE;
const int HostWindow::letterS = 'S';
const int HostWindow::shift = VK_SHIFT;

std::vector<HostWindow::Toolkit> HostWindow::toolkits()
{
    return { Toolkit::win32 };
}

std::unique_ptr<HostWindow::Native> HostWindow::make (Toolkit toolkit, juce::Rectangle<int> clientArea)
{
    if (toolkit != Toolkit::win32)
        return {};

    return std::make_unique<Win32Host> (clientArea);
}

const char* HostWindow::platformType()
{
    return Steinberg::kPlatformTypeHWND;
}

void HostWindow::postCharacterToView (wchar_t character)
{
    // The host window's first child is taken as the view's window. The posted message, with a
    // repeat count of 1, arrives at the next pump of the queue.
    if (auto view = ::GetWindow ((HWND) nativeHandle(), GW_CHILD))
        ::PostMessageW (view, WM_CHAR, (WPARAM) character, 1);
}
