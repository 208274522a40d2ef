/*
 * Win32 version: a window class registered once, and a window sized so that its client area
 * matches the requested rectangle. The window's user data points to Native, so the static
 * procedure can record key messages into it. Keys are recorded only as the thread's loop
 * dispatches messages, which step leaves to message_pump::step. No frame is offered.
 */
#include "PlainHostWindow.h"

#include <pluginterfaces/gui/iplugview.h>

#include <windows.h>

struct PlainHostWindow::Native
{
    // Messages sent before the user data is set find null and are not recorded. Every message
    // still goes on to DefWindowProcW, so recording never swallows a key.
    static LRESULT CALLBACK procedure (HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (auto* self = reinterpret_cast<Native*> (::GetWindowLongPtrW (hwnd, GWLP_USERDATA)))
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
                // ctrl is the state before this message. For Ctrl+S the records are: down
                // VK_CONTROL (false), down 'S' (true), char 0x13 (true), up 'S' (true), up
                // VK_CONTROL (true).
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
                // Only Ctrl's own key-up clears the flag.
                ctrlHeld = ctrlHeld && ! isControl;
                break;

            default:
                break;
        }
    }

    static const wchar_t* registeredClass()
    {
        // A function-local static, so registration runs once, on the first call. A failure leaves
        // atom 0, the name null, and CreateWindowExW then gives no window.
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
    std::vector<Key> keys;

    // Ctrl as the messages that reached the window have it: a host reads its key state so.
    bool ctrlHeld = false;
};

const int PlainHostWindow::space = VK_SPACE;
const int PlainHostWindow::returnKey = VK_RETURN;
const int PlainHostWindow::tab = VK_TAB;
const int PlainHostWindow::escape = VK_ESCAPE;
const int PlainHostWindow::letterS = 'S';
const int PlainHostWindow::shift = VK_SHIFT;

PlainHostWindow::PlainHostWindow (juce::Rectangle<int> clientArea)
    : native (std::make_unique<Native>())
{
    // WS_CLIPCHILDREN keeps the host's background painting off the plug-in's child window.
    constexpr DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    // AdjustWindowRectEx grows this rectangle by the frame and caption, so the client area, not
    // the outer window, matches clientArea.
    RECT r { clientArea.getX(), clientArea.getY(), clientArea.getRight(), clientArea.getBottom() };
    ::AdjustWindowRectEx (&r, style, FALSE, 0);

    native->hwnd = ::CreateWindowExW (0, Native::registeredClass(), L"Plain host", style, r.left, r.top, r.right - r.left,
                                      r.bottom - r.top, nullptr, nullptr, ::GetModuleHandleW (nullptr), nullptr);

    // Messages sent during CreateWindowExW come before this and are not recorded. Foreground and
    // focus let real key presses reach the host's window.
    if (native->hwnd != nullptr)
    {
        ::SetWindowLongPtrW (native->hwnd, GWLP_USERDATA, (LONG_PTR) native.get());
        ::ShowWindow (native->hwnd, SW_SHOW);
        ::SetForegroundWindow (native->hwnd);
        ::SetFocus (native->hwnd);
    }
}

PlainHostWindow::~PlainHostWindow()
{
    if (native->hwnd != nullptr)
        ::DestroyWindow (native->hwnd);
}

void* PlainHostWindow::nativeHandle() const
{
    // Null when creation failed, for the caller to check.
    return native->hwnd;
}

const char* PlainHostWindow::platformType()
{
    return Steinberg::kPlatformTypeHWND;
}

// The thread's message loop serves the plug-in's windows: no run loop to offer, and the view
// keeps the size it asks for.
Steinberg::IPlugFrame* PlainHostWindow::frame()
{
    return nullptr;
}

juce::Point<int> PlainHostWindow::clientOrigin() const
{
    // The client area's 0,0 in screen coordinates.
    POINT p {};
    ::ClientToScreen (native->hwnd, &p);
    return { (int) p.x, (int) p.y };
}

const std::vector<PlainHostWindow::Key>& PlainHostWindow::keys() const
{
    // Nothing is drained here: messages still queued show up only after the loop dispatches them.
    return native->keys;
}

void PlainHostWindow::forgetKeys()
{
    // Only keys already dispatched are cleared; queued messages are recorded later.
    native->keys.clear();
}

void PlainHostWindow::step()
{
    message_pump::step();
}
