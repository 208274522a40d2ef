/*
 * Makes a file unreadable by clearing every permission bit, puts back its earlier mode on
 * destruction, and checks the effect by trying to open it.
 */
#include "UnopenableFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

struct UnopenableFile::Native
{
    juce::File file;
    // Kept when stat fails, so the destructor leaves an ordinary readable file.
    mode_t previous = 0644;
};

UnopenableFile::UnopenableFile (const juce::File& file)
    : native (std::make_unique<Native>())
{
    native->file = file;
    struct stat info {};

    if (stat (file.getFullPathName().toRawUTF8(), &info) == 0)
        native->previous = info.st_mode & 07777;

    chmod (file.getFullPathName().toRawUTF8(), 0);
}

UnopenableFile::~UnopenableFile()
{
    chmod (native->file.getFullPathName().toRawUTF8(), native->previous);
}

bool UnopenableFile::isInEffect() const
{
    const int fd = open (native->file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);

    // Any failure to open counts as in effect.
    if (fd < 0)
        return true;

    close (fd);
    return false;
}
