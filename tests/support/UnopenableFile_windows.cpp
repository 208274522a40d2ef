#include "UnopenableFile.h"

#include <windows.h>

// A handle with delete access whose sharing allows reading and deleting: JUCE's reader, which
// does not share delete access, gets a sharing violation, while a copy of the file would not.
struct UnopenableFile::Native
{
    HANDLE handle = INVALID_HANDLE_VALUE;
};

UnopenableFile::UnopenableFile (const juce::File& file)
    : native (std::make_unique<Native>())
{
    native->handle = ::CreateFileW (file.getFullPathName().toWideCharPointer(), DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

UnopenableFile::~UnopenableFile()
{
    if (native->handle != INVALID_HANDLE_VALUE)
        ::CloseHandle (native->handle);
}

bool UnopenableFile::isInEffect() const
{
    return native->handle != INVALID_HANDLE_VALUE;
}
