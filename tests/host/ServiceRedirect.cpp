#include "ServiceRedirect.h"

#include <arpa/inet.h>
#include <atomic>
#include <cstring>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace
{
    std::atomic<int> fromPort { 0 };
    std::atomic<int> toPort { 0 };
}

void service_redirect::setTarget (int servicePort, int serverPort)
{
    fromPort = servicePort;
    toPort = serverPort;
}

// Takes the place of the C library's connect for every library of the process (the bundle's
// libcurl included); the executable exports it for that.
extern "C" int connect (int fd, const struct sockaddr* address, socklen_t length)
{
    using Connect = int (*) (int, const struct sockaddr*, socklen_t);
    static const auto next = reinterpret_cast<Connect> (dlsym (RTLD_NEXT, "connect"));

    if (address != nullptr && address->sa_family == AF_INET && length >= (socklen_t) sizeof (sockaddr_in) && toPort.load() != 0)
    {
        sockaddr_in in;
        std::memcpy (&in, address, sizeof (in));

        if (in.sin_addr.s_addr == htonl (INADDR_LOOPBACK) && ntohs (in.sin_port) == fromPort.load())
        {
            in.sin_port = htons ((uint16_t) toPort.load());
            return next (fd, reinterpret_cast<const sockaddr*> (&in), sizeof (in));
        }
    }

    return next (fd, address, length);
}
