// MIDI through the Audio Unit layer: waiting events bounded, each render taking its share,
// every kind of event as its bytes, and reset and uninitialise dropping what waits.

#include "audiounit/AudioUnitHost.h"

#include <gtest/gtest.h>

#include <limits>

using testhost::HostedUnit;

namespace
{

// Fills the MIDI queue without rendering until it refuses, then drains it over several renders.
TEST (AudioUnitMidi, WaitingEventsAreBoundedAndEachRenderTakesItsShare)
{
    HostedUnit unit;
    ASSERT_EQ (unit.start(), noErr);
    const auto midiEvent = unit.method<MusicDeviceMIDIEventProc> (kMusicDeviceMIDIEventSelect);

    // Nothing renders: a note-on takes 3 bytes and an 8-byte header in the queue.
    int accepted = 0;
    OSStatus status = noErr;
    // Offset 5000 lies far beyond any 512-frame slice; the 100000 cap ends the loop if the queue
    // never fills.
    while (accepted < 100000 && (status = midiEvent (&unit.interface(), 0x90, 60, 100, 5000)) == noErr)
        ++accepted;

    EXPECT_EQ (status, kAudio_MemFullError);
    // Each note-on costs 11 bytes, so the count is the capacity divided by 11 with the remainder
    // dropped: a capacity of 1100 bytes would accept 100.
    EXPECT_EQ (accepted, MidiEventQueue::capacity / 11);

    int delivered = 0;
    // At most maxEventsPerRender leave per render, so a full queue spreads over several blocks;
    // the 100-block cap bounds the loop.
    for (int block = 0; delivered < accepted && block < 100; ++block)
    {
        ASSERT_EQ (unit.render (512), noErr);
        const auto& midi = unit.object().getLastRenderedMidi();
        EXPECT_LE (midi.getNumEvents(), MidiEventQueue::maxEventsPerRender);
        delivered += midi.getNumEvents();

        // An offset beyond the slice lands on its last frame.
        for (const auto metadata : midi)
            ASSERT_EQ (metadata.samplePosition, 511);
    }

    EXPECT_EQ (delivered, accepted);
    // With the queue drained, an offset of 7, inside the slice, keeps its position.
    EXPECT_EQ (midiEvent (&unit.interface(), 0x80, 60, 0, 7), noErr);
    ASSERT_EQ (unit.render (512), noErr);
    ASSERT_EQ (unit.object().getLastRenderedMidi().getNumEvents(), 1);
    EXPECT_EQ ((*unit.object().getLastRenderedMidi().begin()).samplePosition, 7);
}

TEST (AudioUnitMidi, EveryKindOfEventArrivesAsItsMidiBytes)
{
    HostedUnit unit;
    ASSERT_EQ (unit.start(), noErr);
    const UInt8 sysex[] { 0xf0, 0x7e, 0x7f, 0x06, 0x01, 0xf7 };
    MIDIEventList list {};
    list.protocol = 1;
    list.numPackets = 1;
    list.packet[0].wordCount = 1;
    list.packet[0].words[0] = 0x20b10740; // MIDI 1.0 controller 7 to 64 on channel 2
    NoteInstanceID noteId = 0;
    // Pitch 64 becomes the note number; the NaN velocity becomes 0 in both the note-on and the
    // note-off.
    const MusicDeviceNoteParams params { 2, 64.0f, std::numeric_limits<float>::quiet_NaN() };

    ASSERT_EQ (unit.method<MusicDeviceMIDIEventProc> (kMusicDeviceMIDIEventSelect) (&unit.interface(), 0xc3, 5, 99, 10), noErr);
    ASSERT_EQ (unit.method<MusicDeviceMIDIEventProc> (kMusicDeviceMIDIEventSelect) (&unit.interface(), 0x45, 5, 99, 10), noErr);
    // The list is delivered at offset 20.
    ASSERT_EQ (unit.method<MusicDeviceMIDIEventListProc> (kMusicDeviceMIDIEventListSelect) (&unit.interface(), 20, &list), noErr);
    ASSERT_EQ (unit.method<MusicDeviceSysExProc> (kMusicDeviceSysExSelect) (&unit.interface(), sysex, sizeof (sysex)), noErr);
    // Group 1 becomes MIDI channel 1, so the note-on at offset 30 has status 0x91; the returned
    // noteId lets StopNote find pitch 64 again.
    ASSERT_EQ (unit.method<MusicDeviceStartNoteProc> (kMusicDeviceStartNoteSelect) (&unit.interface(), 0, 1, &noteId, 30, &params), noErr);
    ASSERT_EQ (unit.method<MusicDeviceStopNoteProc> (kMusicDeviceStopNoteSelect) (&unit.interface(), 1, noteId, 40), noErr);
    ASSERT_EQ (unit.render (512), noErr);

    // Pairs of sample position and bytes, in the order the render delivered them.
    std::vector<std::pair<int, std::vector<juce::uint8>>> got;
    for (const auto metadata : unit.object().getLastRenderedMidi())
        got.emplace_back (metadata.samplePosition, std::vector<juce::uint8> (metadata.data, metadata.data + metadata.numBytes));

    // The byte 0x45 starts no message and is passed over; a NaN velocity reads as 0.
    const std::vector<std::pair<int, std::vector<juce::uint8>>> expected {
        { 0, { 0xf0, 0x7e, 0x7f, 0x06, 0x01, 0xf7 } }, { 10, { 0xc3, 5 } }, { 20, { 0xb1, 7, 64 } }, { 30, { 0x91, 64, 0 } }, { 40, { 0x81, 64, 0 } }
    };
    // The system-exclusive message comes first at position 0 although it was sent after the other
    // events, since that call takes no offset.
    EXPECT_EQ (got, expected);
}

TEST (AudioUnitMidi, ResetAndUninitialiseDropWhatIsWaiting)
{
    HostedUnit unit;
    ASSERT_EQ (unit.start(), noErr);
    const auto midiEvent = unit.method<MusicDeviceMIDIEventProc> (kMusicDeviceMIDIEventSelect);

    // A note-on waiting when Reset is called must not reach the next render.
    midiEvent (&unit.interface(), 0x90, 60, 100, 0);
    unit.method<AudioUnitResetProc> (kAudioUnitResetSelect) (&unit.interface(), kAudioUnitScope_Global, 0);
    ASSERT_EQ (unit.render (512), noErr);
    EXPECT_EQ (unit.object().getLastRenderedMidi().getNumEvents(), 0);

    midiEvent (&unit.interface(), 0x90, 60, 100, 0);
    // Uninitialise drops the waiting note 60; only note 62, sent after the unit is initialised
    // again, reaches the render.
    unit.method<AudioUnitUninitializeProc> (kAudioUnitUninitializeSelect) (&unit.interface());
    unit.method<AudioUnitInitializeProc> (kAudioUnitInitializeSelect) (&unit.interface());
    midiEvent (&unit.interface(), 0x90, 62, 100, 0);
    ASSERT_EQ (unit.render (512), noErr);
    ASSERT_EQ (unit.object().getLastRenderedMidi().getNumEvents(), 1);
    // Byte 1 of a note-on is its note number, which tells the surviving event apart from the
    // dropped one.
    EXPECT_EQ ((*unit.object().getLastRenderedMidi().begin()).data[1], 62);
}

} // namespace
