/*
 * Holds the file open with a share mode of zero so that other opens fail while this object lives.
 */
#include "UnopenableFile.h"

#include <windows.h>

// A handle that shares nothing: JUCE's reader gets a sharing violation.
struct UnopenableFile::Native
{
    HANDLE handle = INVALID_HANDLE_VALUE;
};

UnopenableFile::UnopenableFile (const juce::File& file)
    : native (std::make_unique<Native>())
{
    // With OPEN_EXISTING a missing file leaves the handle invalid, so isInEffect reports false.
    native->handle = ::CreateFileW (file.getFullPathName().toWideCharPointer(), GENERIC_READ, 0,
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
