/*
 * Learns the VST3 host's application name through its host-application interface and keeps a
 * sanitised copy under a lock, so any thread can read it.
 */
#include "TelemetryHostContext.h"

#include "../kit/services/Platform.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow")
#include <pluginterfaces/vst/ivsthostapplication.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

namespace tavoli
{
    namespace
    {
        // Empty for a null host or one without the interface.
        juce::String askHostForName (Steinberg::FUnknown* host)
        {
            if (host == nullptr)
                return {};

            Steinberg::Vst::IHostApplication* application = nullptr;

            if (host->queryInterface (Steinberg::Vst::IHostApplication_iid, (void**) &application) != Steinberg::kResultOk
                || application == nullptr)
                return {};

            Steinberg::Vst::String128 buffer {};
            juce::String name;

            if (application->getName (buffer) == Steinberg::kResultOk)
            {
                // Forces termination in case the host filled all 128 characters.
                buffer[127] = 0;
                name = juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (buffer)));
            }

            // Drops the reference that queryInterface added.
            application->release();
            return name;
        }
    }

    void TelemetryHostContext::setIHostApplication (Steinberg::FUnknown* host)
    {
        // The host is queried outside the lock; only the store is guarded.
        const auto name = askHostForName (host);

        const juce::ScopedLock sl (lock);
        hostName = sanitiseHostName (name);
    }

    juce::String TelemetryHostContext::getHostName() const
    {
        const juce::ScopedLock sl (lock);
        return hostName;
    }

    juce::String TelemetryHostContext::sanitiseHostName (const juce::String& name)
    {
        if (name.containsAnyOf ("/\\\r\n\t"))
            return {};

        const auto result = cleanText (name, 64, TrimAgain::beforeCut);
        // An empty result lets the host-name provider fall back to JUCE's host description.
        return result.equalsIgnoreCase ("Unknown") ? juce::String() : result;
    }
}
