// The update checker's reading of a manifest body, through the same guard and parser it uses:
// any body gives no answer or an answer whose update is real and whose address may be opened.
#include "kit/services/ServiceRequest.h"
#include "kit/services/UpdateChecker.h"
#include "kit/services/WebAddress.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto body = tavoli::ServiceRequest::bodyText (juce::MemoryBlock (data, size));
    const auto info = tavoli::UpdateChecker::readManifest (body, "1.3.7");

    if (! info.has_value())
        return 0;

    if (info->status == tavoli::UpdateChecker::updateAvailable)
    {
        if (! tavoli::web::isAllowedAddress (info->downloadUrl)
             || tavoli::UpdateChecker::compareVersions (info->latestVersion, "1.3.7") != 1)
            std::abort();
    }
    else if (info->status != tavoli::UpdateChecker::upToDate)
    {
        std::abort();
    }

    if (info->downloadUrl.isNotEmpty() && ! tavoli::web::isAllowedAddress (info->downloadUrl))
        std::abort();

    return 0;
}
