#include "WebAddress.h"

#include <windows.h>
#include <shellapi.h>

namespace tavoli::web
{
    // ShellExecute hands the address to the registered browser; no command interpreter is involved.
    bool launchBrowser (const juce::String& address)
    {
        const auto result = ::ShellExecuteW (nullptr, L"open", address.toWideCharPointer(), nullptr, nullptr, SW_SHOWNORMAL);
        return reinterpret_cast<INT_PTR> (result) > 32;
    }
}
