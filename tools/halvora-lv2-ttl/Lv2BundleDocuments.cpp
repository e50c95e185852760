/*
 * Builds the Turtle text of an LV2 bundle: the manifest, the plug-in description and the UI
 * description, each produced as a string by its own function and gathered by bundleTurtleFiles.
 * Small writers turn ordered predicate–object pairs into indented statement lines, nest blank
 * nodes in square brackets and join objects with commas. Port builders turn the audio layout, each
 * row of parameterTable, the latency port and the two ON-target atom ports into such property
 * lists, in the order the static assertion fixes. Parameter rows are checked while they are
 * written, so a default outside its range or an empty choice list throws std::logic_error instead
 * of yielding a document.
 */
#include "Lv2BundleDocuments.h"

#include "Lv2Turtle.h"

#include "parameters/ParameterTable.h"
#include "lv2/Lv2Ports.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace halvora::lv2
{

// allPorts pushes ports in exactly this order: audio, then parameters, then latency and the two
// ON-target ports, ending at numPorts. If a constant moves, this fails at compile time rather than
// producing indices that disagree with their position.
static_assert (audioOut2 + 1 == firstControl && latency + 1 == onTarget && onTarget + 1 == onTargetReport
                   && onTargetReport + 1 == numPorts,
               "the ports are the four audio ports, one per parameter, the latency, then the ON target's two");

namespace
{
    using turtle::decimal;
    using turtle::integer;
    using turtle::link;
    using turtle::stringLiteral;

    // The manifest points rdfs:seeAlso at pluginFile and uiFile, and bundleTurtleFiles writes the
    // files under these same names, so both uses read one constant.
    constexpr const char* binaryFile = "libHalvora.so";
    constexpr const char* pluginFile = "dsp.ttl";
    constexpr const char* uiFile = "ui.ttl";

    constexpr const char* pluginName = "Halvora";
    constexpr const char* maintainerName = "Halvora Audio";
    constexpr const char* licenseUri = "http://spdx.org/licenses/AGPL-3.0-only";
    // Label of the one preset the manifest declares, which holds every parameter at its default.
    constexpr const char* presetName = "Untitled";

    // What a host's plug-in browser shows: what the plug-in does to a voice, in the order the
    // signal meets it.
    constexpr const char* pluginDescription =
        "A real-time vocal effect. Halvora detects the sung pitch within the chosen vocal range "
        "and moves notes that fall outside the chosen key and scale to the nearest note of the "
        "scale. It colours the voice with a formant tilt, an amplitude vibrato and a gain, and "
        "blends in a feedback echo and a reverb. It adds no latency.";

    // A document declares only the prefixes passed to its prefixLines call, so a builder that
    // writes a new short name such as "units:db" needs that prefix in its document's list.
    constexpr turtle::Prefix atom { "atom", "http://lv2plug.in/ns/ext/atom#" };
    constexpr turtle::Prefix bufsz { "bufsz", "http://lv2plug.in/ns/ext/buf-size#" };
    constexpr turtle::Prefix doap { "doap", "http://usefulinc.com/ns/doap#" };
    constexpr turtle::Prefix foaf { "foaf", "http://xmlns.com/foaf/0.1/" };
    constexpr turtle::Prefix lv2core { "lv2", "http://lv2plug.in/ns/lv2core#" };
    constexpr turtle::Prefix opts { "opts", "http://lv2plug.in/ns/ext/options#" };
    constexpr turtle::Prefix pg { "pg", "http://lv2plug.in/ns/ext/port-groups#" };
    constexpr turtle::Prefix pprop { "pprop", "http://lv2plug.in/ns/ext/port-props#" };
    constexpr turtle::Prefix pset { "pset", "http://lv2plug.in/ns/ext/presets#" };
    constexpr turtle::Prefix rdf { "rdf", "http://www.w3.org/1999/02/22-rdf-syntax-ns#" };
    constexpr turtle::Prefix rdfs { "rdfs", "http://www.w3.org/2000/01/rdf-schema#" };
    constexpr turtle::Prefix state { "state", "http://lv2plug.in/ns/ext/state#" };
    constexpr turtle::Prefix ui { "ui", "http://lv2plug.in/ns/extensions/ui#" };
    constexpr turtle::Prefix units { "units", "http://lv2plug.in/ns/extensions/units#" };
    constexpr turtle::Prefix urid { "urid", "http://lv2plug.in/ns/ext/urid#" };

    // Has no prefix because ui.ttl writes it once, as a full link.
    constexpr const char* instanceAccessFeature = "http://lv2plug.in/ns/ext/instance-access";

    //==============================================================================
    /** A subject's or a blank node's properties in the order written: predicate, object. */
    using Properties = std::vector<std::pair<std::string, std::string>>;

    // Four spaces per level, so depth 2 gives eight spaces.
    std::string indentation (int depth)
    {
        return std::string (static_cast<std::size_t> (4 * depth), ' ');
    }

    // Each property goes on its own line; all but the last end with " ;", and the caller chooses
    // the last one's ending. For two properties at depth 1 with " .\n" this gives "    a
    // lv2:Plugin ;\n    lv2:binary <x> .\n". An empty list gives an empty string.
    std::string propertyLines (const Properties& properties, int depth, const char* lastEnd)
    {
        std::string lines;

        for (std::size_t i = 0; i < properties.size(); ++i)
            lines += indentation (depth) + properties[i].first + " " + properties[i].second
                   + (i + 1 < properties.size() ? " ;\n" : lastEnd);

        return lines;
    }

    /** A described resource, ended with a full stop and followed by an empty line. */
    std::string statement (const std::string& subject, const Properties& properties)
    {
        // The trailing newline leaves an empty line between consecutive statements.
        return subject + "\n" + propertyLines (properties, 1, " .\n") + "\n";
    }

    /** A blank node as the object of a property at `depth`. */
    std::string blankNode (const Properties& properties, int depth)
    {
        // The opening bracket continues the property's own line, the inner properties sit one
        // level deeper, and the closing bracket lines up with the property. No newline follows, so
        // the enclosing propertyLines appends the " ;" or ending.
        return "[\n" + propertyLines (properties, depth + 1, "\n") + indentation (depth) + "]";
    }

    // The separator goes only between items; an empty vector gives an empty string.
    std::string joined (const std::vector<std::string>& objects, const char* separator)
    {
        std::string text;

        for (std::size_t i = 0; i < objects.size(); ++i)
            text += (i > 0 ? separator : "") + objects[i];

        return text;
    }

    std::string objectList (const std::vector<std::string>& objects)
    {
        return joined (objects, ", ");
    }

    // Nodes are written at the depth of the property holding them and joined as "] , [", so two
    // port nodes at depth 1 read as one comma-separated object list.
    std::string blankNodeList (const std::vector<Properties>& nodes, int depth)
    {
        std::vector<std::string> written;

        for (const auto& node : nodes)
            written.push_back (blankNode (node, depth));

        return joined (written, " , ");
    }

    //==============================================================================
    /** LV2's name for the unit hosts show beside a value, where the parameter has one. */
    const char* unitFor (ParameterUnit unit)
    {
        // The switch has no default, so a compiler can warn when a new enumerator is left out.
        // none and list fall through to nullptr, which makes continuousPort write no units:unit.
        switch (unit)
        {
            case ParameterUnit::decibels: return "units:db";
            case ParameterUnit::hertz: return "units:hz";
            case ParameterUnit::percent: return "units:pc";
            case ParameterUnit::none:
            case ParameterUnit::list: break;
        }

        return nullptr;
    }

    //==============================================================================
    std::string pluginLink (const BundleIdentity& bundle) { return link (bundle.pluginUri); }
    // The groups' URIs are the plug-in URI with ":input" or ":output" appended; the audio ports'
    // pg:group, the stereoGroup statements and pg:mainInput/mainOutput all come from these
    // functions, so they name the same resources.
    std::string inputGroupLink (const BundleIdentity& bundle) { return link (bundle.pluginUri + ":input"); }
    std::string outputGroupLink (const BundleIdentity& bundle) { return link (bundle.pluginUri + ":output"); }

    Properties audioPort (const BundleIdentity& bundle, std::uint32_t index)
    {
        // Inputs come before audioOut1, so the index alone picks the direction. channel is the
        // offset within its pair: 0 becomes "… 1" and pg:left, any other value pg:right.
        // audioPortSymbols is indexed by the port index itself.
        const bool isInput = index < audioOut1;
        const auto channel = isInput ? index - audioIn1 : index - audioOut1;

        return { { "a", objectList ({ isInput ? "lv2:InputPort" : "lv2:OutputPort", "lv2:AudioPort" }) },
                 { "lv2:index", integer (index) },
                 { "lv2:symbol", stringLiteral (audioPortSymbols[index]) },
                 { "lv2:name", stringLiteral ((isInput ? "Audio In " : "Audio Out ") + std::to_string (channel + 1)) },
                 { "pg:group", isInput ? inputGroupLink (bundle) : outputGroupLink (bundle) },
                 { "lv2:designation", channel == 0 ? "pg:left" : "pg:right" } };
    }

    Properties continuousPort (const ParameterRow& parameter, std::uint32_t index)
    {
        // Written as a negation so that a NaN default or bound also fails, since every comparison
        // with NaN is false.
        if (! (parameter.minimum <= parameter.defaultValue && parameter.defaultValue <= parameter.maximum))
            throw std::logic_error ("parameter " + std::string (parameter.id) + " has its default outside its range");

        Properties port { { "a", "lv2:InputPort, lv2:ControlPort" },
                          { "lv2:index", integer (index) },
                          { "lv2:symbol", stringLiteral (parameter.id) },
                          { "lv2:name", stringLiteral (parameter.name) },
                          { "lv2:default", decimal (parameter.defaultValue) },
                          { "lv2:minimum", decimal (parameter.minimum) },
                          { "lv2:maximum", decimal (parameter.maximum) } };

        // A unit is added only where unitFor gives one; the property then comes after the range.
        if (const auto* unit = unitFor (parameter.unit))
            port.emplace_back ("units:unit", unit);

        return port;
    }

    /** A choice's port holds the index of the choice; hosts show the labels. */
    Properties choicePort (const ParameterRow& parameter, std::uint32_t index)
    {
        // With no choices the maximum would be written as -1 and no scale points would follow.
        if (parameter.numChoices < 1)
            throw std::logic_error ("parameter " + std::string (parameter.id) + " has no choices");

        std::vector<Properties> scalePoints;

        // Scale points take the values 0 to numChoices-1, matching the minimum and maximum below;
        // three choices give values 0, 1, 2 and a maximum of 2.
        for (int i = 0; i < parameter.numChoices; ++i)
            scalePoints.push_back ({ { "rdfs:label", stringLiteral (parameter.choices[i]) },
                                     { "rdf:value", integer (i) } });

        // The default is converted by a cast, which truncates toward zero (1.0 gives 1). The scale
        // points are nested inside a port node that itself sits at depth 1, so they use depth 2.
        return { { "a", "lv2:InputPort, lv2:ControlPort" },
                 { "lv2:index", integer (index) },
                 { "lv2:symbol", stringLiteral (parameter.id) },
                 { "lv2:name", stringLiteral (parameter.name) },
                 { "lv2:default", integer (static_cast<int> (parameter.defaultValue)) },
                 { "lv2:minimum", integer (0) },
                 { "lv2:maximum", integer (parameter.numChoices - 1) },
                 { "lv2:portProperty", "lv2:integer, lv2:enumeration" },
                 { "lv2:scalePoint", blankNodeList (scalePoints, 2) } };
    }

    Properties parameterPort (const ParameterRow& row)
    {
        // The port index comes from controlPortFor applied to the row's index, not from the row's
        // position in the table.
        const auto index = controlPortFor (row.index);
        auto port = row.isChoice() ? choicePort (row, index) : continuousPort (row, index);

        // Rows from firstBundleControls on are marked connectionOptional. Choice ports already
        // carry lv2:portProperty, so the value is appended to that line ("lv2:integer,
        // lv2:enumeration, lv2:connectionOptional") rather than written as a second portProperty.
        if (row.index >= firstBundleControls)
        {
            const auto isPortProperty = [] (const auto& property) { return property.first == "lv2:portProperty"; };
            const auto existing = std::find_if (port.begin(), port.end(), isPortProperty);

            if (existing != port.end())
                existing->second += ", lv2:connectionOptional";
            else
                port.emplace_back ("lv2:portProperty", "lv2:connectionOptional");
        }

        return port;
    }

    /** The processor adds no delay; the port tells hosts so, as a count of samples. */
    Properties latencyPort()
    {
        // Index and symbol come from the shared layout constants, so they match the position
        // allPorts gives this port.
        return { { "a", "lv2:OutputPort, lv2:ControlPort" },
                 { "lv2:index", integer (latency) },
                 { "lv2:symbol", stringLiteral (latencyPortSymbol) },
                 { "lv2:name", stringLiteral ("Latency") },
                 { "lv2:designation", "lv2:latency" },
                 { "lv2:portProperty", "lv2:reportsLatency, lv2:integer, pprop:notOnGUI" },
                 { "units:unit", "units:frame" } };
    }

    /** Where a window the host keeps apart tells the plug-in which ON button is lit, or
        asks which one is (isInput), and where the plug-in answers. Hosts may leave them
        unconnected; they are no parameters and nothing of them is saved.
    */
    Properties onTargetPort (bool isInput)
    {
        // isInput selects the direction, index, symbol and name together; everything else is the
        // same for both ports.
        return { { "a", isInput ? "lv2:InputPort, atom:AtomPort" : "lv2:OutputPort, atom:AtomPort" },
                 { "lv2:index", integer (isInput ? onTarget : onTargetReport) },
                 { "lv2:symbol", stringLiteral (isInput ? onTargetPortSymbol : onTargetReportPortSymbol) },
                 { "lv2:name", stringLiteral (isInput ? "ON target" : "ON target report") },
                 { "atom:bufferType", "atom:Sequence" },
                 { "atom:supports", "atom:Object" },
                 { "lv2:portProperty", "lv2:connectionOptional, pprop:notOnGUI" } };
    }

    std::vector<Properties> allPorts (const BundleIdentity& bundle)
    {
        std::vector<Properties> ports;

        // Pushed in the order the static assertion checks, so a port's place in the list matches
        // its lv2:index.
        for (std::uint32_t index = audioIn1; index <= audioOut2; ++index)
            ports.push_back (audioPort (bundle, index));

        // Every row of parameterTable becomes one port, in table order.
        for (const auto& row : parameterTable)
            ports.push_back (parameterPort (row));

        ports.push_back (latencyPort());
        ports.push_back (onTargetPort (true));
        ports.push_back (onTargetPort (false));
        return ports;
    }

    /** Every parameter at its default: what a fresh instance sounds like. */
    std::vector<Properties> presetPortValues()
    {
        // Values are keyed by the same row.id the ports use as lv2:symbol. Choice defaults are
        // written here as decimals, although their ports write them as integers.
        std::vector<Properties> values;

        for (const auto& row : parameterTable)
            values.push_back ({ { "lv2:symbol", stringLiteral (row.id) },
                                { "pset:value", decimal (row.defaultValue) } });

        return values;
    }

    // kind is pg:InputGroup or pg:OutputGroup; the group is also typed as a stereo group.
    std::string stereoGroup (const std::string& group, const char* kind, const char* symbol, const char* name)
    {
        return statement (group, { { "a", objectList ({ kind, "pg:StereoGroup" }) },
                                   { "lv2:symbol", stringLiteral (symbol) },
                                   { "lv2:name", stringLiteral (name) } });
    }
} // namespace

//==============================================================================
std::optional<ProjectVersion> parseProjectVersion (std::string_view text)
{
    // The original text is kept; pluginTurtle writes it as the doap:revision.
    ProjectVersion version { std::string (text) };
    // The loop fills major, minor and micro in this order.
    long long* const parts[] { &version.major, &version.minor, &version.micro };

    const char* position = text.data();
    const char* const end = text.data() + text.size();

    for (std::size_t i = 0; i < std::size (parts); ++i)
    {
        if (i > 0)
        {
            // A dot is required before minor and before micro, so "1.2" fails here when the third
            // part is reached.
            if (position == end || *position != '.')
                return std::nullopt;

            ++position;
        }

        // A digit is required first because from_chars would accept a leading '-' for this signed
        // type; this rejects "-1", "+1" and spaces. Leading zeros pass: "01.2.3" reads as 1.
        if (position == end || *position < '0' || *position > '9')
            return std::nullopt;

        const auto [next, error] = std::from_chars (position, end, *parts[i]);

        // A number too large for long long gives result_out_of_range, which also yields no
        // version.
        if (error != std::errc())
            return std::nullopt;

        position = next;
    }

    // Trailing text is rejected, so "1.2.3-rc" fails while "1.2.3" gives 1, 2 and 3.
    if (position != end)
        return std::nullopt;

    return version;
}

std::string manifestTurtle (const BundleIdentity& bundle)
{
    // The manifest announces the plug-in, the X11 UI and the preset, with the plug-in and UI
    // pointing at the same binary; the preset's port values are blank nodes at depth 1.
    return turtle::prefixLines ({ lv2core, pset, rdfs, ui })
         + statement (pluginLink (bundle), { { "a", "lv2:Plugin" },
                                             { "lv2:binary", link (binaryFile) },
                                             { "rdfs:seeAlso", link (pluginFile) } })
         + statement (link (bundle.uiUri()), { { "a", "ui:X11UI" },
                                               { "lv2:binary", link (binaryFile) },
                                               { "rdfs:seeAlso", link (uiFile) } })
         + statement (link (bundle.presetUri()), { { "a", "pset:Preset" },
                                                   { "lv2:appliesTo", pluginLink (bundle) },
                                                   { "rdfs:label", stringLiteral (presetName) },
                                                   { "lv2:port", blankNodeList (presetPortValues(), 1) } });
}

std::string pluginTurtle (const BundleIdentity& bundle)
{
    // Only the minor and micro parts are written as LV2 versions; major appears only inside the
    // revision text.
    const Properties plugin {
        // Also a project, which is what a maintainer and releases belong to.
        { "a", "lv2:Plugin, lv2:PitchPlugin, doap:Project" },
        { "doap:name", stringLiteral (pluginName) },
        { "doap:description", stringLiteral (pluginDescription) },
        { "rdfs:comment", stringLiteral (pluginDescription) },
        { "doap:license", link (licenseUri) },
        { "doap:maintainer", blankNode ({ { "foaf:name", stringLiteral (maintainerName) } }, 1) },
        { "doap:release", blankNode ({ { "a", "doap:Version" }, { "doap:revision", stringLiteral (bundle.version.text) } }, 1) },
        { "lv2:minorVersion", integer (bundle.version.minor) },
        { "lv2:microVersion", integer (bundle.version.micro) },
        { "lv2:requiredFeature", "urid:map" },
        { "lv2:optionalFeature", "lv2:hardRTCapable, opts:options, bufsz:boundedBlockLength" },
        { "opts:supportedOption", "bufsz:maxBlockLength" },
        { "lv2:extensionData", "state:interface" },
        { "ui:ui", link (bundle.uiUri()) },
        { "pg:mainInput", inputGroupLink (bundle) },
        { "pg:mainOutput", outputGroupLink (bundle) },
        { "lv2:port", blankNodeList (allPorts (bundle), 1) },
    };

    // The two stereo group resources are written before the plug-in statement that refers to them
    // through pg:mainInput, pg:mainOutput and the audio ports' pg:group.
    return turtle::prefixLines ({ atom, bufsz, doap, foaf, lv2core, opts, pg, pprop, rdf, rdfs, state, ui, units, urid })
         + stereoGroup (inputGroupLink (bundle), "pg:InputGroup", "input", "Input")
         + stereoGroup (outputGroupLink (bundle), "pg:OutputGroup", "output", "Output")
         + statement (pluginLink (bundle), plugin);
}

std::string uiTurtle (const BundleIdentity& bundle)
{
    // The editor works on a mirror of the parameters fed by port events; the plug-in
    // instance, where a host shares it, lets the ON buttons reach the sound directly, and
    // the URID map otherwise lets them send it on the ON-target port. A host that keeps UIs
    // in another process still shows the whole editor; it asks for the plug-in's answers on
    // the report port, so that an editor opened again lights the button the plug-in plays.
    const auto optionalFeatures = objectList ({ "ui:resize", "ui:touch", "ui:noUserResize", "urid:map", link (instanceAccessFeature) });
    // Declares that the UI wants the atom objects the report port carries, so a host forwards them
    // to the editor.
    const Properties reportNotification { { "ui:plugin", link (bundle.pluginUri) },
                                          { "lv2:symbol", stringLiteral (onTargetReportPortSymbol) },
                                          { "ui:notifyType", "atom:Object" } };
    return turtle::prefixLines ({ atom, lv2core, ui, urid })
         + statement (link (bundle.uiUri()), { { "a", "ui:X11UI" },
                                               { "lv2:binary", link (binaryFile) },
                                               { "lv2:requiredFeature", "ui:idleInterface, ui:parent" },
                                               { "lv2:optionalFeature", optionalFeatures },
                                               { "lv2:extensionData", "ui:idleInterface" },
                                               { "ui:portNotification", blankNodeList ({ reportNotification }, 1) } });
}

std::vector<TurtleFile> bundleTurtleFiles (const BundleIdentity& bundle)
{
    // The manifest's name is written here directly; the other two names are shared with the
    // manifest's rdfs:seeAlso links.
    return { { "manifest.ttl", manifestTurtle (bundle) },
             { pluginFile, pluginTurtle (bundle) },
             { uiFile, uiTurtle (bundle) } };
}

} // namespace halvora::lv2
