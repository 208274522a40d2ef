/*
 * Checks the processor as a plugin host sees it: its buses for each wrapper type, its identity and
 * its single parameter, how that parameter decides whether held notes are released in processBlock
 * and processBlockBypassed, and its saved state. The anonymous helpers build a processor the way a
 * given wrapper would. They then feed it MIDI blocks through the testing_midi Event conversions,
 * or write and read its state as JUCE binary XML. The state tests pass hand-built and damaged
 * blocks to setStateInformation and compare the state before and after, so any input that is
 * refused must leave the saved bytes unchanged.
 */
#include "processor/TenuvoProcessor.h"
#include "support/Midi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace testing_midi;

namespace
{
    // Both globals are set before construction because the bus layout depends on the wrapper type
    // at that moment, as BusesFollowTheWrapperType checks. They are reset afterwards so that no
    // later construction inherits the type.
    std::unique_ptr<TenuvoProcessor> makeProcessor (juce::AudioProcessor::WrapperType type)
    {
        // What a wrapper sets before it creates the processor.
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = type;
        juce::AudioProcessor::setTypeOfNextNewPlugin (type);
        auto p = std::make_unique<TenuvoProcessor>();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Undefined;
        return p;
    }

    juce::RangedAudioParameter& enabledParameter (TenuvoProcessor& p)
    {
        // Goes through the processor's own getParameters, which looks parameters up by ID, rather
        // than through AudioProcessor's flat list.
        return *p.getParameters().getParameter ("enabled");
    }

    juce::MemoryBlock stateOf (TenuvoProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& state)
    {
        return juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    }

    // Builds a state block by hand in the layout StateIsBinaryXmlOfTheParameterTree checks: a
    // four-byte magic number, the text's UTF-8 byte count without the terminator, the text, then
    // one zero byte. For 10 bytes of text the block is 4 + 4 + 10 + 1 = 19 bytes, with 10 in the
    // length field.
    juce::MemoryBlock binaryXml (const juce::String& xmlText)
    {
        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);
        // MemoryOutputStream writes integers little-endian, which is the order the state test
        // reads them back in.
        out.writeInt (0x21324356);
        out.writeInt ((int) xmlText.getNumBytesAsUTF8());
        out << xmlText;
        out.writeByte (0);
        return block;
    }

    // The audio buffer gets as many channels as the processor has outputs, so for a MIDI-effect
    // wrapper type it has none. The MIDI buffer is processed in place and then converted back to
    // events.
    std::vector<Event> processBlock (TenuvoProcessor& p, const std::vector<Event>& in, int numSamples = 64)
    {
        juce::AudioBuffer<float> audio (p.getTotalNumOutputChannels(), numSamples);
        auto midi = toBuffer (in);
        p.processBlock (audio, midi);
        return toEvents (midi);
    }
}

TEST (TenuvoProcessor, BusesFollowTheWrapperType)
{
    // These wrapper types get one enabled stereo output named "Output" and no input, so the
    // processor is not a MIDI effect.
    for (auto type : { juce::AudioProcessor::wrapperType_VST3, juce::AudioProcessor::wrapperType_Standalone })
    {
        auto p = makeProcessor (type);
        ASSERT_EQ (p->getBusCount (false), 1);
        EXPECT_EQ (p->getBusCount (true), 0);
        EXPECT_EQ (p->getBus (false, 0)->getName(), "Output");
        EXPECT_EQ (p->getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
        EXPECT_TRUE (p->getBus (false, 0)->isEnabled());
        EXPECT_FALSE (p->isMidiEffect());
    }

    // Every other type checked here, an undefined one included, gets no buses at all and reports
    // itself as a MIDI effect.
    for (auto type : { juce::AudioProcessor::wrapperType_AudioUnit, juce::AudioProcessor::wrapperType_LV2,
                       juce::AudioProcessor::wrapperType_Undefined })
    {
        auto p = makeProcessor (type);
        EXPECT_EQ (p->getBusCount (false) + p->getBusCount (true), 0);
        EXPECT_TRUE (p->isMidiEffect());
    }
}

TEST (TenuvoProcessor, IdentityAndPrograms)
{
    auto p = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    EXPECT_EQ (p->getName(), "Sostra");
    EXPECT_TRUE (p->acceptsMidi());
    EXPECT_TRUE (p->producesMidi());
    EXPECT_TRUE (p->hasEditor());
    EXPECT_EQ (p->getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (p->supportsDoublePrecisionProcessing());
    EXPECT_EQ (p->getNumPrograms(), 1);
    // With a single program, a request for program 3 is ignored and the current program stays 0.
    // Any index, even a negative one, is named "Default".
    p->setCurrentProgram (3);
    EXPECT_EQ (p->getCurrentProgram(), 0);
    EXPECT_EQ (p->getProgramName (0), "Default");
    EXPECT_EQ (p->getProgramName (-7), "Default");

    // Qualified because the processor's own getParameters hides AudioProcessor's; the base list
    // must hold exactly the one parameter.
    ASSERT_EQ (p->AudioProcessor::getParameters().size(), 1);
    auto& enabled = enabledParameter (*p);
    EXPECT_EQ (enabled.getName (64), "Enabled");
    EXPECT_EQ (enabled.getParameterID(), "enabled");
    EXPECT_EQ (enabled.getVersionHint(), 1);
    EXPECT_EQ (enabled.getDefaultValue(), 1.0f);
    EXPECT_TRUE (enabled.isBoolean());
}

TEST (TenuvoProcessor, ParameterReadsBackAsExactlyZeroOrOne)
{
    // Each row sets a normalized value and expects it snapped to 0 or 1. Values of 0.5 and above
    // read as on, so 0.49999 reads 0 while 0.5 reads 1, and NaN reads as off.
    const struct { float set; float reads; bool on; } table[] {
        { 0.3f, 0.0f, false }, { 0.5f, 1.0f, true }, { 0.49999f, 0.0f, false }, { 1.0f, 1.0f, true },
        { std::nanf (""), 0.0f, false }, { 0.0f, 0.0f, false },
    };

    for (const auto& row : table)
    {
        // A fresh processor for each row, so each one starts with the parameter at its default of
        // on and with note 60 held by the first block.
        auto p = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
        p->prepareToPlay (48000.0, 64);
        processBlock (*p, { noteOn (1, 60, 100, 0) });

        enabledParameter (*p).setValueNotifyingHost (row.set);
        EXPECT_EQ (enabledParameter (*p).getValue(), row.reads) << row.set;
        // Both the parameter object and the raw atomic value must show the snapped value, not the
        // one that was set.
        EXPECT_EQ (p->getParameters().getRawParameterValue ("enabled")->load(), row.reads) << row.set;

        // Off releases the held note at sample 0 and passes the block through.
        const auto expected = row.on ? std::vector<Event> {} : std::vector<Event> { noteOff (1, 60, 0, 0), noteOff (1, 60, 9, 5) };
        // While the parameter is on, the incoming note-off is absorbed, so the block comes out
        // empty.
        EXPECT_EQ (processBlock (*p, { noteOff (1, 60, 9, 5) }), expected) << row.set;
    }
}

TEST (TenuvoProcessor, AudioIsClearedAndBypassReleases)
{
    auto p = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    p->prepareToPlay (44100.0, 32);
    // Holds note 70 on channel 2 so that the bypass has a note to release.
    processBlock (*p, { noteOn (2, 70, 90, 1) }, 32);

    juce::AudioBuffer<float> audio (2, 32);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (audio.getWritePointer (ch), 0.7f, 32);

    auto midi = toBuffer ({ cc (1, 7, 1, 4) });
    p->processBlockBypassed (audio, midi);

    // The release of the held note comes first, at sample 0, ahead of the controller, which passes
    // through unchanged. The audio, filled with 0.7, comes out silent.
    EXPECT_EQ (toEvents (midi), (std::vector<Event> { noteOff (2, 70, 0, 0), cc (1, 7, 1, 4) }));
    EXPECT_EQ (audio.getMagnitude (0, 32), 0.0f);
}

TEST (TenuvoProcessor, StateIsBinaryXmlOfTheParameterTree)
{
    auto p = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    enabledParameter (*p).setValueNotifyingHost (0.0f);
    const auto state = stateOf (*p);

    // More than nine bytes means the eight-byte header and the trailing zero surround at least one
    // byte of text.
    ASSERT_GT (state.getSize(), 9u);
    const auto* bytes = static_cast<const juce::uint8*> (state.getData());
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    // The length field counts only the text: the block size less the eight header bytes and the
    // final zero.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) state.getSize() - 9);
    EXPECT_EQ (bytes[state.getSize() - 1], 0);

    const auto text = juce::String::fromUTF8 ((const char*) bytes + 8, (int) state.getSize() - 9);
    // The XML is written without line breaks.
    EXPECT_FALSE (text.containsChar ('\n'));

    auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "TenuvoState");
    // The tree holds the one parameter as a PARAM element with exactly two attributes, its id and
    // its value. The value written for off is 0.
    ASSERT_EQ (xml->getNumChildElements(), 1);
    auto* param = xml->getChildElement (0);
    EXPECT_EQ (param->getTagName(), "PARAM");
    EXPECT_EQ (param->getNumAttributes(), 2);
    EXPECT_EQ (param->getStringAttribute ("id"), "enabled");
    EXPECT_EQ (param->getDoubleAttribute ("value", -1.0), 0.0);

    // Restored into a new instance the parameter is off.
    auto fresh = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    // A new instance starts on, so reading back 0 proves the restore took effect.
    fresh->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (enabledParameter (*fresh).getValue(), 0.0f);

    // Switching back on and saving again checks that the value 1 is written as well, not only 0.
    enabledParameter (*fresh).setValueNotifyingHost (1.0f);
    auto on = xmlOf (stateOf (*fresh));
    ASSERT_NE (on, nullptr);
    EXPECT_EQ (on->getChildElement (0)->getDoubleAttribute ("value", -1.0), 1.0);
}

TEST (TenuvoProcessor, ForeignRootReplacesTheState)
{
    auto p = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    // The root tag differs from TenuvoState, yet the PARAM inside is applied and the parameter
    // ends off.
    const auto block = binaryXml (R"(<SomethingElse><PARAM id="enabled" value="0"/></SomethingElse>)");
    p->setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (enabledParameter (*p).getValue(), 0.0f);
}

TEST (TenuvoProcessor, UnreadableStateChangesNothing)
{
    // Each entity repeats the one before it ten times, so a, b, c and so on up to g stand for 10,
    // 100, 1000 and so on up to ten million characters. The state must be refused rather than
    // expanded.
    const auto laughs = juce::String (R"(<?xml version="1.0"?><!DOCTYPE l [<!ENTITY a "aaaaaaaaaa">)"
                                      R"(<!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;"><!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;">)"
                                      R"(<!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;"><!ENTITY e "&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;">)"
                                      R"(<!ENTITY f "&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;"><!ENTITY g "&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;">]>)"
                                      R"(<TenuvoState><PARAM id="enabled" value="0"/><x>&g;</x></TenuvoState>)");

    auto badMagic = binaryXml (R"(<TenuvoState><PARAM id="enabled" value="0"/></TenuvoState>)");
    // Flipping every bit of the first byte breaks the magic number while the rest stays valid.
    static_cast<juce::uint8*> (badMagic.getData())[0] ^= 0xff;

    auto hugeLength = binaryXml (R"(<TenuvoState><PARAM id="enabled" value="0"/>)");
    // The second 32-bit word is the length field. It is set to the largest positive int, far
    // beyond the block, and the text also lacks its closing tag.
    static_cast<juce::uint32*> (hugeLength.getData())[1] = 0x7fffffff;

    // Well-formed apart from its DOCTYPE, which is enough on its own for the state to be refused.
    const auto enabledOffWithDoctype = binaryXml (R"(<!DOCTYPE x><TenuvoState><PARAM id="enabled" value="0"/></TenuvoState>)");
    // A header whose length field is zero, with no text after it.
    const char eightBytes[8] = { 0x56, 0x43, 0x32, 0x21, 0, 0, 0, 0 };

    // Found by the state fuzzer: bytes that are not UTF-8 in the header made JUCE's parser read
    // past the end of the text; text after a processing instruction inside an element made it
    // loop forever; a hexadecimal character reference cut by the end of the text made it step
    // over the text's end.
    const char invalidUtf8[] = "<?xml ver)ion=\"1.0\xff\xff\xff\xff\xff\xff\xff\xff\" encoding=\"UTF-8\"?>\n<TenuvoState><PARAM id=\"enabled\" value=\"0\"/></TenuvoState>";
    juce::MemoryBlock notUtf8;
    notUtf8.append ("VC2!", 4);
    // Unlike in binaryXml, this length and the one in withBytes also count the terminating zero.
    const auto invalidLength = (juce::uint32) sizeof (invalidUtf8);
    notUtf8.append (&invalidLength, 4);
    notUtf8.append (invalidUtf8, sizeof (invalidUtf8));

    // Bytes that are not well-formed UTF-8 between the state's elements.
    const auto withBytes = [] (const char* bytes)
    {
        // The bad bytes come after a complete PARAM element, so the whole state must be refused,
        // not merely applied up to them.
        const auto text = std::string (R"(<TenuvoState><PARAM id="enabled" value="0"/>)") + bytes + "</TenuvoState>";
        juce::MemoryBlock block;
        block.append ("VC2!", 4);
        const auto length = (juce::uint32) text.size() + 1;
        block.append (&length, 4);
        block.append (text.c_str(), text.size() + 1);
        return block;
    };

    // Twenty levels of empty elements before the PARAM; the state is refused although it is
    // well-formed.
    const auto deeplyNested = binaryXml ("<TenuvoState>" + juce::String::repeatedString ("<a>", 20)
                                         + juce::String::repeatedString ("</a>", 20) + R"(<PARAM id="enabled" value="0"/></TenuvoState>)");

    // Every row except the empty, the eight-byte and the not-xml one carries a PARAM that turns
    // the parameter off. A state accepted by mistake therefore shows as a reading of 0 instead of
    // 1.
    const struct { const char* name; juce::MemoryBlock data; } table[] {
        { "not UTF-8", notUtf8 },
        { "elements nested 20 deep", deeplyNested },
        { "an overlong '<'", withBytes ("\xc0\xbc") },
        { "an overlong three-byte form", withBytes ("\xe0\x80\xbc") },
        { "a surrogate", withBytes ("\xed\xa0\x80") },
        { "above U+10FFFF", withBytes ("\xf4\x90\x80\x80") },
        { "a lead byte that never starts a character", withBytes ("\xf8\x88\x80\x80\x80") },
        { "a hexadecimal reference at the end", binaryXml (R"(<TenuvoState><PARAM id="enabled" value="0"/>&#x1)") },
        { "a hexadecimal reference without its ';'", binaryXml (R"(<TenuvoState><PARAM id="enabled" value="0"/>&#x41 </TenuvoState>)") },
        { "text after a processing instruction in an element", binaryXml (R"(<TenuvoState><?x?>A<PARAM id="enabled" value="0"/></TenuvoState>)") },
        { "empty", {} },
        { "eight bytes", juce::MemoryBlock (eightBytes, 8) },
        { "bad magic", badMagic },
        { "huge length", hugeLength },
        { "not xml", binaryXml ("this is not xml") },
        { "doctype", enabledOffWithDoctype },
        { "entity expansion", binaryXml (laughs) },
    };

    for (const auto& row : table)
    {
        auto p = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
        // The state is compared byte for byte, so a refused block must not change anything that
        // gets saved.
        const auto before = stateOf (*p);
        p->setStateInformation (row.data.getData(), (int) row.data.getSize());
        EXPECT_EQ (stateOf (*p), before) << row.name;
        EXPECT_EQ (enabledParameter (*p).getValue(), 1.0f) << row.name;
    }
}

// A state whose text holds characters of every UTF-8 length is read.
TEST (TenuvoProcessor, AStateWithTextInAnyScriptIsRead)
{
    auto p = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    const auto text = juce::String::fromUTF8 ("<TenuvoState note=\"\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb9\">"
                                              "<PARAM id=\"enabled\" value=\"0\"/></TenuvoState>");
    // The text goes in as a juce::String and is written back out as UTF-8, so the length field
    // counts its bytes, not its characters.
    const auto block = binaryXml (text);
    p->setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (enabledParameter (*p).getValue(), 0.0f);
}

TEST (TenuvoProcessor, ReArmReachesTheEngine)
{
    auto p = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    p->prepareToPlay (48000.0, 64);
    processBlock (*p, { noteOn (1, 60, 100, 0) });
    // The engine's snapshot shows the note held by the first block.
    EXPECT_TRUE (p->getEngine().readSnapshot().isHeld (60));

    p->requestReArm();
    // The re-arm takes effect in the next block, even an empty one. That block releases the held
    // note at sample 0 and leaves nothing held.
    EXPECT_EQ (processBlock (*p, {}), (std::vector<Event> { noteOff (1, 60, 0, 0) }));
    EXPECT_EQ (p->getEngine().readSnapshot().numHeld(), 0);

    processBlock (*p, { noteOn (1, 61, 100, 0) });
    p->releaseResources();
    // After releaseResources, a block of 4096 samples, far beyond the 64 prepared, with a note-off
    // for the held note yields no events.
    EXPECT_TRUE (processBlock (*p, { noteOff (1, 61, 0, 0) }, 4096).empty());
}
