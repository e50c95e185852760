// The CLAP validator's audio processing tests (its src/tests/plugin_instance/processing.rs):
// blocks of 512 at 44.1 kHz unless a test says otherwise, every call checked by the host
// (ValidatorHost.h): no unwritten, non-finite or subnormal output, nothing written past the
// block or into an input, a channel flagged constant quiet.

#include "ValidatorTest.h"

#include <chrono>

using namespace clapvalidator;

namespace
{
constexpr std::uint32_t bufferSize = 512;

/** `blocks` blocks of white noise in one activation, the buffers in place or not. */
void processNoise (bool inPlace)
{
    Loaded l;
    ASSERT_TRUE (l.ok()) << l.error();
    Buffers buffers (l.plugin, bufferSize, inPlace);
    ASSERT_EQ (buffers.error(), "");
    auto random = newRandom();

    Activation activation (l.plugin, 44100.0, bufferSize);
    activation.run ([&] (Activation& a) {
        for (int i = 0; i < 5; ++i)
        {
            buffers.fillNoise (random);
            a.process (buffers, { bufferSize, {}, nullptr, false });
        }
    });

    EXPECT_EQ (problemsOf (activation), "");
    EXPECT_EQ (breaches (l.host), "");
}
} // namespace

// "Processes random audio through the plugin with its default parameter values and tests
// whether the output does not contain any non-finite or subnormal values. Uses out-of-place
// audio processing."
TEST (ClapValidator, process_audio_basic_out_of_place)
{
    processNoise (false);
}

// The same "for buses that support it": Halvora's input and output name each other as
// in-place pair, so they share one buffer.
TEST (ClapValidator, process_audio_basic_in_place)
{
    processNoise (true);
}

// "Processes random audio through the plugin with its default parameter values two times:
// without and with denormals as the input." The validator warns when the second takes twice
// as long; here both runs must give valid output, and the times are recorded, not judged.
TEST (ClapValidator, process_audio_denormals)
{
    Loaded l;
    ASSERT_TRUE (l.ok()) << l.error();
    Buffers buffers (l.plugin, bufferSize, false);
    ASSERT_FALSE (buffers.inputs.empty());
    auto random = newRandom();

    const auto timed = [&] (bool tiny) {
        const auto start = std::chrono::steady_clock::now();
        Activation activation (l.plugin, 44100.0, bufferSize);
        activation.run ([&] (Activation& a) {
            for (int i = 0; i < 50; ++i)
            {
                tiny ? buffers.fillTiny (random) : buffers.fillNoise (random);
                a.process (buffers, { bufferSize, {}, nullptr, true });
            }
        });
        EXPECT_EQ (problemsOf (activation), "");
        return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    };

    const auto noise = timed (false);
    const auto denormals = timed (true);
    RecordProperty ("denormal_time_ratio", std::to_string (denormals / noise));
    EXPECT_EQ (breaches (l.host), "");
}

// "Processes random audio through the plugin with its default parameter values while
// setting the constant mask on silent blocks, and tests whether the output does not contain
// any non-finite or subnormal values and that the plugin sets the constant mask correctly":
// one block of zeros, one of noise, then 38 silent blocks whose ring-down is where subnormal
// numbers would appear.
TEST (ClapValidator, process_sleep_constant_mask)
{
    Loaded l;
    ASSERT_TRUE (l.ok()) << l.error();
    Buffers buffers (l.plugin, bufferSize, false);
    auto random = newRandom();

    Activation activation (l.plugin, 44100.0, bufferSize);
    activation.run ([&] (Activation& a) {
        a.process (buffers, { bufferSize, {}, nullptr, false });
        buffers.fillNoise (random);
        a.process (buffers, { bufferSize, {}, nullptr, false });

        for (int i = 3; i <= 40; ++i)
        {
            buffers.fillSilence();
            a.process (buffers, { bufferSize, {}, nullptr, false });
        }
    });

    EXPECT_EQ (problemsOf (activation), "");
    EXPECT_EQ (breaches (l.host), "");
}

// "Processes random audio through the plugin with its default parameter values while
// checking if the output is consistent with the returned process status": quiet and active
// stretches of ten blocks each; a plug-in that said it sleeps must give quiet output.
TEST (ClapValidator, process_sleep_process_status)
{
    Loaded l;
    ASSERT_TRUE (l.ok()) << l.error();
    Buffers buffers (l.plugin, bufferSize, false);
    auto random = newRandom();
    std::string sleepingButNotQuiet;

    Activation activation (l.plugin, 44100.0, bufferSize);
    activation.run ([&] (Activation& a) {
        bool sleeping = false;

        for (const bool active : { false, true, false, true, false, false })
        {
            for (int i = 0; i < 10; ++i)
            {
                active ? buffers.fillNoise (random) : buffers.fillSilence();
                const auto status = a.process (buffers, { bufferSize, {}, nullptr, false });

                if (sleeping && ! active)
                    for (const auto& port : buffers.outputs)
                        for (auto* channel : port.pointers)
                            if (! isQuiet (std::vector<float> (channel, channel + bufferSize)))
                                sleepingButNotQuiet = "the plug-in slept but its output was not quiet";

                const auto allConstant = [&buffers] {
                    return std::all_of (buffers.outputs.begin(), buffers.outputs.end(), [] (const auto& port) {
                        const auto all = (std::uint64_t { 1 } << port.buffer.channel_count) - 1;
                        return (port.buffer.constant_mask & all) == all;
                    });
                };

                // Halvora has no tail extension: TAIL would be a fault of its own.
                if (status == CLAP_PROCESS_TAIL)
                    sleepingButNotQuiet = "the plug-in returned CLAP_PROCESS_TAIL without the tail extension";

                sleeping = status == CLAP_PROCESS_SLEEP || (status == CLAP_PROCESS_CONTINUE_IF_NOT_QUIET && allConstant());
            }
        }
    });

    EXPECT_EQ (sleepingButNotQuiet, "");
    EXPECT_EQ (problemsOf (activation), "");
    EXPECT_EQ (breaches (l.host), "");
}

// "...while trying different sample rates ranging from 1kHz to 768kHz, including
// fractional rates": an activation per rate, five blocks of noise in each.
TEST (ClapValidator, process_varying_sample_rates)
{
    Loaded l;
    ASSERT_TRUE (l.ok()) << l.error();
    Buffers buffers (l.plugin, bufferSize, false);
    auto random = newRandom();

    for (const double rate : { 8000.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0, 384000.0, 768000.0, 1234.5678, 12345.678,
                               45678.901, 123456.78 })
    {
        Activation activation (l.plugin, rate, bufferSize);
        activation.run ([&] (Activation& a) {
            for (int i = 0; i < 5; ++i)
            {
                buffers.fillNoise (random);
                a.process (buffers, { bufferSize, {}, nullptr, false });
            }
        });
        EXPECT_EQ (problemsOf (activation), "") << "at " << rate << " Hz";
    }

    EXPECT_EQ (breaches (l.host), "");
}

// "...while trying different maximum block sizes ranging from 1 to 16k, including
// non-power-of-two ones": an activation per size, min(16384 / size, 5) blocks of it.
TEST (ClapValidator, process_varying_block_sizes)
{
    Loaded l;
    ASSERT_TRUE (l.ok()) << l.error();
    auto random = newRandom();

    for (const std::uint32_t size : { 1u, 256u, 1024u, 4096u, 16384u, 1536u, 10u, 17u, 2027u })
    {
        Buffers buffers (l.plugin, size, false);
        Activation activation (l.plugin, 44100.0, size);
        activation.run ([&] (Activation& a) {
            for (std::uint32_t i = 0; i < std::min (16384u / size, 5u); ++i)
            {
                buffers.fillNoise (random);
                a.process (buffers, { size, {}, nullptr, false });
            }
        });
        EXPECT_EQ (problemsOf (activation), "") << "with blocks of " << size;
    }

    EXPECT_EQ (breaches (l.host), "");
}

// "...with maximum block size of 2048 while randomizing block sizes for each process call":
// 20 calls, each 2 to 2048 frames (or 1, one time in five), in buffers of 2048 whose frames
// past the block must stay untouched.
TEST (ClapValidator, process_random_block_sizes)
{
    Loaded l;
    ASSERT_TRUE (l.ok()) << l.error();
    Buffers buffers (l.plugin, 2048, false);
    auto random = newRandom();

    Activation activation (l.plugin, 44100.0, 2048);
    activation.run ([&] (Activation& a) {
        for (int i = 0; i < 20; ++i)
        {
            const auto frames = std::uniform_int_distribution<int> (0, 4) (random) > 0
                                  ? static_cast<std::uint32_t> (std::uniform_int_distribution<int> (2, 2048) (random))
                                  : 1u;
            buffers.fillNoise (random);
            a.process (buffers, { frames, {}, nullptr, false });
        }
    });

    EXPECT_EQ (problemsOf (activation), "");
    EXPECT_EQ (breaches (l.host), "");
}

// "Asserts that resetting the plugin via 'clap_plugin::reset()' and via re-activation does
// not cause any crashes, and that the plugin still produces valid (non-NaN and
// non-infinite) output."
TEST (ClapValidator, process_reset_reactivate)
{
    Loaded l;
    ASSERT_TRUE (l.ok()) << l.error();
    Buffers buffers (l.plugin, bufferSize, false);
    auto random = newRandom();

    Activation first (l.plugin, 44100.0, bufferSize);
    first.run ([&] (Activation& a) {
        buffers.fillNoise (random);
        a.process (buffers, { bufferSize, {}, nullptr, false });
    });

    Activation again (l.plugin, 44100.0, bufferSize);
    again.run ([&] (Activation& a) {
        buffers.fillNoise (random);
        a.process (buffers, { bufferSize, {}, nullptr, false });
        a.reset();
        auto fresh = newRandom();
        buffers.fillNoise (fresh);
        a.process (buffers, { bufferSize, {}, nullptr, false });
    });

    EXPECT_EQ (problemsOf (first) + problemsOf (again), "");
    EXPECT_EQ (breaches (l.host), "");
}
