#include "ProductIdentity.h"

juce::String ProductIdentity::serviceBase()
{
    return juce::String (SOSTRA_SERVICE_BASE).trimCharactersAtEnd ("/");
}

juce::String ProductIdentity::siteBase()
{
    return juce::String (SOSTRA_SITE_BASE).trimCharactersAtEnd ("/");
}
