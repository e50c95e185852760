// The VST3 plug-in's floating-point mode, on a small host of ours that sets none (as some
// hosts do not): after a burst of noise the output rings down to silence without handing a
// subnormal sample to the host, and the host's thread keeps the mode it had.

#include "Vst3MiniHost.h"
#include "helpers/FloatModeProbe.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Steinberg;

namespace
{

TEST (Vst3FloatMode, NoSubnormalSampleReachesTheHostAndTheThreadKeepsItsMode)
{
    constexpr int32 blockSize = 512;
    constexpr double sampleRate = 48000.0;
    constexpr int numSamples = 96000;
    const auto burst = testutil::burstThenSilence (numSamples, sampleRate);

    const testutil::ThreadWithoutFlush plainHost;
    const auto modeBefore = testutil::threadFloatMode();

    vst3host::RunningProcessor plugin (HALVORA_VST3_BINARY, Vst::SpeakerArr::kStereo, sampleRate, blockSize);
    ASSERT_TRUE (plugin.isRunning());

    std::vector<float> in[2], out[2];
    float* inPointers[2];
    float* outPointers[2];
    int subnormal = 0;

    for (int start = 0; start + blockSize <= numSamples; start += blockSize)
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            in[ch].assign (burst.begin() + start, burst.begin() + start + blockSize);
            out[ch].assign (blockSize, 0.0f);
            inPointers[ch] = in[ch].data();
            outPointers[ch] = out[ch].data();
        }

        ASSERT_EQ (plugin.process (inPointers, outPointers, 2, blockSize), kResultOk);
        ASSERT_EQ (testutil::threadFloatMode(), modeBefore) << "after the block at " << start;

        for (const auto& channel : out)
            subnormal += testutil::countSubnormal (channel.data(), blockSize);
    }

    EXPECT_EQ (subnormal, 0);
}

} // namespace
