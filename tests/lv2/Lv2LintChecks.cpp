// lv2lint's checks (its src/lv2lint_plugin.c, lv2lint_port.c and lv2lint_ui.c, release
// 0.16), the ones that lv2_validate, sord_validate and our other LV2 tests do not make,
// written again against the built bundle: lilv reads it with the LV2 vocabularies beside
// it, as lv2lint does, the binary is opened as lv2lint opens it, and its ELF symbol table is
// read as lv2lint reads it. Each test is named after the lv2lint check it makes.
//
// Checks that do not apply or that Halvora does not pass on purpose are listed at the end
// of this file with the reason.

#include "helpers/UridTable.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <elf.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace
{

constexpr const char* dummyUri = "urn:halvora:test:lv2lint#dummy";

//==============================================================================
/** The bundle and the LV2 vocabularies, as lv2lint loads them, so that classes, features,
    port properties and extension data can be looked up as the vocabularies declare them.
*/
struct LintWorld
{
    LintWorld()
    {
        for (const auto* vocabulary : { "core", "atom", "buf-size", "options", "port-groups", "port-props", "state", "ui", "units", "urid",
                                        "instance-access", "presets" })
        {
            auto* bundle = lilv_new_file_uri (world, nullptr, (std::string (HALVORA_LV2_VOCABULARY_DIR "/") + vocabulary + ".lv2/").c_str());
            lilv_world_load_bundle (world, bundle);
            lilv_node_free (bundle);
        }

        auto* bundle = lilv_new_file_uri (world, nullptr, HALVORA_LV2_BUNDLE "/");
        lilv_world_load_bundle (world, bundle);
        lilv_node_free (bundle);

        // The vocabularies' own documents, which their manifests only point to.
        lilv_world_load_specifications (world);
        lilv_world_load_plugin_classes (world);

        auto* uri = lilv_new_uri (world, HALVORA_LV2_URI);
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
        lilv_node_free (uri);

        // The documents the manifest names for the plug-in and its window, read now (lilv
        // reads them only when a call needs them), so that any query sees them.
        for (const auto* resource : { HALVORA_LV2_URI, HALVORA_LV2_URI ":UI" })
        {
            auto* node = lilv_new_uri (world, resource);
            lilv_world_load_resource (world, node);
            lilv_node_free (node);
        }
    }

    ~LintWorld()
    {
        for (auto* n : nodes)
            lilv_node_free (n);

        lilv_world_free (world);
    }

    LintWorld (const LintWorld&) = delete;
    LintWorld& operator= (const LintWorld&) = delete;

    static LintWorld& shared()
    {
        static LintWorld w;
        return w;
    }

    /** A URI node that lives as long as the world. */
    const LilvNode* uri (const char* text)
    {
        nodes.push_back (lilv_new_uri (world, text));
        return nodes.back();
    }

    /** Whether the vocabularies declare `subject` a `type`. */
    bool declaredA (const LilvNode* subject, const char* type)
    {
        return lilv_world_ask (world, subject, uri (LILV_NS_RDF "type"), uri (type));
    }

    /** Every object of (subject, predicate). */
    std::vector<const LilvNode*> objects (const LilvNode* subject, const char* predicate)
    {
        std::vector<const LilvNode*> found;
        auto* all = lilv_world_find_nodes (world, subject, uri (predicate), nullptr);

        LILV_FOREACH (nodes, i, all)
        found.push_back (uri (lilv_node_as_uri (lilv_nodes_get (all, i))));

        lilv_nodes_free (all);
        return found;
    }

    LilvWorld* world = lilv_world_new();
    const LilvPlugin* plugin = nullptr;
    std::vector<LilvNode*> nodes;
};

//==============================================================================
/** The binary's globally visible, defined symbols, read from its first ELF symbol table as
    lv2lint reads them.
*/
struct ElfSymbols
{
    std::set<std::string> exported;
    std::string error;

    explicit ElfSymbols (const char* path)
    {
        std::ifstream file (path, std::ios::binary);
        const std::vector<char> bytes ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());

        if (bytes.size() < sizeof (Elf64_Ehdr) || std::memcmp (bytes.data(), ELFMAG, SELFMAG) != 0 || bytes[EI_CLASS] != ELFCLASS64)
        {
            error = "not a 64-bit ELF file";
            return;
        }

        Elf64_Ehdr header;
        std::memcpy (&header, bytes.data(), sizeof header);
        std::vector<Elf64_Shdr> sections (header.e_shnum);

        if (header.e_shoff + sizeof (Elf64_Shdr) * sections.size() > bytes.size())
        {
            error = "section headers past the end";
            return;
        }

        std::memcpy (sections.data(), bytes.data() + header.e_shoff, sizeof (Elf64_Shdr) * sections.size());
        bool firstTable = true;

        for (const auto& section : sections)
        {
            if ((section.sh_type != SHT_DYNSYM && section.sh_type != SHT_SYMTAB) || section.sh_link >= sections.size())
                continue;

            const auto& names = sections[section.sh_link];

            if (section.sh_offset + section.sh_size > bytes.size() || names.sh_offset + names.sh_size > bytes.size())
                continue;

            for (std::size_t at = 0; at + sizeof (Elf64_Sym) <= section.sh_size; at += sizeof (Elf64_Sym))
            {
                Elf64_Sym symbol;
                std::memcpy (&symbol, bytes.data() + section.sh_offset + at, sizeof symbol);

                if (symbol.st_name >= names.sh_size)
                    continue;

                const std::string name (bytes.data() + names.sh_offset + symbol.st_name,
                                        strnlen (bytes.data() + names.sh_offset + symbol.st_name, names.sh_size - symbol.st_name));
                if (firstTable && ELF64_ST_BIND (symbol.st_info) == STB_GLOBAL && symbol.st_value != 0)
                    exported.insert (name);
            }

            firstTable = false;
        }
    }
};

//==============================================================================
const LV2_Descriptor* pluginDescriptor()
{
    static void* const library = dlopen (HALVORA_LV2_BINARY, RTLD_NOW | RTLD_LOCAL);
    using Entry = const LV2_Descriptor* (*) (std::uint32_t);
    auto* entry = library != nullptr ? reinterpret_cast<Entry> (dlsym (library, "lv2_descriptor")) : nullptr;
    return entry != nullptr ? entry (0) : nullptr;
}

const LV2UI_Descriptor* uiDescriptor()
{
    static void* const library = dlopen (HALVORA_LV2_BINARY, RTLD_NOW | RTLD_LOCAL);
    using Entry = const LV2UI_Descriptor* (*) (std::uint32_t);
    auto* entry = library != nullptr ? reinterpret_cast<Entry> (dlsym (library, "lv2ui_descriptor")) : nullptr;
    return entry != nullptr ? entry (0) : nullptr;
}

/** An instance made as lv2lint makes it: at 48 kHz with the required features alone. */
struct RequiredFeaturesOnly
{
    testutil::UridTable table;
    LV2_URID_Map map { &table, testutil::UridTable::map };
    LV2_Feature mapFeature { LV2_URID__map, &map };
    const LV2_Feature* features[2] { &mapFeature, nullptr };
    LilvInstance* instance = nullptr;

    RequiredFeaturesOnly()
    {
        auto& w = LintWorld::shared();

        // Every required feature must be one lv2lint can offer; Halvora requires the map alone.
        auto* required = lilv_plugin_get_required_features (w.plugin);
        LILV_FOREACH (nodes, i, required)
        EXPECT_STREQ (lilv_node_as_uri (lilv_nodes_get (required, i)), LV2_URID__map);
        lilv_nodes_free (required);

        instance = lilv_plugin_instantiate (w.plugin, 48000.0, features);
    }

    ~RequiredFeaturesOnly()
    {
        if (instance != nullptr)
            lilv_instance_free (instance);
    }

    RequiredFeaturesOnly (const RequiredFeaturesOnly&) = delete;
    RequiredFeaturesOnly& operator= (const RequiredFeaturesOnly&) = delete;
};

std::string text (const LilvNode* node)
{
    return node != nullptr ? lilv_node_as_string (node) : "(none)";
}

} // namespace

//==============================================================================
// Plugin Instantiation, Plugin Port Connection, Plugin Run: lv2lint instantiates with the
// required features alone, connects every port to a buffer of its own of 128 bytes with an
// atom header in it (type Sequence, size 8: an atom output gets no room for an event), so
// control inputs hold a subnormal number instead of their default, activates and runs 32
// frames. The output must be finite, nothing may be written past a buffer's 128 bytes, and
// an atom output past its 8 bytes of room.
TEST (Lv2Lint, PluginInstantiationAndRun)
{
    RequiredFeaturesOnly made;
    ASSERT_NE (made.instance, nullptr) << "failed to instantiate with the required features alone";

    auto& w = LintWorld::shared();
    const auto numPorts = lilv_plugin_get_num_ports (w.plugin);
    constexpr std::size_t portBytes = 128, guardBytes = 64;
    std::vector<std::vector<std::uint8_t>> buffers (numPorts, std::vector<std::uint8_t> (portBytes + guardBytes, 0xa5));
    const auto sequence = made.map.map (made.map.handle, LV2_ATOM__Sequence);

    for (std::uint32_t i = 0; i < numPorts; ++i)
    {
        std::fill (buffers[i].begin(), buffers[i].begin() + portBytes, 0);
        LV2_Atom header { 8, sequence };
        std::memcpy (buffers[i].data(), &header, sizeof header);
        lilv_instance_connect_port (made.instance, i, buffers[i].data());
    }

    lilv_instance_activate (made.instance);
    lilv_instance_run (made.instance, 32);
    lilv_instance_deactivate (made.instance);

    for (std::uint32_t i = 0; i < numPorts; ++i)
    {
        const auto* port = lilv_plugin_get_port_by_index (w.plugin, i);
        const auto symbol = text (lilv_port_get_symbol (w.plugin, port));
        const bool isOutput = lilv_port_is_a (w.plugin, port, w.uri (LV2_CORE__OutputPort));
        const bool isAtom = lilv_port_is_a (w.plugin, port, w.uri (LV2_ATOM__AtomPort));
        const auto room = isOutput && isAtom ? sizeof (LV2_Atom) + 8 : portBytes;

        for (std::size_t b = room; b < portBytes; ++b)
            ASSERT_EQ (buffers[i][b], 0) << symbol << " was written past its room, at byte " << b;

        for (std::size_t b = portBytes; b < buffers[i].size(); ++b)
            ASSERT_EQ (buffers[i][b], 0xa5) << symbol << " was written past its buffer";

        if (isOutput && lilv_port_is_a (w.plugin, port, w.uri (LV2_CORE__AudioPort)))
            for (int s = 0; s < 32; ++s)
            {
                float x = 0.0f;
                std::memcpy (&x, buffers[i].data() + static_cast<std::size_t> (s) * sizeof (float), sizeof x);
                ASSERT_TRUE (std::isfinite (x)) << symbol << " sample " << s;
            }
    }
}

// Plugin Symbols (and UI Symbols: the UI is in the same binary): only the two entry points
// are exported.
TEST (Lv2Lint, PluginSymbols)
{
    const ElfSymbols symbols (HALVORA_LV2_BINARY);
    ASSERT_EQ (symbols.error, "");
    const std::set<std::string> allowed { "lv2_descriptor", "lv2ui_descriptor", "_init", "_fini", "_edata", "_end", "__bss_start" };

    EXPECT_EQ (symbols.exported.count ("lv2_descriptor"), 1u);

    for (const auto& name : symbols.exported)
        EXPECT_EQ (allowed.count (name), 1u) << "the binary exports " << name;
}

// Plugin Verification, Plugin Name, Plugin License, Plugin Author Name, Plugin Version Minor
// and Micro (present and whole numbers), Plugin Class (more than lv2:Plugin, and one the
// vocabularies know), Plugin Comment.
TEST (Lv2Lint, PluginDescription)
{
    auto& w = LintWorld::shared();
    ASSERT_NE (w.plugin, nullptr);
    EXPECT_TRUE (lilv_plugin_verify (w.plugin));

    auto* name = lilv_plugin_get_name (w.plugin);
    EXPECT_TRUE (name != nullptr && lilv_node_is_string (name) && *lilv_node_as_string (name) != 0);
    lilv_node_free (name);

    auto* author = lilv_plugin_get_author_name (w.plugin);
    EXPECT_TRUE (author != nullptr && lilv_node_is_string (author));
    lilv_node_free (author);

    const auto* subject = lilv_plugin_get_uri (w.plugin);
    const auto licences = w.objects (subject, "http://usefulinc.com/ns/doap#license");
    EXPECT_EQ (licences.size(), 1u);

    for (const auto* predicate : { LV2_CORE__minorVersion, LV2_CORE__microVersion })
    {
        auto* value = lilv_world_get (w.world, subject, w.uri (predicate), nullptr);
        EXPECT_TRUE (value != nullptr && lilv_node_is_int (value)) << predicate;
        lilv_node_free (value);
    }

    const auto* pluginClass = lilv_plugin_class_get_uri (lilv_plugin_get_class (w.plugin));
    EXPECT_STRNE (lilv_node_as_uri (pluginClass), LV2_CORE__Plugin) << "the class is just lv2:Plugin";
    EXPECT_NE (lilv_plugin_classes_get_by_uri (lilv_world_get_plugin_classes (w.world), pluginClass), nullptr);

    auto* comment = lilv_world_get (w.world, subject, w.uri (LILV_NS_RDFS "comment"), nullptr);
    EXPECT_TRUE (comment != nullptr && lilv_node_is_string (comment));
    lilv_node_free (comment);
}

// Plugin Features, Plugin Options Feature, Plugin URI-Map, Plugin Hard RT Capable, Plugin
// In Place Broken, Plugin Fixed Block, Plugin PowerOf2 Block: every feature listed is one the
// vocabularies declare a feature; the options the plug-in reads come with the options
// feature; no deprecated URI map; real-time safe, and no demand on the host's blocks.
TEST (Lv2Lint, PluginFeatures)
{
    auto& w = LintWorld::shared();
    auto* features = lilv_plugin_get_supported_features (w.plugin);
    std::set<std::string> listed;

    LILV_FOREACH (nodes, i, features)
    {
        const auto* feature = lilv_nodes_get (features, i);
        listed.insert (lilv_node_as_uri (feature));
        EXPECT_TRUE (w.declaredA (feature, LV2_CORE__Feature)) << lilv_node_as_uri (feature) << " is no lv2:Feature";
    }

    lilv_nodes_free (features);
    const auto* subject = lilv_plugin_get_uri (w.plugin);
    const bool hasOptions = ! w.objects (subject, LV2_OPTIONS__supportedOption).empty() || ! w.objects (subject, LV2_OPTIONS__requiredOption).empty();

    EXPECT_EQ (listed.count (LV2_OPTIONS__options) == 1, hasOptions) << "options and the options feature go together";
    EXPECT_EQ (listed.count ("http://lv2plug.in/ns/ext/uri-map"), 0u);
    EXPECT_EQ (listed.count (LV2_CORE__hardRTCapable), 1u);
    EXPECT_EQ (listed.count (LV2_CORE__inPlaceBroken), 0u);
    EXPECT_EQ (listed.count ("http://lv2plug.in/ns/ext/buf-size#fixedBlockLength"), 0u);
    EXPECT_EQ (listed.count ("http://lv2plug.in/ns/ext/buf-size#powerOf2BlockLength"), 0u);
}

// Plugin Extension Data, Plugin State, Plugin Options Iface, Plugin Worker: a URI the
// plug-in does not know gives null; every extension listed is one the vocabularies declare
// and the instance returns it; the state interface has both functions; what the instance
// returns for the options and worker interfaces is listed too (Halvora offers neither).
TEST (Lv2Lint, PluginExtensionData)
{
    auto& w = LintWorld::shared();
    const auto* descriptor = pluginDescriptor();
    ASSERT_NE (descriptor, nullptr);
    ASSERT_NE (descriptor->extension_data, nullptr);
    EXPECT_EQ (descriptor->extension_data (dummyUri), nullptr);

    auto* listed = lilv_plugin_get_extension_data (w.plugin);
    std::set<std::string> names;

    LILV_FOREACH (nodes, i, listed)
    {
        const auto* extension = lilv_nodes_get (listed, i);
        names.insert (lilv_node_as_uri (extension));
        EXPECT_TRUE (w.declaredA (extension, LV2_CORE__ExtensionData)) << lilv_node_as_uri (extension);
        EXPECT_NE (descriptor->extension_data (lilv_node_as_uri (extension)), nullptr) << lilv_node_as_uri (extension) << " not returned";
    }

    lilv_nodes_free (listed);

    const auto* state = static_cast<const LV2_State_Interface*> (descriptor->extension_data (LV2_STATE__interface));
    ASSERT_NE (state, nullptr);
    EXPECT_NE (state->save, nullptr);
    EXPECT_NE (state->restore, nullptr);
    EXPECT_EQ (names.count (LV2_STATE__interface), 1u);

    for (const auto* iface : { LV2_OPTIONS__interface, LV2_WORKER__interface })
        EXPECT_EQ (descriptor->extension_data (iface) != nullptr, names.count (iface) == 1) << iface;

    // A default state (state:state) and the feature that loads it go together; Halvora has neither.
    const auto* subject = lilv_plugin_get_uri (w.plugin);
    EXPECT_EQ (w.objects (subject, LV2_STATE__state).empty(), ! lilv_plugin_has_feature (w.plugin, w.uri (LV2_STATE__loadDefaultState)));
}

// Port Class, Port Properties, Port Default, Port Minimum, Port Maximum, Port Range, Port
// Atom Port, Port Symbol, Port Scale Points: every port type and property is one the
// vocabularies declare; a control input's default, minimum and maximum are literals of its
// kind (whole numbers for lv2:integer, true or false for lv2:toggled, decimals otherwise)
// with minimum <= default <= maximum; an atom port comes with the URID map; symbols are
// unique, and so are a port's scale point values and labels.
TEST (Lv2Lint, Ports)
{
    auto& w = LintWorld::shared();
    std::set<std::string> symbols;

    for (std::uint32_t i = 0; i < lilv_plugin_get_num_ports (w.plugin); ++i)
    {
        const auto* port = lilv_plugin_get_port_by_index (w.plugin, i);
        const auto symbol = text (lilv_port_get_symbol (w.plugin, port));
        SCOPED_TRACE ("port " + symbol);
        EXPECT_TRUE (symbols.insert (symbol).second) << "the symbol is there twice";

        auto* classes = lilv_port_get_classes (w.plugin, port);
        LILV_FOREACH (nodes, c, classes)
        {
            const auto* portClass = lilv_nodes_get (classes, c);
            EXPECT_TRUE (lilv_world_ask (w.world, portClass, w.uri (LILV_NS_RDFS "subClassOf"), w.uri (LV2_CORE__Port)))
                << lilv_node_as_uri (portClass) << " is no kind of lv2:Port";
        }

        auto* properties = lilv_port_get_properties (w.plugin, port);
        LILV_FOREACH (nodes, p, properties)
        EXPECT_TRUE (w.declaredA (lilv_nodes_get (properties, p), LV2_CORE__PortProperty)) << lilv_node_as_uri (lilv_nodes_get (properties, p));
        lilv_nodes_free (properties);

        if (lilv_port_is_a (w.plugin, port, w.uri (LV2_ATOM__AtomPort)))
        {
            EXPECT_TRUE (lilv_plugin_has_feature (w.plugin, w.uri (LV2_URID__map)));
        }

        const bool control = lilv_port_is_a (w.plugin, port, w.uri (LV2_CORE__ControlPort));
        const bool input = lilv_port_is_a (w.plugin, port, w.uri (LV2_CORE__InputPort));

        if (control && input)
        {
            const bool integer = lilv_port_has_property (w.plugin, port, w.uri (LV2_CORE__integer));
            const bool toggled = lilv_port_has_property (w.plugin, port, w.uri (LV2_CORE__toggled));
            LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
            lilv_port_get_range (w.plugin, port, &def, &min, &max);

            const std::pair<const char*, const LilvNode*> range[] { { "default", def }, { "minimum", min }, { "maximum", max } };

            for (const auto& [what, node] : range)
            {
                ASSERT_NE (node, nullptr) << "no " << what;
                const bool rightKind = integer ? lilv_node_is_int (node)
                                     : toggled ? lilv_node_is_bool (node)
                                               : lilv_node_is_float (node);
                EXPECT_TRUE (rightKind) << what << " " << text (node) << " is not a literal of the port's kind";
            }

            EXPECT_LE (lilv_node_as_float (min), lilv_node_as_float (def));
            EXPECT_LE (lilv_node_as_float (def), lilv_node_as_float (max));
            lilv_node_free (def), lilv_node_free (min), lilv_node_free (max);
        }

        std::set<float> values;
        std::set<std::string> labels;
        auto* points = lilv_port_get_scale_points (w.plugin, port);
        LILV_FOREACH (scale_points, p, points)
        {
            const auto* point = lilv_scale_points_get (points, p);
            EXPECT_TRUE (values.insert (lilv_node_as_float (lilv_scale_point_get_value (point))).second) << "a scale point value twice";
            EXPECT_TRUE (labels.insert (text (lilv_scale_point_get_label (point))).second) << "a scale point label twice";
        }
        lilv_scale_points_free (points);
    }
}

// UI Extension Data, UI Idle Interface, UI Show Interface, UI Resize Interface, UI Instance
// Access, UI Data Access, UI Toolkit: a URI the window does not know gives null; what it
// returns for the idle, show and resize interfaces is listed as extension data (and idle as
// a feature too), and what is listed is returned; the plug-in instance and its data are
// never required; the window is an X11 one, the native kind on Linux.
TEST (Lv2Lint, UserInterface)
{
    auto& w = LintWorld::shared();
    const auto* descriptor = uiDescriptor();
    ASSERT_NE (descriptor, nullptr);
    const auto* ui = w.uri (HALVORA_LV2_URI ":UI");

    if (descriptor->extension_data != nullptr)
    {
        EXPECT_EQ (descriptor->extension_data (dummyUri), nullptr);
    }

    const auto listedAs = [&] (const char* predicate, const char* value) {
        for (const auto* object : w.objects (ui, predicate))
            if (std::strcmp (lilv_node_as_uri (object), value) == 0)
                return true;
        return false;
    };

    for (const auto* iface : { LV2_UI__idleInterface, LV2_UI__showInterface, LV2_UI__resize })
    {
        const bool returned = descriptor->extension_data != nullptr && descriptor->extension_data (iface) != nullptr;
        EXPECT_EQ (returned, listedAs (LV2_CORE__extensionData, iface)) << iface;
    }

    EXPECT_TRUE (listedAs (LV2_CORE__requiredFeature, LV2_UI__idleInterface) || listedAs (LV2_CORE__optionalFeature, LV2_UI__idleInterface));
    EXPECT_FALSE (listedAs (LV2_CORE__requiredFeature, "http://lv2plug.in/ns/ext/instance-access"));
    EXPECT_FALSE (listedAs (LV2_CORE__requiredFeature, "http://lv2plug.in/ns/ext/data-access"));
    EXPECT_TRUE (w.declaredA (ui, LV2_UI__X11UI));
}

// Not made here, and why:
// - Plugin LV2_PATH: checks the machine's LV2 path, not the plug-in (the vocabularies are
//   loaded from HALVORA_LV2_VOCABULARY_DIR above).
// - Plugin Syscall (ptrace of connect_port and run) and the lock half of Plugin Run: the
//   allocation half is Lv2RunAllocation's count; a ptrace of the host is not made here.
// - Plugin Fork, UI Fork: a warning. The framework's core module refers to fork (for its
//   child processes and for opening documents), which the plug-in never calls.
// - Plugin Linking: a note in lv2lint's packager mode; a C++ plug-in on the framework links
//   libstdc++ and the image libraries the editor draws with.
// - Plugin Author Email, Plugin Author Homepage, Plugin URL, UI URL: Halvora has no public
//   address or web page to name (and the URL checks need the network).
// - Plugin Version Minor's "unstable" note for an odd or zero minor version: the version
//   follows the product's releases.
// - Plugin Project, Plugin Shortdesc, Plugin Is Live, Port Comment, Port Group, Port Units
//   on unitless controls: notes about optional descriptions.
// - Plugin Worker, Plugin Inline Display, Plugin Patch, Port Event Port, Port Morph Port,
//   UI SOName: extensions Halvora does not use (PluginExtensionData checks none is returned
//   unlisted).
// - UI Mixed DSP/UI: a warning; the window lives in the plug-in's binary so that the one
//   bundle carries both, as the other formats' binaries do.
// - UI Instantiation, UI Widget: the window embedded in a host's X11 window with only its
//   required features is Hosts.Lv2UiHost's test. UI Hints: the editor has one fixed size
//   by design, which lv2lint warns of.
