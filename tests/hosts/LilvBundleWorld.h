#pragma once

#include <lilv/lilv.h>

//==============================================================================
/** The built bundle as a host's lilv world reads it: the Turtle loaded from the bundle's
    folder and the plug-in found by its URI, as most Linux LV2 hosts find it. Shared by the
    tests that read the Turtle and the ones that run the plug-in through lilv.

    HALVORA_LV2_BUNDLE names the bundle's folder and HALVORA_LV2_URI the plug-in.
*/
struct LilvBundleWorld
{
    LilvBundleWorld()
    {
        auto* bundle = lilv_new_file_uri (world, nullptr, HALVORA_LV2_BUNDLE "/");
        lilv_world_load_bundle (world, bundle);
        lilv_node_free (bundle);

        auto* uri = lilv_new_uri (world, HALVORA_LV2_URI);
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
        lilv_node_free (uri);
    }

    ~LilvBundleWorld() { lilv_world_free (world); }

    LilvBundleWorld (const LilvBundleWorld&) = delete;
    LilvBundleWorld& operator= (const LilvBundleWorld&) = delete;

    /** One world for the whole run: lilv reads the bundle once. */
    static LilvBundleWorld& shared()
    {
        static LilvBundleWorld world;
        return world;
    }

    LilvWorld* world = lilv_world_new();
    const LilvPlugin* plugin = nullptr;
};
