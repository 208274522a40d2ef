/*
 * Sends one support message per background run. send stores the request and callback under
 * pendingLock and starts the thread. run copies the request, posts it as JSON through the
 * ServiceRequest and turns the reply into a SupportResponse. complete then hands that response to
 * the stored callback on the message thread. A run that finds exit requested after the request
 * returns without completing.
 */
#include "SupportRequestClient.h"

#include "../settings/Json.h"

#include <juce_events/juce_events.h>

namespace tavoli
{
    SupportRequestClient::SupportRequestClient (Config config)
        : juce::Thread ("TavoliSupportRequest"),
          endpoint (std::move (config.endpoint)),
          timeoutMs (config.timeoutMs)
    {
    }

    SupportRequestClient::~SupportRequestClient()
    {
        // Waits for the thread to end before any member is destroyed, since run uses request,
        // endpoint and the pending fields.
        ServiceRequest::stopWorker (*this, request);
    }

    bool SupportRequestClient::send (SupportRequest newRequest, Callback callback)
    {
        // While a run is still going, a new send is refused, so the pending request and callback
        // are not replaced under it.
        if (isThreadRunning() || callback == nullptr)
            return false;

        {
            const juce::ScopedLock sl (pendingLock);
            pendingRequest = std::move (newRequest);
            pendingCallback = std::move (callback);
        }

        startThread (juce::Thread::Priority::normal);
        return true;
    }

    void SupportRequestClient::cancel()
    {
        // Setting the exit flag before cancelling makes run return before complete, so the stored
        // callback is not called. It stays stored until the next send replaces it.
        signalThreadShouldExit();
        request.cancel();
    }

    // Product, platform and format are lowercased. Every field is trimmed except project_json,
    // which goes as given. daw and daw_version are left out when blank.
    juce::String SupportRequestClient::buildBody (const SupportRequest& r)
    {
        juce::var body (new juce::DynamicObject());
        auto& o = *body.getDynamicObject();

        o.setProperty ("schema", 1);
        o.setProperty ("reply_email", r.replyEmail.trim());
        o.setProperty ("message", r.message.trim());
        o.setProperty ("product", r.productId.trim().toLowerCase());
        o.setProperty ("product_name", r.productName.trim());
        o.setProperty ("version", r.version.trim());
        o.setProperty ("platform", r.platform.trim().toLowerCase());
        o.setProperty ("format", r.format.trim().toLowerCase());

        if (r.daw.trim().isNotEmpty())
            o.setProperty ("daw", r.daw.trim());

        if (r.dawVersion.trim().isNotEmpty())
            o.setProperty ("daw_version", r.dawVersion.trim());

        if (r.projectJson.isNotEmpty())
            o.setProperty ("project_json", r.projectJson);

        return json::toString (body, false, 15);
    }

    void SupportRequestClient::run()
    {
        SupportRequest copy;

        {
            const juce::ScopedLock sl (pendingLock);
            copy = pendingRequest;
        }

        ServiceRequest::Options options;
        options.url = endpoint;
        options.post = true;
        options.postData = buildBody (copy);
        options.headers = "Accept: application/json\r\nContent-Type: application/json\r\nX-Tavoli-Client: plugin-support/1\r\n";
        options.timeoutMs = timeoutMs;
        options.readReply = true;

        const auto reply = request.perform (*this, options);

        // A cancelled run delivers nothing, even when a reply had already arrived.
        if (threadShouldExit())
            return;

        if (! reply.connected)
        {
            SupportResponse response;
            response.httpStatus = reply.status;
            response.message = unreachableMessage;
            complete (std::move (response));
            return;
        }

        // A body that was cut off or failed to read counts as empty, so only the status decides
        // the message.
        complete (readReply (reply.status, reply.bodyValid ? reply.body : juce::String()));
    }

    SupportResponse SupportRequestClient::readReply (int status, const juce::String& body)
    {
        SupportResponse response;
        response.httpStatus = status;

        const auto answer = json::parse (body);
        const bool is2xx = status >= 200 && status <= 299;

        // ok needs both a 2xx status and a true "ok" in the reply.
        response.ok = is2xx && (bool) answer.getProperty ("ok", false);
        response.requestId = json::isObject (answer) ? answer.getProperty ("requestId", {}).toString().trim() : juce::String();

        // The status picks a default message, checking 429 first, then 5xx, then ok. A message in
        // the reply body replaces it, so 429 with {"message":"Wait"} shows "Wait".
        if (status == 429)                    response.message = tooManyMessage;
        else if (status >= 500)               response.message = unavailableMessage;
        else if (response.ok)                 response.message = sentMessage;
        else                                  response.message = notSentMessage;

        if (json::isObject (answer))
        {
            const auto own = answer.getProperty ("message", {}).toString().trim();

            if (own.isNotEmpty())
                response.message = own;
        }

        return response;
    }

    void SupportRequestClient::complete (SupportResponse response)
    {
        Callback callback;

        {
            const juce::ScopedLock sl (pendingLock);
            // Swapping the callback out under the lock means each stored callback is handed on at
            // most once.
            std::swap (callback, pendingCallback);
        }

        if (callback == nullptr)
            return;

        // The queued call owns the callback and the response and captures no this, so it does not
        // need the client to outlive it.
        juce::MessageManager::callAsync ([callback = std::move (callback), response = std::move (response)]
        {
            callback (response);
        });
    }
}
