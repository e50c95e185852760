// The Audio Unit layer's render under a host that sets no floating-point mode: after a burst
// of noise the output rings down to silence without a subnormal sample, the render thread
// keeps the mode it had, and the sound is halvora-render's to the bit.

#include "audiounit/AudioUnitHost.h"
#include "helpers/FloatModeProbe.h"
#include "helpers/TestHelpers.h"

#include <gtest/gtest.h>

TEST (AudioUnitFloatMode, NoSubnormalSampleReachesTheHostAndTheThreadKeepsItsMode)
{
    constexpr int blockSize = 512;
    constexpr int numSamples = 96 * blockSize;
    const auto input = testutil::makeBurstThenSilence (2, numSamples, 44100.0);
    const testutil::ThreadWithoutFlush plainHost;
    const auto modeBefore = testutil::threadFloatMode();

    testhost::HostedUnit unit;
    unit.useSignal (input);
    ASSERT_EQ (unit.start (2, blockSize), noErr);

    juce::AudioBuffer<float> played (2, numSamples);

    for (int start = 0; start < numSamples; start += blockSize)
    {
        ASSERT_EQ (unit.render (blockSize, start), noErr);
        ASSERT_EQ (testutil::threadFloatMode(), modeBefore) << "after the render at " << start;

        for (int ch = 0; ch < 2; ++ch)
            played.copyFrom (ch, start, unit.output()[static_cast<size_t> (ch)].data(), blockSize);
    }

    EXPECT_EQ (testutil::countSubnormal (played), 0);
    EXPECT_EQ (testutil::firstDifference (played, testutil::renderThroughRenderer (input, 44100.0, { "-q", "--block", "512" })), -1);
}
