#pragma once

#include <juce_core/juce_core.h>

/** The product's identity as the kit services and the editor need it, defined once. */
struct ProductIdentity
{
    static constexpr const char* slug = "sostra";
    static constexpr const char* name = JucePlugin_Name;
    static constexpr const char* version = JucePlugin_VersionString;
    static constexpr const char* settingsFolder = "TAVOLI/Sostra";
    static constexpr const char* consentVersion = "2026-07-10";
    static constexpr const char* welcomeVersion = "2026-08-26";

    /** The maker's web service, as the build configures it, without a trailing slash. */
    static juce::String serviceBase();

    /** The maker's web site, as the build configures it, without a trailing slash. */
    static juce::String siteBase();
};
