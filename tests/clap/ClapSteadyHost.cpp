// Halvora Steady through the CLAP door, loaded from Halvora.clap as a host loads it: at every
// host buffer size its output is halvora-render --block N's delayed by N, to the bit; it
// reports N as its latency in activate() and asks for a restart when the range changes N.

#include "clap/ClapTestHost.h"
#include "helpers/TestHelpers.h"

#include "HalvoraVocabulary.h"
#include "dsp/stages/PitchTracking.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace
{
using claphost::Host;
using claphost::InputEvents;
using claphost::Instance;

constexpr const char* steadyId = "org.halvora.halvora-steady";
constexpr clap_id rangeId = 7, morvelId = 6; // the rows of the parameter table

const clap_plugin_factory_t* factory()
{
    static const auto* const f = claphost::factoryOf (claphost::loadEntry (HALVORA_CLAP_BINARY));
    return f;
}

struct Hosted
{
    Host host;
    Instance plugin { factory(), host, steadyId };
};

/** The range and full correction strength set as a host sets them before it activates. */
void chooseRange (Instance& plugin, int range)
{
    InputEvents events;
    events.add (rangeId, range);
    events.add (morvelId, 1.0);
    plugin.flush (events);
}

/** `input` then `tail` frames of silence in process calls of the given lengths, cycled. */
juce::AudioBuffer<float> play (Instance& plugin, const juce::AudioBuffer<float>& input, int tail, const std::vector<int>& lengths)
{
    const auto channels = input.getNumChannels();
    juce::AudioBuffer<float> in (channels, input.getNumSamples() + tail), out (channels, input.getNumSamples() + tail);
    in.clear();

    for (int ch = 0; ch < channels; ++ch)
        in.copyFrom (ch, 0, input, ch, 0, input.getNumSamples());

    for (int start = 0, call = 0; start < in.getNumSamples(); ++call)
    {
        const auto n = std::min (lengths[static_cast<std::size_t> (call) % lengths.size()], in.getNumSamples() - start);
        std::vector<float*> ins, outs;

        for (int ch = 0; ch < channels; ++ch)
        {
            ins.push_back (in.getWritePointer (ch, start));
            outs.push_back (out.getWritePointer (ch, start));
        }

        plugin.process (ins, outs, static_cast<std::uint32_t> (n), InputEvents {});
        start += n;
    }

    return out;
}

struct SteadyCase
{
    const char* name;
    double rate;
    int channels;
    int range;
};

void PrintTo (const SteadyCase& c, std::ostream* os)
{
    *os << c.name;
}

class ClapSteadyMatchesTheRenderer : public testing::TestWithParam<SteadyCase>
{
};

TEST_P (ClapSteadyMatchesTheRenderer, AtEveryHostBufferDelayedByTheBlock)
{
    const auto& c = GetParam();
    const auto n = halvora::wholeRangeBlock (c.range, c.rate);
    const auto input = testutil::makeTestSignal (c.channels, 5 * n, c.rate, 8);
    const auto rendered = testutil::renderThroughRenderer (
        input, c.rate,
        { "-q", "--block", juce::String (n), "-p", juce::String ("range=") + halvora::rangeNames[static_cast<std::size_t> (c.range)], "-p",
          "morvel=1" });

    std::mt19937 random (5);
    std::vector<int> randomLengths (48);
    for (auto& length : randomLengths)
        length = std::uniform_int_distribution<int> (1, 4096) (random);

    for (const auto& lengths : std::vector<std::vector<int>> { { 1 }, { 7 }, { 64 }, { 128 }, { 333 }, { n }, { 4096 }, randomLengths })
    {
        SCOPED_TRACE ("process calls of " + std::to_string (lengths.front()) + (lengths.size() > 1 ? " and on, at random" : ""));
        Hosted h;
        ASSERT_TRUE (h.plugin.isLoaded());
        chooseRange (h.plugin, c.range);
        ASSERT_TRUE (h.plugin.activate (c.rate, 4096));
        ASSERT_EQ (h.plugin.latency->get (h.plugin.plugin), static_cast<std::uint32_t> (n));

        const auto played = play (h.plugin, input, n, lengths);
        juce::AudioBuffer<float> delayed (c.channels, input.getNumSamples());

        for (int ch = 0; ch < c.channels; ++ch)
            delayed.copyFrom (ch, 0, played, ch, n, input.getNumSamples());

        EXPECT_EQ (testutil::firstDifference (delayed, rendered), -1);
        EXPECT_EQ (h.host.restartRequests, 0) << "the range did not change";
    }
}

const SteadyCase steadyCases[] {
    { "SopranoAt48000", 48000.0, 2, 0 },
    { "AltoAt48000", 48000.0, 2, 1 },
    { "TenorAt48000", 48000.0, 2, 2 },
    { "BaritoneAt48000", 48000.0, 2, 3 },
    { "BassAt48000", 48000.0, 2, 4 },
    { "BassAt44100Mono", 44100.0, 1, 4 },
    { "BassAt96000", 96000.0, 2, 4 },
    { "SopranoAt96000Mono", 96000.0, 1, 0 },
};

INSTANTIATE_TEST_SUITE_P (Hosts, ClapSteadyMatchesTheRenderer, testing::ValuesIn (steadyCases),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
// CLAP lets a plug-in report a new latency only inside activate(): Halvora Steady tells the
// host its block there, and when a change of range changes the block it asks for a restart
// (once), after which activate() tells the host the new block.
TEST (ClapSteadyLatency, ReportedInActivateAndAgainAfterARestartForANewRange)
{
    Hosted h;
    ASSERT_TRUE (h.plugin.isLoaded());
    ASSERT_TRUE (h.plugin.activate (48000.0, 512));
    EXPECT_EQ (h.plugin.latency->get (h.plugin.plugin), 512u) << "Soprano, the default range";
    EXPECT_EQ (h.host.latencyChanges, 1);

    InputEvents toBass;
    toBass.add (rangeId, 4.0);
    std::vector<float> left (256), right (256);
    h.plugin.process ({ left.data(), right.data() }, { left.data(), right.data() }, 256, toBass);
    h.plugin.process ({ left.data(), right.data() }, { left.data(), right.data() }, 256, InputEvents {});
    EXPECT_EQ (h.host.restartRequests, 1);

    // The host restarts the plug-in, as it was asked.
    h.plugin.plugin->stop_processing (h.plugin.plugin);
    h.plugin.plugin->deactivate (h.plugin.plugin);
    ASSERT_TRUE (h.plugin.activate (48000.0, 512));
    EXPECT_EQ (h.plugin.latency->get (h.plugin.plugin), 2048u);
    EXPECT_EQ (h.host.latencyChanges, 2);

    h.plugin.process ({ left.data(), right.data() }, { left.data(), right.data() }, 256, InputEvents {});
    EXPECT_EQ (h.host.restartRequests, 1) << "no second restart for the same block";
}

// One state for both plug-ins: what Halvora saves, Halvora Steady opens, and back, every
// value kept and the bytes saved again the same.
TEST (ClapSteadyState, OpensWhatHalvoraSavedAndBack)
{
    Host hostA, hostB;
    Instance halvora (factory(), hostA, "org.halvora.halvora");
    Instance steady (factory(), hostB, steadyId);
    ASSERT_TRUE (halvora.isLoaded() && steady.isLoaded());

    InputEvents settings;
    settings.add (rangeId, 3.0);
    settings.add (morvelId, 0.25);
    settings.add (1, -7.5); // gain
    halvora.flush (settings);
    const auto saved = halvora.save();
    ASSERT_FALSE (saved.empty());

    claphost::InStream in (saved);
    ASSERT_TRUE (steady.state->load (steady.plugin, &in.stream));

    for (const clap_id id : { rangeId, morvelId, clap_id { 1 } })
        EXPECT_EQ (steady.value (id), halvora.value (id)) << "parameter " << id;

    EXPECT_EQ (steady.save(), saved);
}

// Halvora itself has no latency and never asks for a restart.
TEST (ClapSteadyLatency, HalvoraReportsNone)
{
    Host host;
    Instance plugin (factory(), host, "org.halvora.halvora");
    ASSERT_TRUE (plugin.activate (48000.0, 512));
    EXPECT_EQ (plugin.latency->get (plugin.plugin), 0u);
    EXPECT_EQ (host.latencyChanges, 0);
}

} // namespace
