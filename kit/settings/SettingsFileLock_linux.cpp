#include "SettingsFileLock.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavoli
{
    namespace
    {
        // The user's runtime folder, when it is set and only the user can write to it.
        juce::File privateRuntimeFolder()
        {
            const char* path = std::getenv ("XDG_RUNTIME_DIR");

            if (path == nullptr || path[0] != '/')
                return {};

            struct stat info {};

            if (::lstat (path, &info) != 0 || ! S_ISDIR (info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 022) != 0)
                return {};

            return juce::File (juce::CharPointer_UTF8 (path));
        }
    }

    // An flock on a file in a folder that only the user can write: flock belongs to the open
    // file, so a second open in this process waits too, and no other descriptor's close
    // releases it. It is polled, so that a wait can end on time or when the thread is stopped.
    struct SettingsFileLock::Native
    {
        int fd = -1;
    };

    SettingsFileLock::SettingsFileLock (juce::String lockName, juce::File settingsFolder)
        : name (std::move (lockName)), folder (std::move (settingsFolder)), native (std::make_unique<Native>())
    {
    }

    SettingsFileLock::~SettingsFileLock()
    {
        exit();
    }

    juce::File SettingsFileLock::lockFile (const juce::String& lockName, const juce::File& settingsFolder)
    {
        const auto runtime = privateRuntimeFolder();
        return (runtime != juce::File() ? runtime : settingsFolder).getChildFile (lockName);
    }

    bool SettingsFileLock::enter (int timeoutMs)
    {
        if (native->fd >= 0)
            return true;

        const auto path = lockFile (name, folder).getFullPathName();
        const int fd = ::open (path.toRawUTF8(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);

        if (fd < 0)
            return false;

        struct stat info {};

        if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode) || info.st_uid != ::geteuid())
        {
            ::close (fd);
            return false;
        }

        const auto giveUpAt = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

        for (;;)
        {
            if (::flock (fd, LOCK_EX | LOCK_NB) == 0)
            {
                native->fd = fd;
                return true;
            }

            if ((errno != EWOULDBLOCK && errno != EINTR)
                 || juce::Thread::currentThreadShouldExit()
                 || juce::Time::getMillisecondCounterHiRes() >= giveUpAt)
            {
                ::close (fd);
                return false;
            }

            juce::Thread::sleep (1);
        }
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
