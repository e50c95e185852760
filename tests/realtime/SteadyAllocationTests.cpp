// Halvora Steady's blocks on the host's audio thread: collecting, processing full blocks and
// playing them out, in host calls of any length, through changes of range (and so of block
// length), allocates nothing; its buffers are sized for the longest block when activated.

#include "AllocationCounter.h"
#include "helpers/TestHelpers.h"
#include "hosting/PluginCore.h"

#include "HalvoraVocabulary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST (SteadyAllocations, NoneWhateverTheHostCallsAndTheRange)
{
    halvora::PluginCore core (halvora::PluginCore::Blocks::steady);
    testutil::setPlain (core.getProcessor(), halvora::ParamID::morvel, 1.0f);
    testutil::setPlain (core.getProcessor(), halvora::ParamID::delayMix, 40.0f);
    testutil::setPlain (core.getProcessor(), halvora::ParamID::reverbMix, 40.0f);
    core.takeOnTargetMessage (3, false);
    core.activate (96000.0, 256);

    constexpr std::uint32_t longest = 8192;
    std::vector<float> channels[2];

    for (auto& channel : channels)
    {
        channel.resize (longest);

        for (std::uint32_t i = 0; i < longest; ++i)
            channel[i] = 0.4f * std::sin (0.011f * static_cast<float> (i));
    }

    float* io[] { channels[0].data(), channels[1].data() };
    core.run (io, 2, io, 2, 4096); // the first blocks after activation may settle the framework's lazies

    for (int range = 0; range < static_cast<int> (halvora::vocalRanges.size()); ++range)
    {
        // The parameter as a host's value reaches it; the stage reads it at the next block.
        testutil::param (core.getProcessor(), halvora::ParamID::range).setValue (static_cast<float> (range) / 4.0f);

        for (const std::uint32_t frames : { 1u, 64u, 333u, 4096u, longest })
        {
            AllocationCounter::start();
            core.run (io, 2, io, 2, frames);
            EXPECT_EQ (AllocationCounter::stop(), 0) << "a call of " << frames << " frames in range " << range;
        }
    }
}
