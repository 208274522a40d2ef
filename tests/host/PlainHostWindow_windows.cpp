#include "PlainHostWindow.h"

#include <windows.h>

#include <algorithm>
#include <vector>

struct PlainHostWindow::Native
{
    static LRESULT CALLBACK procedure (HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_KEYDOWN)
            if (auto* self = reinterpret_cast<Native*> (::GetWindowLongPtrW (hwnd, GWLP_USERDATA)))
                self->keysDown.push_back ((int) wParam);

        return ::DefWindowProcW (hwnd, message, wParam, lParam);
    }

    static const wchar_t* registeredClass()
    {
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
    std::vector<int> keysDown;
};

PlainHostWindow::PlainHostWindow (juce::Rectangle<int> clientArea)
    : native (std::make_unique<Native>())
{
    constexpr DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    RECT r { clientArea.getX(), clientArea.getY(), clientArea.getRight(), clientArea.getBottom() };
    ::AdjustWindowRectEx (&r, style, FALSE, 0);

    native->hwnd = ::CreateWindowExW (0, Native::registeredClass(), L"Plain host", style, r.left, r.top, r.right - r.left,
                                      r.bottom - r.top, nullptr, nullptr, ::GetModuleHandleW (nullptr), nullptr);

    if (native->hwnd != nullptr)
    {
        ::SetWindowLongPtrW (native->hwnd, GWLP_USERDATA, (LONG_PTR) native.get());
        ::ShowWindow (native->hwnd, SW_SHOW);
        ::SetForegroundWindow (native->hwnd);
    }
}

PlainHostWindow::~PlainHostWindow()
{
    if (native->hwnd != nullptr)
        ::DestroyWindow (native->hwnd);
}

void* PlainHostWindow::nativeHandle() const
{
    return native->hwnd;
}

juce::Point<int> PlainHostWindow::clientOrigin() const
{
    POINT p {};
    ::ClientToScreen (native->hwnd, &p);
    return { (int) p.x, (int) p.y };
}

bool PlainHostWindow::sawKeyDown (int virtualKey) const
{
    return std::find (native->keysDown.begin(), native->keysDown.end(), virtualKey) != native->keysDown.end();
}

void PlainHostWindow::forgetKeys()
{
    native->keysDown.clear();
}
