/*
 * Drives one HalvoraAudioUnit through the same property and parameter calls a host makes, and
 * checks each answer. The tests cover parameter IDs and their list, value strings, info, text
 * conversions, ClassInfo presets and the spoiled presets that must restore nothing, stream
 * formats, factory presets, and a table of property writes. The last test runs the render tool to
 * save and reload .aupreset files. The fixture's get and set pass sizeof(T) as the data size.
 * savePreset and restorePreset move the ClassInfo dictionary as text, and snapshot records every
 * normalised value so a test can compare the state before and after. withEntry makes the spoiled
 * variants by editing one dictionary entry in the saved text.
 */
#include "helpers/ParameterList.h"
#include "helpers/TestHelpers.h"

#include "au/AUPresetState.h"
#include "au/HalvoraAudioUnit.h"
#include "state/PropertyList.h"

#include "HalvoraVocabulary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <limits>
#include <vector>

namespace ParamID = halvora::ParamID;

namespace
{

/** An open instance as the host layer makes it, driven through its C-level answers. */
class AudioUnitTest : public testing::Test
{
protected:
    // gtest builds a new fixture for each test, so every test starts from a newly constructed
    // unit.
    HalvoraAudioUnit unit { AUPresetState::halvoraDescription() };

    // The size passed in is sizeof(T), and any size the unit writes back is dropped. A test that
    // must check the returned byte count, such as the parameter list, calls getProperty itself.
    template <typename T>
    OSStatus get (AudioUnitPropertyID id, T& value, AudioUnitElement element = 0, AudioUnitScope scope = kAudioUnitScope_Global)
    {
        auto size = static_cast<UInt32> (sizeof (T));
        return unit.getProperty (id, scope, element, &value, &size);
    }

    // The element is always 0. Only the scope can be changed, and it defaults to global.
    template <typename T>
    OSStatus set (AudioUnitPropertyID id, const T& value, AudioUnitScope scope = kAudioUnitScope_Global)
    {
        return unit.setProperty (id, scope, 0, &value, sizeof (T));
    }

    // Reads the ClassInfo dictionary and copies its data.size bytes into a string. EXPECT rather
    // than ASSERT lets the calling test go on after a failed read.
    std::string savePreset()
    {
        AUPropertyListData data {};
        EXPECT_EQ (get (kAudioUnitProperty_ClassInfo, data), noErr);
        return { static_cast<const char*> (data.bytes), data.size };
    }

    OSStatus restorePreset (const std::string& text)
    {
        // Points at the string's own bytes without a copy, so the text must stay alive until
        // setProperty returns.
        const AUPropertyListData data { text.data(), static_cast<UInt32> (text.size()) };
        // The status is returned, not asserted, so the edge-case tests can expect refusals.
        return set (kAudioUnitProperty_ClassInfo, data);
    }

    // The plain (unnormalised) value, read through the test helpers.
    float plain (const char* id) { return testutil::getPlain (unit.getProcessor(), id); }

    /** Every parameter off its default, so a restore that changed anything would show. */
    void changeEverything()
    {
        // Plain values: gain -7.5, key index 5 ("F" in the key's value strings), morvel 0.9. The
        // preset tests save at +12 dB and then call this, so any restore shows up as a changed
        // gain.
        testutil::setPlain (unit.getProcessor(), ParamID::gain, -7.5f);
        testutil::setPlain (unit.getProcessor(), ParamID::key, 5.0f);
        testutil::setPlain (unit.getProcessor(), ParamID::morvel, 0.9f);
    }

    // Normalised values in the processor's parameter order, so two snapshots compare element by
    // element.
    std::vector<float> snapshot()
    {
        std::vector<float> values;
        for (auto* p : unit.getProcessor().getParameters())
            values.push_back (p->getValue());
        return values;
    }
};

/** The same preset text with one entry's value replaced or removed. */
std::string withEntry (std::string text, const std::string& key, const std::string& replacement)
{
    // If the key is absent, the text comes back unchanged, so a spoil aimed at a missing entry
    // yields the original preset.
    const auto keyAt = text.find ("<key>" + key + "</key>");
    if (keyAt == std::string::npos)
        return text;

    // "<key>" and "</key>" add 11 characters to the key, so the search starts just past the key
    // element and finds the opening tag of its value.
    const auto valueStart = text.find ('<', keyAt + key.size() + 11);
    const auto tagEnd = text.find ('>', valueStart);
    // The tag name is read without its angle brackets, for example "string" or "integer", or
    // "data/" for a self-closing one.
    const auto tag = text.substr (valueStart + 1, tagEnd - valueStart - 1);
    // A name ending in '/' marks a self-contained element, so the value ends after its '>'.
    // Otherwise it ends after "</tag>", which is tag.size() + 3 characters long: 9 for "string".
    const auto close = tag.back() == '/' ? tagEnd + 1 : text.find ("</" + tag + ">", tagEnd) + tag.size() + 3;

    // Everything from the key to the end of its value is replaced. An empty replacement removes
    // the entry whole, key included, which is how the "no version" and "no plugin state" presets
    // are made.
    text.replace (keyAt, close - keyAt, replacement.empty() ? std::string() : "<key>" + key + "</key>" + replacement);
    return text;
}

} // namespace

//==============================================================================
TEST_F (AudioUnitTest, ParameterIdentifiersComeFromTheIdStringsAndAreSorted)
{
    // 31-multiplier hash of each ID string with the top bit cleared, worked out by hand, in
    // the table's order. Saved automation names its parameter by these: they never change.
    constexpr AudioUnitParameterID pinned[] { 1470039715u, 3165055u, 450357647u, 1063371764u,
                                              816144857u, 389880618u, 1079117453u, 108280125u,
                                              112386354u, 106079u, 109250890u };
    // The pinned list covers only the first rows, so the table must have at least that many
    // parameters.
    ASSERT_GE (halvora::parameterCount, std::size (pinned));

    std::vector<AudioUnitParameterID> expected;

    // Every row's ID goes into the expected list, but only rows whose index falls within the
    // pinned list are checked against a fixed number.
    for (const auto& row : testutil::parameterRows())
    {
        if (row.index < std::size (pinned))
        {
            EXPECT_EQ (HalvoraAudioUnit::parameterIdFor (row.id), pinned[row.index]) << row.id;
        }

        expected.push_back (HalvoraAudioUnit::parameterIdFor (row.id));
    }

    // The unit must list its IDs in ascending numeric order, not in the table's order.
    std::sort (expected.begin(), expected.end());

    std::vector<AudioUnitParameterID> ids (expected.size());
    // The size is in bytes: one AudioUnitParameterID for each parameter.
    auto size = static_cast<UInt32> (ids.size() * sizeof (AudioUnitParameterID));
    ASSERT_EQ (unit.getProperty (kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0, ids.data(), &size), noErr);
    // An exact byte count proves the unit listed neither more nor fewer parameters than the table.
    ASSERT_EQ (size, ids.size() * sizeof (AudioUnitParameterID));
    EXPECT_EQ (ids, expected);
}

TEST_F (AudioUnitTest, ChoiceParametersReportValueStringsAndContinuousOnesDoNot)
{
    const auto key = HalvoraAudioUnit::parameterIdFor (ParamID::key);
    const auto gain = HalvoraAudioUnit::parameterIdFor (ParamID::gain);

    const AUStringArray* strings = nullptr;
    // This property hands back a pointer to the unit's string array, so T is the pointer type and
    // the size is a pointer's size.
    ASSERT_EQ (get (kAudioUnitProperty_ParameterValueStrings, strings, key), noErr);
    // Twelve value strings, one for each index 0..11 that the key's info reports below.
    ASSERT_EQ (strings->count, 12u);
    const char* const keys[] { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    for (UInt32 i = 0; i < 12; ++i)
        EXPECT_STREQ (strings->strings[i], keys[i]);

    // A continuous parameter has no value strings, and the unit answers InvalidProperty rather
    // than an empty array.
    EXPECT_EQ (get (kAudioUnitProperty_ParameterValueStrings, strings, gain), kAudioUnitErr_InvalidProperty);

    AudioUnitParameterInfo info {};
    // The gain travels normalised: range 0..1 with a Generic unit, and default 0.5 is the middle
    // of its plain range.
    ASSERT_EQ (get (kAudioUnitProperty_ParameterInfo, info, gain), noErr);
    EXPECT_STREQ (info.name, "Gain (dB)");
    EXPECT_EQ (info.unit, kAudioUnitParameterUnit_Generic);
    EXPECT_EQ (info.minValue, 0.0f);
    EXPECT_EQ (info.maxValue, 1.0f);
    EXPECT_EQ (info.defaultValue, 0.5f);
    // CanRamp is checked only on the gain.
    EXPECT_NE (info.flags & kAudioUnitParameterFlag_CanRamp, 0u);

    ASSERT_EQ (get (kAudioUnitProperty_ParameterInfo, info, key), noErr);
    // A choice parameter travels as its index: Indexed unit, 0..11, default index 0.
    EXPECT_EQ (info.unit, kAudioUnitParameterUnit_Indexed);
    EXPECT_EQ (info.maxValue, 11.0f);
    EXPECT_EQ (info.defaultValue, 0.0f);
}

TEST_F (AudioUnitTest, ValuesAndTextGoThroughTheParametersOwnConversions)
{
    const auto gain = HalvoraAudioUnit::parameterIdFor (ParamID::gain);
    const auto key = HalvoraAudioUnit::parameterIdFor (ParamID::key);

    // For the key the host value is the index itself: 6 selects the seventh name, "F#". The key is
    // entry 9 in the processor's list.
    ASSERT_EQ (unit.setParameter (key, kAudioUnitScope_Global, 0, 6.0f), noErr);
    EXPECT_EQ (unit.getProcessor().getParameters()[9]->getCurrentValueAsText(), "F#");

    const float threeQuarters = 0.75f;
    // Normalised 0.75 of -24..24 dB is -24 + 0.75 × 48 = 12 dB, shown with two decimals.
    AudioUnitParameterStringFromValue toText { gain, &threeQuarters, nullptr };
    ASSERT_EQ (get (kAudioUnitProperty_ParameterStringFromValue, toText), noErr);
    EXPECT_STREQ (toText.outString, "12.00");

    // The name "A" reads back as index 9. The -1.0 in the struct is overwritten.
    AudioUnitParameterValueFromString fromText { key, "A", -1.0f };
    ASSERT_EQ (get (kAudioUnitProperty_ParameterValueFromString, fromText), noErr);
    EXPECT_EQ (fromText.outValue, 9.0f);

    // Text reads by the rule every door shares: a number with its unit, clamped to the range
    // as a host value would be (the gain travels normalised: -6 dB of -24..24 is 0.375);
    // text that names no value is refused, not read as one.
    AudioUnitParameterValueFromString withUnit { gain, "-6 dB", 0.0f };
    ASSERT_EQ (get (kAudioUnitProperty_ParameterValueFromString, withUnit), noErr);
    EXPECT_EQ (withUnit.outValue, 0.375f);

    // 99 dB clamps to the top of the range, 24 dB, which is normalised 1.0.
    AudioUnitParameterValueFromString beyond { gain, "99", 0.0f };
    ASSERT_EQ (get (kAudioUnitProperty_ParameterValueFromString, beyond), noErr);
    EXPECT_EQ (beyond.outValue, 1.0f);

    AudioUnitParameterValueFromString noValue { gain, "loud", 0.0f };
    EXPECT_EQ (get (kAudioUnitProperty_ParameterValueFromString, noValue), kAudioUnitErr_InvalidPropertyValue);

    // An ID that no parameter hashes to is refused outright.
    EXPECT_EQ (unit.setParameter (12345u, kAudioUnitScope_Global, 0, 0.5f), kAudioUnitErr_InvalidParameter);
    // The parameters live on the global scope only, so a known ID on the input scope is refused.
    EXPECT_EQ (unit.setParameter (gain, kAudioUnitScope_Input, 0, 0.5f), kAudioUnitErr_InvalidScope);
}

TEST_F (AudioUnitTest, SavedDictionaryHasTheStandardKeysAndThePluginState)
{
    // The saved text must parse as a property-list dictionary. The parser's error message is
    // printed if it does not.
    const auto text = savePreset();
    juce::String error;
    const auto dictionary = PropertyList::parse (text.data(), text.size(), error);
    ASSERT_TRUE (dictionary.isObject()) << error;

    // The standard AU preset keys plus the JUCE state entry.
    for (auto* key : { "version", "type", "subtype", "manufacturer", "name", "data", "jucePluginState" })
        EXPECT_TRUE (dictionary.hasProperty (key)) << key;

    EXPECT_EQ (static_cast<juce::int64> (dictionary["type"]), static_cast<juce::int64> (fourCharCode ("aumu")));
    // The preset name reported for a new instance.
    EXPECT_EQ (dictionary["name"].toString(), "Untitled");

    // The plugin state entry must hold exactly the bytes the processor's own getStateInformation
    // writes.
    auto* state = dictionary["jucePluginState"].getBinaryData();
    ASSERT_NE (state, nullptr);
    juce::MemoryBlock expected;
    unit.getProcessor().getStateInformation (expected);
    EXPECT_EQ (*state, expected);
}

TEST_F (AudioUnitTest, PresetRoundTripRestoresEveryParameter)
{
    // Save after the change, then snapshot, so the expected values are the changed ones.
    changeEverything();
    const auto saved = savePreset();
    const auto expected = snapshot();

    // A second, separate instance, so the values can only come from the dictionary.
    HalvoraAudioUnit other (AUPresetState::halvoraDescription());
    const AUPropertyListData data { saved.data(), static_cast<UInt32> (saved.size()) };
    ASSERT_EQ (other.setProperty (kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &data, sizeof (data)), noErr);

    std::vector<float> restored;
    for (auto* p : other.getProcessor().getParameters())
        restored.push_back (p->getValue());
    // The comparison is on normalised values, so it checks every parameter in the processor's
    // list.
    EXPECT_EQ (restored, expected);
}

// One spoiled preset. spoil turns the saved text into the variant, and refused says whether the
// status must be an error. In every case, no parameter may change.
struct RefusedPreset
{
    const char* what;
    std::function<std::string (const std::string&)> spoil;
    bool refused; // false: accepted, but restores nothing
};

// A parameterised fixture, one test for each row of the table below.
class PresetEdgeCases : public AudioUnitTest, public testing::WithParamInterface<RefusedPreset>
{
};

TEST_P (PresetEdgeCases, LeaveEveryParameterAsItWas)
{
    // A preset saved with gain at +12 dB, restored onto an instance at -7.5 dB.
    testutil::setPlain (unit.getProcessor(), ParamID::gain, 12.0f);
    // The saved preset holds gain +12 dB.
    const auto saved = savePreset();
    // Changed after saving, so restoring even the gain alone would make the snapshot differ.
    changeEverything();
    const auto before = snapshot();

    const auto status = restorePreset (GetParam().spoil (saved));
    // The status must be an error exactly when the row says refused.
    EXPECT_EQ (status != noErr, GetParam().refused) << status;
    // Refused or accepted, the parameters stay as they were before the restore.
    EXPECT_EQ (snapshot(), before);
}

// A name followed by a part number: a preset of one part of a multi-part unit.
const char* const nameAndPart = "<string>Untitled</string><key>part</key><integer>1</integer>";

// Only the two rows with refused false are accepted, and both lack usable plugin state. Every
// other row must be refused: a wrong subtype, manufacturer or part, a missing or mistyped version,
// broken base64, broken XML, an empty input, or input that is not a dictionary.
const RefusedPreset refusedPresets[] {
    { "noPluginState", [] (const std::string& preset) { return withEntry (preset, "jucePluginState", ""); }, false },
    { "emptyPluginState", [] (const std::string& preset) { return withEntry (preset, "jucePluginState", "<data></data>"); }, false },
    { "otherSubtype", [] (const std::string& preset) { return withEntry (preset, "subtype", "<integer>1</integer>"); }, true },
    { "otherManufacturer", [] (const std::string& preset) { return withEntry (preset, "manufacturer", "<integer>42</integer>"); }, true },
    { "partNotWholeUnit", [] (const std::string& preset) { return withEntry (preset, "name", nameAndPart); }, true },
    { "noVersion", [] (const std::string& preset) { return withEntry (preset, "version", ""); }, true },
    { "versionAsString", [] (const std::string& preset) { return withEntry (preset, "version", "<string>0</string>"); }, true },
    { "truncatedBase64", [] (const std::string& preset) { return withEntry (preset, "jucePluginState", "<data>VkMy</data>x"); }, true },
    { "badBase64", [] (const std::string& preset) { return withEntry (preset, "jucePluginState", "<data>!!!!</data>"); }, true },
    { "cutShort", [] (const std::string& preset) { return preset.substr (0, preset.size() / 2); }, true },
    { "notXml", [] (const std::string&) { return std::string ("version=0 type=aumu"); }, true },
    { "arrayNotDict", [] (const std::string&) { return std::string ("<?xml version=\"1.0\"?><plist><array/></plist>"); }, true },
    { "deepNesting", [] (const std::string&) { return "<plist>" + juce::String::repeatedString ("<array>", 200).toStdString() + "</plist>"; }, true },
    { "empty", [] (const std::string&) { return std::string(); }, true },
    { "processingInstruction", [] (const std::string& preset) { return withEntry (preset, "name", "<string><?x?>text</string>"); }, true },
    { "invalidUtf8", [] (const std::string& preset) { return preset.substr (0, 200) + "\xfe\xff\xff\xf2"; }, true },
};

// Each test is named by its row's "what" field.
INSTANTIATE_TEST_SUITE_P (Table, PresetEdgeCases, testing::ValuesIn (refusedPresets),
                          [] (const auto& testInfo) { return std::string (testInfo.param.what); });

TEST_F (AudioUnitTest, DictionaryOfAnotherComponentTypeRestores)
{
    // The base checks version, subtype and manufacturer only: the same unit may be
    // registered as an effect ('aufx', 1635083896) as well as a music device.
    testutil::setPlain (unit.getProcessor(), ParamID::gain, 12.0f);
    // Saved at +12 dB, then changed, so a successful restore is visible in the gain.
    const auto saved = savePreset();
    changeEverything();

    // The gain returns to +12 dB, so the effect-type dictionary restored the state.
    EXPECT_EQ (restorePreset (withEntry (saved, "type", "<integer>1635083896</integer>")), noErr);
    EXPECT_FLOAT_EQ (plain (ParamID::gain), 12.0f);
    // A dictionary with the type entry removed is accepted as well.
    EXPECT_EQ (restorePreset (withEntry (saved, "type", "")), noErr);
}

TEST_F (AudioUnitTest, HugePresetIsRefusedUnread)
{
    changeEverything();
    const auto before = snapshot();
    // One byte past the parser's size limit, all spaces.
    std::string huge (PropertyList::maxDocumentSize + 1, ' ');
    // Refused, and the snapshot shows nothing was applied.
    EXPECT_NE (restorePreset (huge), noErr);
    EXPECT_EQ (snapshot(), before);
}

TEST_F (AudioUnitTest, ChannelRequests)
{
    // Six channels of non-interleaved 32-bit native floats at 44.1 kHz. Each frame of each channel
    // buffer holds one 4-byte sample.
    AudioStreamBasicDescription format { 44100.0, kAudioFormatLinearPCM, kAudioFormatFlagsNativeFloatPacked | kAudioFormatFlagIsNonInterleaved,
                                         4, 1, 4, 6, 32, 0 };
    // Six input channels are refused at once, when the format is set.
    EXPECT_EQ (set (kAudioUnitProperty_StreamFormat, format, kAudioUnitScope_Input), kAudioUnitErr_FormatNotSupported);

    format.mChannelsPerFrame = 2;
    // Stereo in and mono out are each accepted on their own scope, but initialize refuses the
    // pair.
    ASSERT_EQ (set (kAudioUnitProperty_StreamFormat, format, kAudioUnitScope_Input), noErr);
    format.mChannelsPerFrame = 1;
    ASSERT_EQ (set (kAudioUnitProperty_StreamFormat, format, kAudioUnitScope_Output), noErr);
    EXPECT_EQ (unit.initialize(), kAudioUnitErr_FormatNotSupported);

    // With mono on both sides the unit initialises, and the processor's main bus gets one output
    // channel.
    ASSERT_EQ (set (kAudioUnitProperty_StreamFormat, format, kAudioUnitScope_Input), noErr);
    EXPECT_EQ (unit.initialize(), noErr);
    EXPECT_EQ (unit.getProcessor().getMainBusNumOutputChannels(), 1);
}

TEST_F (AudioUnitTest, OnePresetUntitled)
{
    const AUPresetArray* presets = nullptr;
    // The unit returns a pointer to its own preset array, so T is the pointer type.
    ASSERT_EQ (get (kAudioUnitProperty_FactoryPresets, presets), noErr);
    ASSERT_EQ (presets->count, 1u);
    EXPECT_EQ (presets->presets[0].presetNumber, 0);
    EXPECT_STREQ (presets->presets[0].presetName, "Untitled");

    // Selecting preset 0, the only one, is accepted. Number 1 is out of range and refused.
    EXPECT_EQ (set (kAudioUnitProperty_PresentPreset, AUPreset { 0, nullptr }), noErr);
    EXPECT_EQ (set (kAudioUnitProperty_PresentPreset, AUPreset { 1, nullptr }), kAudioUnitErr_InvalidPropertyValue);
}

//==============================================================================
namespace
{

/** One value a host sets, before or after initialising: the status the unit answers, and
    the sample rate and largest slice it holds afterwards (a refused value changes nothing).
*/
struct SetCase
{
    // The test's name suffix.
    const char* name;
    // True makes the test call initialize() before the write.
    bool initialised;
    AudioUnitPropertyID id;
    AudioUnitScope scope;
    // An empty vector is passed as a null pointer with size 0, not as a zero-length buffer.
    std::vector<char> bytes; // empty: no data at all
    OSStatus status;
    // The sample rate expected after the write. Every refused row expects 44100, the rate of a new
    // unit.
    Float64 rateAfter;
    // The largest slice expected after the write. Every refused row expects 1156, the value of a
    // new unit.
    UInt32 framesAfter;
};

// The value's raw object bytes, sizeof(T) of them, as setProperty receives them from a host.
template <typename T>
std::vector<char> bytesOf (const T& value)
{
    const auto* bytes = reinterpret_cast<const char*> (&value);
    return { bytes, bytes + sizeof (T) };
}

// The value's bytes cut to count, to test writes that are shorter than the property's type.
template <typename T>
std::vector<char> firstBytesOf (const T& value, size_t count)
{
    auto bytes = bytesOf (value);
    bytes.resize (count);
    return bytes;
}

// 32-bit native float, packed and non-interleaved. Each buffer holds one channel, so a packet and
// a frame are both 4 bytes.
AudioStreamBasicDescription floatFormat (UInt32 channels, Float64 rate)
{
    return { rate, kAudioFormatLinearPCM, kAudioFormatFlagsNativeFloatPacked | kAudioFormatFlagIsNonInterleaved, 4, 1, 4, channels, 32, 0 };
}

// A stereo 44.1 kHz format with the float flag dropped, so the same 32-bit layout describes
// integers.
AudioStreamBasicDescription integerFormat()
{
    auto format = floatFormat (2, 44100.0);
    format.mFormatFlags = kAudioFormatFlagIsNonInterleaved;
    return format;
}

// Short names for the scopes, to keep the table rows readable.
constexpr auto global = kAudioUnitScope_Global, input = kAudioUnitScope_Input, output = kAudioUnitScope_Output;
const auto notANumber = std::numeric_limits<Float64>::quiet_NaN();

} // namespace

class SettingProperties : public AudioUnitTest, public testing::WithParamInterface<SetCase>
{
};

// Runs each row of the table below against a new unit.
TEST_P (SettingProperties, AnswerTheirStatusAndKeepNothingTheyRefuse)
{
    const auto& c = GetParam();

    if (c.initialised)
    {
        // The "while initialised" rows need an initialised unit. A change is then refused, but a
        // repeat of the current value is accepted.
        ASSERT_EQ (unit.initialize(), noErr);
    }

    // An empty byte vector becomes a null pointer with size 0.
    EXPECT_EQ (unit.setProperty (c.id, c.scope, 0, c.bytes.empty() ? nullptr : c.bytes.data(), static_cast<UInt32> (c.bytes.size())), c.status);

    Float64 rate = 0.0;
    UInt32 frames = 0;
    // The rate and slice are read back after every write, so a refused write is shown to have
    // changed neither.
    ASSERT_EQ (get (kAudioUnitProperty_SampleRate, rate), noErr);
    ASSERT_EQ (get (kAudioUnitProperty_MaximumFramesPerSlice, frames), noErr);
    EXPECT_EQ (rate, c.rateAfter);
    EXPECT_EQ (frames, c.framesAfter);
}

// The rules this table pins down: the rate must be above zero, not NaN, and below 1536001; the
// slice must be 1..65536. Missing or short data is InvalidPropertyValue for the rate and slice,
// but kAudio_ParamError for the format, bypass, callback, preset and ClassInfo. A stream format's
// rate becomes the unit's sample rate: the "format" row leaves 96000.
const SetCase setCases[] {
    { "rate", false, kAudioUnitProperty_SampleRate, global, bytesOf (48000.0), noErr, 48000.0, 1156 },
    { "rateNoData", false, kAudioUnitProperty_SampleRate, global, {}, kAudioUnitErr_InvalidPropertyValue, 44100.0, 1156 },
    { "rateTooShort", false, kAudioUnitProperty_SampleRate, global, firstBytesOf (48000.0, 4), kAudioUnitErr_InvalidPropertyValue, 44100.0, 1156 },
    { "rateZero", false, kAudioUnitProperty_SampleRate, global, bytesOf (0.0), kAudioUnitErr_InvalidPropertyValue, 44100.0, 1156 },
    { "rateNaN", false, kAudioUnitProperty_SampleRate, global, bytesOf (notANumber), kAudioUnitErr_InvalidPropertyValue, 44100.0, 1156 },
    { "rateTooHigh", false, kAudioUnitProperty_SampleRate, global, bytesOf (1536001.0), kAudioUnitErr_InvalidPropertyValue, 44100.0, 1156 },
    { "rateWhileInitialised", true, kAudioUnitProperty_SampleRate, global, bytesOf (48000.0), kAudioUnitErr_Initialized, 44100.0, 1156 },
    { "sameRateWhileInitialised", true, kAudioUnitProperty_SampleRate, global, bytesOf (44100.0), noErr, 44100.0, 1156 },
    { "format", false, kAudioUnitProperty_StreamFormat, input, bytesOf (floatFormat (1, 96000.0)), noErr, 96000.0, 1156 },
    { "formatNoData", false, kAudioUnitProperty_StreamFormat, input, {}, kAudio_ParamError, 44100.0, 1156 },
    { "formatTooShort", false, kAudioUnitProperty_StreamFormat, input, firstBytesOf (floatFormat (1, 96000.0), 8), kAudio_ParamError, 44100.0, 1156 },
    { "formatOfIntegers", false, kAudioUnitProperty_StreamFormat, input, bytesOf (integerFormat()), kAudioUnitErr_FormatNotSupported, 44100.0, 1156 },
    { "formatOnTheGlobalScope", false, kAudioUnitProperty_StreamFormat, global, bytesOf (floatFormat (2, 96000.0)),
      kAudioUnitErr_InvalidScope, 44100.0, 1156 },
    { "channelsWhileInitialised", true, kAudioUnitProperty_StreamFormat, input, bytesOf (floatFormat (1, 44100.0)),
      kAudioUnitErr_Initialized, 44100.0, 1156 },
    { "formatRateWhileInitialised", true, kAudioUnitProperty_StreamFormat, output, bytesOf (floatFormat (2, 48000.0)),
      kAudioUnitErr_Initialized, 44100.0, 1156 },
    { "sameFormatWhileInitialised", true, kAudioUnitProperty_StreamFormat, output, bytesOf (floatFormat (2, 44100.0)), noErr, 44100.0, 1156 },
    { "slice", false, kAudioUnitProperty_MaximumFramesPerSlice, global, bytesOf (UInt32 { 512 }), noErr, 44100.0, 512 },
    { "longestSlice", false, kAudioUnitProperty_MaximumFramesPerSlice, global, bytesOf (UInt32 { 65536 }), noErr, 44100.0, 65536 },
    { "sliceNoData", false, kAudioUnitProperty_MaximumFramesPerSlice, global, {}, kAudioUnitErr_InvalidPropertyValue, 44100.0, 1156 },
    { "sliceOfNothing", false, kAudioUnitProperty_MaximumFramesPerSlice, global, bytesOf (UInt32 { 0 }),
      kAudioUnitErr_InvalidPropertyValue, 44100.0, 1156 },
    { "sliceTooLong", false, kAudioUnitProperty_MaximumFramesPerSlice, global, bytesOf (UInt32 { 65537 }),
      kAudioUnitErr_InvalidPropertyValue, 44100.0, 1156 },
    { "sliceWhileInitialised", true, kAudioUnitProperty_MaximumFramesPerSlice, global, bytesOf (UInt32 { 512 }),
      kAudioUnitErr_Initialized, 44100.0, 1156 },
    { "sameSliceWhileInitialised", true, kAudioUnitProperty_MaximumFramesPerSlice, global, bytesOf (UInt32 { 1156 }), noErr, 44100.0, 1156 },
    { "bypassWhileInitialised", true, kAudioUnitProperty_BypassEffect, global, bytesOf (UInt32 { 1 }), noErr, 44100.0, 1156 },
    { "bypassNoData", false, kAudioUnitProperty_BypassEffect, global, {}, kAudio_ParamError, 44100.0, 1156 },
    { "inputCallbackNoData", false, kAudioUnitProperty_SetRenderCallback, input, {}, kAudio_ParamError, 44100.0, 1156 },
    { "inputCallbackTooShort", false, kAudioUnitProperty_SetRenderCallback, input, firstBytesOf (AURenderCallbackStruct {}, 4),
      kAudio_ParamError, 44100.0, 1156 },
    { "inputCallbackOnTheOutput", false, kAudioUnitProperty_SetRenderCallback, output, bytesOf (AURenderCallbackStruct {}),
      kAudioUnitErr_InvalidScope, 44100.0, 1156 },
    { "presetNoData", false, kAudioUnitProperty_PresentPreset, global, {}, kAudio_ParamError, 44100.0, 1156 },
    { "classInfoNoData", false, kAudioUnitProperty_ClassInfo, global, {}, kAudio_ParamError, 44100.0, 1156 },
    { "classInfoWithoutItsBytes", false, kAudioUnitProperty_ClassInfo, global, bytesOf (AUPropertyListData { nullptr, 10 }),
      kAudio_ParamError, 44100.0, 1156 },
    { "latencyIsReadOnly", false, kAudioUnitProperty_Latency, global, bytesOf (0.5), kAudioUnitErr_PropertyNotWritable, 44100.0, 1156 },
    { "unknownProperty", false, 0x7fff, global, bytesOf (UInt32 { 1 }), kAudioUnitErr_InvalidProperty, 44100.0, 1156 },
};

// Each test is named by its row's name field.
INSTANTIATE_TEST_SUITE_P (Table, SettingProperties, testing::ValuesIn (setCases),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
TEST (AUPresetFile, RenderSavesAndRestoresAupresetFiles)
{
    // A temporary folder for the preset and state files.
    testutil::TempFolder dir;
    const auto preset = dir.file ("Bright Tenor.aupreset");
    // The render tool sets range to Tenor and gain to -3, then saves the state as an .aupreset
    // file.
    const auto saved = testutil::runRender ({ "-p", "range=Tenor", "-p", "gain=-3", "--save-state", preset.getFullPathName() });
    ASSERT_EQ (saved.exitCode, 0) << saved.output;
    // The preset's name entry is the file name without its extension.
    EXPECT_TRUE (preset.loadFileAsString().contains ("<string>Bright Tenor</string>"));

    const auto raw = dir.file ("state.bin");
    // Reading the preset back in and saving the raw processor state shows that the render tool
    // restored it.
    const auto restored = testutil::runRender ({ "--state", preset.getFullPathName(), "--save-state", raw.getFullPathName() });
    ASSERT_EQ (restored.exitCode, 0) << restored.output;

    HalvoraAudioProcessor processor;
    juce::MemoryBlock data;
    ASSERT_TRUE (raw.loadFileAsData (data));
    // A separate processor reads the raw state. Tenor arrives as range index 2, and the gain as -3
    // dB.
    processor.setStateInformation (data.getData(), static_cast<int> (data.getSize()));
    EXPECT_EQ (processor.apvts.getRawParameterValue (ParamID::range)->load(), 2.0f);
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue (ParamID::gain)->load(), -3.0f);

    const auto foreign = dir.file ("foreign.aupreset");
    // Puts a 9 before the subtype's digits, which changes its value. The match depends on the
    // exact newline and tab the saved file has after the key.
    foreign.replaceWithText (preset.loadFileAsString().replace ("<key>subtype</key>\n\t<integer>", "<key>subtype</key>\n\t<integer>9"));
    const auto refused = testutil::runRender ({ "--state", foreign.getFullPathName(), "--save-state", dir.file ("x.bin").getFullPathName() });
    // The tool must exit with 1, name the file in its output, and write no state file.
    EXPECT_EQ (refused.exitCode, 1) << refused.output;
    EXPECT_TRUE (refused.output.contains ("foreign.aupreset"));
    EXPECT_FALSE (dir.file ("x.bin").exists());
}
