#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <string>
#include <mutex>
#include <thread>
#include <vector>

/** A small HTTP/1.1 server on 127.0.0.1 (a free port) for tests: it records every request and
    answers each one as its handler says: with any status, slowly, with garbage, with a huge
    body, or not at all until the server stops. */
class LocalHttpServer
{
public:
    struct Request
    {
        juce::String method;
        juce::String target;
        juce::StringPairArray headers;   // names compared ignoring case
        juce::String body;
    };

    struct Reply
    {
        int status = 200;
        juce::String body;
        juce::String contentType { "application/json" };
        juce::String extraHeaders;           // "Name: value\r\n" lines
        int delayMs = 0;                     // before anything is sent
        bool stall = false;                  // sends nothing and keeps the connection open
        juce::int64 hugeBodyBytes = 0;       // the body padded with spaces before its last character to this size
        juce::String raw;                    // sent as it is instead of an HTTP answer

        static Reply json (int status, const juce::String& body)   { Reply r; r.status = status; r.body = body; return r; }
    };

    using Handler = std::function<Reply (const Request&)>;

    explicit LocalHttpServer (Handler handlerToUse = {});
    ~LocalHttpServer();

    int getPort() const noexcept   { return port; }

    /** "http://127.0.0.1:<port>" followed by the path. */
    juce::String url (const juce::String& path = "/") const;

    void setHandler (Handler newHandler);

    std::vector<Request> getRequests() const;
    size_t getNumRequests() const;

    /** Blocks (without pumping messages) until that many requests have arrived. */
    bool waitForRequests (size_t count, int timeoutMs = 10000) const;

    /** True once a huge body could not be sent whole because the client went away. */
    bool wasHugeBodyCutShort() const noexcept   { return hugeBodyCutShort.load(); }

    /** Connections accepted so far. */
    int getNumConnections() const noexcept   { return connections.load(); }

private:
    void acceptLoop();
    void serve (std::unique_ptr<juce::StreamingSocket> socket);
    bool readRequest (juce::StreamingSocket& socket, Request& request);
    bool readSome (juce::StreamingSocket& socket, juce::MemoryBlock& into);
    bool sendAll (juce::StreamingSocket& socket, const void* data, size_t size);
    bool pause (int ms) const;

    juce::StreamingSocket listener;
    int port = 0;
    std::atomic<bool> stopping { false };
    std::atomic<bool> hugeBodyCutShort { false };
    std::atomic<int> connections { 0 };

    mutable std::mutex mutex;
    Handler handler;
    std::vector<Request> requests;
    std::vector<std::thread> workers;
    std::thread acceptThread;
};
