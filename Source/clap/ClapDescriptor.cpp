/*
 * Returns the CLAP descriptor for each block mode. Both descriptors are function-local statics
 * that share one feature list and version string, and they differ only in id, name and
 * description. Because they are statics, the reference stays valid for the program's lifetime, and
 * every call for the same mode returns the same object.
 */
#include "ClapPlugin.h"

#include <clap/plugin-features.h>

namespace halvora::clap
{

const clap_plugin_descriptor_t& descriptor (PluginCore::Blocks blocks) noexcept
{
    // CLAP reads the feature list up to a null entry, so the trailing nullptr ends it.
    static const char* const features[] {
        CLAP_PLUGIN_FEATURE_AUDIO_EFFECT,
        CLAP_PLUGIN_FEATURE_PITCH_CORRECTION,
        CLAP_PLUGIN_FEATURE_STEREO,
        CLAP_PLUGIN_FEATURE_MONO,
        nullptr,
    };

    // The ids never change: hosts name a plug-in by its id in every saved project.
    static const clap_plugin_descriptor_t halvora {
        CLAP_VERSION_INIT,
        "org.halvora.halvora",
        "Halvora",
        "Halvora Audio",
        "",
        "",
        "",
        HALVORA_VERSION_STRING,
        "Real-time vocal effect: pitch correction to a key and scale, formant, vibrato, gain, echo and reverb",
        const_cast<const char**> (features),
    };

    static const clap_plugin_descriptor_t steady {
        CLAP_VERSION_INIT,
        "org.halvora.halvora-steady",
        "Halvora Steady",
        "Halvora Audio",
        "",
        "",
        "",
        HALVORA_VERSION_STRING,
        "Halvora on steady blocks that cover the whole vocal range: the same correction at any host buffer size, "
        "one block of latency",
        const_cast<const char**> (features),
    };

    // Any mode other than steady gets the plain Halvora descriptor.
    return blocks == PluginCore::Blocks::steady ? steady : halvora;
}

} // namespace halvora::clap
