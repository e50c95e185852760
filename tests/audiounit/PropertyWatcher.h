/*
 * A listening host for a HostedUnit. It registers one static callback for each property in
 * `watched` when built, and removes those same registrations when destroyed. It passes itself as
 * user data, so the removal can target its own registrations. Each callback checks that it came
 * from this unit and appends the property, scope and element to `calls`. take() hands over what
 * was heard since the last take().
 */
#pragma once

#include "audiounit/AudioUnitHost.h"

#include <gtest/gtest.h>

#include <ostream>
#include <utility>
#include <vector>

namespace testhost
{

/** One property-listener call a host heard: which property, on which scope and element. */
struct PropertyCall
{
    AudioUnitPropertyID id;
    AudioUnitScope scope;
    AudioUnitElement element;

    // Field-by-field equality, so vectors of calls can be compared with EXPECT_EQ.
    bool operator== (const PropertyCall& o) const { return id == o.id && scope == o.scope && element == o.element; }
};

// Lets gtest print a call in a failure message.
inline std::ostream& operator<< (std::ostream& os, const PropertyCall& c)
{
    return os << "{" << c.id << ", " << c.scope << ", " << c.element << "}";
}

/** A host that listens to every property the layer can change, and keeps what it heard. */
struct PropertyWatcher
{
    // `this` is the listener's user data, so the watcher's address must not change while it is
    // registered.
    explicit PropertyWatcher (HostedUnit& u)
        : unit (u)
    {
        auto add = unit.method<AudioUnitAddPropertyListenerProc> (kAudioUnitAddPropertyListenerSelect);
        for (auto id : watched)
            add (&unit.interface(), id, &heard, this);
    }

    ~PropertyWatcher()
    {
        // Removal with user data takes off only the registrations made with this watcher's
        // pointer.
        auto remove = unit.method<AudioUnitRemovePropertyListenerWithUserDataProc> (kAudioUnitRemovePropertyListenerWithUserDataSelect);
        for (auto id : watched)
            remove (&unit.interface(), id, &heard, this);
    }

    static void heard (void* userData, AudioUnit from, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element)
    {
        auto& self = *static_cast<PropertyWatcher*> (userData);
        // Every call must come from the instance this watcher listens to.
        EXPECT_EQ (from, self.unit.instance());
        self.calls.push_back ({ id, scope, element });
    }

    // Swaps in an empty vector, so each take() returns only the calls heard since the previous
    // one.
    std::vector<PropertyCall> take() { return std::exchange (calls, {}); }

    static constexpr AudioUnitPropertyID watched[] {
        kAudioUnitProperty_ClassInfo, kAudioUnitProperty_SampleRate, kAudioUnitProperty_ParameterList,
        kAudioUnitProperty_ParameterInfo, kAudioUnitProperty_StreamFormat, kAudioUnitProperty_ElementCount,
        kAudioUnitProperty_Latency, kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitProperty_TailTime,
        kAudioUnitProperty_BypassEffect, kAudioUnitProperty_SetRenderCallback, kAudioUnitProperty_FactoryPresets,
        kAudioUnitProperty_PresentPreset, kAudioUnitProperty_SupportedNumChannels
    };

    HostedUnit& unit;
    std::vector<PropertyCall> calls;
};

} // namespace testhost
