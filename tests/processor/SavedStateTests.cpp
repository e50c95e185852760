/*
 * Tests how the processor saves its parameters to a framed XML document and restores them. The
 * frame is a four-byte magic value, a little-endian length, the UTF-8 text and a terminating zero.
 * Helpers save a processor to a block, frame XML either through the framework's copyXmlToBinary
 * or, where the exact text matters, through StateFraming::frame, and read every parameter's plain
 * value in parameterIDs order. Three table-driven suites cover hand-edited documents that must
 * still restore, values that are clamped, snapped or defaulted, and malformed blocks that must
 * change nothing. Other tests cover the saved document's layout, round trips, a first-release
 * fixture, partial documents, and MvTarget, which the state does not carry.
 */
#include "state/StateFraming.h"
#include "helpers/ParameterList.h"
#include "helpers/TestHelpers.h"
#include "state/SavedState.h"
#include "HalvoraVocabulary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>
#include <vector>

using testutil::getPlain;
using testutil::setPlain;

namespace
{

// Parameter IDs in table order; allPlain and changeTheFirstReleases both index into this same
// order.
const auto& ids = halvora::parameterIDs;

juce::MemoryBlock save (HalvoraAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// The text is re-serialised by the framework's own writer, so its formatting, comments or byte
// order mark are lost; xmlText must parse, because the result is dereferenced.
juce::MemoryBlock frame (const juce::String& xmlText)
{
    auto xml = juce::parseXML (xmlText);
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}

void restore (HalvoraAudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}

// Returns plain, unnormalised values in parameterIDs order, so two vectors compare parameter by
// parameter.
std::vector<float> allPlain (HalvoraAudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* id : ids)
        values.push_back (getPlain (processor, id));
    return values;
}

const std::string handDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
const std::string gainAndKey = "<PARAM id=\"gain\" value=\"6\"/><PARAM id=\"key\" value=\"3\"/>";

/** The first release's parameters off their defaults, with the values its saved-state
    fixture holds; the parameters added since stay at theirs.
*/
constexpr float firstReleaseValues[] { 0.25f, -6.5f, 7.125f, 40.0f, 12.5f, 60.0f, 0.9f, 3.0f, 1.0f, 9.0f, 2.0f };

// Sets the leading entries of parameterIDs, one for each value in firstReleaseValues, to those
// values in order.
void changeTheFirstReleases (HalvoraAudioProcessor& processor)
{
    for (size_t i = 0; i < std::size (firstReleaseValues); ++i)
        setPlain (processor, ids[i], firstReleaseValues[i]);
}

/** Every parameter off its default. */
void changeEverything (HalvoraAudioProcessor& processor)
{
    changeTheFirstReleases (processor);

    // Rows whose index lies past the first release's values are moved with movedValue, so every
    // parameter ends up off its default.
    for (const auto& row : testutil::parameterRows())
        if (row.index >= std::size (firstReleaseValues))
            setPlain (processor, row.id, testutil::movedValue (row));
}

} // namespace

TEST (SavedState, DefaultDocumentHasElevenChildrenInIdByteOrder)
{
    HalvoraAudioProcessor processor;
    const auto block = save (processor);

    // Nine bytes is the smallest frame: four of magic, four of length and the terminating zero.
    ASSERT_GE (block.getSize(), 9u);
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    EXPECT_EQ (bytes[0], 0x56);
    EXPECT_EQ (bytes[1], 0x43);
    EXPECT_EQ (bytes[2], 0x32);
    EXPECT_EQ (bytes[3], 0x21);
    // The length is read little-endian from bytes 4 to 7 and counts the text alone, so block size
    // equals 8 + length + 1 for the trailing zero.
    const auto length = juce::ByteOrder::littleEndianInt (bytes + 4);
    EXPECT_EQ (length, block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    // The text starts after the 8-byte header and must be a single line that opens with the
    // standard declaration.
    const juce::String text (juce::CharPointer_UTF8 (reinterpret_cast<const char*> (bytes + 8)), length);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_FALSE (text.containsChar ('\n'));

    auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PARAMS");
    EXPECT_EQ (xml->getNumAttributes(), 0);

    // One child per parameter, sorted by ID, each at its default.
    std::vector<const halvora::ParameterRow*> expected;
    for (const auto& row : testutil::parameterRows())
        expected.push_back (&row);
    // Comparing as string_view orders the IDs by their bytes, which is the order the saved
    // children must follow.
    std::sort (expected.begin(), expected.end(), [] (auto* a, auto* b) { return std::string_view (a->id) < b->id; });

    ASSERT_EQ (xml->getNumChildElements(), static_cast<int> (expected.size()));
    for (int i = 0; i < xml->getNumChildElements(); ++i)
    {
        auto* child = xml->getChildElement (i);
        const auto& row = *expected[static_cast<size_t> (i)];
        EXPECT_EQ (child->getTagName(), "PARAM");
        EXPECT_EQ (child->getAttributeName (0), "id");
        EXPECT_EQ (child->getAttributeName (1), "value");
        EXPECT_EQ (child->getStringAttribute ("id"), row.id);
        // The written value must read back exactly equal to the row's default, so no precision is
        // lost when it is written.
        EXPECT_EQ (child->getDoubleAttribute ("value"), static_cast<double> (row.defaultValue));
    }
}

TEST (SavedState, RoundTripOfEveryParameter)
{
    HalvoraAudioProcessor processor;
    // Every parameter is moved off its default first, so a restore that fell back to defaults
    // would fail the comparison.
    changeEverything (processor);
    const auto saved = save (processor);
    const auto expected = allPlain (processor);

    HalvoraAudioProcessor other;
    restore (other, saved);
    EXPECT_EQ (allPlain (other), expected);

    // And back again on the same instance after changing everything.
    for (auto* id : ids)
        testutil::param (processor, id).setValueNotifyingHost (0.0f);
    restore (processor, saved);
    EXPECT_EQ (allPlain (processor), expected);
}

TEST (SavedState, ForeignRootNameIsKeptAndStillRestores)
{
    HalvoraAudioProcessor processor;
    // The root tag is STATE and carries an unknown attribute and child; its PARAM children are
    // still read.
    restore (processor, frame ("<STATE extra=\"1\"><PARAM id=\"gain\" value=\"-3\"/><PARAM id=\"key\" value=\"2\"/>"
                               "<OTHER x=\"y\"/></STATE>"));
    EXPECT_FLOAT_EQ (getPlain (processor, halvora::ParamID::gain), -3.0f);
    EXPECT_EQ (processor.apvts.getRawParameterValue (halvora::ParamID::key)->load(), 2.0f);

    auto xml = juce::AudioProcessor::getXmlFromBinary (save (processor).getData(), static_cast<int> (save (processor).getSize()));
    ASSERT_NE (xml, nullptr);
    // The next save keeps the restored root name instead of writing PARAMS.
    EXPECT_EQ (xml->getTagName(), "STATE");
}

TEST (SavedState, WhatNamesNoParameterIsNotCarriedIntoTheNextSave)
{
    // Attributes the framework's readers would give a meaning (binary blocks of a stated
    // size), elements and attributes of other programs: read past, never written again.
    HalvoraAudioProcessor processor;
    // StateFraming::frame wraps the text exactly as written, with no re-serialising. The
    // base64-prefixed attributes and the extra attribute on gain are skipped, the PARAM inside
    // OTHER is not read, and the unknown ID and the ID-less PARAM are passed over.
    restore (processor, *halvora::StateFraming::frame ("<PARAMS base64:a=\"2000000000.AAAA\" note=\"x\">"
                                                       "<PARAM id=\"gain\" value=\"-3\" base64:value=\"-1.\" extra=\"1\"/>"
                                                       "<OTHER x=\"y\"><PARAM id=\"key\" value=\"7\"/></OTHER>"
                                                       "<PARAM id=\"mystery\" value=\"1\"/><PARAM value=\"2\"/></PARAMS>"));
    EXPECT_FLOAT_EQ (getPlain (processor, halvora::ParamID::gain), -3.0f);
    // key stays at its default of 0 because its PARAM sits inside OTHER rather than directly under
    // the root.
    EXPECT_EQ (getPlain (processor, halvora::ParamID::key), 0.0f); // not a child of the root

    auto xml = juce::AudioProcessor::getXmlFromBinary (save (processor).getData(), static_cast<int> (save (processor).getSize()));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumAttributes(), 0);
    // Whatever the restored document held, the save has no root attributes and exactly one child
    // per parameter.
    ASSERT_EQ (xml->getNumChildElements(), static_cast<int> (testutil::parameterRows().size()));

    for (auto* child : xml->getChildIterator())
    {
        EXPECT_EQ (child->getTagName(), "PARAM");
        EXPECT_EQ (child->getNumAttributes(), 2);
        EXPECT_EQ (child->getNumChildElements(), 0);
    }
}

TEST (SavedState, AStateWrittenByTheFirstReleaseRestoresExactly)
{
    // Written by Halvora 0.1.0 with each of its parameters off its default.
    juce::MemoryBlock block;
    // The fixture holds a state saved by the first release with all of its parameters changed; the
    // test fails if the file cannot be read.
    ASSERT_TRUE (juce::File (HALVORA_TEST_FIXTURES_DIR).getChildFile ("state-0.1.0-everything-changed.bin").loadFileAsData (block));

    HalvoraAudioProcessor processor;
    restore (processor, block);

    // A parameter added since keeps its default.
    HalvoraAudioProcessor expected;
    changeTheFirstReleases (expected);
    // Comparing against a processor given the same first-release values shows that each old
    // parameter is restored exactly and each newer one keeps its default.
    EXPECT_EQ (allPlain (processor), allPlain (expected));

    // And, while the table holds the first release's parameters alone, it is saved again
    // byte for byte (a later parameter adds its own entry to the document).
    if (testutil::parameterRows().size() == std::size (firstReleaseValues))
    {
        EXPECT_EQ (save (processor), block);
    }
}

struct HandEdit
{
    const char* what;
    std::string text;
};

class HandEdits : public testing::TestWithParam<HandEdit>
{
};

TEST_P (HandEdits, Restore)
{
    HalvoraAudioProcessor processor;
    // Framed with StateFraming::frame so the hand-edited text reaches setStateInformation
    // unchanged, byte order mark and comments included; every case must restore gain 6 and key 3.
    restore (processor, *halvora::StateFraming::frame (GetParam().text));
    EXPECT_FLOAT_EQ (getPlain (processor, halvora::ParamID::gain), 6.0f) << GetParam().text;
    EXPECT_FLOAT_EQ (getPlain (processor, halvora::ParamID::key), 3.0f) << GetParam().text;
}

// Each case wraps gainAndKey in a form a text editor could leave: byte order marks, comments and
// CDATA holding raw ampersands, a trailing comment, whitespace and single quotes, character
// references that must resolve so gain reads 6, a doctype, and loose text between children.
const HandEdit handEditCases[] {
    { "byteOrderMark", "\xef\xbb\xbf" + handDeclaration + "<PARAMS>" + gainAndKey + "</PARAMS>" },
    { "byteOrderMarkWithoutDeclaration", "\xef\xbb\xbf<PARAMS>" + gainAndKey + "</PARAMS>" },
    { "ampersandInComment", handDeclaration + "<!-- gain & key, <tuned> -- by ear --><PARAMS><!-- A&B -->" + gainAndKey + "</PARAMS>" },
    { "ampersandInCdata", handDeclaration + "<PARAMS><![CDATA[ a & b < c ]]>" + gainAndKey + "</PARAMS>" },
    { "commentAfterRoot", handDeclaration + "<PARAMS>" + gainAndKey + "</PARAMS>\n<!-- saved by hand -->\n" },
    { "linesAndIndents", handDeclaration + "\n<PARAMS>\n  <PARAM id = 'gain'\tvalue='6' />\n"
                                           "  <PARAM id=\"key\" value=\" 3\"></PARAM >\n</PARAMS >\n" },
    { "references", "<PARAMS><PARAM id=\"g&#97;in\" value=\"&#x36;\"/><PARAM id=\"key\" value=\"3\"/></PARAMS>" },
    { "documentType", "<!DOCTYPE PARAMS SYSTEM \"state.dtd\"><PARAMS>" + gainAndKey + "</PARAMS>" },
    { "textBetweenChildren", "<PARAMS>gain &amp; key: " + gainAndKey + " done</PARAMS>" },
};

// The case's what string becomes the test name.
INSTANTIATE_TEST_SUITE_P (Table, HandEdits, testing::ValuesIn (handEditCases),
                          [] (const auto& testInfo) { return std::string (testInfo.param.what); });

TEST (SavedState, PartialDocumentChangesOnlyWhatItNames)
{
    HalvoraAudioProcessor processor;
    changeEverything (processor);
    auto before = allPlain (processor);

    // Only gain is named, so every other parameter keeps its changed value.
    restore (processor, frame ("<PARAMS><PARAM id=\"gain\" value=\"6\"/></PARAMS>"));
    // Index 1 of parameterIDs is gain, so only that slot of the expected values changes.
    before[1] = 6.0f;
    EXPECT_EQ (allPlain (processor), before);

    // Skips the 8-byte header and parses the text up to its terminating zero.
    auto xml = juce::parseXML (juce::String (juce::CharPointer_UTF8 (static_cast<const char*> (save (processor).getData()) + 8)));
    ASSERT_NE (xml, nullptr);
    ASSERT_EQ (xml->getNumChildElements(), static_cast<int> (testutil::parameterRows().size()));
    // A full save still follows, with gain first in ID byte order.
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("id"), halvora::ParamID::gain);
}

struct RestoreCase
{
    const char* xml;
    const char* id;
    float expected;
};

class RestoreClamping : public testing::TestWithParam<RestoreCase>
{
};

TEST_P (RestoreClamping, ValuesAreClampedAndSnapped)
{
    HalvoraAudioProcessor processor;
    // gain and morvel are set off their defaults first, so both a reset to the default and a
    // refused document show up in the result.
    setPlain (processor, halvora::ParamID::gain, 5.0f);
    setPlain (processor, halvora::ParamID::morvel, 0.9f);
    restore (processor, frame (GetParam().xml));
    EXPECT_NEAR (processor.apvts.getRawParameterValue (GetParam().id)->load(), GetParam().expected, 1.0e-5f) << GetParam().xml;
}

// Each row gives a document, the parameter to read and the expected raw value. Out-of-range values
// clamp (100 gives 24, -1e308 gives -24) and values snap (3.004 gives 3, key 6.4 gives 6). A
// missing value gives the default, and non-numbers and NaN for gain read as 0. A parameter named
// twice makes the whole document refused, so gain stays at 5.
const RestoreCase clampingCases[] {
    { "<PARAMS><PARAM id=\"gain\" value=\"100\"/></PARAMS>", halvora::ParamID::gain, 24.0f },
    { "<PARAMS><PARAM id=\"gain\" value=\"-1e308\"/></PARAMS>", halvora::ParamID::gain, -24.0f },
    { "<PARAMS><PARAM id=\"gain\" value=\"3.004\"/></PARAMS>", halvora::ParamID::gain, 3.0f },
    { "<PARAMS><PARAM id=\"key\" value=\"6.4\"/></PARAMS>", halvora::ParamID::key, 6.0f },
    { "<PARAMS><PARAM id=\"scale\" value=\"99\"/></PARAMS>", halvora::ParamID::scale, 4.0f },
    { "<PARAMS><PARAM id=\"gain\"/></PARAMS>", halvora::ParamID::gain, 0.0f }, // no value: default
    { "<PARAMS><PARAM id=\"morvel\"/></PARAMS>", halvora::ParamID::morvel, 0.5f },
    { "<PARAMS><PARAM id=\"gain\" value=\"loud\"/></PARAMS>", halvora::ParamID::gain, 0.0f },                              // not a number reads 0
    { "<PARAMS><PARAM id=\"gain\" value=\"2\"/><PARAM id=\"gain\" value=\"4\"/></PARAMS>", halvora::ParamID::gain, 5.0f }, // named twice: refused
    { "<PARAMS><PARAM id=\"gain\" value=\"1e308\"/></PARAMS>", halvora::ParamID::gain, 24.0f },
    { "<PARAMS><PARAM id=\"gain\" value=\"nan\"/></PARAMS>", halvora::ParamID::gain, 0.0f }, // NaN reads as 0
    { "<PARAMS><PARAM id=\"vibRate\" value=\"NaN\"/></PARAMS>", halvora::ParamID::vibRate, 0.1f },
    { "<PARAMS><PARAM id=\"key\" value=\"-1e999\"/></PARAMS>", halvora::ParamID::key, 0.0f },
};

INSTANTIATE_TEST_SUITE_P (Table, RestoreClamping, testing::ValuesIn (clampingCases));

struct IgnoredBlock
{
    const char* what;
    std::vector<juce::uint8> bytes;
};

class IgnoredBlocks : public testing::TestWithParam<IgnoredBlock>
{
};

// Every parameter is first moved off its default, so a block that reset or changed anything would
// fail the comparison.
TEST_P (IgnoredBlocks, ChangeNothing)
{
    HalvoraAudioProcessor processor;
    changeEverything (processor);
    const auto before = allPlain (processor);
    const auto& bytes = GetParam().bytes;
    processor.setStateInformation (bytes.data(), static_cast<int> (bytes.size()));
    EXPECT_EQ (allPlain (processor), before);
}

namespace
{
// Builds a frame by hand: the magic, a length that need not match the text, the text and a zero
// byte. MemoryOutputStream::writeInt writes little-endian, as the reader expects, and the magic
// argument lets a case use a wrong value.
std::vector<juce::uint8> framed (juce::int32 length, const std::string& text, juce::uint32 magic = halvora::StateFraming::magic)
{
    juce::MemoryOutputStream out;
    out.writeInt (static_cast<int> (magic));
    out.writeInt (length);
    out.write (text.data(), text.size());
    out.writeByte (0);

    const auto* data = static_cast<const juce::uint8*> (out.getData());
    return { data, data + out.getDataSize() };
}

/** The whole text framed, its terminating zero counted in the length. */
std::vector<juce::uint8> whole (const std::string& text)
{
    // The +1 counts the terminating zero.
    return framed (static_cast<juce::int32> (text.size() + 1), text);
}

const std::string gainSix = "<PARAMS><PARAM id=\"gain\" value=\"6\"/></PARAMS>";
}

// Each block must be ignored as a whole. The cases are a block too short to hold a header, a wrong
// magic, and a zero, negative or too-short length. Others hold text that is not well-formed XML or
// not valid UTF-8, a processing instruction inside content, a repeated attribute or parameter, a
// mismatched end tag, or content after the root element.
const IgnoredBlock ignoredBlocks[] {
    { "empty", {} },
    { "eightBytes", std::vector<juce::uint8> (8, 0x56) },
    { "wrongMagic", framed ((juce::int32) gainSix.size(), gainSix, 0x12345678) },
    { "lengthZero", framed (0, gainSix) },
    { "lengthNegative", framed (-5, gainSix) },
    { "cutInsideTheXml", framed (3, gainSix) },
    { "notXml", framed (14, "not xml at all") },
    { "brokenTag", framed (2, "<<") },
    { "invalidUtf8", framed (30, "<PARAMS><PARAM id=\"gain\" v\xfe\xff\xff\xf2") },
    { "processingInstructionInContent", framed (40, "<PARAMS><?x?>text<PARAM id=\"gain\"/></PARAMS>") },
    { "attributeTwice", whole ("<PARAMS><PARAM id=\"gain\" value=\"3.0\" value=\"-5\"/></PARAMS>") },
    { "parameterTwice", whole ("<PARAMS><PARAM id=\"gain\" value=\"3\"/><PARAM id=\"gain\" value=\"-5\"/></PARAMS>") },
    { "endTagMismatch", whole ("<PARAMS><PARAM id=\"gain\" value=\"6\"></PARAMX></PARAMS>") },
    { "textAfterRoot", whole ("<PARAMS><PARAM id=\"gain\" value=\"6\"/></PARAMS>junk") },
    { "secondRoot", whole ("<PARAMS><PARAM id=\"gain\" value=\"6\"/></PARAMS><PARAMS/>") },
    { "leadBytesWithoutContinuation", framed (0x7fffffff, "<STATE><PARAM id=\"key\" value=\"3\"/></STA\xcc\xcc\xcc\xccTE>") },
};

INSTANTIATE_TEST_SUITE_P (Table, IgnoredBlocks, testing::ValuesIn (ignoredBlocks),
                          [] (const auto& testInfo) { return std::string (testInfo.param.what); });

// A length of 1 << 30 runs far past the block's end; reading stops at the bytes present, so gain
// still restores to 6.
TEST (SavedState, LengthLargerThanTheBlockIsCutToTheBytesPresent)
{
    HalvoraAudioProcessor processor;
    const auto bytes = framed (1 << 30, gainSix);
    processor.setStateInformation (bytes.data(), static_cast<int> (bytes.size()));
    EXPECT_FLOAT_EQ (getPlain (processor, halvora::ParamID::gain), 6.0f);
}

TEST (SavedState, SaveAndRestoreLeaveMvTargetAlone)
{
    HalvoraAudioProcessor processor;
    processor.setActiveMvTarget (HalvoraAudioProcessor::MvTarget::scaleButton);
    const auto block = save (processor);
    // The saved text never contains "Mv", so the target is not part of the state.
    EXPECT_FALSE (block.toString().contains ("Mv"));

    HalvoraAudioProcessor other;
    restore (other, block);
    // A fresh instance restored from that block keeps its initial none.
    EXPECT_EQ (other.getActiveMvTarget(), HalvoraAudioProcessor::MvTarget::none);

    // Restoring a document that names nothing leaves the target as it was set.
    restore (processor, frame ("<PARAMS/>"));
    EXPECT_EQ (processor.getActiveMvTarget(), HalvoraAudioProcessor::MvTarget::scaleButton);
}
