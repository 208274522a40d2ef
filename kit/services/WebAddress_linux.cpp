#include "WebAddress.h"

#include <cerrno>
#include <sys/wait.h>
#include <unistd.h>

namespace tavoli::web
{
    // xdg-open gets the address as its only argument: no shell ever sees it. The launcher is
    // started from a short-lived intermediate process so that no zombie stays with the host.
    bool launchBrowser (const juce::String& address)
    {
        const juce::String program ("xdg-open");
        char* const argv[] { const_cast<char*> (program.toRawUTF8()), const_cast<char*> (address.toRawUTF8()), nullptr };

        const pid_t child = ::fork();

        if (child < 0)
            return false;

        if (child == 0)
        {
            if (::fork() == 0)
            {
                ::execvp (argv[0], argv);
                ::_exit (127);
            }

            ::_exit (0);
        }

        int status = 0;

        while (::waitpid (child, &status, 0) < 0 && errno == EINTR)
        {
        }

        return true;
    }
}
