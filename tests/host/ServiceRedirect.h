#pragma once

/** Sends this process's connections to 127.0.0.1 on the plug-in's service port (the port of the
    test build's service base) to a test server's port instead, so that the loaded bundle talks
    to a server this test started. 0 switches the redirection off. */
namespace service_redirect
{
    void setTarget (int servicePort, int serverPort);
}
