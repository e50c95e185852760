// The CLAP validator's parameter tests (its src/tests/plugin_instance/params.rs): blocks of
// 512 at 44.1 kHz, 50 sets of values with 5 blocks each for the fuzzing tests; parameter
// calls on the main thread with the plug-in inactive.

#include "ValidatorTest.h"

#include <cmath>

using namespace clapvalidator;

namespace
{
constexpr std::uint32_t bufferSize = 512;

/** The parameters whose values differ, the validator's way: not the same value
    (ParamInfo::sameValue) and not shown as the same text.
*/
std::string differences (const Plugin& plugin, const std::vector<ParamInfo>& params, const std::map<clap_id, double>& a,
                         const std::map<clap_id, double>& b)
{
    const auto* ext = plugin.extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);
    const auto text = [&] (clap_id id, double v) {
        char display[CLAP_NAME_SIZE] {};
        return ext->value_to_text (plugin.raw(), id, v, display, sizeof (display)) ? std::string (display) : std::string ("?");
    };
    std::string found;

    for (const auto& p : params)
    {
        const auto x = a.at (p.info.id), y = b.at (p.info.id);

        if (! p.sameValue (x, y) && text (p.info.id, x) != text (p.info.id, y))
            found += std::string (p.info.name) + ": " + std::to_string (x) + " and " + std::to_string (y) + "\n";
    }

    return found;
}

/** Values set by flush on one instance and by a process call on another must agree. */
void setByFlushAndByProcess (bool withCookies)
{
    Loaded a;
    ASSERT_TRUE (a.ok()) << a.error();
    std::vector<std::string> problems;
    const auto params = a.plugin.paramInfo (problems);
    ASSERT_EQ (problems, std::vector<std::string> {});
    auto random = newRandom();
    const auto events = Plugin::randomValues (params, random, 0, false, withCookies);
    ASSERT_FALSE (events.empty());

    const auto initial = a.plugin.paramValues();
    EXPECT_EQ (breaches (a.host), "");
    OutputEventList out;
    a.plugin.flush (events, out);
    EXPECT_EQ (breaches (a.host), "");
    const auto flushed = a.plugin.paramValues();
    EXPECT_NE (flushed, initial) << "flush() changed no value";

    // A second instance, the first still alive, with the same values through process().
    Host hostB;
    Plugin b (a.library, hostB, pluginId);
    ASSERT_EQ (b.error(), "");
    auto sameRandom = newRandom();
    const auto eventsB = Plugin::randomValues (b.paramInfo (problems), sameRandom, 0, false, withCookies);
    const auto initialB = b.paramValues();
    Buffers buffers (b, bufferSize, false);
    Activation activation (b, 44100.0, bufferSize);
    activation.run ([&] (Activation& act) { act.process (buffers, { bufferSize, eventsB, nullptr, false }); });
    EXPECT_EQ (problemsOf (activation), "");
    const auto processed = b.paramValues();
    EXPECT_NE (processed, initialB) << "process() changed no value";

    EXPECT_EQ (differences (b, params, flushed, processed), "");
    EXPECT_EQ (breaches (hostB), "");
}

/** 50 sets of values, each in a first block of five, an activation per set. */
void fuzz (bool snapToBounds)
{
    Loaded l;
    ASSERT_TRUE (l.ok()) << l.error();
    std::vector<std::string> problems;
    const auto params = l.plugin.paramInfo (problems);
    ASSERT_EQ (problems, std::vector<std::string> {});
    Buffers buffers (l.plugin, bufferSize, false);
    auto random = newRandom();

    for (int set = 1; set <= 50; ++set)
    {
        const auto events = Plugin::randomValues (params, random, 0, snapToBounds);
        Activation activation (l.plugin, 44100.0, bufferSize);
        activation.run ([&] (Activation& a) {
            for (int i = 0; i < 5; ++i)
            {
                buffers.fillNoise (random);
                a.process (buffers, { bufferSize, i == 0 ? events : EventList {}, nullptr, false });
            }
        });
        ASSERT_EQ (problemsOf (activation), "") << "in set " << set << " of 50";
    }

    EXPECT_EQ (breaches (l.host), "");
}
} // namespace

// "Asserts that value to string and string to value conversions are supported for either
// all or none of the plugin's parameters, and that conversions between values and strings
// roundtrip consistently."
TEST (ClapValidator, param_conversions)
{
    Loaded l;
    ASSERT_TRUE (l.ok()) << l.error();
    std::vector<std::string> problems;
    const auto params = l.plugin.paramInfo (problems);
    ASSERT_FALSE (params.empty());
    const auto* ext = l.plugin.extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);
    const auto perParameter = std::clamp<std::size_t> ((4000 + params.size() - 1) / params.size(), 5, 100);
    const auto toText = [&] (clap_id id, double v, std::string& text) {
        char display[CLAP_NAME_SIZE] {};
        const auto ok = ext->value_to_text (l.plugin.raw(), id, v, display, sizeof (display));
        text = display;
        return ok;
    };
    std::size_t toTextCount = 0, toValueCount = 0;

    for (const auto& p : params)
    {
        const auto span = p.info.max_value - p.info.min_value;

        for (std::size_t i = 0; i < perParameter; ++i)
        {
            const auto v = p.info.min_value + span * static_cast<double> (i) / static_cast<double> (perParameter - 1);
            std::string t1, t2;
            double v2 = 0.0, v3 = 0.0;

            if (! toText (p.info.id, v, t1))
                break;

            ++toTextCount;

            if (! ext->text_to_value (l.plugin.raw(), p.info.id, t1.c_str(), &v2))
                continue;

            ++toValueCount;
            EXPECT_TRUE (toText (p.info.id, v2, t2) && t2 == t1) << p.info.name << ": " << v << " shows '" << t1 << "', then '" << t2 << "'";
            EXPECT_TRUE (ext->text_to_value (l.plugin.raw(), p.info.id, t2.c_str(), &v3) && v3 == v2)
                << p.info.name << ": '" << t2 << "' reads " << v2 << ", then " << v3;
        }
    }

    // All or none: Halvora converts both ways for every parameter.
    EXPECT_EQ (toTextCount, params.size() * perParameter);
    EXPECT_EQ (toValueCount, params.size() * perParameter);
    EXPECT_EQ (breaches (l.host), "");
}

// "Asserts that the resulting parameter values after a flush are the same as if the
// parameter changes were sent via a process call."
TEST (ClapValidator, param_set_events)
{
    setByFlushAndByProcess (true);
}

// "Same as 'param-set-events', but this time the parameter change events are sent with
// null cookies."
TEST (ClapValidator, param_set_no_cookies)
{
    setByFlushAndByProcess (false);
}

// "Sends events to the plugin with the 'CLAP_EVENT_PARAM_VALUE' event type but with a
// mismatching namespace ID. Asserts that the plugin's parameter values don't change."
TEST (ClapValidator, param_set_wrong_namespace)
{
    Loaded l;
    ASSERT_TRUE (l.ok()) << l.error();
    std::vector<std::string> problems;
    const auto params = l.plugin.paramInfo (problems);
    const auto initial = l.plugin.paramValues();
    auto random = newRandom();
    const auto events = Plugin::randomValues (params, random, 0, false, true, 0xb33f);
    Buffers buffers (l.plugin, bufferSize, false);

    Activation activation (l.plugin, 44100.0, bufferSize);
    activation.run ([&] (Activation& a) {
        buffers.fillNoise (random);
        a.process (buffers, { bufferSize, events, nullptr, false });
    });

    EXPECT_EQ (problemsOf (activation), "");
    EXPECT_EQ (l.plugin.paramValues(), initial);
    EXPECT_EQ (breaches (l.host), "");
}

// "Generates 50 sets of random parameter values, sets those on the plugin, and has the
// plugin process 5 buffers of random audio and note events."
TEST (ClapValidator, param_fuzz_basic)
{
    fuzz (false);
}

// "The exact same test as 'param-fuzz-basic', but this time the parameter values are
// snapped to the minimum and maximum values."
TEST (ClapValidator, param_fuzz_bounds)
{
    fuzz (true);
}

// "Sets parameter values in a sample-accurate fashion while processing audio, generating
// them at fixed intervals (10, 100, 1000 samples)": every parameter at each interval, an
// activation per interval.
TEST (ClapValidator, param_fuzz_sample_accurate)
{
    Loaded l;
    ASSERT_TRUE (l.ok()) << l.error();
    std::vector<std::string> problems;
    const auto params = l.plugin.paramInfo (problems);
    Buffers buffers (l.plugin, bufferSize, false);
    auto random = newRandom();

    for (const std::uint32_t interval : { 1000u, 100u, 10u })
    {
        const auto steps = (interval * 4 + bufferSize - 1) / bufferSize;
        std::uint32_t next = 0;
        Activation activation (l.plugin, 44100.0, bufferSize);
        activation.run ([&] (Activation& a) {
            for (std::uint32_t step = 0; step < steps; ++step)
            {
                EventList events;

                for (; next < bufferSize; next += interval)
                {
                    const auto set = Plugin::randomValues (params, random, next);
                    const auto* list = set.list();

                    for (std::uint32_t i = 0; i < list->size (list); ++i)
                        events.add (*reinterpret_cast<const clap_event_param_value_t*> (list->get (list, i)));
                }

                next -= bufferSize;
                events.sortByTime();
                buffers.fillNoise (random);
                a.process (buffers, { bufferSize, events, nullptr, false });
            }
        });
        EXPECT_EQ (problemsOf (activation), "") << "every " << interval << " samples";
    }

    EXPECT_EQ (breaches (l.host), "");
}

// "Sends parameter change events, including monophonic modulation and polyphonic
// automation/modulation events at random irregular unsynchronized intervals": the
// validator sends value events at time 0, half of them for modulatable parameters taken
// from +-half the range around 0, so outside the range and negative. Halvora's parameters
// are not modulatable, so it would get only in-range values; the test sends the
// out-of-range ones to every parameter as well, which the value rule must hold.
TEST (ClapValidator, param_fuzz_modulation)
{
    Loaded l;
    ASSERT_TRUE (l.ok()) << l.error();
    std::vector<std::string> problems;
    const auto params = l.plugin.paramInfo (problems);
    Buffers buffers (l.plugin, bufferSize, false);
    auto random = newRandom();
    EventList events;

    for (std::uint32_t at = 0; at < bufferSize; at += std::uniform_int_distribution<std::uint32_t> (0, 20) (random))
    {
        const auto& p = params[std::uniform_int_distribution<std::size_t> (0, params.size() - 1) (random)];
        const auto half = (p.info.max_value - p.info.min_value) / 2;
        auto value = (random() & 1) != 0 ? std::uniform_real_distribution<double> (-half, half) (random)
                                         : std::uniform_real_distribution<double> (p.info.min_value, p.info.max_value) (random);

        if (p.stepped())
            value = std::round (value);

        clap_event_param_value_t event {};
        event.header = { sizeof (event), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
        event.param_id = p.info.id;
        event.note_id = event.port_index = event.channel = event.key = -1;
        event.value = value;
        events.add (event);
    }

    Activation activation (l.plugin, 44100.0, bufferSize);
    activation.run ([&] (Activation& a) {
        buffers.fillNoise (random);
        a.process (buffers, { bufferSize, events, nullptr, false });
    });

    EXPECT_EQ (problemsOf (activation), "");

    for (const auto& p : params)
    {
        const auto v = l.plugin.paramValues().at (p.info.id);
        EXPECT_TRUE (v >= p.info.min_value && v <= p.info.max_value) << p.info.name << " holds " << v;
    }

    EXPECT_EQ (breaches (l.host), "");
}

// "Asserts that the values for all parameters are set correctly to their default values
// when the plugin is initialized."
TEST (ClapValidator, param_default_values)
{
    Loaded l;
    ASSERT_TRUE (l.ok()) << l.error();
    std::vector<std::string> problems;
    const auto params = l.plugin.paramInfo (problems);
    EXPECT_EQ (problems, std::vector<std::string> {});
    const auto values = l.plugin.paramValues();

    for (const auto& p : params)
        EXPECT_TRUE (p.sameValue (values.at (p.info.id), p.info.default_value))
            << p.info.name << ": default " << p.info.default_value << ", holds " << values.at (p.info.id);

    EXPECT_EQ (breaches (l.host), "");
}
