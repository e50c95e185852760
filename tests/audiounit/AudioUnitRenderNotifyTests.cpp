// The Audio Unit layer's render notifications: called before and after each render with its
// arguments, told of a failed render, removed ones never called again, their list bounded.

#include "audiounit/AudioUnitHost.h"

#include <gtest/gtest.h>

using testhost::HostedUnit;

namespace
{

struct NotifyCall
{
    AudioUnitRenderActionFlags flags;
    bool hasTime;       // the time stamp lives only as long as the render call,
    Float64 sampleTime; // so the call is logged with a copy of what it said
    UInt32 bus, frames;
    AudioBufferList* data;
};

struct NotifyLog
{
    static OSStatus notify (void* userData, AudioUnitRenderActionFlags* flags, const AudioTimeStamp* time, UInt32 bus, UInt32 frames,
                            AudioBufferList* data)
    {
        const auto sampleTime = time != nullptr ? time->mSampleTime : 0.0;
        static_cast<NotifyLog*> (userData)->calls.push_back ({ *flags, time != nullptr, sampleTime, bus, frames, data });
        return noErr;
    }

    std::vector<NotifyCall> calls;
};

constexpr auto phaseBits = kAudioUnitRenderAction_PreRender | kAudioUnitRenderAction_PostRender | kAudioUnitRenderAction_PostRenderError;

TEST (RenderNotifications, BeforeAndAfterEachRenderWithItsArguments)
{
    HostedUnit unit;
    ASSERT_EQ (unit.start(), noErr);
    auto add = unit.method<AudioUnitAddRenderNotifyProc> (kAudioUnitAddRenderNotifySelect);
    NotifyLog log;

    // Added twice, called once, as the base keeps each notification once.
    ASSERT_EQ (add (&unit.interface(), &NotifyLog::notify, &log), noErr);
    ASSERT_EQ (add (&unit.interface(), &NotifyLog::notify, &log), noErr);

    for (UInt32 frames : { 512u, 64u, 1156u })
    {
        log.calls.clear();
        ASSERT_EQ (unit.render (frames, 1000.0), noErr);
        ASSERT_EQ (log.calls.size(), 2u);
        EXPECT_EQ (log.calls[0].flags & phaseBits, kAudioUnitRenderAction_PreRender);
        EXPECT_EQ (log.calls[1].flags & phaseBits, kAudioUnitRenderAction_PostRender);

        for (const auto& call : log.calls)
        {
            EXPECT_EQ (call.frames, frames);
            EXPECT_EQ (call.bus, 0u);
            EXPECT_EQ (call.data, unit.outputList());
            ASSERT_TRUE (call.hasTime);
            EXPECT_EQ (call.sampleTime, 1000.0);
        }
    }
}

TEST (RenderNotifications, AFailedRenderSaysSoAfterwardsAndARefusedOneCallsNothing)
{
    HostedUnit unit;
    ASSERT_EQ (unit.start(), noErr);
    NotifyLog log;
    unit.method<AudioUnitAddRenderNotifyProc> (kAudioUnitAddRenderNotifySelect) (&unit.interface(), &NotifyLog::notify, &log);

    // Too long a slice is refused before anything is called, as in the base.
    EXPECT_EQ (unit.render (4096), kAudioUnitErr_TooManyFramesToProcess);
    EXPECT_TRUE (log.calls.empty());

    const AURenderCallback noConnection = [] (void*, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32,
                                              AudioBufferList*) -> OSStatus { return kAudioUnitErr_NoConnection; };
    const AURenderCallbackStruct failing { noConnection, nullptr };
    unit.setProperty (kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, &failing, sizeof (failing));
    EXPECT_EQ (unit.render (512), kAudioUnitErr_NoConnection);
    ASSERT_EQ (log.calls.size(), 2u);
    EXPECT_EQ (log.calls[0].flags & phaseBits, kAudioUnitRenderAction_PreRender);
    EXPECT_EQ (log.calls[1].flags & phaseBits, kAudioUnitRenderAction_PostRender | kAudioUnitRenderAction_PostRenderError);
}

TEST (RenderNotifications, RemovedOnesAreNotCalledAndTheListIsBounded)
{
    HostedUnit unit;
    ASSERT_EQ (unit.start(), noErr);
    auto add = unit.method<AudioUnitAddRenderNotifyProc> (kAudioUnitAddRenderNotifySelect);
    auto remove = unit.method<AudioUnitRemoveRenderNotifyProc> (kAudioUnitRemoveRenderNotifySelect);
    std::vector<NotifyLog> logs (RenderNotifyList::capacity + 1);

    for (size_t i = 0; i < RenderNotifyList::capacity; ++i)
        ASSERT_EQ (add (&unit.interface(), &NotifyLog::notify, &logs[i]), noErr);

    EXPECT_EQ (add (&unit.interface(), &NotifyLog::notify, &logs.back()), kAudio_MemFullError);

    // Removing one of the same function leaves the others with their own user data.
    EXPECT_EQ (remove (&unit.interface(), &NotifyLog::notify, &logs[3]), noErr);
    EXPECT_EQ (remove (&unit.interface(), &NotifyLog::notify, &logs.back()), noErr);
    ASSERT_EQ (unit.render (512), noErr);

    for (size_t i = 0; i < logs.size(); ++i)
        EXPECT_EQ (logs[i].calls.size(), (i == 3 || i == logs.size() - 1) ? 0u : 2u) << i;
}

} // namespace
