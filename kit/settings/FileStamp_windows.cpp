#include "FileStamp.h"

#include <windows.h>

namespace tavoli::settings
{
    // Volume serial number and file index name the file; the last write time in 100 ns ticks.
    // The handle asks for attributes only and shares everything, so that a writer's replace is
    // not refused while it is open.
    FileStamp FileStamp::of (const juce::File& file)
    {
        const auto handle = ::CreateFileW (file.getFullPathName().toWideCharPointer(), FILE_READ_ATTRIBUTES,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);

        if (handle == INVALID_HANDLE_VALUE)
            return {};

        BY_HANDLE_FILE_INFORMATION info {};
        const auto ok = ::GetFileInformationByHandle (handle, &info) != 0;
        ::CloseHandle (handle);

        if (! ok || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            return {};

        FileStamp stamp;
        stamp.known = true;
        stamp.volume = info.dwVolumeSerialNumber;
        stamp.identity = ((juce::uint64) info.nFileIndexHigh << 32) | info.nFileIndexLow;
        stamp.size = (juce::int64) (((juce::uint64) info.nFileSizeHigh << 32) | info.nFileSizeLow);
        stamp.modified = (juce::int64) (((juce::uint64) info.ftLastWriteTime.dwHighDateTime << 32) | info.ftLastWriteTime.dwLowDateTime);
        return stamp;
    }
}
