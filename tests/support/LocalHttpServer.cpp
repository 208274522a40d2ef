/*
 * Runs a loopback HTTP server for tests. The constructor binds a listener to a free port and
 * starts one accept thread. Each accepted connection gets its own worker thread, which reads one
 * request, records it, asks a copy of the handler for a reply, writes that reply and drops the
 * socket. Every wait in the accept thread and the workers polls the stopping flag in 10 or 20 ms
 * steps, so the destructor can set it, join the accept thread, then the workers, and close the
 * listener. The mutex guards the handler, the recorded requests and the worker list.
 */
#include "LocalHttpServer.h"

#include <csignal>

LocalHttpServer::LocalHttpServer (Handler handlerToUse)
    : handler (std::move (handlerToUse))
{
   #if ! JUCE_WINDOWS
    std::signal (SIGPIPE, SIG_IGN);   // a client that hangs up must not end the test process
   #endif

    // Port 0 asks the system for a free port. If the listener cannot be made, port stays 0, so
    // acceptLoop ends at once and url names port 0.
    if (listener.createListener (0, "127.0.0.1"))
        port = listener.getBoundPort();

    // Started only after port is set, because acceptLoop reads port.
    acceptThread = std::thread ([this] { acceptLoop(); });
}

LocalHttpServer::~LocalHttpServer()
{
    // Set before any join, so the accept loop and any worker that is reading, sending or pausing
    // notices it within about 20 ms.
    stopping = true;
    acceptThread.join();

    // The accept thread is already joined, so no worker can be added after the swap. The joins
    // happen outside the lock because serve takes the mutex to record its request.
    std::vector<std::thread> toJoin;

    {
        std::lock_guard<std::mutex> lock (mutex);
        toJoin.swap (workers);
    }

    for (auto& t : toJoin)
        t.join();

    listener.close();
}

juce::String LocalHttpServer::url (const juce::String& path) const
{
    return "http://127.0.0.1:" + juce::String (port) + path;
}

void LocalHttpServer::setHandler (Handler newHandler)
{
    std::lock_guard<std::mutex> lock (mutex);
    handler = std::move (newHandler);
}

std::vector<LocalHttpServer::Request> LocalHttpServer::getRequests() const
{
    std::lock_guard<std::mutex> lock (mutex);
    return requests;
}

size_t LocalHttpServer::getNumRequests() const
{
    std::lock_guard<std::mutex> lock (mutex);
    return requests.size();
}

bool LocalHttpServer::waitForRequests (size_t count, int timeoutMs) const
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (getNumRequests() < count)
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::Thread::sleep (5);
    }

    return true;
}

bool LocalHttpServer::pause (int ms) const
{
    // For example, pause (25) sleeps 10, 10 and then 5 ms. It returns false as soon as stopping is
    // seen, so serve sends nothing more.
    for (int left = ms; left > 0; left -= 10)
    {
        if (stopping)
            return false;

        juce::Thread::sleep (juce::jmin (left, 10));
    }

    return ! stopping;
}

void LocalHttpServer::acceptLoop()
{
    while (! stopping && port != 0)
    {
        // Waits at most 20 ms for a connection so that stopping is checked often; only 1 means one
        // is pending.
        if (listener.waitUntilReady (true, 20) != 1)
            continue;

        // The socket is released to a raw pointer for the lambda capture, and serve's unique_ptr
        // owns it again.
        std::unique_ptr<juce::StreamingSocket> socket (listener.waitForNextConnection());

        if (socket == nullptr)
            continue;

        ++connections;

        // Adding the thread under the lock lets the destructor's swap see it either before or
        // after, never halfway.
        std::lock_guard<std::mutex> lock (mutex);
        workers.emplace_back ([this, s = socket.release()] { serve (std::unique_ptr<juce::StreamingSocket> (s)); });
    }
}

bool LocalHttpServer::readSome (juce::StreamingSocket& socket, juce::MemoryBlock& into)
{
    while (! stopping)
    {
        // A negative result is an error, and 0 is a 20 ms time-out that only re-checks stopping.
        const int ready = socket.waitUntilReady (true, 20);

        if (ready < 0)
            return false;

        if (ready == 0)
            continue;

        char buffer[4096];
        const int n = socket.read (buffer, (int) sizeof (buffer), false);

        if (n <= 0)
            return false;

        into.append (buffer, (size_t) n);
        // One read of at most 4096 bytes per call; callers loop until they have enough.
        return true;
    }

    return false;
}

bool LocalHttpServer::readRequest (juce::StreamingSocket& socket, Request& request)
{
    juce::MemoryBlock data;
    int headerEnd = -1;

    while (headerEnd < 0)
    {
        if (! readSome (socket, data))
            return false;

        // The whole buffer is scanned again after each read, until the blank line that ends the
        // head has arrived.
        headerEnd = data.toString().indexOf ("\r\n\r\n");
    }

    const auto head = data.toString().substring (0, headerEnd);
    auto lines = juce::StringArray::fromLines (head);
    // "GET /path HTTP/1.1" gives method "GET" and target "/path".
    const auto requestLine = juce::StringArray::fromTokens (lines[0], " ", {});
    request.method = requestLine[0];
    request.target = requestLine[1];

    for (int i = 1; i < lines.size(); ++i)
        if (lines[i].containsChar (':'))
            request.headers.set (lines[i].upToFirstOccurrenceOf (":", false, false).trim(),
                                 lines[i].fromFirstOccurrenceOf (":", false, false).trim());

    // Answered before the body is read, because a client that sends this header can wait for the
    // answer before it sends the body.
    if (request.headers["Expect"].equalsIgnoreCase ("100-continue"))
    {
        static const char continueLine[] = "HTTP/1.1 100 Continue\r\n\r\n";
        sendAll (socket, continueLine, sizeof (continueLine) - 1);
    }

    // With headerEnd 40, the body starts at byte 44. A missing Content-Length reads as 0, so no
    // body is read.
    const auto bodyStart = (size_t) headerEnd + 4;   // the head is ASCII
    const auto length = (size_t) request.headers["Content-Length"].getLargeIntValue();

    while (data.getSize() < bodyStart + length)
        if (! readSome (socket, data))
            return false;

    // Bytes received past the declared length are ignored.
    request.body = juce::String::fromUTF8 (static_cast<const char*> (data.getData()) + bodyStart, (int) length);
    return true;
}

bool LocalHttpServer::sendAll (juce::StreamingSocket& socket, const void* data, size_t size)
{
    auto* p = static_cast<const char*> (data);

    // At most 64 KiB are written per call. If the server stops partway, size stays above zero and
    // the result is false.
    while (size > 0 && ! stopping)
    {
        if (socket.waitUntilReady (false, 20) != 1)
            continue;

        const int n = socket.write (p, (int) juce::jmin (size, (size_t) 65536));

        if (n <= 0)
            return false;

        p += n;
        size -= (size_t) n;
    }

    return size == 0;
}

void LocalHttpServer::serve (std::unique_ptr<juce::StreamingSocket> socket)
{
    Request request;

    // A request that cannot be read whole is neither recorded nor answered.
    if (! readRequest (*socket, request))
        return;

    Handler h;

    {
        // The handler is copied under the lock and called outside it, so setHandler during a call
        // affects only later requests.
        std::lock_guard<std::mutex> lock (mutex);
        requests.push_back (request);
        h = handler;
    }

    // With no handler, every request gets 200 with "{}".
    const auto reply = h != nullptr ? h (request) : Reply::json (200, "{}");

    if (! pause (reply.delayMs))
        return;

    if (reply.stall)
    {
        // The connection stays open with nothing sent until the server stops.
        while (pause (20)) {}
        return;
    }

    // The raw text replaces the whole answer: no status line and no headers are added.
    if (reply.raw.isNotEmpty())
    {
        sendAll (*socket, reply.raw.toRawUTF8(), strlen (reply.raw.toRawUTF8()));
        return;
    }

    const auto bodyText = std::string (reply.body.toRawUTF8());
    // Content-Length is the larger of hugeBodyBytes and the body's length. For example, body "{}"
    // with hugeBodyBytes 0 sends 2.
    const auto bodyBytes = juce::jmax (reply.hugeBodyBytes, (juce::int64) bodyText.size());

    juce::String head;
    // The reason phrase is always "Status", and extraHeaders is inserted exactly as given.
    head << "HTTP/1.1 " << reply.status << " Status\r\n"
         << "Content-Type: " << reply.contentType << "\r\n"
         << "Content-Length: " << bodyBytes << "\r\n"
         << reply.extraHeaders
         << "Connection: close\r\n\r\n";

    if (! sendAll (*socket, head.toRawUTF8(), strlen (head.toRawUTF8())))
        return;

    if (bodyBytes == (juce::int64) bodyText.size())
    {
        sendAll (*socket, bodyText.data(), bodyText.size());
        return;
    }

    // A huge body: the given body with spaces before its last character.
    const auto lead = bodyText.empty() ? std::string() : bodyText.substr (0, bodyText.size() - 1);
    // For a 7-byte body with hugeBodyBytes 100000, the lead is 6 bytes, then 99993 spaces, then
    // the last byte. An empty body becomes all spaces.
    const auto last = bodyText.empty() ? std::string (" ") : bodyText.substr (bodyText.size() - 1);
    const std::vector<char> spaces (65536, ' ');

    if (! sendAll (*socket, lead.data(), lead.size()))
    {
        // Any part that cannot be sent sets the flag that wasHugeBodyCutShort reports.
        hugeBodyCutShort = true;
        return;
    }

    // The padding goes out in chunks of at most 65536 spaces, taken from one shared buffer.
    for (auto left = bodyBytes - (juce::int64) lead.size() - 1; left > 0;)
    {
        const auto n = (size_t) juce::jmin (left, (juce::int64) spaces.size());

        if (! sendAll (*socket, spaces.data(), n))
        {
            hugeBodyCutShort = true;
            return;
        }

        left -= (juce::int64) n;
    }

    if (! sendAll (*socket, last.data(), last.size()))
        hugeBodyCutShort = true;
}
