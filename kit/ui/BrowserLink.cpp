#include "BrowserLink.h"

#include "../services/WebAddress.h"

namespace tavoli
{
    BrowserLink::~BrowserLink() = default;

    void BrowserLink::setAddress (const juce::String& newAddress)
    {
        address = newAddress;
        setURL (juce::URL (newAddress));
    }

    void BrowserLink::clicked()
    {
        if (address.isNotEmpty())
            web::openInBrowser (address);
    }
}
