// The plug-in core under the LV2 and CLAP layers, driven as a format layer drives it: the
// prepared block, a host's run in pieces, the channels a host hands over, the parameter
// door, and save and restore.

#include "helpers/TestHelpers.h"
#include "helpers/TestSignals.h"
#include "hosting/HostBlock.h"
#include "hosting/PluginCore.h"

#include <gtest/gtest.h>

#include <vector>

using halvora::PluginCore;

namespace
{

/** `core` run over `input` (its channels as the host's inputs) in runs of `runLength`. */
juce::AudioBuffer<float> runInRuns (PluginCore& core, const juce::AudioBuffer<float>& input, int numInputs, int numChannels,
                                    int runLength)
{
    // Cleared first, so any frame the core leaves unwritten reads as zero.
    juce::AudioBuffer<float> output (numChannels, input.getNumSamples());
    output.clear();

    for (int start = 0; start < input.getNumSamples(); start += runLength)
    {
        // The last run can be shorter. For example, 6000 frames in runs of 256 give 23 full runs
        // and then one of 112.
        const auto count = std::min (runLength, input.getNumSamples() - start);
        std::vector<const float*> in;
        std::vector<float*> out;

        // With numInputs 0, the vector stays empty, as for a host that hands over no inputs.
        for (int ch = 0; ch < numInputs; ++ch)
            in.push_back (input.getReadPointer (ch, start));

        for (int ch = 0; ch < numChannels; ++ch)
            out.push_back (output.getWritePointer (ch, start));

        // Each run's pointers start at `start`, so the core sees buffers that begin part-way into
        // the whole signal.
        core.run (in.data(), static_cast<std::uint32_t> (numInputs), out.data(), numChannels, static_cast<std::uint32_t> (count));
    }

    return output;
}

} // namespace

//==============================================================================
struct PreparedBlockCase
{
    // hostMaximum is what activate is given; prepared is what getPreparedBlock must report
    // afterwards.
    std::uint32_t hostMaximum, prepared;
};

class PreparedBlock : public testing::TestWithParam<PreparedBlockCase>
{
};

TEST_P (PreparedBlock, IsTheHostsLongestBlockWithinOneToTheLimit)
{
    PluginCore core;
    EXPECT_FALSE (core.isActive());
    core.activate (48000.0, GetParam().hostMaximum);
    EXPECT_TRUE (core.isActive());
    EXPECT_EQ (core.getPreparedBlock(), GetParam().prepared);
}

// A zero maximum is raised to 1, and anything above largestHostBlock, up to the 32-bit maximum, is
// clamped down to it.
INSTANTIATE_TEST_SUITE_P (Table, PreparedBlock,
                          testing::Values (PreparedBlockCase { 0, 1 }, PreparedBlockCase { 1, 1 }, PreparedBlockCase { 512, 512 },
                                           PreparedBlockCase { halvora::largestHostBlock, halvora::largestHostBlock },
                                           PreparedBlockCase { halvora::largestHostBlock + 1, halvora::largestHostBlock },
                                           PreparedBlockCase { 0xffffffffu, halvora::largestHostBlock }));

//==============================================================================
TEST (PluginCore, ARunLongerThanThePreparedBlockSoundsAsThePiecesRunOneByOne)
{
    constexpr double rate = 44100.0;
    const auto input = testutil::makeTestSignal (2, 6000, rate, 4);

    PluginCore whole, pieces;
    whole.activate (rate, 256);
    pieces.activate (rate, 256);
    // Both cores get the same delay mix, so they differ only in the lengths of the runs they are
    // fed.
    testutil::setPlain (whole.getProcessor(), "delayMix", 40.0f);
    testutil::setPlain (pieces.getProcessor(), "delayMix", 40.0f);

    // 1000 frames at once are four pieces of 256 and one of 232, as 256-frame runs give.
    const auto fromLongRuns = runInRuns (whole, input, 2, 2, 1000);
    const auto fromPieces = runInRuns (pieces, input, 2, 2, 256);
    // -1 means the two outputs match bit for bit across both channels.
    EXPECT_EQ (testutil::firstDifference (fromLongRuns, fromPieces), -1);
}

TEST (PluginCore, OneInputFeedsBothSidesAndNoInputIsSilence)
{
    constexpr double rate = 44100.0;
    const auto mono = testutil::makeTestSignal (1, 2048, rate, 5);
    juce::AudioBuffer<float> both (2, mono.getNumSamples());
    both.copyFrom (0, 0, mono, 0, 0, mono.getNumSamples());
    both.copyFrom (1, 0, mono, 0, 0, mono.getNumSamples());

    // Three separate cores, each with its own processing state, so no run disturbs another.
    PluginCore fromOne, fromTwo, fromNone;

    for (auto* core : { &fromOne, &fromTwo, &fromNone })
        core->activate (rate, 512);

    // One input must give the same result on both outputs as that signal handed over on two
    // channels.
    EXPECT_EQ (testutil::firstDifference (runInRuns (fromOne, mono, 1, 2, 512), runInRuns (fromTwo, both, 2, 2, 512)), -1);

    // With zero inputs, the output must be exact silence.
    const auto silent = runInRuns (fromNone, both, 0, 2, 512);
    EXPECT_EQ (silent.getMagnitude (0, silent.getNumSamples()), 0.0f);
}

TEST (PluginCore, InactiveItTouchesNothing)
{
    PluginCore core;
    std::vector<float> in (64, 0.5f), out (64, 7.0f);
    const float* inputs[] { in.data(), in.data() };
    float* outputs[] { out.data(), out.data() };
    // This core is never activated, so run must leave the output untouched; the 7.0 fill shows any
    // write.
    core.run (inputs, 2, outputs, 2, 64);
    EXPECT_EQ (out, std::vector<float> (64, 7.0f));
}

//==============================================================================
TEST (PluginCore, TheDoorsValuePlaysAtOnceAndReachesTheSavedStateOnceSaved)
{
    PluginCore core;
    const auto gain = halvora::parameterIndex (halvora::ParamID::gain);
    // The value is stored in plain units at the parameter's host index.
    core.parameters().store (gain, -7.5);

    // The parameter object holds it for the next block; the value-tree state hears of it
    // only when the core publishes, which saving does first.
    EXPECT_EQ (testutil::getPlain (core.getProcessor(), "gain"), -7.5f);
    EXPECT_NE (static_cast<float> (core.getProcessor().apvts.state.getChildWithProperty ("id", "gain").getProperty ("value")), -7.5f);

    const auto saved = core.save();
    EXPECT_EQ (static_cast<float> (core.getProcessor().apvts.state.getChildWithProperty ("id", "gain").getProperty ("value")), -7.5f);

    PluginCore restored;
    // canRestore is checked first, as a format layer would check before restoring.
    ASSERT_TRUE (PluginCore::canRestore (saved.getData(), saved.getSize()));
    restored.restore (saved.getData(), saved.getSize());
    EXPECT_EQ (testutil::getPlain (restored.getProcessor(), "gain"), -7.5f);
}

TEST (PluginCore, AStateItCannotReadIsRefusedWhole)
{
    const std::string notAState = "not a state";
    EXPECT_FALSE (PluginCore::canRestore (notAState.data(), notAState.size()));
    // A null pointer with zero size is refused as well.
    EXPECT_FALSE (PluginCore::canRestore (nullptr, 0));
}

TEST (PluginCore, AnOnTargetQuestionIsAnsweredOnceWithTheTargetItPlays)
{
    PluginCore core;
    EXPECT_FALSE (core.pendingOnTargetAnswer());

    core.takeOnTargetMessage (3, true);
    ASSERT_TRUE (core.pendingOnTargetAnswer());
    // The pending answer carries the target 3 that the message gave.
    EXPECT_EQ (*core.pendingOnTargetAnswer(), 3);

    // Marking it answered clears it, so the answer is sent once only.
    core.onTargetAnswered();
    EXPECT_FALSE (core.pendingOnTargetAnswer());
}
