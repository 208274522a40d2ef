#pragma once

#include "Platform.h"
#include "ServiceRequest.h"
#include "SupportRequest.h"
#include "SupportResponse.h"

#include <functional>

namespace tavoli
{
    /** Sends one support request at a time to the maker's web service and hands the outcome to
        a callback on the message thread; a cancelled job delivers nothing. */
    class SupportRequestClient : public juce::Thread
    {
    public:
        struct Config
        {
            juce::String endpoint;
            int timeoutMs = 10000;
        };

        using Callback = std::function<void (const SupportResponse&)>;

        explicit SupportRequestClient (Config config);
        ~SupportRequestClient() override;

        /** Message thread: false while a job runs or without a callback. */
        bool send (SupportRequest request, Callback callback);

        /** Message thread: stops the running job without waiting; it delivers no response. */
        void cancel();

        static constexpr const char* unreachableMessage = "Could not reach TAVOLI support. Check your connection and try again.";
        static constexpr const char* tooManyMessage = "Too many support requests. Please wait a minute and try again.";
        static constexpr const char* unavailableMessage = "TAVOLI support is temporarily unavailable. Please try again.";
        static constexpr const char* sentMessage = "Message sent.";
        static constexpr const char* notSentMessage = "The support request could not be sent.";

        /** The response a reply with this status and body gives (an empty body for one that was
            not read whole). */
        static SupportResponse readReply (int status, const juce::String& body);

    private:
        void run() override;
        static juce::String buildBody (const SupportRequest& request);
        void complete (SupportResponse response);

        const juce::String endpoint;
        const int timeoutMs;

        juce::CriticalSection pendingLock;
        SupportRequest pendingRequest;
        Callback pendingCallback;

        ServiceRequest request;

        JUCE_DECLARE_NON_COPYABLE (SupportRequestClient)
    };
}
