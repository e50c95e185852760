// The Audio Unit layer's selector table, driven as a host drives it: every selector a host
// may ask for answers with its method or with none, and each method takes harmless arguments.

#include "audiounit/AudioUnitHost.h"

#include "HalvoraVocabulary.h"

#include <gtest/gtest.h>

#include <functional>

namespace ParamID = halvora::ParamID;

using testhost::HostedUnit;

namespace
{

// Maps the string parameter id to the numeric id the Audio Unit methods take.
AudioUnitParameterID idOf (const char* id) { return HalvoraAudioUnit::parameterIdFor (id); }

// One selector and what looking it up must give. When answered is false, call and expected are not
// used.
struct SelectorRow
{
    const char* name;
    SInt16 selector;
    bool answered;
    // Calls the method handed out with harmless arguments; what it must return.
    std::function<OSStatus (HostedUnit&, AudioComponentMethod)> call;
    OSStatus expected;
};

// Casts the generic method pointer to the signature of its selector. Each row's call must use the
// Proc that matches its selector.
template <typename Proc>
Proc as (AudioComponentMethod m) { return reinterpret_cast<Proc> (m); }

// Every method takes the interface as its first argument, the same one Lookup was called on.
void* self (HostedUnit& u) { return &u.interface(); }

class SelectorTable : public testing::TestWithParam<SelectorRow>
{
};

// Each row gets a fresh unit that is never initialized, which is why Render must answer
// kAudioUnitErr_Uninitialized.
TEST_P (SelectorTable, AnswersWithTheMethodOrWithNone)
{
    const auto& row = GetParam();
    HostedUnit unit;
    const auto found = unit.interface().Lookup (row.selector);

    // Presence alone is compared first. An answered row whose method is missing stops before any
    // call.
    ASSERT_EQ (found != nullptr, row.answered);

    if (row.answered)
    {
        EXPECT_EQ (row.call (unit, found), row.expected);
    }
}

const float half = 0.5f;
// Argument count 2, pitch 60, velocity 100. StartNote must hand back 60 as the note's id, and
// StopNote below stops that id.
const MusicDeviceNoteParams note { 2, 60.0f, 100.0f };

// Each selector's method called with harmless arguments.
OSStatus callInitialize (HostedUnit& u, AudioComponentMethod m) { return as<AudioUnitInitializeProc> (m) (self (u)); }

OSStatus callUninitialize (HostedUnit& u, AudioComponentMethod m) { return as<AudioUnitUninitializeProc> (m) (self (u)); }

// Latency is a Float64, so its size must come back as 8. Any other status or size turns into -1
// and fails the row's noErr.
OSStatus callGetPropertyInfo (HostedUnit& u, AudioComponentMethod m)
{
    UInt32 size = 0;
    const auto status = as<AudioUnitGetPropertyInfoProc> (m) (self (u), kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0, &size, nullptr);
    return status == noErr && size == 8 ? noErr : -1;
}

OSStatus callGetProperty (HostedUnit& u, AudioComponentMethod m)
{
    // -1 is only a placeholder. The row checks the status, not the value read.
    Float64 v = -1;
    UInt32 size = 8;
    return as<AudioUnitGetPropertyProc> (m) (self (u), kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0, &v, &size);
}

OSStatus callSetProperty (HostedUnit& u, AudioComponentMethod m)
{
    // Bypass off, 4 bytes, the size of a UInt32.
    const UInt32 off = 0;
    return as<AudioUnitSetPropertyProc> (m) (self (u), kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, &off, 4);
}

OSStatus callGetParameter (HostedUnit& u, AudioComponentMethod m)
{
    float v = -1;
    return as<AudioUnitGetParameterProc> (m) (self (u), idOf (ParamID::gain), kAudioUnitScope_Global, 0, &v);
}

OSStatus callSetParameter (HostedUnit& u, AudioComponentMethod m)
{
    // Normalised 0.5, with buffer offset 0.
    return as<AudioUnitSetParameterProc> (m) (self (u), idOf (ParamID::gain), kAudioUnitScope_Global, 0, half, 0);
}

OSStatus callReset (HostedUnit& u, AudioComponentMethod m) { return as<AudioUnitResetProc> (m) (self (u), kAudioUnitScope_Global, 0); }

// A null listener proc must be refused with kAudio_ParamError, while removing a null proc below
// answers noErr.
OSStatus callAddPropertyListener (HostedUnit& u, AudioComponentMethod m)
{
    return as<AudioUnitAddPropertyListenerProc> (m) (self (u), kAudioUnitProperty_Latency, nullptr, nullptr);
}

OSStatus callRemovePropertyListener (HostedUnit& u, AudioComponentMethod m)
{
    return as<AudioUnitRemovePropertyListenerProc> (m) (self (u), kAudioUnitProperty_Latency, nullptr);
}

OSStatus callRemovePropertyListenerWithUserData (HostedUnit& u, AudioComponentMethod m)
{
    return as<AudioUnitRemovePropertyListenerWithUserDataProc> (m) (self (u), kAudioUnitProperty_Latency, nullptr, nullptr);
}

// Null flags, time stamp and buffers, bus 0, 512 frames. The uninitialized state must be reported
// before any of these is used.
OSStatus callRender (HostedUnit& u, AudioComponentMethod m) { return as<AudioUnitRenderProc> (m) (self (u), nullptr, nullptr, 0, 512, nullptr); }

// Adding a null notify is refused; removing one answers noErr.
OSStatus callAddRenderNotify (HostedUnit& u, AudioComponentMethod m) { return as<AudioUnitAddRenderNotifyProc> (m) (self (u), nullptr, nullptr); }

OSStatus callRemoveRenderNotify (HostedUnit& u, AudioComponentMethod m)
{
    return as<AudioUnitRemoveRenderNotifyProc> (m) (self (u), nullptr, nullptr);
}

// A null list with a count of 1 must be refused, not read.
OSStatus callScheduleParameters (HostedUnit& u, AudioComponentMethod m) { return as<AudioUnitScheduleParametersProc> (m) (self (u), nullptr, 1); }

// Note-on on the first channel, note 60, velocity 100, at offset 0.
OSStatus callMIDIEvent (HostedUnit& u, AudioComponentMethod m) { return as<MusicDeviceMIDIEventProc> (m) (self (u), 0x90, 60, 100, 0); }

OSStatus callSysEx (HostedUnit& u, AudioComponentMethod m) { return as<MusicDeviceSysExProc> (m) (self (u), nullptr, 0); }

OSStatus callPrepareInstrument (HostedUnit& u, AudioComponentMethod m) { return as<MusicDevicePrepareInstrumentProc> (m) (self (u), 0); }

OSStatus callReleaseInstrument (HostedUnit& u, AudioComponentMethod m) { return as<MusicDeviceReleaseInstrumentProc> (m) (self (u), 0); }

OSStatus callStartNote (HostedUnit& u, AudioComponentMethod m)
{
    NoteInstanceID id = 0;
    // Instrument 0, group 0, offset 0. Succeeds only if the returned note id equals the pitch, 60.
    return as<MusicDeviceStartNoteProc> (m) (self (u), 0, 0, &id, 0, &note) == noErr && id == 60 ? noErr : -1;
}

OSStatus callStopNote (HostedUnit& u, AudioComponentMethod m) { return as<MusicDeviceStopNoteProc> (m) (self (u), 0, 60, 0); }

// A null event list must be refused with kAudio_ParamError.
OSStatus callMIDIEventList (HostedUnit& u, AudioComponentMethod m) { return as<MusicDeviceMIDIEventListProc> (m) (self (u), 0, nullptr); }

// Every row except ComplexRender, Process and ProcessMultiple must be answered. The expected
// status comes from a single call with the arguments above.
const SelectorRow selectorRows[] {
    { "Initialize", kAudioUnitInitializeSelect, true, callInitialize, noErr },
    { "Uninitialize", kAudioUnitUninitializeSelect, true, callUninitialize, noErr },
    { "GetPropertyInfo", kAudioUnitGetPropertyInfoSelect, true, callGetPropertyInfo, noErr },
    { "GetProperty", kAudioUnitGetPropertySelect, true, callGetProperty, noErr },
    { "SetProperty", kAudioUnitSetPropertySelect, true, callSetProperty, noErr },
    { "GetParameter", kAudioUnitGetParameterSelect, true, callGetParameter, noErr },
    { "SetParameter", kAudioUnitSetParameterSelect, true, callSetParameter, noErr },
    { "Reset", kAudioUnitResetSelect, true, callReset, noErr },
    { "AddPropertyListener", kAudioUnitAddPropertyListenerSelect, true, callAddPropertyListener, kAudio_ParamError },
    { "RemovePropertyListener", kAudioUnitRemovePropertyListenerSelect, true, callRemovePropertyListener, noErr },
    { "RemovePropertyListenerWithUserData", kAudioUnitRemovePropertyListenerWithUserDataSelect, true, callRemovePropertyListenerWithUserData, noErr },
    { "Render", kAudioUnitRenderSelect, true, callRender, kAudioUnitErr_Uninitialized },
    { "AddRenderNotify", kAudioUnitAddRenderNotifySelect, true, callAddRenderNotify, kAudio_ParamError },
    { "RemoveRenderNotify", kAudioUnitRemoveRenderNotifySelect, true, callRemoveRenderNotify, noErr },
    { "ScheduleParameters", kAudioUnitScheduleParametersSelect, true, callScheduleParameters, kAudio_ParamError },
    { "ComplexRender", kAudioUnitComplexRenderSelect, false, {}, noErr },
    { "Process", kAudioUnitProcessSelect, false, {}, noErr },
    { "ProcessMultiple", kAudioUnitProcessMultipleSelect, false, {}, noErr },
    { "MIDIEvent", kMusicDeviceMIDIEventSelect, true, callMIDIEvent, noErr },
    { "SysEx", kMusicDeviceSysExSelect, true, callSysEx, kAudio_ParamError },
    { "PrepareInstrument", kMusicDevicePrepareInstrumentSelect, true, callPrepareInstrument, noErr },
    { "ReleaseInstrument", kMusicDeviceReleaseInstrumentSelect, true, callReleaseInstrument, noErr },
    { "StartNote", kMusicDeviceStartNoteSelect, true, callStartNote, noErr },
    { "StopNote", kMusicDeviceStopNoteSelect, true, callStopNote, noErr },
    { "MIDIEventList", kMusicDeviceMIDIEventListSelect, true, callMIDIEventList, kAudio_ParamError },
};

INSTANTIATE_TEST_SUITE_P (EveryStandardSelector, SelectorTable, testing::ValuesIn (selectorRows),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (SelectorTable, UnknownSelectorsGetNothing)
{
    HostedUnit unit;

    // Selectors of other kinds of unit (output units' start and stop among them), retired
    // ones and numbers that name nothing.
    const SInt16 unknown[] { 0x0000, 0x0008, 0x000C, 0x000D, 0x0016, 0x0100, 0x0108, 0x0201, 0x0202, 0x7777, -1 };

    // Streams the failing selector into the message, so a failure shows which number was answered.
    for (const auto selector : unknown)
        EXPECT_EQ (unit.interface().Lookup (selector), nullptr) << selector;
}

} // namespace
