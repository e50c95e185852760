// The one symbol a CLAP host looks up in Halvora.clap: the entry, whose factory makes its
// two plug-ins, Halvora and Halvora Steady.

#include "clap/ClapPlugin.h"

#include <clap/entry.h>
#include <clap/plugin-factory.h>

#include <cstring>
#include <iterator>

namespace
{
using halvora::clap::ClapPlugin;
using halvora::clap::descriptor;

using Blocks = halvora::PluginCore::Blocks;

/** The factory's plug-ins, in the order it lists them. */
constexpr Blocks plugins[] { Blocks::host, Blocks::steady };

const clap_plugin_factory_t factory {
    [] (const clap_plugin_factory_t*) -> std::uint32_t { return static_cast<std::uint32_t> (std::size (plugins)); },
    [] (const clap_plugin_factory_t*, std::uint32_t index) -> const clap_plugin_descriptor_t* {
        return index < std::size (plugins) ? &descriptor (plugins[index]) : nullptr;
    },
    [] (const clap_plugin_factory_t*, const clap_host_t* host, const char* id) -> const clap_plugin_t* {
        for (const auto blocks : plugins)
            if (id != nullptr && std::strcmp (id, descriptor (blocks).id) == 0)
                return ClapPlugin::create (host, blocks);

        return nullptr;
    },
};
} // namespace

extern "C"
{
    CLAP_EXPORT extern const clap_plugin_entry_t clap_entry;

    const clap_plugin_entry_t clap_entry {
        CLAP_VERSION_INIT,
        [] (const char*) { return true; },
        [] {},
        [] (const char* id) -> const void* { return id != nullptr && std::strcmp (id, CLAP_PLUGIN_FACTORY_ID) == 0 ? &factory : nullptr; },
    };
}
