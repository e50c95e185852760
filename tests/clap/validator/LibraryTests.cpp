// The CLAP validator's library tests (its src/tests/plugin_library.rs) and descriptor tests
// (src/tests/plugin_instance/descriptor.rs).

#include "ValidatorTest.h"

#include <clap/plugin-features.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <stdexcept>

using namespace clapvalidator;

namespace
{
std::string orEmpty (const char* text)
{
    return text != nullptr ? text : "";
}

/** The factory's descriptor of the plug-in under test. */
const clap_plugin_descriptor_t& ourDescriptor (const Library& library)
{
    std::vector<std::string> problems;

    for (const auto* d : library.descriptors (problems))
        if (std::string (d->id) == pluginId)
            return *d;

    throw std::runtime_error (std::string ("the factory lists no ") + pluginId);
}

std::vector<std::string> featuresOf (const clap_plugin_descriptor_t& d)
{
    std::vector<std::string> features;

    for (auto** f = d.features; f != nullptr && *f != nullptr; ++f)
        features.emplace_back (*f);

    return features;
}
} // namespace

// "Tries to query a factory from the plugin's entry point with a non-existent ID. This
// should return a null pointer."
TEST (ClapValidator, query_factory_nonexistent)
{
    Library library (HALVORA_CLAP_BINARY);
    ASSERT_EQ (library.error(), "");
    auto random = newRandom();

    for (int i = 0; i < 10; ++i)
    {
        const auto id = "foo-factory-" + std::to_string (random());
        EXPECT_EQ (library.entry()->get_factory (id.c_str()), nullptr) << id;
    }
}

// "Attempts to create a plugin instance using an existing plugin ID with some extra text
// appended to the end. This should return a null pointer."
TEST (ClapValidator, create_id_with_trailing_garbage)
{
    Library library (HALVORA_CLAP_BINARY);
    ASSERT_EQ (library.error(), "");
    std::vector<std::string> problems;
    const auto descriptors = library.descriptors (problems);
    ASSERT_EQ (problems, std::vector<std::string> {});
    ASSERT_FALSE (descriptors.empty());

    std::set<std::string> ids;
    for (const auto* d : descriptors)
        ids.insert (d->id);

    std::string fake;
    for (int n = 1; n <= 100 && fake.empty(); ++n)
        if (const auto candidate = std::string (pluginId) + "x" + std::to_string (n); ids.count (candidate) == 0)
            fake = candidate;

    Host host;
    const auto* factory = library.factory();
    EXPECT_EQ (factory->create_plugin (factory, host.clapHost(), fake.c_str()), nullptr) << fake;
}

// "Checks whether the plugin loads correctly when loaded using 'dlopen(..., RTLD_LOCAL |
// RTLD_NOW)'. Only run on Unix-like platforms."
TEST (ClapValidator, scan_rtld_now)
{
    Library library (HALVORA_CLAP_BINARY);
    EXPECT_EQ (library.error(), "");
}

// "Checks whether the plugin can be scanned in under 100 milliseconds." The validator only
// warns past the limit, and timing is no pass or fail here: the test does what a scan does
// (load, read every descriptor, unload) and records the time it took.
TEST (ClapValidator, scan_time)
{
    const auto start = std::chrono::steady_clock::now();
    {
        Library library (HALVORA_CLAP_BINARY);
        ASSERT_EQ (library.error(), "");
        std::vector<std::string> problems;
        EXPECT_FALSE (library.descriptors (problems).empty());
        EXPECT_EQ (problems, std::vector<std::string> {});
    }
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - start);
    RecordProperty ("scan_milliseconds", static_cast<int> (took.count()));
}

// "The plugin descriptor returned from the plugin factory and the plugin descriptor stored
// on the 'clap_plugin' object should be equivalent." (created, never initialised)
TEST (ClapValidator, descriptor_consistency)
{
    Library library (HALVORA_CLAP_BINARY);
    ASSERT_EQ (library.error(), "");
    const auto* fromFactory = &ourDescriptor (library);
    Host host;
    Plugin plugin (library, host, fromFactory->id, false);
    ASSERT_EQ (plugin.error(), "");
    const auto* stored = plugin.raw()->desc;
    ASSERT_NE (stored, nullptr);

    EXPECT_EQ (orEmpty (stored->id), orEmpty (fromFactory->id));
    EXPECT_EQ (orEmpty (stored->name), orEmpty (fromFactory->name));
    EXPECT_EQ (orEmpty (stored->version), orEmpty (fromFactory->version));
    EXPECT_EQ (orEmpty (stored->vendor), orEmpty (fromFactory->vendor));
    EXPECT_EQ (orEmpty (stored->description), orEmpty (fromFactory->description));
    EXPECT_EQ (orEmpty (stored->url), orEmpty (fromFactory->url));
    EXPECT_EQ (orEmpty (stored->manual_url), orEmpty (fromFactory->manual_url));
    EXPECT_EQ (orEmpty (stored->support_url), orEmpty (fromFactory->support_url));
    EXPECT_EQ (featuresOf (*stored), featuresOf (*fromFactory));
}

// "The plugin needs to have at least one of the main CLAP category features."
TEST (ClapValidator, features_categories)
{
    Library library (HALVORA_CLAP_BINARY);
    ASSERT_EQ (library.error(), "");
    const auto features = featuresOf (ourDescriptor (library));
    // "note-detector" came after CLAP 1.1; its headers do not name it.
    const std::set<std::string> categories { CLAP_PLUGIN_FEATURE_INSTRUMENT, CLAP_PLUGIN_FEATURE_AUDIO_EFFECT,
                                             "note-detector", CLAP_PLUGIN_FEATURE_NOTE_EFFECT,
                                             CLAP_PLUGIN_FEATURE_ANALYZER };
    EXPECT_TRUE (std::any_of (features.begin(), features.end(), [&] (const auto& f) { return categories.count (f) > 0; }));
}

// "The plugin's features array should not contain any duplicates."
TEST (ClapValidator, features_duplicates)
{
    Library library (HALVORA_CLAP_BINARY);
    ASSERT_EQ (library.error(), "");
    const auto features = featuresOf (ourDescriptor (library));
    EXPECT_EQ (std::set<std::string> (features.begin(), features.end()).size(), features.size());
}
