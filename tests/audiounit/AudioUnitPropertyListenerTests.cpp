// The Audio Unit layer's property listeners, as hosts add and remove them: each hears exactly
// what changed, and removal follows the API's two forms, even from inside a call.

#include "audiounit/AudioUnitHost.h"
#include "audiounit/PropertyWatcher.h"

#include "HalvoraVocabulary.h"

#include <gtest/gtest.h>

#include <functional>

namespace ParamID = halvora::ParamID;

using testhost::HostedUnit;
using testhost::PropertyCall;
using testhost::PropertyWatcher;

namespace
{

// Builds packed, non-interleaved, native-endian float PCM. Each buffer carries one channel, so
// bytes per packet and per frame stay 4 whatever the channel count. Only the rate and the channel
// count vary between rows.
AudioStreamBasicDescription formatOf (int channels, Float64 rate)
{
    return { rate, kAudioFormatLinearPCM, kAudioFormatFlagsNativeFloatPacked | kAudioFormatFlagIsNonInterleaved,
             4, 1, 4, static_cast<UInt32> (channels), 32, 0 };
}

// One row of the table: a name, an action on a fresh unit, and the property calls that action must
// produce.
struct PropertyCase
{
    // Becomes the test's name through the naming lambda below, so it must be unique and made only
    // of characters gtest allows in a name.
    const char* what;
    std::function<void (HostedUnit&)> act;
    // The exact calls in order, since vector equality is compared. An empty list means the action
    // must be heard by nobody, as for refused or unchanged values.
    std::vector<PropertyCall> expected;
};

class PropertyListeners : public testing::TestWithParam<PropertyCase>
{
};

// Every row gets a new unit, so the "same" rows rely on its starting values. Setting 44100 Hz or
// 1156 frames per slice must therefore count as no change.
TEST_P (PropertyListeners, HearExactlyWhatChanged)
{
    HostedUnit unit;
    // Attached before the action, so whatever it collects comes from that action alone.
    PropertyWatcher watcher (unit);

    GetParam().act (unit);
    // take hands back what the watcher heard since it was made, in the order it was heard.
    EXPECT_EQ (watcher.take(), GetParam().expected);
}

using juce::AudioProcessorListener;

/** An action that sets a property of element 0 to `value`, as a host does. */
template <typename Value>
std::function<void (HostedUnit&)> setting (AudioUnitPropertyID id, AudioUnitScope scope, Value value)
{
    // The lambda holds its own copy of value, so the pointer passed stays valid for the whole
    // call. sizeof (value) follows Value's type: Float64 gives 8 bytes and UInt32 gives 4, which
    // is why each row spells out the type.
    return [=] (HostedUnit& u) { u.setProperty (id, scope, 0, &value, sizeof (value)); };
}

/** An action in which the processor tells its host what changed. */
std::function<void (HostedUnit&)> processorChanged (AudioProcessorListener::ChangeDetails details)
{
    // The processor reports the change through updateHostDisplay. The unit layer has to turn those
    // details into the property calls each row expects.
    return [=] (HostedUnit& u) { u.object().getProcessor().updateHostDisplay (details); };
}

using Details = AudioProcessorListener::ChangeDetails;

// What the listeners hear, property and scope (element 0 throughout).
const PropertyCall presentPreset { kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0 };
// ClassInfo is expected after a restored preset and after each processor-side change, but never
// after a plain property set.
const PropertyCall classInfo { kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0 };
const PropertyCall inputFormat { kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0 };
const PropertyCall inputRate { kAudioUnitProperty_SampleRate, kAudioUnitScope_Input, 0 };
const PropertyCall outputFormat { kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0 };
const PropertyCall outputRate { kAudioUnitProperty_SampleRate, kAudioUnitScope_Output, 0 };
const PropertyCall largestSlice { kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0 };
const PropertyCall bypass { kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0 };
// The render callback is listened for on the input scope, the scope it was set on.
const PropertyCall inputCallback { kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0 };
const PropertyCall latency { kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0 };
const PropertyCall parameterList { kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0 };
const PropertyCall parameterInfo { kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, 0 };

// A new rate reaches both buses: each one's format, then its rate.
const std::vector<PropertyCall> bothBuses { inputFormat, inputRate, outputFormat, outputRate };

// Preset rows: number 0 with no name and a negative number with a name are accepted. Number 3, and
// a negative number without a name, are refused and stay silent. The order of expected calls
// differs: a restore hears PresentPreset before ClassInfo, while a program change hears ClassInfo
// first. A format at the current 44100 Hz touches only its own bus, while 96000 Hz on the output
// reaches both buses. A parameter set by the host produces no property call.
const PropertyCase propertyCases[] {
    { "factoryPresetChosen", setting (kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, AUPreset { 0, nullptr }), { presentPreset } },
    { "hostPresetNamed", setting (kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, AUPreset { -1, "Mine" }), { presentPreset } },
    { "refusedPreset", setting (kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, AUPreset { 3, nullptr }), {} },
    { "hostPresetWithoutName", setting (kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, AUPreset { -1, nullptr }), {} },
    { "presetRestored", [] (HostedUnit& u) { u.restorePreset (u.savePreset()); }, { presentPreset, classInfo } },
    { "presetRefused", [] (HostedUnit& u) { u.restorePreset ("<?xml version=\"1.0\"?><plist><dict/></plist>"); }, {} },
    { "sampleRate", setting (kAudioUnitProperty_SampleRate, kAudioUnitScope_Output, Float64 { 48000.0 }), bothBuses },
    { "sameSampleRate", setting (kAudioUnitProperty_SampleRate, kAudioUnitScope_Output, Float64 { 44100.0 }), {} },
    { "refusedSampleRate", setting (kAudioUnitProperty_SampleRate, kAudioUnitScope_Output, Float64 { 0.0 }), {} },
    { "inputChannels", setting (kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, formatOf (1, 44100.0)), { inputFormat } },
    { "outputChannelsAndRate", setting (kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, formatOf (1, 96000.0)), bothBuses },
    { "refusedFormat", setting (kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, formatOf (6, 44100.0)), {} },
    { "largestSlice", setting (kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, UInt32 { 512 }), { largestSlice } },
    { "sameLargestSlice", setting (kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, UInt32 { 1156 }), {} },
    { "bypass", setting (kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, UInt32 { 1 }), { bypass } },
    { "inputCallback", setting (kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, AURenderCallbackStruct {}), { inputCallback } },
    { "parameterSetByHost", [] (HostedUnit& u) { u.setParameter (ParamID::gain, 0.9f); }, {} },
    { "processorLatency", processorChanged (Details().withLatencyChanged (true)), { latency, classInfo } },
    { "processorParameterInfo", processorChanged (Details().withParameterInfoChanged (true)), { parameterList, parameterInfo, classInfo } },
    { "processorProgram", processorChanged (Details().withProgramChanged (true)), { classInfo, presentPreset } },
};

// Names each instance after its row's what field instead of an index.
INSTANTIATE_TEST_SUITE_P (Table, PropertyListeners, testing::ValuesIn (propertyCases),
                          [] (const auto& testInfo) { return std::string (testInfo.param.what); });

//==============================================================================
struct ListenerLog
{
    // userData is the ListenerLog passed at registration. Only the property id is kept; scope and
    // element are ignored.
    static void record (void* userData, AudioUnit, AudioUnitPropertyID id, AudioUnitScope, AudioUnitElement)
    {
        static_cast<ListenerLog*> (userData)->ids.push_back (id);
    }

    // A second, distinct function, so that removal by function can be shown to spare another
    // function registered with the same user data.
    static void other (void* userData, AudioUnit, AudioUnitPropertyID id, AudioUnitScope, AudioUnitElement)
    {
        static_cast<ListenerLog*> (userData)->otherIds.push_back (id);
    }

    // ids is filled by record and otherIds by other, so each registration's calls can be counted
    // apart.
    std::vector<AudioUnitPropertyID> ids, otherIds;
};

// Choosing factory preset 0 is accepted and heard as PresentPreset, so every call fires each
// PresentPreset listener once.
void choosePreset (HostedUnit& unit)
{
    const AUPreset preset { 0, nullptr };
    unit.setProperty (kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0, &preset, sizeof (preset));
}

// Three registrations on PresentPreset: record with first, record with second, and other with
// second. One is removed by exact user data, then the rest of record's are removed by function
// alone.
TEST (PropertyListenerRemoval, WithUserDataRemovesThatOneAndWithoutRemovesEveryOneOfTheFunction)
{
    HostedUnit unit;
    // Each method is fetched by selector, as a host gets it through the component's lookup.
    auto add = unit.method<AudioUnitAddPropertyListenerProc> (kAudioUnitAddPropertyListenerSelect);
    auto remove = unit.method<AudioUnitRemovePropertyListenerProc> (kAudioUnitRemovePropertyListenerSelect);
    auto removeWithData = unit.method<AudioUnitRemovePropertyListenerWithUserDataProc> (kAudioUnitRemovePropertyListenerWithUserDataSelect);
    ListenerLog first, second;

    add (&unit.interface(), kAudioUnitProperty_PresentPreset, &ListenerLog::record, &first);
    add (&unit.interface(), kAudioUnitProperty_PresentPreset, &ListenerLog::record, &second);
    add (&unit.interface(), kAudioUnitProperty_PresentPreset, &ListenerLog::other, &second);
    // One preset choice reaches all three registrations once.
    choosePreset (unit);
    EXPECT_EQ (first.ids.size(), 1u);
    EXPECT_EQ (second.ids.size(), 1u);
    EXPECT_EQ (second.otherIds.size(), 1u);

    // Matches function and user data, so only record with first goes. The same function with
    // second stays.
    removeWithData (&unit.interface(), kAudioUnitProperty_PresentPreset, &ListenerLog::record, &first);
    choosePreset (unit);
    EXPECT_EQ (first.ids.size(), 1u);
    // first is unchanged at 1 while second's record count rises to 2.
    EXPECT_EQ (second.ids.size(), 2u);

    // Another property's registration of the same function is not touched.
    add (&unit.interface(), kAudioUnitProperty_BypassEffect, &ListenerLog::record, &first);
    // Without user data, every PresentPreset registration of record goes, here record with second.
    // other with second stays.
    remove (&unit.interface(), kAudioUnitProperty_PresentPreset, &ListenerLog::record);
    choosePreset (unit);
    EXPECT_EQ (second.ids.size(), 2u);
    // second.ids stays at 2, while other has now fired on each of the three preset choices.
    EXPECT_EQ (second.otherIds.size(), 3u);

    const UInt32 on = 1;
    unit.setProperty (kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, &on, sizeof (on));
    // first holds the PresentPreset call from the first choice, then the BypassEffect call. The
    // BypassEffect registration survived the removal by function.
    EXPECT_EQ (first.ids, (std::vector<AudioUnitPropertyID> { kAudioUnitProperty_PresentPreset, kAudioUnitProperty_BypassEffect }));
}

// The listener removes its own registration from inside its callback. It must be called once on
// the first choice and never on the second.
TEST (PropertyListenerRemoval, AListenerMayRemoveItselfWhileItIsCalled)
{
    HostedUnit unit;
    struct SelfRemoving
    {
        HostedUnit* unit;
        int calls = 0;

        // Fetches the remove method on each call and removes the registration matching this very
        // id, function and user data, the one now running.
        static void heard (void* userData, AudioUnit, AudioUnitPropertyID id, AudioUnitScope, AudioUnitElement)
        {
            auto& self = *static_cast<SelfRemoving*> (userData);
            ++self.calls;
            auto remove = self.unit->method<AudioUnitRemovePropertyListenerWithUserDataProc> (kAudioUnitRemovePropertyListenerWithUserDataSelect);
            remove (&self.unit->interface(), id, &heard, userData);
        }
    } listener { &unit };

    unit.method<AudioUnitAddPropertyListenerProc> (kAudioUnitAddPropertyListenerSelect) (&unit.interface(), kAudioUnitProperty_PresentPreset,
                                                                                         &SelfRemoving::heard, &listener);
    choosePreset (unit);
    choosePreset (unit);
    // A count of 2 would mean the removal inside the callback did not take effect for the next
    // change.
    EXPECT_EQ (listener.calls, 1);
}

} // namespace
