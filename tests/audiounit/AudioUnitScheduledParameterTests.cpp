// The Audio Unit layer's scheduled parameters: immediate and ramped events take the value they
// have where the render's slice starts; events the API does not allow refuse the whole list.

#include "audiounit/AudioUnitHost.h"

#include "HalvoraVocabulary.h"

#include <gtest/gtest.h>

#include <limits>

namespace ParamID = halvora::ParamID;

using testhost::HostedUnit;

namespace
{

AudioUnitParameterID idOf (const char* id) { return HalvoraAudioUnit::parameterIdFor (id); }

AudioUnitParameterEvent immediate (const char* id, UInt32 offset, float value)
{
    AudioUnitParameterEvent e {};
    e.scope = kAudioUnitScope_Global;
    e.parameter = idOf (id);
    e.eventType = kParameterEvent_Immediate;
    e.eventValues.immediate = { offset, value };
    return e;
}

AudioUnitParameterEvent ramp (const char* id, SInt32 start, UInt32 duration, float from, float to)
{
    AudioUnitParameterEvent e {};
    e.scope = kAudioUnitScope_Global;
    e.parameter = idOf (id);
    e.eventType = kParameterEvent_Ramped;
    e.eventValues.ramp = { start, duration, from, to };
    return e;
}

struct ScheduleCase
{
    const char* what;
    std::vector<AudioUnitParameterEvent> events;
    OSStatus status;
    float gain, key; // host values afterwards (gain normalised, key as index)
};

class ScheduledParameters : public testing::TestWithParam<ScheduleCase>
{
};

TEST_P (ScheduledParameters, TakeTheValueTheyHaveWhereTheSliceStarts)
{
    const auto& c = GetParam();
    HostedUnit unit;
    ASSERT_EQ (unit.start(), noErr);
    unit.setParameter (ParamID::gain, 0.125f);
    unit.setParameter (ParamID::key, 4.0f);
    testhost::takeEvents();

    const auto schedule = unit.method<AudioUnitScheduleParametersProc> (kAudioUnitScheduleParametersSelect);
    EXPECT_EQ (schedule (&unit.interface(), c.events.data(), static_cast<UInt32> (c.events.size())), c.status);
    EXPECT_NEAR (unit.getParameter (ParamID::gain), c.gain, 1.0e-5f);
    EXPECT_EQ (unit.getParameter (ParamID::key), c.key);

    // The slice renders with them, and the host hears no echo of its own changes.
    juce::String detail;
    EXPECT_TRUE (unit.renderFinite (2, detail)) << detail;
    EXPECT_TRUE (testhost::takeEvents().empty());
}

// Gain's host value is its normalised value over -24..24 dB in 0.01 dB steps; every value
// here falls on a step.
const float infinity = std::numeric_limits<float>::infinity();

// Events that refuse the whole list: for a parameter the unit does not have, for another
// scope, of a kind the API does not define.
const auto unknownParameter = immediate ("nothing", 0, 0.5f);
const auto outputScoped = [] { auto e = immediate (ParamID::gain, 0, 0.5f); e.scope = kAudioUnitScope_Output; return e; }();
const auto unknownKind = [] { auto e = immediate (ParamID::gain, 0, 0.5f); e.eventType = static_cast<AUParameterEventType> (7); return e; }();

const ScheduleCase scheduleCases[] {
    { "none", {}, noErr, 0.125f, 4.0f },
    { "immediate", { immediate (ParamID::gain, 0, 0.25f) }, noErr, 0.25f, 4.0f },
    { "immediateLaterInTheSlice", { immediate (ParamID::gain, 300, 0.25f) }, noErr, 0.25f, 4.0f },
    { "choiceImmediate", { immediate (ParamID::key, 0, 9.0f) }, noErr, 0.125f, 9.0f },
    { "rampHalfWayAtSliceStart", { ramp (ParamID::gain, -256, 512, 0.25f, 0.75f) }, noErr, 0.5f, 4.0f },
    { "rampStartingInSlice", { ramp (ParamID::gain, 100, 200, 0.75f, 1.0f) }, noErr, 0.75f, 4.0f },
    { "rampAlreadyOver", { ramp (ParamID::gain, -600, 512, 0.0f, 0.375f) }, noErr, 0.375f, 4.0f },
    { "rampOfNoLength", { ramp (ParamID::gain, 0, 0, 0.0f, 0.625f) }, noErr, 0.625f, 4.0f },
    { "laterEventWins", { immediate (ParamID::gain, 300, 0.25f), ramp (ParamID::gain, 0, 512, 0.75f, 1.0f) }, noErr, 0.25f, 4.0f },
    { "equalStartsKeepTheirOrder", { immediate (ParamID::gain, 0, 0.25f), immediate (ParamID::gain, 0, 0.375f) }, noErr, 0.375f, 4.0f },
    { "twoParameters", { immediate (ParamID::key, 0, 2.0f), ramp (ParamID::gain, -100, 400, 0.0f, 1.0f) }, noErr, 0.25f, 2.0f },
    { "outOfRangeClamps", { immediate (ParamID::gain, 0, 7.0f), immediate (ParamID::key, 0, -3.0f) }, noErr, 1.0f, 0.0f },
    // NaN is the parameter's default (gain's 0 dB, normalised 0.5), as through every door;
    // half-way along a ramp from -inf to +inf lies NaN.
    { "nanIsTheDefault", { immediate (ParamID::gain, 0, std::numeric_limits<float>::quiet_NaN()) }, noErr, 0.5f, 4.0f },
    { "rampOfInfinities", { ramp (ParamID::gain, -1, 2, -infinity, infinity) }, noErr, 0.5f, 4.0f },
    { "unknownParameterRefusesAll", { immediate (ParamID::gain, 0, 0.25f), unknownParameter }, kAudioUnitErr_InvalidParameter, 0.125f, 4.0f },
    { "wrongScopeRefusesAll", { immediate (ParamID::key, 0, 1.0f), outputScoped }, kAudioUnitErr_InvalidScope, 0.125f, 4.0f },
    { "unknownKindRefusesAll", { unknownKind }, kAudio_ParamError, 0.125f, 4.0f },
};

INSTANTIATE_TEST_SUITE_P (Table, ScheduledParameters, testing::ValuesIn (scheduleCases),
                          [] (const auto& testInfo) { return std::string (testInfo.param.what); });

} // namespace
