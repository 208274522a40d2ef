/*
 * Tests buildSupportSnapshotJson, which wraps a processor's saved state in a single-line JSON
 * record. The checks cover the key order and fixed values, the local time stamp with milliseconds,
 * and a stateBase64 value that decodes to exactly the bytes getStateInformation gives. Those bytes
 * must restore the enabled parameter in a new processor. Two snapshots taken at different times
 * may differ only in savedAt, and a processor with nothing to save gives an empty string.
 */
#include "editor/SupportSnapshot.h"
#include "processor/TenuvoProcessor.h"
#include "support/JsonKeys.h"
#include "support/NullProcessor.h"

#include <gtest/gtest.h>

namespace
{
    // Returns the enabled parameter so tests can set and read it in normalised 0 to 1 units.
    juce::RangedAudioParameter& enabled (TenuvoProcessor& p)
    {
        return *p.getParameters().getParameter (TenuvoProcessor::enabledId);
    }

    juce::MemoryBlock stateOf (juce::AudioProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    using Stateless = testing_support::NullProcessor;
}

TEST (SupportSnapshot, KeysAndValuesOnOneLine)
{
    TenuvoProcessor processor;
    const auto savedAt = juce::Time::getCurrentTime();
    const auto text = buildSupportSnapshotJson (processor, savedAt);

    // containsAnyOf looks at each character, so neither a carriage return nor a line feed may
    // appear.
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));

    const auto snapshot = juce::JSON::parse (text);
    // Comparing the key arrays checks their order as well as their names.
    EXPECT_EQ (keysOf (snapshot), juce::StringArray ({ "format", "version", "plugin", "name", "description", "savedAt", "stateBase64" }));

    const std::vector<std::pair<const char*, juce::var>> values {
        { "format", "tavoli-plugin-project" },
        { "version", 1 },
        { "plugin", "Sostra" },
        { "name", "Sostra Support Snapshot" },
        { "description", "Optional in-app support snapshot" },
        { "savedAt", savedAt.toISO8601 (true) },
    };

    for (const auto& [name, value] : values)
        EXPECT_EQ (snapshot.getProperty (name, {}), value) << name;

    // The version must parse as an integer, not as a double.
    EXPECT_TRUE (snapshot.getProperty ("version", {}).isInt());

    // Local time with milliseconds and the offset: "2026-12-12T18:41:47.123+01:00".
    const auto stamp = snapshot.getProperty ("savedAt", {}).toString();
    // The first ten characters are the local date, and index 19 is the dot after the seconds, so
    // milliseconds are present.
    EXPECT_EQ (stamp.substring (0, 10), savedAt.formatted ("%Y-%m-%d"));
    EXPECT_EQ (stamp[19], '.');
}

// The state travels in JUCE's own base-64 text and restores "Enabled" in a fresh processor.
TEST (SupportSnapshot, StateRoundTrip)
{
    for (bool on : { false, true })
    {
        TenuvoProcessor processor;
        enabled (processor).setValueNotifyingHost (on ? 1.0f : 0.0f);

        const auto snapshot = juce::JSON::parse (buildSupportSnapshotJson (processor));
        const auto encoded = snapshot.getProperty ("stateBase64", {}).toString();

        juce::MemoryBlock decoded;
        ASSERT_TRUE (decoded.fromBase64Encoding (encoded)) << encoded;
        // The decoded bytes must match a direct save of the same processor byte for byte.
        EXPECT_EQ (decoded, stateOf (processor));

        TenuvoProcessor fresh;
        // The fresh processor starts at the opposite value, so the check below passes only if the
        // restore changes it.
        enabled (fresh).setValueNotifyingHost (on ? 0.0f : 1.0f);
        fresh.setStateInformation (decoded.getData(), (int) decoded.getSize());
        EXPECT_EQ (enabled (fresh).getValue(), on ? 1.0f : 0.0f);
    }
}

TEST (SupportSnapshot, TwoSnapshotsDifferOnlyInTheirTime)
{
    TenuvoProcessor processor;
    const auto t = juce::Time::getCurrentTime();

    auto first = juce::JSON::parse (buildSupportSnapshotJson (processor, t));
    auto second = juce::JSON::parse (buildSupportSnapshotJson (processor, t + juce::RelativeTime::seconds (1.0)));

    EXPECT_NE (first.getProperty ("savedAt", {}), second.getProperty ("savedAt", {}));

    // With savedAt removed, the two serialised records must be identical.
    first.getDynamicObject()->removeProperty ("savedAt");
    second.getDynamicObject()->removeProperty ("savedAt");
    EXPECT_EQ (juce::JSON::toString (first), juce::JSON::toString (second));
}

TEST (SupportSnapshot, NoStateGivesNoSnapshot)
{
    // With no state to save, the builder returns an empty string, not a record with an empty
    // stateBase64.
    Stateless processor;
    EXPECT_TRUE (buildSupportSnapshotJson (processor).isEmpty());
}
