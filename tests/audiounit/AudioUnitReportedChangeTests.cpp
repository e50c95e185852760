// The parameter changes the Audio Unit layer reports to its host: gestures around a drag and a
// box's choice, each control its own parameter, restored states and their preset.

#include "editor/EditorFixture.h"
#include "audiounit/AudioUnitHost.h"
#include "audiounit/PropertyWatcher.h"

#include "HalvoraVocabulary.h"

#include <gtest/gtest.h>

namespace ParamID = halvora::ParamID;

using testhost::HostedUnit;
using testhost::PropertyCall;
using testhost::PropertyWatcher;

namespace
{

// Maps the string parameter id to the numeric id the Audio Unit layer reports events with.
AudioUnitParameterID idOf (const char* id) { return HalvoraAudioUnit::parameterIdFor (id); }

/** The events of `events` in order, as (kind, parameter) pairs. */
std::vector<std::pair<AudioUnitEventType, AudioUnitParameterID>> sequenceOf (const std::vector<AudioUnitEvent>& events)
{
    // Keeps only each event's kind and parameter, so sequences compare on order and identity
    // alone. Unit, scope and element are checked apart.
    std::vector<std::pair<AudioUnitEventType, AudioUnitParameterID>> result;
    for (const auto& e : events)
        result.emplace_back (e.mEventType, e.mArgument.mParameter.mParameterID);
    return result;
}

/** An instance with its window open, as a host has it after opening the editor. */
class ReportedChanges : public testing::Test
{
protected:
    // createEditor hands over a raw pointer, which the unique_ptr now owns. The dynamic_cast
    // yields null for any other editor type, and the ASSERT then stops the test. takeEvents at the
    // end discards whatever opening the editor reported, so each test sees only its own events.
    void SetUp() override
    {
        editor.reset (dynamic_cast<HalvoraAudioProcessorEditor*> (unit.object().getProcessor().createEditor()));
        ASSERT_NE (editor, nullptr);
        inspector = std::make_unique<HalvoraEditorInspector> (*editor);
        testhost::takeEvents();
    }

    // The inspector was built on the editor, so it is released first. Both go before unit, which
    // was declared first and is destroyed last.
    void TearDown() override
    {
        inspector.reset();
        editor.reset();
    }

    HostedUnit unit;
    std::unique_ptr<HalvoraAudioProcessorEditor> editor;
    std::unique_ptr<HalvoraEditorInspector> inspector;
};

TEST_F (ReportedChanges, DraggingAKnobIsAGestureWithTheValuesInside)
{
    // The drag starts at 75,75 and moves up 50 then 75 more pixels. Each event also carries start.
    auto& knob = inspector->slider ("gainKnob");
    const juce::Point<float> start (75.0f, 75.0f), up (75.0f, 25.0f), further (75.0f, 0.0f);

    knob.mouseDown (mouseEvent (knob, start, start));
    knob.mouseDrag (mouseEvent (knob, up, start, 1, true));
    knob.mouseDrag (mouseEvent (knob, further, start, 1, true));
    knob.mouseUp (mouseEvent (knob, further, start, 1, true));

    // takeEvents drains what was reported so far, which SetUp and the empty check below rely on.
    const auto events = testhost::takeEvents();
    const auto gain = idOf (ParamID::gain);
    using Seq = decltype (sequenceOf (events));
    // The press alone reports only the gesture's start. Each drag step adds one value change, and
    // the release ends the gesture, all for gain.
    EXPECT_EQ (sequenceOf (events), (Seq { { kAudioUnitEvent_BeginParameterChangeGesture, gain },
                                           { kAudioUnitEvent_ParameterValueChange, gain },
                                           { kAudioUnitEvent_ParameterValueChange, gain },
                                           { kAudioUnitEvent_EndParameterChangeGesture, gain } }));

    // Every event names this instance, the global scope and element 0.
    for (const auto& e : events)
    {
        EXPECT_EQ (e.mArgument.mParameter.mAudioUnit, unit.instance());
        EXPECT_EQ (e.mArgument.mParameter.mScope, kAudioUnitScope_Global);
        EXPECT_EQ (e.mArgument.mParameter.mElement, 0u);
    }

    // What the host then reads is the value the knob set: 0.5 + 75 / 250 of the range.
    EXPECT_NEAR (unit.getParameter (ParamID::gain), 0.8f, 1.0e-4f);
}

TEST_F (ReportedChanges, ChoosingFromABoxIsAGestureOfOneValue)
{
    // Sync notification makes the choice and its report happen before the next line reads the
    // events.
    inspector->box ("keyBox").setSelectedItemIndex (7, juce::sendNotificationSync);

    const auto key = idOf (ParamID::key);
    using Seq = decltype (sequenceOf ({}));
    EXPECT_EQ (sequenceOf (testhost::takeEvents()), (Seq { { kAudioUnitEvent_BeginParameterChangeGesture, key },
                                                           { kAudioUnitEvent_ParameterValueChange, key },
                                                           { kAudioUnitEvent_EndParameterChangeGesture, key } }));
    // Key's host value is the chosen item's index, 7.
    EXPECT_EQ (unit.getParameter (ParamID::key), 7.0f);
}

// Setting a slider from code reports exactly one value change with no gesture around it, as the
// size check of 1 shows. For boxes only the value change is counted, since a box's choice also
// brings gesture events.
TEST_F (ReportedChanges, EveryControlReportsItsOwnParameter)
{
    for (const auto* control : { "formantKnob", "gainKnob", "vibRateKnob", "vibDepthKnob", "morvelKnob", "delayFader", "reverbFader" })
    {
        const auto* id = HalvoraEditorInspector::parameterOf (control).id;
        auto& slider = inspector->slider (control);
        // A quarter of the way along each slider's own range, whatever its units.
        slider.setValue (slider.getMinimum() + 0.25 * (slider.getMaximum() - slider.getMinimum()), juce::sendNotificationSync);
        const auto events = testhost::takeEvents();
        EXPECT_EQ (events.size(), 1u) << control;
        EXPECT_EQ (testhost::countEvents (events, kAudioUnitEvent_ParameterValueChange, idOf (id)), 1) << control;
    }

    for (const auto* control : { "rangeBox", "voiceBox", "keyBox", "scaleBox" })
    {
        const auto* id = HalvoraEditorInspector::parameterOf (control).id;
        inspector->box (control).setSelectedItemIndex (1, juce::sendNotificationSync);
        EXPECT_EQ (testhost::countEvents (testhost::takeEvents(), kAudioUnitEvent_ParameterValueChange, idOf (id)), 1) << control;
    }
}

TEST_F (ReportedChanges, ARestoredStateReportsTheParametersItMovedAndThePreset)
{
    // Saved before the host moves gain and scale, so restoring it moves exactly those two back.
    const auto saved = unit.savePreset();
    unit.setParameter (ParamID::gain, 0.9f);
    unit.setParameter (ParamID::scale, 3.0f);
    ASSERT_TRUE (testhost::takeEvents().empty()); // the host's own changes are not echoed

    // Made after the host's own changes, so it hears only the restore.
    PropertyWatcher watcher (unit);
    ASSERT_EQ (unit.restorePreset (saved), noErr);

    const auto events = testhost::takeEvents();
    // Exactly two events: one value change each for gain and scale, and nothing for parameters the
    // restore left where they were.
    EXPECT_EQ (events.size(), 2u);
    EXPECT_EQ (testhost::countEvents (events, kAudioUnitEvent_ParameterValueChange, idOf (ParamID::gain)), 1);
    EXPECT_EQ (testhost::countEvents (events, kAudioUnitEvent_ParameterValueChange, idOf (ParamID::scale)), 1);
    EXPECT_EQ (watcher.take(), (std::vector<PropertyCall> { { kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0 },
                                                            { kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0 } }));

    // The knob shows the restored value too.
    EXPECT_NEAR (inspector->slider ("gainKnob").getValue(), 0.0, 1.0e-6);
}

// setStateInformation is called on the processor directly, without the preset property. The moved
// parameter is still reported, as a bare value change with no gesture.
TEST_F (ReportedChanges, ARestoreThroughTheProcessorItselfIsReportedToo)
{
    juce::MemoryBlock state;
    unit.object().getProcessor().getStateInformation (state);
    unit.setParameter (ParamID::morvel, 0.1f);

    // Only morvel differs from the saved state, so it is the only event expected.
    unit.object().getProcessor().setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    EXPECT_EQ (sequenceOf (testhost::takeEvents()),
               (decltype (sequenceOf ({})) { { kAudioUnitEvent_ParameterValueChange, idOf (ParamID::morvel) } }));
}

} // namespace
