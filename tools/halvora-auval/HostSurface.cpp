// The rest of what a host relies on: every selector, property listeners, render
// notifications, scheduled parameters, the parameter changes the instance reports, MIDI
// from other threads, and values no host should send.

#include "HostSide.h"
#include "HostEventLog.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <thread>
#include <utility>

// The host's event-listener notification, which the component's library finds in this
// process (it is exported to it; see CMakeLists.txt).
extern "C" OSStatus AUEventListenerNotify (AUEventListenerRef, void*, const AudioUnitEvent* event)
{
    // Every event the component sends is kept in HostEventLog; a null event is refused with
    // kAudio_ParamError.
    return HostEventLog::add (event);
}

namespace auval
{

namespace
{
    //==============================================================================
    struct SelectorRow
    {
        // The component selector; answered says whether Lookup must give a method for it.
        SInt16 selector;
        const char* name;
        bool answered;
    };

    // Every selector of the component interface and of the music device. The three
    // without a method belong to format converters and in-place offline units.
    const SelectorRow selectorTable[] {
        { kAudioUnitInitializeSelect, "Initialize", true },
        { kAudioUnitUninitializeSelect, "Uninitialize", true },
        { kAudioUnitGetPropertyInfoSelect, "GetPropertyInfo", true },
        { kAudioUnitGetPropertySelect, "GetProperty", true },
        { kAudioUnitSetPropertySelect, "SetProperty", true },
        { kAudioUnitGetParameterSelect, "GetParameter", true },
        { kAudioUnitSetParameterSelect, "SetParameter", true },
        { kAudioUnitResetSelect, "Reset", true },
        { kAudioUnitAddPropertyListenerSelect, "AddPropertyListener", true },
        { kAudioUnitRemovePropertyListenerSelect, "RemovePropertyListener", true },
        { kAudioUnitRenderSelect, "Render", true },
        { kAudioUnitAddRenderNotifySelect, "AddRenderNotify", true },
        { kAudioUnitRemoveRenderNotifySelect, "RemoveRenderNotify", true },
        { kAudioUnitScheduleParametersSelect, "ScheduleParameters", true },
        { kAudioUnitRemovePropertyListenerWithUserDataSelect, "RemovePropertyListenerWithUserData", true },
        { kAudioUnitComplexRenderSelect, "ComplexRender", false },
        { kAudioUnitProcessSelect, "Process", false },
        { kAudioUnitProcessMultipleSelect, "ProcessMultiple", false },
        { kMusicDeviceMIDIEventSelect, "MIDIEvent", true },
        { kMusicDeviceSysExSelect, "SysEx", true },
        { kMusicDevicePrepareInstrumentSelect, "PrepareInstrument", true },
        { kMusicDeviceReleaseInstrumentSelect, "ReleaseInstrument", true },
        { kMusicDeviceStartNoteSelect, "StartNote", true },
        { kMusicDeviceStopNoteSelect, "StopNote", true },
        { kMusicDeviceMIDIEventListSelect, "MIDIEventList", true },
    };

    //==============================================================================
    struct PropertyCall
    {
        // One call a property listener received, with all five arguments; == compares every field
        // so a whole list of calls can be matched in order.
        void* userData;
        AudioUnit unit;
        AudioUnitPropertyID id;
        AudioUnitScope scope;
        AudioUnitElement element;

        bool operator== (const PropertyCall& other) const
        {
            return userData == other.userData && unit == other.unit && id == other.id && scope == other.scope && element == other.element;
        }
    };

    // Filled by propertyListener and emptied by takePropertyCalls; each check drains it before the
    // change it watches so earlier calls do not count.
    std::vector<PropertyCall> propertyCalls;

    void propertyListener (void* userData, AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element)
    {
        propertyCalls.push_back ({ userData, unit, id, scope, element });
    }

    // Returns the calls heard so far and leaves the list empty.
    std::vector<PropertyCall> takePropertyCalls()
    {
        return std::exchange (propertyCalls, {});
    }

    // Writes each call as id/scope/element numbers for a failed check's detail.
    juce::String describe (const std::vector<PropertyCall>& calls)
    {
        juce::StringArray text;
        for (const auto& c : calls)
            text.add (juce::String (c.id) + "/" + juce::String (c.scope) + "/" + juce::String (c.element));
        return "heard [" + text.joinIntoString (", ") + "]";
    }

    //==============================================================================
    struct NotifyCall
    {
        // Flags, time, bus and length of one render notification; the time is -1 when the
        // notification came without a time stamp.
        AudioUnitRenderActionFlags flags;
        Float64 sampleTime;
        UInt32 bus, frames;
    };

    std::vector<NotifyCall> notifyCalls;

    // Copies the flags and time; each render adds one pre-render and one post-render entry.
    OSStatus renderNotify (void*, AudioUnitRenderActionFlags* flags, const AudioTimeStamp* time, UInt32 bus, UInt32 frames, AudioBufferList*)
    {
        notifyCalls.push_back ({ *flags, time != nullptr ? time->mSampleTime : -1.0, bus, frames });
        return noErr;
    }

    // An input callback that always fails, used to make a render fail.
    OSStatus failingInput (void*, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32, AudioBufferList*)
    {
        return kAudioUnitErr_NoConnection;
    }

    /** One render of 512 frames from a sine into two channels. */
    OSStatus renderOnce (const Instance& unit, Float64 sampleTime)
    {
        // The output is non-interleaved: one buffer of 512 floats per channel, which the render
        // fills and which are then dropped.
        std::vector<float> left (512), right (512);
        // An AudioBufferList has room for one AudioBuffer, so room for a second is added for the
        // two channels; the storage starts zeroed.
        char storage[sizeof (AudioBufferList) + sizeof (AudioBuffer)] {};
        auto* list = reinterpret_cast<AudioBufferList*> (storage);
        list->mNumberBuffers = 2;
        list->mBuffers[0] = { 1, 512 * sizeof (float), left.data() };
        list->mBuffers[1] = { 1, 512 * sizeof (float), right.data() };
        AudioUnitRenderActionFlags flags = 0;
        AudioTimeStamp time {};
        time.mSampleTime = sampleTime;
        // Renders bus 0 for 512 frames at the given sample time and returns the Render method's
        // status.
        return unit.get<AudioUnitRenderProc> (kAudioUnitRenderSelect) (unit.record, &flags, &time, 0, 512, list);
    }

    OSStatus setFormat (const Instance& unit, AudioUnitScope scope, int channels, Float64 rate)
    {
        // 32-bit native float, non-interleaved: 4 bytes per packet and frame and 1 frame per
        // packet, at the given channel count and rate.
        const AudioStreamBasicDescription format { rate, kAudioFormatLinearPCM, kAudioFormatFlagsNativeFloatPacked | kAudioFormatFlagIsNonInterleaved,
                                                   4, 1, 4, static_cast<UInt32> (channels), 32, 0 };
        return unit.setProperty (kAudioUnitProperty_StreamFormat, scope, 0, &format, sizeof (format));
    }

    // An immediate event on the global scope, taking value at the given frame offset into the
    // slice.
    AudioUnitParameterEvent immediate (AudioUnitParameterID id, UInt32 offset, float value)
    {
        AudioUnitParameterEvent e {};
        e.scope = kAudioUnitScope_Global;
        e.parameter = id;
        e.eventType = kParameterEvent_Immediate;
        e.eventValues.immediate = { offset, value };
        return e;
    }

    // A ramp on the global scope from from to to, starting start frames from the slice's first
    // frame (negative when it began earlier) and lasting duration frames.
    AudioUnitParameterEvent ramp (AudioUnitParameterID id, SInt32 start, UInt32 duration, float from, float to)
    {
        AudioUnitParameterEvent e {};
        e.scope = kAudioUnitScope_Global;
        e.parameter = id;
        e.eventType = kParameterEvent_Ramped;
        e.eventValues.ramp = { start, duration, from, to };
        return e;
    }

    //==============================================================================
    void checkPropertyListeners (Checker& checker, const Instance& unit)
    {
        auto add = unit.get<AudioUnitAddPropertyListenerProc> (kAudioUnitAddPropertyListenerSelect);
        auto remove = unit.get<AudioUnitRemovePropertyListenerProc> (kAudioUnitRemovePropertyListenerSelect);
        auto removeWithData = unit.get<AudioUnitRemovePropertyListenerWithUserDataProc> (kAudioUnitRemovePropertyListenerWithUserDataSelect);
        // The instance as listeners should see it; their unit argument is compared with this.
        const auto self = reinterpret_cast<AudioUnit> (unit.record);
        // Two distinct user-data pointers tell the listeners apart; b watches only the present
        // preset.
        int first = 1, second = 2;
        void* const a = &first;
        void* const b = &second;

        const AudioUnitPropertyID watched[] { kAudioUnitProperty_PresentPreset, kAudioUnitProperty_ClassInfo, kAudioUnitProperty_StreamFormat,
                                              kAudioUnitProperty_SampleRate, kAudioUnitProperty_MaximumFramesPerSlice,
                                              kAudioUnitProperty_BypassEffect, kAudioUnitProperty_SetRenderCallback };
        // b is added first for the present preset, then a for every watched property, so listeners
        // of one property are expected in the order they were added.
        bool added = add (unit.record, kAudioUnitProperty_PresentPreset, &propertyListener, b) == noErr;
        for (auto id : watched)
            added = added && add (unit.record, id, &propertyListener, a) == noErr;
        // A null listener must be refused with kAudio_ParamError; adding stops at the first
        // failure.
        checker.check (added && add (unit.record, kAudioUnitProperty_Latency, nullptr, a) == kAudio_ParamError,
                       "property listeners are taken, a null one refused");
        // Drops anything heard while adding.
        takePropertyCalls();

        const AUPreset factory { 0, nullptr };
        // Choosing factory preset 0 must reach both listeners of the present preset, b first.
        unit.setProperty (kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0, &factory, sizeof (factory));
        auto calls = takePropertyCalls();
        const std::vector<PropertyCall> bothHearThePreset {
            { b, self, kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0 },
            { a, self, kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0 },
        };
        checker.check (calls == bothHearThePreset,
                       "choosing a preset calls every listener of the present preset, with the instance", describe (calls));

        // 512 is set twice: only the first, a real change, may be heard; 1156 is then set back.
        const UInt32 frames = 512, defaultFrames = 1156;
        unit.setProperty (kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, &frames, sizeof (frames));
        unit.setProperty (kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, &frames, sizeof (frames));
        calls = takePropertyCalls();
        checker.check (calls == std::vector<PropertyCall> { { a, self, kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0 } },
                       "a new largest slice is heard once, setting it again is not", describe (calls));
        unit.setProperty (kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, &defaultFrames, sizeof (defaultFrames));

        const Float64 rate = 48000.0, defaultRate = 44100.0;
        takePropertyCalls();
        // The rate is set on the output bus only, yet both buses must report their stream format
        // and rate, input before output.
        unit.setProperty (kAudioUnitProperty_SampleRate, kAudioUnitScope_Output, 0, &rate, sizeof (rate));
        calls = takePropertyCalls();
        const std::vector<PropertyCall> bothBuses {
            { a, self, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0 },
            { a, self, kAudioUnitProperty_SampleRate, kAudioUnitScope_Input, 0 },
            { a, self, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0 },
            { a, self, kAudioUnitProperty_SampleRate, kAudioUnitScope_Output, 0 },
        };
        checker.check (calls == bothBuses,
                       "a new sample rate changes the stream format and rate of both buses", describe (calls));
        unit.setProperty (kAudioUnitProperty_SampleRate, kAudioUnitScope_Output, 0, &defaultRate, sizeof (defaultRate));

        takePropertyCalls();
        // Mono on the input changes that bus's format alone; the input is then set back to two
        // channels.
        setFormat (unit, kAudioUnitScope_Input, 1, defaultRate);
        calls = takePropertyCalls();
        checker.check (calls == std::vector<PropertyCall> { { a, self, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0 } },
                       "a new channel count changes that bus's stream format only", describe (calls));
        setFormat (unit, kAudioUnitScope_Input, 2, defaultRate);

        const UInt32 on = 1, off = 0;
        takePropertyCalls();
        unit.setProperty (kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, &on, sizeof (on));
        unit.setProperty (kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, &off, sizeof (off));
        calls = takePropertyCalls();
        // On and off give two calls; only the first is compared field by field.
        checker.check (calls.size() == 2 && calls[0] == PropertyCall { a, self, kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0 },
                       "bypass changes are heard", describe (calls));

        SineSource source;
        const AURenderCallbackStruct callback { &SineSource::pull, &source };
        // The input callback set here stays set for the rest of the check.
        unit.setProperty (kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, &callback, sizeof (callback));
        calls = takePropertyCalls();
        checker.check (calls == std::vector<PropertyCall> { { a, self, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0 } },
                       "a new input callback is heard", describe (calls));

        AUPropertyListData saved {};
        // The saved state's bytes are copied into a string, and the restore below is given that
        // copy.
        unit.getProperty (kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &saved, sizeof (saved));
        const std::string text (static_cast<const char*> (saved.bytes), saved.size);
        const AUPropertyListData restore { text.data(), static_cast<UInt32> (text.size()) };
        takePropertyCalls();
        unit.setProperty (kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &restore, sizeof (restore));
        calls = takePropertyCalls();
        // A restore must be heard as a new present preset by b, then a, and then as a new saved
        // state by a.
        const std::vector<PropertyCall> presetAndState {
            { b, self, kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0 },
            { a, self, kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0 },
            { a, self, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0 },
        };
        checker.check (calls == presetAndState,
                       "a restored preset is heard as a new present preset and a new saved state", describe (calls));

        // With its user data only b is removed; a still hears the present preset.
        removeWithData (unit.record, kAudioUnitProperty_PresentPreset, &propertyListener, b);
        unit.setProperty (kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0, &factory, sizeof (factory));
        calls = takePropertyCalls();
        checker.check (calls == std::vector<PropertyCall> { { a, self, kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0 } },
                       "removing a listener with its user data removes that one only", describe (calls));

        // Without user data, every remaining listener of the present preset goes, here a.
        remove (unit.record, kAudioUnitProperty_PresentPreset, &propertyListener);
        unit.setProperty (kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0, &factory, sizeof (factory));
        calls = takePropertyCalls();
        checker.check (calls.empty(), "removing a listener without user data removes every one of the property", describe (calls));

        // a is removed from each watched property, after which a bypass change must reach no one.
        for (auto id : watched)
            remove (unit.record, id, &propertyListener);

        unit.setProperty (kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, &off, sizeof (off));
        checker.check (takePropertyCalls().empty(), "no listener is called after all are removed");
    }

    //==============================================================================
    void checkRenderNotifications (Checker& checker, const Instance& unit)
    {
        auto add = unit.get<AudioUnitAddRenderNotifyProc> (kAudioUnitAddRenderNotifySelect);
        auto remove = unit.get<AudioUnitRemoveRenderNotifyProc> (kAudioUnitRemoveRenderNotifySelect);
        int tag = 0;
        SineSource source;
        const AURenderCallbackStruct callback { &SineSource::pull, &source };
        unit.setProperty (kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, &callback, sizeof (callback));
        // Rendering needs the input callback and an initialized instance; the instance is
        // uninitialized again at the end.
        unit.get<AudioUnitInitializeProc> (kAudioUnitInitializeSelect) (unit.record);

        // A null notification proc is refused with kAudio_ParamError.
        checker.check (add (unit.record, nullptr, &tag) == kAudio_ParamError, "a null render notification is refused");

        // Added twice, called once.
        add (unit.record, &renderNotify, &tag);
        // The same proc and user data added twice must be kept once: three renders must give six
        // calls, not twelve.
        add (unit.record, &renderNotify, &tag);
        notifyCalls.clear();
        bool rendered = true;
        for (int b = 0; b < 3; ++b)
            rendered = rendered && renderOnce (unit, b * 512.0) == noErr;

        bool ordered = rendered && notifyCalls.size() == 6;
        // Only the phase bits are compared, so other flags the instance sets do not matter.
        const auto phases = kAudioUnitRenderAction_PreRender | kAudioUnitRenderAction_PostRender | kAudioUnitRenderAction_PostRenderError;
        for (size_t i = 0; ordered && i < notifyCalls.size(); ++i)
        {
            const auto& call = notifyCalls[i];
            // Even calls are pre-render and odd ones post-render; call i belongs to render i / 2,
            // so the times run 0, 0, 512, 512, 1024, 1024, each on bus 0 with 512 frames.
            const auto phase = (i % 2 == 0) ? kAudioUnitRenderAction_PreRender : kAudioUnitRenderAction_PostRender;
            ordered = (call.flags & phases) == phase
                   && call.sampleTime == static_cast<Float64> (i / 2) * 512.0 && call.bus == 0 && call.frames == 512;
        }
        checker.check (ordered, "each render calls the notification before and after, with its time stamp and length",
                       juce::String (notifyCalls.size()) + " calls");

        const AURenderCallbackStruct failing { &failingInput, nullptr };
        // The failing input makes the next render fail; it must still notify twice, the second
        // call carrying PostRenderError.
        unit.setProperty (kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, &failing, sizeof (failing));
        notifyCalls.clear();
        const auto failed = renderOnce (unit, 0.0);
        checker.check (failed != noErr && notifyCalls.size() == 2 && (notifyCalls[1].flags & kAudioUnitRenderAction_PostRenderError) != 0,
                       "a failed render says so after the render");
        // The working input is put back before the notification is removed.
        unit.setProperty (kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, &callback, sizeof (callback));

        remove (unit.record, &renderNotify, &tag);
        notifyCalls.clear();
        // Its status is not checked, only that the removed proc is not called.
        renderOnce (unit, 0.0);
        checker.check (notifyCalls.empty(), "a removed render notification is not called");

        unit.get<AudioUnitUninitializeProc> (kAudioUnitUninitializeSelect) (unit.record);
    }

    //==============================================================================
    void checkScheduledParameters (Checker& checker, const Instance& unit, AudioUnitParameterID id)
    {
        auto schedule = unit.get<AudioUnitScheduleParametersProc> (kAudioUnitScheduleParametersSelect);
        // Values match to within 1e-4.
        const auto near = [] (float a, float b) { return std::abs (a - b) < 1.0e-4f; };

        const AudioUnitParameterEvent now[] { immediate (id, 0, 0.3f) };
        // An immediate event at offset 0 sets 0.3 at once.
        const auto immediateOk = schedule (unit.record, now, 1) == noErr && near (unit.getParameter (id), 0.3f);

        // A ramp that began 256 frames before the slice is half-way at its first frame; one
        // that starts inside it starts at its start value; one that is over is at its end.
        const AudioUnitParameterEvent halfWay[] { ramp (id, -256, 512, 0.2f, 0.6f) };
        // Started 256 frames before the slice and lasting 512, the ramp is half-way: 0.2 + 0.5 ×
        // (0.6 − 0.2) = 0.4.
        const auto halfWayOk = schedule (unit.record, halfWay, 1) == noErr && near (unit.getParameter (id), 0.4f);
        const AudioUnitParameterEvent starting[] { ramp (id, 100, 200, 0.7f, 0.9f) };
        // Starting at frame 100, inside the slice, it is still at its start value, 0.7.
        const auto startingOk = schedule (unit.record, starting, 1) == noErr && near (unit.getParameter (id), 0.7f);
        const AudioUnitParameterEvent over[] { ramp (id, -600, 512, 0.1f, 0.5f) };
        // Started 600 frames before and lasting 512, it ended 88 frames before the slice, so it is
        // at its end value, 0.5.
        const auto overOk = schedule (unit.record, over, 1) == noErr && near (unit.getParameter (id), 0.5f);
        checker.check (immediateOk && halfWayOk && startingOk && overOk,
                       "scheduled immediate and ramped events take the value they have where the slice starts");

        // The immediate event at frame 300 comes after the ramp's start at frame 0, so its 0.25 is
        // taken, not the ramp's 0.75.
        const AudioUnitParameterEvent both[] { immediate (id, 300, 0.25f), ramp (id, 0, 512, 0.75f, 1.0f) };
        checker.check (schedule (unit.record, both, 2) == noErr && near (unit.getParameter (id), 0.25f),
                       "of two events in a slice the later one wins");

        // The first event is good but the second names parameter 12345; the value must stay 0.25,
        // so the first event's 0.9 is not applied either.
        const AudioUnitParameterEvent badOne[] { immediate (id, 0, 0.9f), immediate (12345u, 0, 0.5f) };
        auto wrongScope = immediate (id, 0, 0.9f);
        wrongScope.scope = kAudioUnitScope_Input;
        // An unknown parameter, the input scope and a null event list each get their own error.
        checker.check (schedule (unit.record, badOne, 2) == kAudioUnitErr_InvalidParameter
                           && schedule (unit.record, &wrongScope, 1) == kAudioUnitErr_InvalidScope
                           && schedule (unit.record, nullptr, 1) == kAudio_ParamError && near (unit.getParameter (id), 0.25f),
                       "a batch with a bad event is refused whole");
    }

    //==============================================================================
    void checkReportedChanges (Checker& checker, const Instance& unit, AudioUnitParameterID id)
    {
        // Empties the log so only events caused below are counted.
        HostEventLog::take();
        unit.setParameter (id, 0.4f);
        auto heard = HostEventLog::take();
        // The host's own setParameter must produce no value-change event for that parameter.
        checker.check (HostEventLog::count (heard, kAudioUnitEvent_ParameterValueChange, id) == 0,
                       "a value the host sets is not echoed back to it");

        AUPropertyListData saved {};
        // The state saved here holds 0.4.
        unit.getProperty (kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &saved, sizeof (saved));
        const std::string text (static_cast<const char*> (saved.bytes), saved.size);
        const AUPropertyListData restore { text.data(), static_cast<UInt32> (text.size()) };

        // Moves the parameter to 0.8, then clears the log so the restore's events are counted
        // alone.
        unit.setParameter (id, 0.8f);
        HostEventLog::take();
        unit.setProperty (kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &restore, sizeof (restore));
        heard = HostEventLog::take();
        // Each event must name this instance.
        const auto fromThisUnit = std::all_of (heard.begin(), heard.end(), [&] (const AudioUnitEvent& e) {
            return e.mArgument.mParameter.mAudioUnit == reinterpret_cast<AudioUnit> (unit.record);
        });
        // The restore puts 0.4 back: exactly one event, a value change of that parameter.
        checker.check (heard.size() == 1 && HostEventLog::count (heard, kAudioUnitEvent_ParameterValueChange, id) == 1 && fromThisUnit,
                       "a restore that moves a parameter tells the host's event listeners, once",
                       juce::String (heard.size()) + " events");

        // Restoring the same state again changes no value, so no event may follow.
        unit.setProperty (kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &restore, sizeof (restore));
        checker.check (HostEventLog::take().empty(), "a restore that moves nothing reports nothing");
    }

    //==============================================================================
    void checkMidi (Checker& checker, const Instance& unit)
    {
        auto midiEvent = unit.get<MusicDeviceMIDIEventProc> (kMusicDeviceMIDIEventSelect);
        auto sysEx = unit.get<MusicDeviceSysExProc> (kMusicDeviceSysExSelect);
        SineSource source;
        const AURenderCallbackStruct callback { &SineSource::pull, &source };
        unit.setProperty (kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, &callback, sizeof (callback));
        unit.get<AudioUnitInitializeProc> (kAudioUnitInitializeSelect) (unit.record);
        // One render before the flood.
        renderOnce (unit, 0.0);

        // Nothing renders: the waiting events stop growing, and a render makes room again.
        int accepted = 0;
        OSStatus status = noErr;
        // Note-ons at offset 0 until a call fails, for at most 100000 tries.
        while (accepted < 100000 && (status = midiEvent (unit.record, 0x90, 60, 100, 0)) == noErr)
            ++accepted;
        // The queue must stop with kAudio_MemFullError after more than 1000 events; a render must
        // then succeed and leave room for a note-off.
        checker.check (status == kAudio_MemFullError && accepted > 1000 && renderOnce (unit, 512.0) == noErr
                           && midiEvent (unit.record, 0x80, 60, 0, 0) == noErr,
                       "MIDI waiting for a render is bounded, and a render takes it",
                       juce::String (accepted) + " events taken before the queue was full");

        // Two threads send while this one renders.
        std::atomic<bool> done { false };
        std::atomic<int> unexpected { 0 };
        // Each sender alternates a note-on on its own channel, with note number and offset cycling
        // over i, and a system-exclusive message, until done is set.
        const auto send = [&] (int channel) {
            const UInt8 message[] { 0xf0, 0x7e, 0x7f, 0x06, 0x01, 0xf7 };
            for (int i = 0; ! done; ++i)
            {
                const auto noteOn = static_cast<UInt32> (0x90 | channel);
                const auto s1 = midiEvent (unit.record, noteOn, static_cast<UInt32> (i & 0x7f), 100, static_cast<UInt32> (i % 600));
                const auto s2 = sysEx (unit.record, message, sizeof (message));
                // A full queue is an allowed answer; any other failure is counted.
                for (auto s : { s1, s2 })
                    if (s != noErr && s != kAudio_MemFullError)
                        ++unexpected;
            }
        };

        // Senders on channels 0 and 1 run during 400 renders on this thread.
        std::thread first (send, 0), second (send, 1);
        bool rendered = true;
        for (int b = 0; b < 400; ++b)
            rendered = rendered && renderOnce (unit, b * 512.0) == noErr;
        // Setting done ends both loops, so the joins return.
        done = true;
        first.join();
        second.join();
        checker.check (rendered && unexpected == 0, "MIDI sent from two threads while rendering");

        unit.get<AudioUnitUninitializeProc> (kAudioUnitUninitializeSelect) (unit.record);
    }

    //==============================================================================
    void checkNonFiniteValues (Checker& checker, const Instance& unit, const std::vector<AudioUnitParameterID>& ids)
    {
        auto initialize = unit.get<AudioUnitInitializeProc> (kAudioUnitInitializeSelect);
        auto uninitialize = unit.get<AudioUnitUninitializeProc> (kAudioUnitUninitializeSelect);
        // NaN, both infinities, ±1e30 and the smallest denormal, each tried on every parameter.
        const float values[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(), 1.0e30f, -1.0e30f, std::numeric_limits<float>::denorm_min() };
        bool ok = initialize (unit.record) == noErr;
        juce::String detail;

        // Every continuous parameter half-way, so that vibrato, echo and reverb all run.
        for (auto id : ids)
        {
            AudioUnitParameterInfo info {};
            unit.getProperty (kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, id, &info, sizeof (info));
            // Parameters with the generic unit are set to 0.5; the others keep their values.
            if (info.unit == kAudioUnitParameterUnit_Generic)
                unit.setParameter (id, 0.5f);
        }

        for (auto id : ids)
        {
            AudioUnitParameterInfo info {};
            unit.getProperty (kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, id, &info, sizeof (info));

            for (auto value : values)
            {
                unit.setParameter (id, value);
                // The value read back must lie within the parameter's reported range; a stored NaN
                // fails both comparisons.
                const auto stored = unit.getParameter (id);

                // renderBlocks fills detail when it fails; the parameter's name, the value tried
                // and the value stored are added around it.
                if (! renderBlocks (unit, 2, 2, detail) || ! (stored >= info.minValue && stored <= info.maxValue))
                {
                    ok = false;
                    detail = juce::String (info.name) + " at " + juce::String (value) + ": " + detail + " value " + juce::String (stored);
                }

                // The default is put back and rendered, so one parameter's bad value cannot carry
                // into the next.
                unit.setParameter (id, info.defaultValue);
                if (! renderBlocks (unit, 2, 2, detail))
                    ok = false;
            }
        }

        checker.check (ok, "every parameter set to NaN, infinities, 1e30 and a denormal keeps its range and the output finite", detail);
        uninitialize (unit.record);
    }
} // namespace

//==============================================================================
void checkSelectors (Checker& checker, const Instance& unit)
{
    juce::StringArray wrong;

    // A selector is wrong when Lookup's answer disagrees with its row, whether that is a method
    // for ComplexRender, Process or ProcessMultiple or nothing for one of the others.
    for (const auto& row : selectorTable)
        if ((unit.record->Lookup (row.selector) != nullptr) != row.answered)
            wrong.add (row.name);

    checker.check (wrong.isEmpty(), "every standard selector is answered, but not ComplexRender, Process or ProcessMultiple",
                   wrong.joinIntoString (", "));
    // Selectors outside the table, 0x7777 and 0, must give nothing.
    checker.check (unit.record->Lookup (0x7777) == nullptr && unit.record->Lookup (0) == nullptr, "unknown selectors get nothing");
}

void checkHostSurface (Checker& checker, const Instance& unit, const std::vector<AudioUnitParameterID>& ids)
{
    // A continuous parameter, whose host value is its normalised value.
    auto continuous = ids.front();
    // Starts from the first id, so ids must not be empty, and takes the first parameter with the
    // generic unit if there is one.
    for (auto id : ids)
    {
        AudioUnitParameterInfo info {};
        unit.getProperty (kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, id, &info, sizeof (info));
        if (info.unit == kAudioUnitParameterUnit_Generic)
        {
            continuous = id;
            break;
        }
    }

    // Each check sets up the input it needs; those that initialize the instance uninitialize it
    // before returning, so the next one starts uninitialized.
    checkPropertyListeners (checker, unit);
    checkRenderNotifications (checker, unit);
    checkScheduledParameters (checker, unit, continuous);
    checkReportedChanges (checker, unit, continuous);
    checkMidi (checker, unit);
    checkNonFiniteValues (checker, unit, ids);
}

} // namespace auval
