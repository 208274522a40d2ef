// The processor's setStateInformation on arbitrary bytes, as a host hands over a project's
// saved state: whatever the bytes, it returns, "Enabled" stays exactly 0 or 1, and the state it
// then saves is read back without harm.
#include "processor/TenuvoProcessor.h"
#include "support/MessagePump.h"
#include "support/TemporaryHome.h"

#include <cstdlib>

namespace
{
    struct Fixture
    {
        TemporaryHome home;
        juce::ScopedJuceInitialiser_GUI juceInit;
        TenuvoProcessor processor { "http://127.0.0.1:9" };
    };

    Fixture* fixture = nullptr;

    float enabledValue()
    {
        return fixture->processor.getParameters().getParameter (TenuvoProcessor::enabledId)->getValue();
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fixture = new Fixture();   // kept for the whole run
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& processor = fixture->processor;
    processor.setStateInformation (data, (int) size);

    const auto value = enabledValue();

    if (value != 0.0f && value != 1.0f)
        std::abort();

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    processor.setStateInformation (! saved.isEmpty() ? saved.getData() : nullptr, (int) saved.getSize());

    if (enabledValue() != 0.0f && enabledValue() != 1.0f)
        std::abort();

    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }

    return 0;
}
