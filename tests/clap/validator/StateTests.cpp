// The CLAP validator's state tests (its src/tests/plugin_instance/state.rs): state calls on
// the main thread, through streams that may move a few bytes a call.

#include "ValidatorTest.h"

#include <cmath>

using namespace clapvalidator;

namespace
{
/** Random values by flush, saved (in pieces of `savePiece` bytes), then loaded into a new
    instance (in pieces of `loadPiece`): the values must come back, with a rescan of the
    values on the main thread; the bytes saved again are returned with the first save.
*/
std::pair<std::string, std::string> reproduce (std::size_t savePiece, std::size_t loadPiece)
{
    Library library (HALVORA_CLAP_BINARY);
    EXPECT_EQ (library.error(), "");
    std::string expectedState;
    std::map<clap_id, double> expectedValues;
    std::vector<ParamInfo> params;

    {
        Host host;
        Plugin a (library, host, pluginId);
        EXPECT_EQ (a.error(), "");
        std::vector<std::string> problems;
        params = a.paramInfo (problems);
        auto random = newRandom();
        OutputEventList out;
        a.flush (Plugin::randomValues (params, random, 0), out);
        EXPECT_EQ (breaches (host), "");
        expectedValues = a.paramValues();
        expectedState = a.save (savePiece).value_or ("<save failed>");
        EXPECT_EQ (breaches (host), "");
    }

    Host host;
    Plugin b (library, host, pluginId);
    EXPECT_EQ (b.error(), "");
    const auto before = b.paramValues();
    host.takeRescanFlags();
    EXPECT_TRUE (b.load (expectedState, loadPiece));
    EXPECT_EQ (breaches (host), "");
    const auto rescans = host.takeRescanFlags();
    const auto after = b.paramValues();

    if (after != before)
    {
        EXPECT_NE (rescans & (CLAP_PARAM_RESCAN_VALUES | CLAP_PARAM_RESCAN_ALL), 0u) << "values changed without a rescan request";
    }

    for (const auto& p : params)
        EXPECT_TRUE (p.sameValue (after.at (p.info.id), expectedValues.at (p.info.id)))
            << p.info.name << ": saved " << expectedValues.at (p.info.id) << ", loaded " << after.at (p.info.id);

    const auto again = b.save().value_or ("<save failed>");
    EXPECT_EQ (breaches (host), "");
    return { expectedState, again };
}
} // namespace

// "The plugin should return false when 'clap_plugin_state::load()' is called with an empty
// state."
TEST (ClapValidator, state_invalid_empty)
{
    Loaded l;
    ASSERT_TRUE (l.ok()) << l.error();
    EXPECT_FALSE (l.plugin.load (""));
    EXPECT_EQ (breaches (l.host), "");
}

// "Loads 3x1MB chunks of random bytes via 'clap_plugin_state::load()' and asserts that the
// plugin doesn't crash."
TEST (ClapValidator, state_invalid_random)
{
    Loaded l;
    ASSERT_TRUE (l.ok()) << l.error();
    auto random = newRandom();
    const auto valuesBefore = l.plugin.paramValues();

    for (int i = 0; i < 3; ++i)
    {
        std::string bytes (1 << 20, '\0');

        for (auto& b : bytes)
            b = static_cast<char> (random() & 0xff);

        EXPECT_FALSE (l.plugin.load (bytes));
    }

    EXPECT_EQ (l.plugin.paramValues(), valuesBefore);
    EXPECT_EQ (breaches (l.host), "");
}

// "Randomizes a plugin's parameters, saves its state, recreates the plugin instance,
// reloads the state, and then checks whether the parameter values are the same and whether
// saving the state once more results in the same parameters as before."
TEST (ClapValidator, state_reproducibility_basic)
{
    reproduce (0, 0);
}

// "...but also checks that the saved state data is exactly the same byte for byte."
TEST (ClapValidator, state_reproducibility_binary)
{
    const auto [first, again] = reproduce (0, 0);
    EXPECT_EQ (again, first);
}

// "...but this time the plugin is only allowed to read a small prime number of bytes at a
// time when reloading and resaving the state": writes of at most 23 bytes, reads of 17.
TEST (ClapValidator, state_reproducibility_buffered)
{
    reproduce (23, 17);
}
