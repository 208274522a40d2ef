/*
 * Resolves the maker's service and site base addresses from the shared kit configuration.
 */
#include "ProductIdentity.h"

#include "kit/services/MakerAddresses.h"

juce::String ProductIdentity::serviceBase()
{
    return tavoli::web::makerAddresses().serviceBase;
}

juce::String ProductIdentity::siteBase()
{
    return tavoli::web::makerAddresses().siteBase;
}
