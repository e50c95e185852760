/*
 * Tests the plugin processor's outward shell: its fixed answers to host queries, its single bus
 * pair and the layouts it takes, the defaults behind its parameter handles, the stored MvTarget,
 * the editor's size, and what prepareToPlay sets up. Each test builds its own processor, so no
 * test depends on another's state. One parameterised test runs the whole layout table.
 * HalvoraProcessorInspector reads the internal processing state so it can be compared before and
 * after prepareToPlay.
 */
#include "helpers/ParameterList.h"
#include "helpers/TestHelpers.h"
#include "HalvoraVocabulary.h"

#include <gtest/gtest.h>

using Layout = juce::AudioProcessor::BusesLayout;
using Set = juce::AudioChannelSet;

TEST (ProcessorShell, CapabilityAnswers)
{
    // createPluginFilter is the factory a host would call; the cast check proves it returns the
    // Halvora processor and not some other AudioProcessor.
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    ASSERT_NE (dynamic_cast<HalvoraAudioProcessor*> (processor.get()), nullptr);

    EXPECT_EQ (processor->getName(), "Halvora");
    EXPECT_EQ (processor->getNumPrograms(), 1);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    EXPECT_EQ (processor->getProgramName (0), "");
    // There is only one program, so any index, even 7, which is past the range, reads an empty
    // name.
    EXPECT_EQ (processor->getProgramName (7), "");
    EXPECT_FALSE (processor->acceptsMidi());
    EXPECT_FALSE (processor->producesMidi());
    EXPECT_FALSE (processor->isMidiEffect());
    EXPECT_EQ (processor->getTailLengthSeconds(), 0.0);
    EXPECT_EQ (processor->getLatencySamples(), 0);
    EXPECT_FALSE (processor->supportsDoublePrecisionProcessing());
    EXPECT_TRUE (processor->hasEditor());

    // Program changes and renames are accepted but ignored: the current program stays 0 and its
    // name stays empty.
    processor->setCurrentProgram (5);
    processor->changeProgramName (0, "x");
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    EXPECT_EQ (processor->getProgramName (0), "");
}

TEST (ProcessorShell, StartsStereoInStereoOut)
{
    HalvoraAudioProcessor processor;
    EXPECT_EQ (processor.getBusCount (true), 1);
    EXPECT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (processor.getMainBusNumOutputChannels(), 2);
    // The bus count is fixed: no input bus can be added and the output bus cannot be removed.
    EXPECT_FALSE (processor.canAddBus (true));
    EXPECT_FALSE (processor.canRemoveBus (false));
}

// One row of the layout table: a label printed on failure, the main input and output channel sets,
// and whether the processor should take that pair.
struct LayoutCase
{
    const char* name;
    Set in, out;
    bool accepted;
};

class BusLayouts : public testing::TestWithParam<LayoutCase>
{
};

TEST_P (BusLayouts, OnlyEqualMonoOrStereo)
{
    HalvoraAudioProcessor processor;
    const auto& c = GetParam();
    Layout layout;
    // Each layout has exactly one bus each way, which matches the processor's fixed bus count.
    layout.inputBuses.add (c.in);
    layout.outputBuses.add (c.out);
    EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted) << c.name;
}

// Only mono-to-mono and stereo-to-stereo are accepted; mismatched, disabled and multichannel pairs
// are refused.
const LayoutCase layoutCases[] {
    { "mono/mono", Set::mono(), Set::mono(), true },
    { "stereo/stereo", Set::stereo(), Set::stereo(), true },
    { "mono/stereo", Set::mono(), Set::stereo(), false },
    { "stereo/mono", Set::stereo(), Set::mono(), false },
    { "disabled/stereo", Set::disabled(), Set::stereo(), false },
    { "disabled/disabled", Set::disabled(), Set::disabled(), false },
    { "5.1/5.1", Set::create5point1(), Set::create5point1(), false },
    { "quad/quad", Set::quadraphonic(), Set::quadraphonic(), false },
};

INSTANTIATE_TEST_SUITE_P (Table, BusLayouts, testing::ValuesIn (layoutCases));

TEST (ProcessorShell, RefusedLayoutLeavesTheCurrentOne)
{
    HalvoraAudioProcessor processor;
    Layout surround;
    surround.inputBuses.add (Set::create5point1());
    surround.outputBuses.add (Set::create5point1());
    // The 5.1 layout is refused and the stereo layout stays, so there are still two output
    // channels; the mono pair that follows is taken and the count drops to 1.
    EXPECT_FALSE (processor.setBusesLayout (surround));
    EXPECT_EQ (processor.getMainBusNumOutputChannels(), 2);

    Layout mono;
    mono.inputBuses.add (Set::mono());
    mono.outputBuses.add (Set::mono());
    EXPECT_TRUE (processor.setBusesLayout (mono));
    EXPECT_EQ (processor.getMainBusNumOutputChannels(), 1);
}

TEST (ProcessorShell, RawValueHandlesReadTheDefaults)
{
    HalvoraAudioProcessor processor;
    // Every row of the shared parameter table must have an atomic handle in the value tree state,
    // and that handle must read the row's default before anything is set.
    for (const auto& row : testutil::parameterRows())
    {
        auto* raw = processor.apvts.getRawParameterValue (row.id);
        ASSERT_NE (raw, nullptr) << row.id;
        EXPECT_EQ (raw->load(), row.defaultValue) << row.id;
    }
}

TEST (ProcessorShell, MvTargetStartsAtNoneAndStoresWhatItIsGiven)
{
    HalvoraAudioProcessor processor;
    EXPECT_EQ (processor.getActiveMvTarget(), HalvoraAudioProcessor::MvTarget::none);

    processor.setActiveMvTarget (HalvoraAudioProcessor::MvTarget::keyButton);
    EXPECT_EQ (static_cast<int> (processor.getActiveMvTarget()), 3);

    // The editor window coming and going does not touch it.
    delete processor.createEditor();
    EXPECT_EQ (static_cast<int> (processor.getActiveMvTarget()), 3);
}

TEST (ProcessorShell, EditorIsAFixed1200By600Window)
{
    HalvoraAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 1200);
    EXPECT_EQ (editor->getHeight(), 600);
    EXPECT_FALSE (editor->isResizable());
}

TEST (ProcessorShell, PrepareSizesTheProcessingState)
{
    HalvoraAudioProcessor processor;
    // The inspector reads the processor's private processing state, so the values before and after
    // prepareToPlay can be compared.
    HalvoraProcessorInspector state (processor);

    EXPECT_EQ (state.currentSampleRate(), 44100.0);
    EXPECT_EQ (state.analysisBuffer().getNumChannels(), 0);
    EXPECT_EQ (state.echoBuffer().getNumSamples(), 0);
    EXPECT_EQ (state.reverbParams().roomSize, 0.5f);

    // Prepared at 48000 Hz with 512-sample blocks, the analysis buffer gets 2 channels of 1024
    // samples and the echo buffer 2 channels of 48000 samples, one second at this rate; the write
    // position, tone state and pitch readings all start at zero.
    processor.prepareToPlay (48000.0, 512);

    EXPECT_EQ (state.currentSampleRate(), 48000.0);
    EXPECT_EQ (state.analysisBuffer().getNumChannels(), 2);
    EXPECT_EQ (state.analysisBuffer().getNumSamples(), 1024);
    EXPECT_EQ (state.echoBuffer().getNumChannels(), 2);
    EXPECT_EQ (state.echoBuffer().getNumSamples(), 48000);
    EXPECT_EQ (state.echoWritePos(), 0);
    EXPECT_EQ (state.toneState(), std::vector<float> (2, 0.0f));
    EXPECT_EQ (state.lastDetectedHz(), 0.0f);
    EXPECT_EQ (state.smoothedHz(), 0.0f);

    const auto& rp = state.reverbParams();
    // prepareToPlay also sets the reverb parameters, moving room size from 0.5 to 0.6.
    EXPECT_EQ (rp.roomSize, 0.6f);
    EXPECT_EQ (rp.damping, 0.4f);
    EXPECT_EQ (rp.wetLevel, 1.0f);
    EXPECT_EQ (rp.dryLevel, 1.0f);
    EXPECT_EQ (rp.width, 1.0f);
    EXPECT_EQ (rp.freezeMode, 0.0f);

    // releaseResources keeps the echo buffer at its prepared size.
    processor.releaseResources();
    EXPECT_EQ (state.echoBuffer().getNumSamples(), 48000);
}
