/*
 * Fills a FileStamp from stat, with device, inode, size and nanosecond modification time.
 */
#include "FileStamp.h"

#include <sys/stat.h>

namespace tavoli::settings
{
    // Device and inode name the file; the modification time in nanoseconds.
    FileStamp FileStamp::of (const juce::File& file)
    {
        struct stat info {};

        // A missing path, a directory or any other non-regular file gives an unknown stamp.
        if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
            return {};

        FileStamp stamp;
        stamp.known = true;
        stamp.volume = (juce::uint64) info.st_dev;
        stamp.identity = (juce::uint64) info.st_ino;
        stamp.size = (juce::int64) info.st_size;
        // Seconds times 1000000000 plus nanoseconds fits in 64 bits for about 292 years either
        // side of the epoch.
        stamp.modified = (juce::int64) info.st_mtim.tv_sec * 1000000000 + (juce::int64) info.st_mtim.tv_nsec;
        return stamp;
    }
}
