// The CLAP validator's layout tests (its src/tests/plugin_instance/layout.rs) and transport
// tests (src/tests/plugin_instance/transport.rs, blocks of 128), and the list itself: every
// test the validator has is here or said not to apply, with the reason.

#include "ValidatorTest.h"

#include <set>

using namespace clapvalidator;

namespace
{
constexpr std::uint32_t transportBlock = 128;

/** A transport the fuzz tests change at random, fields present or flagged absent (and then
    holding values no reader should use), as the validator's transport fuzzer does.
*/
struct TransportFuzzer
{
    clap_event_transport_t transport {};
    bool playing = false;

    TransportFuzzer()
    {
        transport.header = { sizeof (transport), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0 };
        transport.tempo = std::nan ("");
        transport.tempo_inc = std::nan ("");
        transport.song_pos_beats = transport.song_pos_seconds = INT64_MIN;
        transport.loop_start_beats = transport.loop_start_seconds = INT64_MAX;
        transport.loop_end_beats = transport.loop_end_seconds = INT64_MIN;
        transport.tsig_num = 65535;
        transport.tsig_denom = 0;
    }

    void mutate (Random& random)
    {
        const auto chance = [&random] { return std::uniform_real_distribution<double> (0.0, 1.0) (random) < 0.2; };
        const auto coin = [&random] { return (random() & 1) != 0; };
        const auto uniform = [&random] (double low, double high) { return std::uniform_real_distribution<double> (low, high) (random); };
        auto& f = transport.flags;
        const auto present = [&f] (std::uint32_t flag, bool isPresent) {
            f = isPresent ? (f | flag) : (f & ~flag);
            return isPresent;
        };

        if (chance())
            f ^= CLAP_TRANSPORT_IS_PLAYING;

        if (chance())
            f ^= CLAP_TRANSPORT_IS_RECORDING;

        if (chance())
        {
            const auto has = present (CLAP_TRANSPORT_HAS_TIME_SIGNATURE, coin());
            transport.tsig_num = has ? static_cast<std::uint16_t> (uniform (1, 17)) : 65535;
            transport.tsig_denom = has ? static_cast<std::uint16_t> (uniform (1, 5)) : 0;
        }

        if (chance())
        {
            const auto has = present (CLAP_TRANSPORT_HAS_TEMPO, coin());
            transport.tempo = has ? uniform (40.0, 480.0) : std::nan ("");
            transport.tempo_inc = has ? 0.0 : std::nan ("");
        }

        if ((f & CLAP_TRANSPORT_HAS_TEMPO) != 0 && chance())
            transport.tempo_inc = uniform (-0.01, 0.01);

        if (chance())
            transport.song_pos_seconds = present (CLAP_TRANSPORT_HAS_SECONDS_TIMELINE, coin())
                                           ? static_cast<clap_sectime> (uniform (0, 60) * CLAP_SECTIME_FACTOR)
                                           : INT64_MIN;

        // Beats only where there is a tempo, as the validator keeps them.
        if (chance())
            transport.song_pos_beats = present (CLAP_TRANSPORT_HAS_BEATS_TIMELINE, coin() && (f & CLAP_TRANSPORT_HAS_TEMPO) != 0)
                                         ? static_cast<clap_beattime> (uniform (0, 240) * CLAP_BEATTIME_FACTOR)
                                         : INT64_MIN;
    }
};

void runTransportBlocks (int blocks, const std::function<const clap_event_transport_t*(Random&, EventList&)>& next)
{
    Loaded l;
    ASSERT_TRUE (l.ok()) << l.error();
    Buffers buffers (l.plugin, transportBlock, false);
    auto random = newRandom();

    Activation activation (l.plugin, 44100.0, transportBlock);
    activation.run ([&] (Activation& a) {
        for (int i = 0; i < blocks; ++i)
        {
            EventList events;
            const auto* transport = next (random, events);
            buffers.fillNoise (random);
            a.process (buffers, { transportBlock, events, transport, false });
        }
    });

    EXPECT_EQ (problemsOf (activation), "");
    EXPECT_EQ (breaches (l.host), "");
}

/** Every test of the validator that does not apply to Halvora, and why. */
const std::pair<const char*, const char*> notApplicable[] {
    { "preset-discovery-crawl", "Halvora has no preset discovery factory (CLAP 1.1 has none)" },
    { "preset-discovery-descriptor-consistency", "Halvora has no preset discovery factory" },
    { "preset-discovery-load", "Halvora has no preset discovery factory" },
    { "process-audio-double-out-of-place", "Halvora's ports take 32-bit audio only" },
    { "process-audio-double-in-place", "Halvora's ports take 32-bit audio only" },
    { "process-note-out-of-place-basic", "Halvora has no note ports" },
    { "process-note-inconsistent", "Halvora has no note ports" },
    { "process-note-wildcard", "Halvora has no note ports" },
    { "layout-audio-ports-activation", "the audio-ports-activation extension is not in CLAP 1.1; Halvora does not offer it" },
    { "layout-configurable-audio-ports", "the configurable-audio-ports extension is not in CLAP 1.1; Halvora does not offer it" },
    { "layout-audio-ports-config", "Halvora offers no audio-ports-config extension: its one stereo port pair takes mono hosts too" },
};

/** The validator's whole list (0.4.1), library tests then plug-in tests. */
const char* const validatorTests[] {
    "query-factory-nonexistent",
    "create-id-with-trailing-garbage",
    "scan-rtld-now",
    "scan-time",
    "preset-discovery-crawl",
    "preset-discovery-descriptor-consistency",
    "preset-discovery-load",
    "descriptor-consistency",
    "features-categories",
    "features-duplicates",
    "layout-audio-ports-activation",
    "layout-audio-ports-config",
    "layout-configurable-audio-ports",
    "process-audio-basic-out-of-place",
    "process-audio-basic-in-place",
    "process-audio-double-out-of-place",
    "process-audio-double-in-place",
    "process-audio-denormals",
    "process-sleep-constant-mask",
    "process-sleep-process-status",
    "process-note-out-of-place-basic",
    "process-note-inconsistent",
    "process-note-wildcard",
    "process-varying-sample-rates",
    "process-varying-block-sizes",
    "process-random-block-sizes",
    "process-reset-reactivate",
    "param-conversions",
    "param-fuzz-basic",
    "param-fuzz-bounds",
    "param-fuzz-sample-accurate",
    "param-fuzz-modulation",
    "param-set-events",
    "param-set-no-cookies",
    "param-set-wrong-namespace",
    "param-default-values",
    "state-invalid-empty",
    "state-invalid-random",
    "state-reproducibility-basic",
    "state-reproducibility-binary",
    "state-reproducibility-buffered",
    "transport-null",
    "transport-fuzz",
    "transport-fuzz-sample-accurate",
};
} // namespace

// "Same as 'process-audio-basic-in-place', but this time it tries all available port
// configurations exposed via the 'audio-ports-config' extension." The validator skips it
// where the extension is missing; that it is missing is checked here.
TEST (ClapValidator, layout_audio_ports_config)
{
    Loaded l;
    ASSERT_TRUE (l.ok()) << l.error();
    EXPECT_EQ (l.plugin.raw()->get_extension (l.plugin.raw(), "clap.audio-ports-config"), nullptr);
}

// "Performs audio processing with a 'null' transport pointer, simulating a free-running
// transport state."
TEST (ClapValidator, transport_null)
{
    runTransportBlocks (5, [] (Random&, EventList&) -> const clap_event_transport_t* { return nullptr; });
}

// "Performs audio processing while randomly changing the transport state on every block."
TEST (ClapValidator, transport_fuzz)
{
    TransportFuzzer fuzzer;
    runTransportBlocks (80, [&fuzzer] (Random& random, EventList&) {
        fuzzer.mutate (random);
        return &fuzzer.transport;
    });
}

// "...sends 'clap_event_transport' events in sample-accurate fashion while processing
// audio, generating them at fixed intervals (1, 100, 1000 samples)."
TEST (ClapValidator, transport_fuzz_sample_accurate)
{
    for (const std::uint32_t interval : { 1000u, 100u, 1u })
    {
        TransportFuzzer fuzzer;
        std::uint32_t next = 0;
        runTransportBlocks (20, [&] (Random& random, EventList& events) {
            for (; next < transportBlock; next += interval)
            {
                fuzzer.mutate (random);
                fuzzer.transport.header.time = next;
                events.add (fuzzer.transport);
            }

            next -= transportBlock;
            return &fuzzer.transport;
        });
    }
}

// Every name on the validator's list is a test of this suite (with '_' for '-') or listed
// above as not applicable.
TEST (ClapValidator, EveryTestOfTheListIsHereOrSaidNotToApply)
{
    std::set<std::string> ours;
    const auto* suite = [] {
        const auto& unit = *testing::UnitTest::GetInstance();
        for (int i = 0; i < unit.total_test_suite_count(); ++i)
            if (std::string (unit.GetTestSuite (i)->name()) == "ClapValidator")
                return unit.GetTestSuite (i);
        return static_cast<const testing::TestSuite*> (nullptr);
    }();
    ASSERT_NE (suite, nullptr);

    for (int i = 0; i < suite->total_test_count(); ++i)
    {
        std::string name = suite->GetTestInfo (i)->name();
        std::replace (name.begin(), name.end(), '_', '-');
        ours.insert (name);
    }

    std::set<std::string> skipped;
    for (const auto& [name, reason] : notApplicable)
        skipped.insert (name);

    for (const auto* name : validatorTests)
        EXPECT_NE (ours.count (name) + skipped.count (name), 0u) << name << " is neither a test here nor said not to apply";
}
