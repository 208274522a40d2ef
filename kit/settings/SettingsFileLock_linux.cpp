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
        // A folder (not a link) of this user that neither the group nor others can write.
        bool isPrivateFolder (const juce::File& folder)
        {
            struct stat info {};

            return ::lstat (folder.getFullPathName().toRawUTF8(), &info) == 0 && S_ISDIR (info.st_mode)
                && info.st_uid == ::geteuid() && (info.st_mode & 022) == 0;
        }

        // The folder a variable names, when it names one by an absolute path.
        juce::File folderFromVariable (const char* name)
        {
            const char* path = std::getenv (name);

            if (path == nullptr || path[0] != '/')
                return {};

            return juce::File (juce::CharPointer_UTF8 (path));
        }

        // The user's runtime folder, when it is set and private.
        juce::File privateRuntimeFolder()
        {
            const auto runtime = folderFromVariable ("XDG_RUNTIME_DIR");
            return runtime != juce::File() && isPrivateFolder (runtime) ? runtime : juce::File();
        }

        // Without a runtime folder the locks live in the user's cache, outside every product's
        // settings folder, where every process of the user finds them.
        juce::File cacheLockFolder()
        {
            auto cache = folderFromVariable ("XDG_CACHE_HOME");

            if (cache == juce::File())
                cache = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".cache");

            return cache.getChildFile ("TAVOLI").getChildFile ("locks");
        }

        // Missing folders are made for the user alone.
        bool createFolder (const juce::File& folder)
        {
            if (folder.isDirectory())
                return true;

            const auto parent = folder.getParentDirectory();

            if (parent != folder && ! createFolder (parent))
                return false;

            return ::mkdir (folder.getFullPathName().toRawUTF8(), 0700) == 0 || errno == EEXIST;
        }

        // The folder where the lock may be made; empty when there is none that only the user
        // can write.
        juce::File usableLockFolder()
        {
            if (const auto runtime = privateRuntimeFolder(); runtime != juce::File())
                return runtime;

            const auto cache = cacheLockFolder();
            return createFolder (cache) && isPrivateFolder (cache) ? cache : juce::File();
        }
    }

    // An flock on a file in a folder that only the user can write: flock belongs to the open
    // file, so a second open in this process waits too, and no other descriptor's close
    // releases it. It is polled, so that a wait can end on time or when the thread is stopped.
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

    juce::File SettingsFileLock::lockFile (const juce::String& lockName)
    {
        const auto runtime = privateRuntimeFolder();
        return (runtime != juce::File() ? runtime : cacheLockFolder()).getChildFile (lockName);
    }

    bool SettingsFileLock::enter (int timeoutMs)
    {
        if (native->fd >= 0)
            return true;

        const auto folder = usableLockFolder();

        if (folder == juce::File())
            return false;

        const auto path = folder.getChildFile (name).getFullPathName();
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
