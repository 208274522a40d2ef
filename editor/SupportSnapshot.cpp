/*
 * Wraps the processor's saved state in a small JSON object that carries format, version, product
 * and time tags, with the state as base-64 text.
 */
#include "SupportSnapshot.h"

#include "plugin/ProductIdentity.h"

juce::String buildSupportSnapshotJson (juce::AudioProcessor& processor, juce::Time savedAt)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);

    if (state.isEmpty())
        return {};

    juce::var snapshot (new juce::DynamicObject());
    auto& o = *snapshot.getDynamicObject();

    o.setProperty ("format", "tavoli-plugin-project");
    o.setProperty ("version", 1);
    o.setProperty ("plugin", ProductIdentity::name);
    o.setProperty ("name", juce::String (ProductIdentity::name) + " Support Snapshot");
    o.setProperty ("description", "Optional in-app support snapshot");
    o.setProperty ("savedAt", savedAt.toISO8601 (true));
    o.setProperty ("stateBase64", state.toBase64Encoding());

    // Written on one line, with doubles to 15 decimal places.
    return juce::JSON::toString (snapshot, true, 15);
}
