// The LV2 plug-in's state restore as a host calls it, on the plug-in binary built beside
// this target: each input is handed over as the state document's text and then as the first
// bundle's base64 state string (what a host read from a saved state.ttl). Whatever it holds,
// the restore must come back, and the plug-in must still store its state.

#include "fuzz/Lv2FuzzHost.h"

#include <lv2/state/state.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
using lv2fuzz::features;
using lv2fuzz::mapUri;

/** The plug-in's state interface; the target stops without one. */
const LV2_State_Interface& stateInterface()
{
    static const auto* const state = [] {
        const auto* found = lv2host::stateInterface (*lv2fuzz::plugin().descriptor);

        if (found == nullptr)
            std::abort();

        return found;
    }();

    return *state;
}
} // namespace

// Loaded before fuzzing starts, so that the plug-in's coverage counts from the first input.
extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    stateInterface();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    const auto& p = lv2fuzz::plugin();
    const auto& state = stateInterface();

    for (const auto* key : { HALVORA_LV2_URI ":state", HALVORA_LV2_URI ":StateString" })
    {
        const std::string handedOver (reinterpret_cast<const char*> (data), size);
        lv2host::StateStore store { mapUri (nullptr, key), mapUri (nullptr, LV2_ATOM__String), handedOver, {} };
        state.restore (p.handle, lv2host::StateStore::retrieve, &store, 0, features);

        if (state.save (p.handle, lv2host::StateStore::store, &store, 0, features) != LV2_STATE_SUCCESS)
            std::abort();
    }

    return 0;
}
