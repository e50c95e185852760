#pragma once

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <dlfcn.h>

#include <cstdint>
#include <string>

//==============================================================================
/** A small LV2 host of ours, shared by the tests and fuzz targets that load the built
    plug-in as a host does (the UI host, the cross-format state tests, the fuzz targets): the
    bundle's library opened once for the process, the entry points found by name, an
    instance with the features the caller offers, and the state a host keeps for it.

    HALVORA_LV2_BINARY names the bundle's library and HALVORA_LV2_URI the plug-in.
*/
namespace lv2host
{

/** The bundle's library, opened once for the process as a host keeps it for its session. */
inline void* library()
{
    static void* const handle = dlopen (HALVORA_LV2_BINARY, RTLD_NOW | RTLD_LOCAL);
    return handle;
}

/** The bundle's folder with its closing slash, as hosts hand it to instantiate. */
inline std::string bundlePath()
{
    const std::string binary (HALVORA_LV2_BINARY);
    return binary.substr (0, binary.rfind ('/') + 1);
}

/** The first descriptor behind one of the library's entry points ("lv2_descriptor",
    "lv2ui_descriptor"), or nullptr without the library or the entry point.
*/
template <typename Descriptor>
const Descriptor* firstDescriptor (const char* entryPoint)
{
    using Entry = const Descriptor* (*) (std::uint32_t);
    auto* handle = library();
    auto* entry = handle != nullptr ? reinterpret_cast<Entry> (dlsym (handle, entryPoint)) : nullptr;
    return entry != nullptr ? entry (0) : nullptr;
}

inline const LV2_Descriptor* pluginDescriptor()
{
    return firstDescriptor<LV2_Descriptor> ("lv2_descriptor");
}

/** The plug-in's state interface, or nullptr where it offers none. */
inline const LV2_State_Interface* stateInterface (const LV2_Descriptor& descriptor)
{
    return descriptor.extension_data != nullptr
             ? static_cast<const LV2_State_Interface*> (descriptor.extension_data (LV2_STATE__interface))
             : nullptr;
}

//==============================================================================
/** One instance of the plug-in, cleaned up when it goes; empty where the library, its
    entry point or the instantiation failed.
*/
class Instance
{
public:
    Instance (double sampleRate, const LV2_Feature* const* features)
        : descriptor (pluginDescriptor())
    {
        if (descriptor != nullptr)
            handle = descriptor->instantiate (descriptor, sampleRate, bundlePath().c_str(), features);
    }

    ~Instance()
    {
        if (handle != nullptr)
            descriptor->cleanup (handle);
    }

    Instance (const Instance&) = delete;
    Instance& operator= (const Instance&) = delete;

    explicit operator bool() const { return handle != nullptr; }

    const LV2_State_Interface* state() const { return stateInterface (*descriptor); }

    const LV2_Descriptor* descriptor = nullptr;
    LV2_Handle handle = nullptr;
};

//==============================================================================
/** The state a host keeps for the plug-in: restore hands over `handedOver` byte for byte
    under `key` (as a string atom), and save keeps what the plug-in stores under `key`.
*/
struct StateStore
{
    LV2_URID key = 0, stringType = 0;
    std::string handedOver, stored;

    /** The plug-in's own state key and the string type, from the host's URID map. */
    static StateStore forPlugIn (LV2_URID_Map& map)
    {
        return { map.map (map.handle, HALVORA_LV2_URI ":state"), map.map (map.handle, LV2_ATOM__String), {}, {} };
    }

    static const void* retrieve (LV2_State_Handle handle, std::uint32_t key, size_t* size, std::uint32_t* type, std::uint32_t* flags)
    {
        const auto& store = *static_cast<const StateStore*> (handle);

        if (key != store.key)
            return nullptr;

        *size = store.handedOver.size();
        *type = store.stringType;
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        return store.handedOver.data();
    }

    static LV2_State_Status store (LV2_State_Handle handle, std::uint32_t key, const void* value, size_t size, std::uint32_t, std::uint32_t)
    {
        auto& store = *static_cast<StateStore*> (handle);

        if (key == store.key)
            store.stored.assign (static_cast<const char*> (value), size);

        return LV2_STATE_SUCCESS;
    }
};

} // namespace lv2host
