// Halvora Steady's blocks of its own, driven through the plug-in core as a format layer
// drives it: at every host buffer size its output is halvora-render --block N's, delayed by
// N, to the bit; N is the block that covers the whole range; the latency follows the range.

#include "helpers/TestHelpers.h"
#include "helpers/TestSignals.h"
#include "hosting/PluginCore.h"

#include "HalvoraVocabulary.h"
#include "dsp/stages/PitchTracking.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using halvora::PluginCore;

namespace
{

constexpr int keyTarget = 3; // the ON target "key": correction to the key and scale

/** A steady core at `rate` with the range chosen and the correction on, at its fullest. */
std::unique_ptr<PluginCore> steadyCore (double rate, int range, std::uint32_t hostMaximum)
{
    auto core = std::make_unique<PluginCore> (PluginCore::Blocks::steady);
    testutil::setPlain (core->getProcessor(), halvora::ParamID::range, static_cast<float> (range));
    testutil::setPlain (core->getProcessor(), halvora::ParamID::morvel, 1.0f);
    core->takeOnTargetMessage (keyTarget, false);
    core->activate (rate, hostMaximum);
    return core;
}

/** `input`, then `tail` frames of silence, through the core in calls of the given lengths
    (cycled), each call's input and output in one buffer, as hosts that process in place do.
*/
juce::AudioBuffer<float> play (PluginCore& core, const juce::AudioBuffer<float>& input, int tail, const std::vector<int>& callLengths)
{
    const auto channels = input.getNumChannels();
    juce::AudioBuffer<float> io (channels, input.getNumSamples() + tail);
    io.clear();

    for (int ch = 0; ch < channels; ++ch)
        io.copyFrom (ch, 0, input, ch, 0, input.getNumSamples());

    for (int start = 0, call = 0; start < io.getNumSamples(); ++call)
    {
        const auto count = std::min (callLengths[static_cast<std::size_t> (call) % callLengths.size()], io.getNumSamples() - start);
        std::vector<float*> pointers;

        for (int ch = 0; ch < channels; ++ch)
            pointers.push_back (io.getWritePointer (ch, start));

        core.run (pointers.data(), static_cast<std::uint32_t> (channels), pointers.data(), channels, static_cast<std::uint32_t> (count));
        start += count;
    }

    return io;
}

struct SteadyCase
{
    double rate;
    int channels;
    int range;
};

void PrintTo (const SteadyCase& c, std::ostream* os)
{
    *os << c.rate << " Hz, " << c.channels << " channels, " << halvora::rangeNames[static_cast<std::size_t> (c.range)];
}

class SteadyMatchesTheRenderer : public testing::TestWithParam<SteadyCase>
{
};

std::vector<SteadyCase> everyCase()
{
    std::vector<SteadyCase> cases;

    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
        for (const auto channels : { 1, 2 })
            for (int range = 0; range < static_cast<int> (halvora::vocalRanges.size()); ++range)
                cases.push_back ({ rate, channels, range });

    return cases;
}

} // namespace

//==============================================================================
TEST_P (SteadyMatchesTheRenderer, AtEveryHostBufferDelayedByTheBlock)
{
    const auto& c = GetParam();
    const auto n = halvora::wholeRangeBlock (c.range, c.rate);
    const auto input = testutil::makeTestSignal (c.channels, 6 * n, c.rate, static_cast<juce::uint32> (c.range + 1));
    const auto rendered = testutil::renderThroughRenderer (
        input, c.rate,
        { "-q", "--block", juce::String (n), "-p", juce::String ("range=") + halvora::rangeNames[static_cast<std::size_t> (c.range)],
          "-p", "morvel=1", "--on", "key" });

    std::mt19937 random (static_cast<unsigned> (c.range * 7 + c.channels));
    std::vector<int> randomLengths (64);
    for (auto& length : randomLengths)
        length = std::uniform_int_distribution<int> (1, 4096) (random);

    const std::vector<std::vector<int>> hostBuffers { { 1 }, { 7 }, { 64 }, { 128 }, { 333 }, { n }, { 4096 }, randomLengths };

    for (const auto& lengths : hostBuffers)
    {
        SCOPED_TRACE ("host calls of " + std::to_string (lengths.front()) + (lengths.size() > 1 ? " and on, at random" : ""));
        auto core = steadyCore (c.rate, c.range, static_cast<std::uint32_t> (*std::max_element (lengths.begin(), lengths.end())));
        ASSERT_EQ (core->latency(), static_cast<std::uint32_t> (n));

        const auto played = play (*core, input, n, lengths);
        juce::AudioBuffer<float> delayed (c.channels, input.getNumSamples());

        for (int ch = 0; ch < c.channels; ++ch)
        {
            EXPECT_EQ (played.getMagnitude (ch, 0, n), 0.0f) << "the first block plays silence";
            delayed.copyFrom (ch, 0, played, ch, n, input.getNumSamples());
        }

        EXPECT_EQ (testutil::firstDifference (delayed, rendered), -1);
    }
}

INSTANTIATE_TEST_SUITE_P (RatesChannelsRanges, SteadyMatchesTheRenderer, testing::ValuesIn (everyCase()),
                          [] (const testing::TestParamInfo<SteadyCase>& param) {
                              return std::string (halvora::rangeNames[static_cast<std::size_t> (param.param.range)]) + "At"
                                   + std::to_string (static_cast<int> (param.param.rate)) + (param.param.channels == 1 ? "Mono" : "Stereo");
                          });

//==============================================================================
// The whole-range block, worked out by hand from each range's lowest pitch: the longest
// period searched is rate / lowest, rounded half away from zero; twice it, up to a power of
// two. Bass at 48 kHz: 48000 / 82.4 = 582.5, so 583; 1166; 2048.
TEST (SteadyBlock, IsTheWholeRangeBlockAtTheCommonRates)
{
    const std::pair<double, std::array<int, 5>> table[] {
        { 44100.0, { 512, 512, 1024, 1024, 2048 } },
        { 48000.0, { 512, 512, 1024, 1024, 2048 } },
        { 96000.0, { 1024, 1024, 2048, 2048, 4096 } },
    };

    for (const auto& [rate, blocks] : table)
        for (int range = 0; range < 5; ++range)
        {
            EXPECT_EQ (halvora::wholeRangeBlock (range, rate), blocks[static_cast<std::size_t> (range)]) << rate << " Hz, range " << range;

            auto core = steadyCore (rate, range, 512);
            EXPECT_EQ (core->latency(), static_cast<std::uint32_t> (blocks[static_cast<std::size_t> (range)]));
        }
}

// At every rate a format allows, the block is a power of two holding twice the longest
// period searched, and half of it would not.
TEST (SteadyBlock, HoldsTwiceTheLongestPeriodAtAnyRate)
{
    for (double rate = 1000.0; rate <= 768000.0; rate *= 1.37)
        for (int range = 0; range < 5; ++range)
        {
            const auto block = halvora::wholeRangeBlock (range, rate);
            const auto longest = halvora::PitchDetector::lagWindow (1 << 30, rate, range).maxLag;
            EXPECT_EQ (block & (block - 1), 0) << rate << " Hz, range " << range;
            EXPECT_GE (block, 2 * longest);
            EXPECT_TRUE (block == 1 || block / 2 < std::max (2 * longest, halvora::shortestDetectingBlock (range, rate).value_or (1)));
            EXPECT_LE (block, 65536);
        }
}

// A change of range takes effect at the next block: the latency becomes the new range's
// block, and the stage starts again from silence.
TEST (SteadyBlock, FollowsTheRangeAtTheNextBlock)
{
    constexpr double rate = 48000.0;
    auto core = steadyCore (rate, 0, 256);
    ASSERT_EQ (core->latency(), 512u);

    const auto input = testutil::makeTestSignal (2, 512, rate, 5);
    play (*core, input, 0, { 200 });
    testutil::setPlain (core->getProcessor(), halvora::ParamID::range, 4.0f);
    EXPECT_EQ (core->latency(), 512u) << "a block under way keeps its length";

    const auto after = play (*core, input, 0, { 1 });
    EXPECT_EQ (core->latency(), 2048u);
    EXPECT_EQ (after.getMagnitude (0, 0, 512), 0.0f);
}

// Reset empties the stage: what follows is silence for a block, as after activation.
TEST (SteadyBlock, StartsFromSilenceAfterReset)
{
    constexpr double rate = 44100.0;
    auto core = steadyCore (rate, 1, 512);
    const auto input = testutil::makeTestSignal (2, 2048, rate, 6);
    play (*core, input, 0, { 300 });
    core->reset();

    juce::AudioBuffer<float> silence (2, 512);
    silence.clear();
    EXPECT_EQ (play (*core, silence, 0, { 64 }).getMagnitude (0, 512), 0.0f);
}

// The reason for Halvora Steady: a Bass voice at 48 kHz in a host's 128-frame buffers. A
// tone on A# (116.54 Hz), which C major leaves out, lies between its A (110 Hz) and B
// (123.47 Hz). Halvora finds no pitch in blocks that short; Halvora Steady finds it and
// moves it to A, the first of the two nearest.
TEST (SteadyBlock, CorrectsABassVoiceInShortHostBuffers)
{
    constexpr double rate = 48000.0;
    constexpr int frames = 48000;
    juce::AudioBuffer<float> tone (1, frames);

    for (int i = 0; i < frames; ++i)
        tone.setSample (0, i, 0.5f * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 116.54 * i / rate)));

    for (const auto blocks : { PluginCore::Blocks::host, PluginCore::Blocks::steady })
    {
        PluginCore core (blocks);
        testutil::setPlain (core.getProcessor(), halvora::ParamID::range, 4.0f);
        testutil::setPlain (core.getProcessor(), halvora::ParamID::morvel, 1.0f);
        core.takeOnTargetMessage (keyTarget, false);
        core.activate (rate, 128);
        play (core, tone, 0, { 128 });

        const auto& report = core.getProcessor().getLastBlockPitch();

        if (blocks == PluginCore::Blocks::host)
        {
            EXPECT_EQ (report.detectedHz, 0.0f) << "Halvora finds no Bass pitch in 128 frames";
        }
        else
        {
            EXPECT_NEAR (report.detectedHz, 116.54f, 1.0f);
            EXPECT_NEAR (report.targetHz, 110.0f, 1.0f);
        }
    }
}
