// Values no host should send through the Audio Unit layer's SetParameter: NaN and the
// infinities keep each parameter in its range and the output finite.

#include "audiounit/AudioUnitHost.h"

#include "HalvoraVocabulary.h"

#include <gtest/gtest.h>

#include <limits>

using testhost::HostedUnit;

namespace
{

const auto& parameterIds = halvora::parameterIDs;

AudioUnitParameterID idOf (const char* id) { return HalvoraAudioUnit::parameterIdFor (id); }

struct NonFiniteCase
{
    const char* id;
    float value;
};

class NonFiniteThroughSetParameter : public testing::TestWithParam<NonFiniteCase>
{
};

TEST_P (NonFiniteThroughSetParameter, KeepsTheRangeAndTheOutputFinite)
{
    const auto& c = GetParam();
    HostedUnit unit;
    ASSERT_EQ (unit.start(), noErr);

    AudioUnitParameterInfo info {};
    ASSERT_EQ (unit.getProperty (kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, idOf (c.id), &info, sizeof (info)), noErr);

    // Vibrato, echo and reverb all running, and every parameter off its end, so that a
    // bad value would show wherever it went.
    for (const auto* id : parameterIds)
    {
        AudioUnitParameterInfo other {};
        unit.getProperty (kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, idOf (id), &other, sizeof (other));
        unit.setParameter (id, other.unit == kAudioUnitParameterUnit_Indexed ? 1.0f : 0.5f);
    }

    juce::String detail;
    ASSERT_TRUE (unit.renderFinite (2, detail)) << detail;

    ASSERT_EQ (unit.setParameter (c.id, c.value), noErr);
    const auto after = unit.getParameter (c.id);
    EXPECT_TRUE (unit.renderFinite (8, detail)) << detail;

    // NaN is the default; the rest are out of range (the denormal only just) and clamp.
    const auto expected = std::isnan (c.value) ? info.defaultValue : c.value > 0.0f && c.value > info.maxValue ? info.maxValue
                                                               : c.value < info.minValue                       ? info.minValue
                                                                                                               : 0.0f;
    EXPECT_EQ (after, expected);

    ASSERT_EQ (unit.setParameter (c.id, info.defaultValue), noErr);
    EXPECT_TRUE (unit.renderFinite (8, detail)) << detail;
    EXPECT_EQ (unit.getParameter (c.id), info.defaultValue);
}

std::vector<NonFiniteCase> nonFiniteCases()
{
    std::vector<NonFiniteCase> cases;

    for (const auto* id : parameterIds)
        for (const auto value : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                  -std::numeric_limits<float>::infinity(), 1.0e30f, -1.0e30f, std::numeric_limits<float>::denorm_min() })
            cases.push_back ({ id, value });

    return cases;
}

std::string nameOf (const NonFiniteCase& c)
{
    const auto value = std::isnan (c.value) ? "NaN" : std::isinf (c.value) ? (c.value > 0 ? "PlusInf" : "MinusInf")
                                                : c.value == 1.0e30f       ? "Plus1e30"
                                                : c.value == -1.0e30f      ? "Minus1e30"
                                                                           : "Denormal";
    return std::string (c.id) + "_" + value;
}

INSTANTIATE_TEST_SUITE_P (EveryParameter, NonFiniteThroughSetParameter, testing::ValuesIn (nonFiniteCases()),
                          [] (const auto& testInfo) { return nameOf (testInfo.param); });

} // namespace
