#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace tavoli
{
    /** One HTTP request of a kit worker thread to the maker's web service, which the owner can
        cancel from any thread. Only allowed addresses are contacted (https, http on loopback),
        redirects are not followed, and a reply body is read up to a cap. */
    class ServiceRequest
    {
    public:
        /** Largest reply body the kit reads. */
        static constexpr int maxReplyBytes = 64 * 1024;

        struct Options
        {
            juce::String url;
            bool post = false;
            juce::String postData;
            juce::String headers;           // "Name: value\r\n" lines
            int timeoutMs = 10000;
            bool readReply = false;
        };

        struct Reply
        {
            bool connected = false;         // a reply arrived
            int status = 0;                 // 0 when none was received
            bool bodyValid = false;         // read completely, within the cap
            juce::String body;

            bool isSuccess() const noexcept   { return connected && status >= 200 && status <= 299; }
        };

        ServiceRequest() = default;
        ~ServiceRequest();

        /** Runs on the worker; returns at once when the worker has been asked to exit, and stops
            early when it is asked during the request. */
        Reply perform (juce::Thread& worker, const Options& options);

        /** A reply body's text, read as JUCE reads data (a leading byte-order mark dropped;
            UTF-8, else Windows-1252). */
        static juce::String bodyText (juce::MemoryBlock bytes);

        /** Any thread: aborts a request in progress. Signal the worker's exit first, so that a
            request that has not started yet is not started at all. */
        void cancel();

        /** Any thread: asks the worker to exit and cancels its request, without waiting. A worker
            waiting for the settings lock gives up too. */
        static void signalStop (juce::Thread& worker, ServiceRequest& request);

        /** Signals the worker to exit, cancels its request and waits until it has ended, however
            long that takes; the worker is never killed. */
        static void stopWorker (juce::Thread& worker, ServiceRequest& request);

    private:
        struct ProgressCheck;

        juce::CriticalSection streamLock;
        std::unique_ptr<juce::WebInputStream> stream;

        JUCE_DECLARE_NON_COPYABLE (ServiceRequest)
    };
}
