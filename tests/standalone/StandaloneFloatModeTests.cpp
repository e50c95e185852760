// The standalone app's floating-point mode: its player (the framework's AudioProcessorPlayer,
// which the app's audio device calls) runs the processor on the device's thread and sets no
// mode of its own. After a burst of noise the output rings down to silence without a
// subnormal sample, and the device's thread keeps the mode it had.

#include "PluginProcessor.h"
#include "helpers/FloatModeProbe.h"
#include "helpers/TestHelpers.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <gtest/gtest.h>

namespace
{

/** An open stereo device at 48 kHz with blocks of 512, as the player asks it before it starts. */
class StereoDevice final : public juce::AudioIODevice
{
public:
    StereoDevice()
        : juce::AudioIODevice ("test device", "test")
    {
    }

    juce::StringArray getOutputChannelNames() override { return { "out 1", "out 2" }; }
    juce::StringArray getInputChannelNames() override { return { "in 1", "in 2" }; }
    juce::Array<double> getAvailableSampleRates() override { return { 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { blockSize }; }
    int getDefaultBufferSize() override { return blockSize; }
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override {}
    bool isOpen() override { return true; }
    void start (juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return true; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return blockSize; }
    double getCurrentSampleRate() override { return 48000.0; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return 3; }
    juce::BigInteger getActiveInputChannels() const override { return 3; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    static constexpr int blockSize = 512;
};

/** The processor as the standalone app makes it: its wrapper type says who calls it. */
std::unique_ptr<HalvoraAudioProcessor> makeStandaloneProcessor()
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    auto processor = std::make_unique<HalvoraAudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

} // namespace

TEST (StandaloneFloatMode, NoSubnormalSampleReachesTheDeviceAndTheThreadKeepsItsMode)
{
    constexpr int blockSize = StereoDevice::blockSize;
    constexpr int numSamples = 188 * blockSize;
    const auto input = testutil::makeBurstThenSilence (2, numSamples, 48000.0);

    auto processor = makeStandaloneProcessor();
    ASSERT_EQ (processor->wrapperType, juce::AudioProcessor::wrapperType_Standalone);
    juce::AudioProcessorPlayer player;
    player.setProcessor (processor.get());
    StereoDevice device;
    player.audioDeviceAboutToStart (&device);

    const testutil::ThreadWithoutFlush plainDeviceThread;
    const auto modeBefore = testutil::threadFloatMode();
    juce::AudioBuffer<float> played (2, numSamples);

    for (int start = 0; start < numSamples; start += blockSize)
    {
        const float* ins[] { input.getReadPointer (0, start), input.getReadPointer (1, start) };
        float* outs[] { played.getWritePointer (0, start), played.getWritePointer (1, start) };
        player.audioDeviceIOCallbackWithContext (ins, 2, outs, 2, blockSize, {});
        ASSERT_EQ (testutil::threadFloatMode(), modeBefore) << "after the block at " << start;
    }

    player.audioDeviceStopped();
    player.setProcessor (nullptr);

    EXPECT_EQ (testutil::countSubnormal (played), 0);
    EXPECT_EQ (testutil::firstDifference (played, testutil::renderThroughRenderer (input, 48000.0, { "-q", "--block", "512" })), -1);
}
