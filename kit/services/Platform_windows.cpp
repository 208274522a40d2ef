/*
 * Reports Windows as the platform and the compile-time architecture. It reads the host's product
 * version from the version resource of the running process's executable.
 */
#include "Platform.h"

#include <windows.h>

#include <vector>

namespace tavoli
{
    juce::String platformName()   { return "windows"; }

    juce::String platformArchitecture()
    {
       #if defined (_M_ARM64) || defined (__aarch64__)
        return "arm64";
       #elif defined (_M_X64) || defined (__x86_64__)
        return "x64";
       #else
        return "x86";
       #endif
    }

    // The product version of the host's executable, from its version resource.
    juce::String readHostApplicationVersion()
    {
        // With a null module handle, the path is that of the process's own executable, the host
        // that loaded the kit.
        WCHAR path[260] {};

        if (::GetModuleFileNameW (nullptr, path, 260) == 0)
            return {};

        DWORD handle = 0;
        const auto size = ::GetFileVersionInfoSizeW (path, &handle);

        if (size == 0)
            return {};

        std::vector<char> data (size, 0);

        if (! ::GetFileVersionInfoW (path, 0, size, data.data()))
            return {};

        void* block = nullptr;
        UINT length = 0;

        // The root block "\\" holds the fixed file information. Each failed step returns empty,
        // which cleaning keeps empty.
        if (! ::VerQueryValueW (data.data(), L"\\", &block, &length) || block == nullptr || length < sizeof (VS_FIXEDFILEINFO))
            return {};

        const auto* info = static_cast<const VS_FIXEDFILEINFO*> (block);

        return juce::String (HIWORD (info->dwProductVersionMS)) + "." + juce::String (LOWORD (info->dwProductVersionMS)) + "."
             + juce::String (HIWORD (info->dwProductVersionLS)) + "." + juce::String (LOWORD (info->dwProductVersionLS));
    }
}
