#include "UnopenableFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/resource.h>

// Permissions do not stop root, so the limit on open descriptors is lowered until exactly one
// descriptor number is free below it.
struct UnopenableFile::Native
{
    rlimit previous {};
};

UnopenableFile::UnopenableFile (const juce::File&)
    : native (std::make_unique<Native>())
{
    getrlimit (RLIMIT_NOFILE, &native->previous);

    int freeFound = 0, limit = 0;

    for (int fd = 0; freeFound < 2; ++fd)
    {
        if (fcntl (fd, F_GETFD) == -1 && errno == EBADF)
            ++freeFound;

        limit = fd;
    }

    rlimit lowered = native->previous;
    lowered.rlim_cur = (rlim_t) limit;
    setrlimit (RLIMIT_NOFILE, &lowered);
}

UnopenableFile::~UnopenableFile()
{
    setrlimit (RLIMIT_NOFILE, &native->previous);
}
