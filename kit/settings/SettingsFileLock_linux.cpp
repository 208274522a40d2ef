#include "SettingsFileLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tavoli
{
    // An flock on a file in the temporary folder: flock belongs to the open file, so a second
    // open in this process waits too, and no other descriptor's close releases it.
    struct SettingsFileLock::Native
    {
        int fd = -1;
    };

    SettingsFileLock::SettingsFileLock (juce::String lockName)
        : name (std::move (lockName)), native (std::make_unique<Native>())
    {
    }

    SettingsFileLock::~SettingsFileLock()
    {
        exit();
    }

    bool SettingsFileLock::enter()
    {
        if (native->fd >= 0)
            return true;

        auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);
        folder.createDirectory();
        const auto path = folder.getChildFile (name).getFullPathName();

        const int fd = ::open (path.toRawUTF8(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);

        if (fd < 0)
            return false;

        while (::flock (fd, LOCK_EX) != 0)
        {
            if (errno != EINTR)
            {
                ::close (fd);
                return false;
            }
        }

        native->fd = fd;
        return true;
    }

    void SettingsFileLock::exit()
    {
        if (native->fd < 0)
            return;

        ::flock (native->fd, LOCK_UN);
        ::close (native->fd);
        native->fd = -1;
    }
}
