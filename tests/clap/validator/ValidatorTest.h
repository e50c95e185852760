#pragma once

// What every test of the CLAP validator's list starts from: the library loaded as the
// validator loads it, a host, and an initialised instance of Halvora in it. Each test runs
// in a process of its own (CTest starts one per test), as the validator runs its tests.
//
// The tests are named as the validator names them, with '_' for '-' (a test's name in
// GoogleTest takes no '-'): process_sleep_constant_mask is "process-sleep-constant-mask".

#include "ValidatorHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace clapvalidator
{

/** The plug-in under test: Halvora, or the one HALVORA_CLAP_PLUGIN_ID names (CTest runs the
    list once for Halvora and once for Halvora Steady).
*/
inline const char* const pluginId = [] {
    const auto* chosen = std::getenv ("HALVORA_CLAP_PLUGIN_ID");
    return chosen != nullptr ? chosen : "org.halvora.halvora";
}();

struct Loaded
{
    Library library { HALVORA_CLAP_BINARY };
    Host host;
    Plugin plugin { library, host, pluginId };

    bool ok() const { return library.error().empty() && plugin.error().empty(); }
    std::string error() const { return library.error() + plugin.error(); }
};

/** The host's first breach of the rules so far, or "" (a readable EXPECT_EQ). */
inline std::string breaches (Host& host)
{
    return host.poll().value_or ("");
}

/** Everything an activation found wrong, one per line, or "". */
inline std::string problemsOf (const Activation& activation)
{
    std::string all;

    for (const auto& p : activation.problems)
        all += p + "\n";

    return all;
}

} // namespace clapvalidator
