// The parameters as Halvora promises them to hosts and saved states: the one hand-written
// copy of the list, against which the table the plug-in is built from, and the processor
// made from it, are checked. A row that moves or changes fails here.

#include "helpers/TestHelpers.h"
#include "HalvoraVocabulary.h"
#include "parameters/ParameterTable.h"

#include <gtest/gtest.h>

using testutil::getPlain;
using testutil::param;
using testutil::setPlain;

namespace
{

using halvora::ParameterUnit;

// Expected values for one continuous parameter in plain units, written by hand and independent of
// the table.
struct ContinuousRow
{
    const char* id;
    const char* name;
    float min, max, step, def;
    ParameterUnit unit;
};

// Order matters: entry i must match parameterTable[i] and processor parameter i, for indices 0 to
// 6.
const ContinuousRow continuous[] {
    { "formant", "Formant", -1.0f, 1.0f, 0.001f, 0.0f, ParameterUnit::none },
    { "gain", "Gain (dB)", -24.0f, 24.0f, 0.01f, 0.0f, ParameterUnit::decibels },
    { "vibRate", "Vibrato Rate (Hz)", 0.1f, 10.0f, 0.001f, 5.0f, ParameterUnit::hertz },
    { "vibDepth", "Vibrato Depth (%)", 0.0f, 100.0f, 0.01f, 0.0f, ParameterUnit::percent },
    { "delayMix", "Delay", 0.0f, 100.0f, 0.1f, 0.0f, ParameterUnit::percent },
    { "reverbMix", "Reverb", 0.0f, 100.0f, 0.1f, 0.0f, ParameterUnit::percent },
    { "morvel", "Morvel", 0.0f, 1.0f, 0.001f, 0.5f, ParameterUnit::none },
};

// The expected choice names; a choice's index is its plain value.
struct ChoiceRow
{
    const char* id;
    const char* name;
    juce::StringArray choices;
};

// These follow the continuous rows, at table indices 7 to 10.
const ChoiceRow choices[] {
    { "range", "Range", { "Soprano", "Alto", "Tenor", "Baritone", "Bass" } },
    { "voice", "Voice", { "Female", "Male" } },
    { "key", "Key", { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" } },
    { "scale", "Scale", { "Major", "Minor", "Dorian", "Mixolydian", "Chromatic" } },
};

} // namespace

// Compares the first eleven table rows, field by field, against the hand-written lists above.
TEST (Parameters, TheTableIsThePinnedList)
{
    // Rows are only ever appended: the first eleven stay as they are, each at its place.
    ASSERT_GE (halvora::parameterCount, 11u);

    for (std::size_t i = 0; i < 7; ++i)
    {
        const auto& row = halvora::parameterTable[i];
        SCOPED_TRACE (row.id);
        // Each row's stored index must equal its position in the table.
        EXPECT_EQ (row.index, i);
        EXPECT_STREQ (row.id, continuous[i].id);
        EXPECT_STREQ (row.name, continuous[i].name);
        EXPECT_EQ (row.kind, halvora::ParameterKind::continuous);
        EXPECT_EQ (row.minimum, continuous[i].min);
        EXPECT_EQ (row.maximum, continuous[i].max);
        EXPECT_EQ (row.step, continuous[i].step);
        EXPECT_EQ (row.defaultValue, continuous[i].def);
        EXPECT_EQ (row.unit, continuous[i].unit);
        // A continuous row carries no choices.
        EXPECT_EQ (row.numChoices, 0);
    }

    for (std::size_t i = 0; i < 4; ++i)
    {
        const auto& row = halvora::parameterTable[7 + i];
        SCOPED_TRACE (row.id);
        EXPECT_EQ (row.index, 7 + i);
        EXPECT_STREQ (row.id, choices[i].id);
        EXPECT_STREQ (row.name, choices[i].name);
        EXPECT_EQ (row.kind, halvora::ParameterKind::choice);
        EXPECT_EQ (row.unit, ParameterUnit::list);
        // Builds a StringArray from the row's choice pointer and count, so both the names and
        // their order must match.
        EXPECT_EQ (juce::StringArray (row.choices, row.numChoices), choices[i].choices);
        EXPECT_EQ (row.minimum, 0.0f);
        // The maximum is the last index. key has 12 choices, so its maximum is 11; range has 5, so
        // 4.
        EXPECT_EQ (row.maximum, static_cast<float> (choices[i].choices.size() - 1));
        EXPECT_EQ (row.step, 1.0f);
        // A default of 0 selects the first choice, such as "Soprano" or "C".
        EXPECT_EQ (row.defaultValue, 0.0f);
    }
}

// The processor itself must expose exactly eleven parameters, in the table's order.
TEST (Parameters, ElevenInRegistrationOrderWithTheirIdsAndNames)
{
    HalvoraAudioProcessor processor;
    const auto& params = processor.getParameters();
    ASSERT_EQ (params.size(), 11);

    for (int i = 0; i < 7; ++i)
    {
        // A null result means a parameter of the wrong type sits at this position.
        auto* p = dynamic_cast<juce::AudioParameterFloat*> (params[i]);
        ASSERT_NE (p, nullptr) << i;
        EXPECT_EQ (p->getParameterID(), continuous[i].id);
        EXPECT_EQ (p->getName (100), continuous[i].name);
        EXPECT_EQ (p->getVersionHint(), 0);
        // The label is empty; units appear only inside the names, such as "Gain (dB)".
        EXPECT_EQ (p->getLabel(), "");
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());
    }

    for (int i = 0; i < 4; ++i)
    {
        auto* p = dynamic_cast<juce::AudioParameterChoice*> (params[7 + i]);
        ASSERT_NE (p, nullptr) << i;
        EXPECT_EQ (p->getParameterID(), choices[i].id);
        EXPECT_EQ (p->getName (100), choices[i].name);
        EXPECT_EQ (p->choices, choices[i].choices);
        EXPECT_EQ (p->getIndex(), 0);
        // The default index of 0 maps to a normalised default of 0.
        EXPECT_EQ (static_cast<juce::AudioProcessorParameter*> (p)->getDefaultValue(), 0.0f);
    }
}

TEST (Parameters, ContinuousRangesStepsAndDefaults)
{
    HalvoraAudioProcessor processor;

    for (const auto& row : continuous)
    {
        SCOPED_TRACE (row.id);
        auto& p = dynamic_cast<juce::AudioParameterFloat&> (param (processor, row.id));
        EXPECT_EQ (p.range.start, row.min);
        EXPECT_EQ (p.range.end, row.max);
        EXPECT_EQ (p.range.interval, row.step);
        // A skew of 1 gives a linear mapping, which the conversion cases below depend on.
        EXPECT_EQ (p.range.skew, 1.0f);
        EXPECT_FALSE (p.range.symmetricSkew);
        EXPECT_EQ (p.get(), row.def);
        // Reads the same default through the value tree's plain-unit atomic, which must agree with
        // the parameter.
        EXPECT_EQ (processor.apvts.getRawParameterValue (row.id)->load(), row.def);
    }
}

// The normalised default is (def - min) / (max - min). Formant gives (0 + 1) / 2 = 0.5 and gain
// gives (0 + 24) / 48 = 0.5.
TEST (Parameters, DefaultNormalisedValues)
{
    HalvoraAudioProcessor processor;
    EXPECT_EQ (param (processor, "formant").getDefaultValue(), 0.5f);
    EXPECT_EQ (param (processor, "gain").getDefaultValue(), 0.5f);
    EXPECT_EQ (param (processor, "morvel").getDefaultValue(), 0.5f);
    EXPECT_EQ (param (processor, "vibDepth").getDefaultValue(), 0.0f);
    EXPECT_EQ (param (processor, "delayMix").getDefaultValue(), 0.0f);
    EXPECT_EQ (param (processor, "reverbMix").getDefaultValue(), 0.0f);

    const auto vibRate = param (processor, "vibRate").getDefaultValue();
    // (5 - 0.1) / 9.9 ≈ 0.4949, so vibRate's default sits just below its range midpoint of 5.05.
    EXPECT_FLOAT_EQ (vibRate, (5.0f - 0.1f) / 9.9f);
    EXPECT_LT (vibRate, 0.5f);
}

struct ConversionCase
{
    const char* id;
    float normalised;
    float plain;
};

class ParameterConversion : public testing::TestWithParam<ConversionCase>
{
};

// A host's normalised value is set, then read back in plain units through both views within 1e-5.
TEST_P (ParameterConversion, NormalisedToPlain)
{
    HalvoraAudioProcessor processor;
    const auto& c = GetParam();
    auto& p = param (processor, c.id);
    p.setValueNotifyingHost (c.normalised);
    EXPECT_NEAR (getPlain (processor, c.id), c.plain, 1.0e-5f);
    EXPECT_NEAR (processor.apvts.getRawParameterValue (c.id)->load(), c.plain, 1.0e-5f);
}

// Linear mapping: vibRate 0.5 gives 0.1 + 0.5 × 9.9 = 5.05; gain 0.75 gives -24 + 0.75 × 48 = 12;
// key 6/11 gives 6.
const ConversionCase conversionCases[] {
    { "vibRate", 0.0f, 0.1f },
    { "vibRate", 1.0f, 10.0f },
    { "vibRate", 0.5f, 5.05f },
    { "gain", 0.0f, -24.0f },
    { "gain", 0.75f, 12.0f },
    { "formant", 0.25f, -0.5f },
    { "range", 0.5f, 2.0f }, // "Tenor"
    { "voice", 1.0f, 1.0f }, // "Male"
    { "key", 6.0f / 11.0f, 6.0f },
    { "scale", 1.0f, 4.0f },
};

// With no name generator, gtest numbers these cases.
INSTANTIATE_TEST_SUITE_P (Table, ParameterConversion, testing::ValuesIn (conversionCases));

struct SnapCase
{
    const char* id;
    float set;
    float held;
};

class ParameterSnapping : public testing::TestWithParam<SnapCase>
{
};

// setPlain goes through the parameter, so its value is snapped to the step grid and clamped before
// reaching the raw value.
TEST_P (ParameterSnapping, PlainValuesSnapToTheStepGridAndClamp)
{
    HalvoraAudioProcessor processor;
    const auto& c = GetParam();
    setPlain (processor, c.id, c.set);
    EXPECT_NEAR (processor.apvts.getRawParameterValue (c.id)->load(), c.held, 1.0e-5f);
}

// gain, with a step of 0.01, sends 3.004 to 3.00 and 3.006 to 3.01. vibDepth 150 clamps to 100,
// and formant -3 clamps to -1.
const SnapCase snapCases[] {
    { "gain", 3.004f, 3.0f },
    { "gain", 3.006f, 3.01f },
    { "delayMix", 33.33f, 33.3f },
    { "reverbMix", 99.96f, 100.0f },
    { "morvel", 0.1234f, 0.123f },
    { "vibDepth", 150.0f, 100.0f },
    { "formant", -3.0f, -1.0f },
};

INSTANTIATE_TEST_SUITE_P (Table, ParameterSnapping, testing::ValuesIn (snapCases));

TEST (Parameters, ChoiceRawValuesAreIndices)
{
    HalvoraAudioProcessor processor;
    // Assigning an int sets the choice by index.
    dynamic_cast<juce::AudioParameterChoice&> (param (processor, "key")) = 6;
    dynamic_cast<juce::AudioParameterChoice&> (param (processor, "scale")) = 4;
    // The raw value is the index as a float, and the text is that index's name: key 6 reads "F#",
    // scale 4 reads "Chromatic".
    EXPECT_EQ (processor.apvts.getRawParameterValue ("key")->load(), 6.0f);
    EXPECT_EQ (param (processor, "key").getCurrentValueAsText(), "F#");
    EXPECT_EQ (processor.apvts.getRawParameterValue ("scale")->load(), 4.0f);
    EXPECT_EQ (param (processor, "scale").getCurrentValueAsText(), "Chromatic");
}

// The number of decimals follows the step: 0.01 gives "0.00", 0.001 gives "5.000" and 0.1 gives
// "0.0". A choice shows its name.
TEST (Parameters, HostTextIsThePlainValueWithTheStepsDecimals)
{
    HalvoraAudioProcessor processor;
    EXPECT_EQ (param (processor, "gain").getCurrentValueAsText(), "0.00");
    EXPECT_EQ (param (processor, "vibRate").getCurrentValueAsText(), "5.000");
    EXPECT_EQ (param (processor, "delayMix").getCurrentValueAsText(), "0.0");
    EXPECT_EQ (param (processor, "range").getCurrentValueAsText(), "Soprano");
}

// The shared vocabulary's tables, against the design written out by hand once more: every
// other test takes them from the vocabulary.
TEST (Vocabulary, VocalRangesScalesTargetsAndGoldAsDesigned)
{
    // Compared field by field below, so the values in each brace follow the struct's own field
    // order.
    const halvora::VocalRange ranges[] {
        { 261.6f, 1046.5f, 1.6f, 0.6f },
        { 196.0f, 784.0f, 1.3f, 0.8f },
        { 130.8f, 523.3f, 1.0f, 1.0f },
        { 98.0f, 392.0f, 0.9f, 1.3f },
        { 82.4f, 330.0f, 0.7f, 1.6f },
    };

    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ (halvora::vocalRanges[i].lowestHz, ranges[i].lowestHz) << i;
        EXPECT_EQ (halvora::vocalRanges[i].highestHz, ranges[i].highestHz) << i;
        EXPECT_EQ (halvora::vocalRanges[i].highWeight, ranges[i].highWeight) << i;
        EXPECT_EQ (halvora::vocalRanges[i].lowWeight, ranges[i].lowWeight) << i;
    }

    // Twelve characters per scale, one for each pitch class pc; '1' means the table holds 1 there,
    // and any other character means 0.
    const char* const masks[] { "101011010101", "101101011010", "101101010110", "101011010100", "111111111111" };

    for (size_t s = 0; s < 5; ++s)
        for (size_t pc = 0; pc < 12; ++pc)
            EXPECT_EQ (halvora::scaleMasks[s][pc], masks[s][pc] == '1' ? 1 : 0) << s << ", " << pc;

    const char* const targets[] { "none", "range", "voice", "key", "scale" };

    for (size_t i = 0; i < 5; ++i)
        EXPECT_STREQ (halvora::onTargetNames[i], targets[i]);

    // Exact value of the shared constant.
    EXPECT_EQ (halvora::productGoldArgb, 0xFFD4AF37u);
}
