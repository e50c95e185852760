// The VST3 plug-in's audio as hosts hand it over, on a small host of ours (the SDK's
// interface headers alone): a stereo arrangement, and a mono one for which the host still
// passes the plug-in's full stereo buses, as Ardour 7 does on a mono track. The agreed
// channel must carry the processed sound either way; a channel outside the arrangement
// is cleared.

#include "Vst3MiniHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Steinberg;

namespace
{
constexpr int32 blockSize = 512;
constexpr double sampleRate = 48000.0;

struct BusCase
{
    const char* name;
    Vst::SpeakerArrangement arrangement;
    bool secondChannelCarriesSound;
};

void PrintTo (const BusCase& c, std::ostream* os)
{
    *os << c.name;
}

float peakOf (const std::vector<float>& samples)
{
    float peak = 0.0f;

    for (const auto s : samples)
        peak = std::max (peak, std::abs (s));

    return peak;
}

class Vst3HostBuses : public testing::TestWithParam<BusCase>
{
};

TEST_P (Vst3HostBuses, TheAgreedChannelsCarryTheSound)
{
    const auto& c = GetParam();
    vst3host::RunningProcessor plugin (HALVORA_VST3_BINARY, c.arrangement, sampleRate, blockSize);
    ASSERT_TRUE (plugin.isRunning());
    EXPECT_EQ (plugin.arrangementAnswer(), kResultTrue);

    // The host's buses hold two channels whatever it agreed to, a sine in each.
    std::vector<float> in[2], out[2];
    float* inPointers[2];
    float* outPointers[2];

    for (int ch = 0; ch < 2; ++ch)
    {
        in[ch].assign (blockSize, 0.0f);
        out[ch].assign (blockSize, 1.0f);
        inPointers[ch] = in[ch].data();
        outPointers[ch] = out[ch].data();
    }

    float firstPeak = 0.0f, secondPeak = 0.0f;

    for (int block = 0; block < 8; ++block)
    {
        for (auto& channel : in)
            for (int i = 0; i < blockSize; ++i)
                channel[static_cast<size_t> (i)] = 0.25f * std::sin (0.06f * static_cast<float> (i + block * blockSize));

        ASSERT_EQ (plugin.process (inPointers, outPointers, 2, blockSize), kResultOk);
        firstPeak = peakOf (out[0]);
        secondPeak = peakOf (out[1]);
    }

    EXPECT_GT (firstPeak, 0.05f);

    if (c.secondChannelCarriesSound)
        EXPECT_GT (secondPeak, 0.0f);
    else
        EXPECT_EQ (secondPeak, 0.0f);
}

INSTANTIATE_TEST_SUITE_P (Arrangements, Vst3HostBuses,
                          testing::Values (BusCase { "Stereo", Vst::SpeakerArr::kStereo, true },
                                           BusCase { "MonoWithStereoBuffers", Vst::SpeakerArr::kMono, false }),
                          [] (const testing::TestParamInfo<BusCase>& param) { return std::string (param.param.name); });

} // namespace
