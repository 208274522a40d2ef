/*
 * Runs one HTTP call for a worker thread while letting other threads abort it. perform checks the
 * address, creates the stream under streamLock, connects, reads the capped body and destroys the
 * stream under the same lock. cancel reaches the stream only through that lock. signalStop and
 * stopWorker set the worker's exit flag before cancelling, which the check inside the lock relies
 * on.
 */
#include "ServiceRequest.h"

#include "WebAddress.h"
#include "kit/JuceVersionCheck.h"

#include <utility>

TAVOLI_WRITTEN_FOR_JUCE_7_0_5 ("JUCE reads past the end of a reply body that is only a byte-order mark");

namespace tavoli
{
    // Aborts the upload as soon as the worker is asked to stop.
    struct ServiceRequest::ProgressCheck : public juce::WebInputStream::Listener
    {
        explicit ProgressCheck (juce::Thread& t) : worker (t) {}

        // Returning false aborts sending the POST data, so an upload stops once the worker is
        // asked to exit.
        bool postDataSendProgress (juce::WebInputStream&, int, int) override
        {
            return ! worker.threadShouldExit();
        }

        juce::Thread& worker;
    };

    ServiceRequest::~ServiceRequest()
    {
        cancel();
    }

    ServiceRequest::Reply ServiceRequest::perform (juce::Thread& worker, const Options& options)
    {
        if (! web::isAllowedAddress (options.url))
            return {};

        auto url = juce::URL (options.url);

        if (options.post)
            url = url.withPOSTData (options.postData);

        juce::WebInputStream* webStream = nullptr;

        {
            const juce::ScopedLock sl (streamLock);

            // Checked under the lock that cancel takes. A stop signalled before this point means
            // no stream is made, and one signalled after finds the stream to cancel.
            if (worker.threadShouldExit())
                return {};

            stream = std::make_unique<juce::WebInputStream> (url, options.post);
            // Redirects are not followed, so no address other than the one just checked is
            // contacted.
            stream->withExtraHeaders (options.headers)
                   .withConnectionTimeout (options.timeoutMs)
                   .withNumRedirectsToFollow (0);
            webStream = stream.get();
        }

        const auto release = [this]
        {
            const juce::ScopedLock sl (streamLock);
            stream.reset();
        };

        Reply reply;
        ProgressCheck progress (worker);

        const bool opened = webStream->connect (&progress);
        // A negative status code becomes 0, the value that means no status.
        reply.status = juce::jmax (0, webStream->getStatusCode());
        reply.connected = opened && ! webStream->isError() && ! worker.threadShouldExit();

        if (reply.connected && options.readReply)
        {
            juce::MemoryBlock data;
            char buffer[8192];
            bool tooLarge = false;

            while (! worker.threadShouldExit())
            {
                const int n = webStream->read (buffer, (int) sizeof (buffer));

                if (n <= 0)
                    break;

                // The body may fill the cap exactly: eight full 8192-byte reads make 65536 bytes
                // and fit, and any byte more marks the reply too large and drops the whole body.
                if (data.getSize() + (size_t) n > (size_t) maxReplyBytes)
                {
                    tooLarge = true;
                    break;
                }

                data.append (buffer, (size_t) n);
            }

            reply.bodyValid = ! tooLarge && ! webStream->isError() && ! worker.threadShouldExit();

            if (reply.bodyValid)
                reply.body = bodyText (std::move (data));
        }

        // The stream is destroyed under the lock before returning, so a cancel from another thread
        // never touches a freed stream.
        release();
        return reply;
    }

    juce::String ServiceRequest::bodyText (juce::MemoryBlock bytes)
    {
        // JUCE reads the byte after a text that is only a byte-order mark: a zero lies there.
        const auto size = (int) bytes.getSize();
        bytes.append ("", 1);
        return juce::String::createStringFromData (bytes.getData(), size);
    }

    void ServiceRequest::cancel()
    {
        const juce::ScopedLock sl (streamLock);

        if (stream != nullptr)
            stream->cancel();
    }

    void ServiceRequest::signalStop (juce::Thread& worker, ServiceRequest& request)
    {
        worker.signalThreadShouldExit();
        request.cancel();
    }

    void ServiceRequest::stopWorker (juce::Thread& worker, ServiceRequest& request)
    {
        worker.signalThreadShouldExit();

        // Cancels again after each 100 ms wait until the thread has ended, so a stream that is
        // still blocking gets cancelled again. The caller is blocked for as long as that takes.
        do
        {
            request.cancel();
        }
        while (! worker.waitForThreadToExit (100));
    }
}
