// The support client's reading of a reply, through the same guard and parser it uses: the
// first two bytes are the status, the rest the body. "ok" only ever comes with a 2xx status, and
// there is always a message to show.
#include "kit/services/ServiceRequest.h"
#include "kit/services/SupportRequestClient.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;

    const int status = (data[0] | (data[1] << 8)) % 1000;
    const auto body = tavoli::ServiceRequest::bodyText (juce::MemoryBlock (data + 2, size - 2));
    const auto response = tavoli::SupportRequestClient::readReply (status, body);

    if ((response.ok && (status < 200 || status > 299)) || response.message.isEmpty() || response.httpStatus != status)
        std::abort();

    return 0;
}
