// The parameter table through every door that lists parameters to a host: the CLAP
// plug-in's parameter info as a CLAP host reads it, the LV2 bundle's Turtle as lilv reads
// it, the Audio Unit's parameter list and info, and halvora-render --list-params. Each
// lists the table's parameters in the table's order (the Audio Unit in the order of its
// identifiers, as that format's hosts receive it) with the table's names, ranges, defaults
// and units. The VST3 controller's list is checked by its own host
// (hosts/Vst3ParameterListHost.cpp), which loads the built plug-in without the framework.

#include "audiounit/AudioUnitHost.h"
#include "clap/ClapPlugin.h"
#include "clap/ClapTestHost.h"
#include "helpers/ParameterList.h"
#include "helpers/TestHelpers.h"
#include "hosts/LilvBundleWorld.h"
#include "lv2/Lv2Ports.h"

#include <lilv/lilv.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using halvora::ParameterRow;
using halvora::ParameterUnit;

/** What the CLAP plug-in writes after a number in this unit. */
std::string clapUnitSuffix (ParameterUnit unit)
{
    // A choice's or a unitless parameter gets the empty suffix, which endsWith accepts for any
    // text, so the suffix check at the value_to_text step only bites for decibels, hertz and
    // percent.
    switch (unit)
    {
        case ParameterUnit::decibels: return " dB";
        case ParameterUnit::hertz: return " Hz";
        case ParameterUnit::percent: return " %";
        case ParameterUnit::none:
        case ParameterUnit::list: break;
    }

    return "";
}

/** LV2's unit for this unit, as lilv gives its URI. */
std::string lv2UnitUri (ParameterUnit unit)
{
    // Returns the empty string for unitless and choice units; the Turtle test compares that with
    // the empty string it builds when a port has no units:unit, so such ports must declare none.
    const std::string units = "http://lv2plug.in/ns/extensions/units#";

    switch (unit)
    {
        case ParameterUnit::decibels: return units + "db";
        case ParameterUnit::hertz: return units + "hz";
        case ParameterUnit::percent: return units + "pc";
        case ParameterUnit::none:
        case ParameterUnit::list: break;
    }

    return "";
}

bool endsWith (const std::string& text, const std::string& end)
{
    // The size test comes first so the unsigned subtraction cannot wrap when the end is longer
    // than the text; for example "20 Hz" ends with " Hz", and any text ends with "".
    return text.size() >= end.size() && text.compare (text.size() - end.size(), end.size(), end) == 0;
}

//==============================================================================
TEST (ParameterListing, ClapParameterInfo)
{
    claphost::Host host;
    // The instance is built from the plug-in's own factory with the test host's clap_host, so no
    // bundle is loaded from disk.
    claphost::Instance plugin (halvora::clap::ClapPlugin::create (&host.host), host);
    ASSERT_TRUE (plugin.isLoaded());
    ASSERT_NE (plugin.params, nullptr);
    // The count must match before the loop asks for each row's info by index.
    ASSERT_EQ (plugin.params->count (plugin.plugin), halvora::parameterCount);

    for (const auto& row : testutil::parameterRows())
    {
        SCOPED_TRACE (row.id);
        clap_param_info_t info {};
        ASSERT_TRUE (plugin.params->get_info (plugin.plugin, static_cast<std::uint32_t> (row.index), &info));
        // The CLAP id of each parameter is its position in the table.
        EXPECT_EQ (info.id, row.index);
        EXPECT_STREQ (info.name, row.name);
        EXPECT_EQ (info.min_value, static_cast<double> (row.minimum));
        EXPECT_EQ (info.max_value, static_cast<double> (row.maximum));
        EXPECT_EQ (info.default_value, static_cast<double> (row.defaultValue));
        // Stepped is set exactly when the row is a choice, both ways.
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_STEPPED) != 0, row.isChoice());

        char text[CLAP_NAME_SIZE] {};
        // The text at the maximum checks both kinds of formatting: a choice must show its last
        // label, anything else a number followed by its unit suffix.
        ASSERT_TRUE (plugin.params->value_to_text (plugin.plugin, info.id, info.max_value, text, sizeof (text)));

        if (row.isChoice())
        {
            EXPECT_STREQ (text, row.choices[row.numChoices - 1]);
        }
        else
        {
            EXPECT_TRUE (endsWith (text, clapUnitSuffix (row.unit))) << text;
            // strtof reads only the leading number, so "12 dB" yields 12 and the suffix is ignored
            // here.
            EXPECT_EQ (std::strtof (text, nullptr), row.maximum) << text;
        }
    }
}

//==============================================================================
float floatOf (const LilvNode* node)
{
    // A range node lilv leaves null becomes a value no row is expected to hold, so a missing
    // default, minimum or maximum fails the comparison instead of crashing.
    return node != nullptr ? lilv_node_as_float (node) : -12345.0f;
}

TEST (ParameterListing, Lv2Turtle)
{
    LilvBundleWorld lv2;
    ASSERT_NE (lv2.plugin, nullptr);
    ASSERT_EQ (lilv_plugin_get_num_ports (lv2.plugin), halvora::lv2::numPorts);

    // These URI nodes are made once for all ports and freed after the loop.
    auto* unitPredicate = lilv_new_uri (lv2.world, "http://lv2plug.in/ns/extensions/units#unit");
    auto* integer = lilv_new_uri (lv2.world, "http://lv2plug.in/ns/lv2core#integer");
    auto* enumeration = lilv_new_uri (lv2.world, "http://lv2plug.in/ns/lv2core#enumeration");

    for (const auto& row : testutil::parameterRows())
    {
        SCOPED_TRACE (row.id);
        // The parameter's index is mapped to its LV2 port index, and that port's symbol must be
        // the table's ID.
        const auto* port = lilv_plugin_get_port_by_index (lv2.plugin, halvora::lv2::controlPortFor (row.index));
        ASSERT_NE (port, nullptr);
        EXPECT_STREQ (lilv_node_as_string (lilv_port_get_symbol (lv2.plugin, port)), row.id);

        auto* name = lilv_port_get_name (lv2.plugin, port);
        EXPECT_STREQ (lilv_node_as_string (name), row.name);
        // lilv hands back a new node for the name, and likewise for the range below, which the
        // caller must free.
        lilv_node_free (name);

        LilvNode *defaultValue = nullptr, *minimum = nullptr, *maximum = nullptr;
        lilv_port_get_range (lv2.plugin, port, &defaultValue, &minimum, &maximum);
        EXPECT_EQ (floatOf (defaultValue), row.defaultValue);
        EXPECT_EQ (floatOf (minimum), row.minimum);
        EXPECT_EQ (floatOf (maximum), row.maximum);
        lilv_node_free (defaultValue);
        lilv_node_free (minimum);
        lilv_node_free (maximum);

        // A choice's port holds whole indices, shown by their labels.
        EXPECT_EQ (lilv_port_has_property (lv2.plugin, port, integer), row.isChoice());
        EXPECT_EQ (lilv_port_has_property (lv2.plugin, port, enumeration), row.isChoice());

        auto* units = lilv_port_get_value (lv2.plugin, port, unitPredicate);
        // Only the first units:unit value is compared; a port without one yields the empty string.
        const auto* unit = units != nullptr && lilv_nodes_size (units) > 0 ? lilv_nodes_get_first (units) : nullptr;
        EXPECT_EQ (unit != nullptr ? std::string (lilv_node_as_uri (unit)) : std::string(), lv2UnitUri (row.unit));
        lilv_nodes_free (units);

        auto* scalePoints = lilv_port_get_scale_points (lv2.plugin, port);
        // Labels are placed by their scale point's value, so the order they appear in the Turtle
        // does not matter, but a missing index leaves an empty label that fails the comparison.
        std::vector<std::string> labels (static_cast<std::size_t> (row.numChoices));

        LILV_FOREACH (scale_points, i, scalePoints)
        {
            const auto* point = lilv_scale_points_get (scalePoints, i);
            const auto index = lilv_node_as_int (lilv_scale_point_get_value (point));
            // Guards the vector index below; ASSERT ends this test at the first bad value.
            ASSERT_TRUE (index >= 0 && index < row.numChoices) << index;
            labels[static_cast<std::size_t> (index)] = lilv_node_as_string (lilv_scale_point_get_label (point));
        }

        lilv_scale_points_free (scalePoints);
        EXPECT_EQ (labels, std::vector<std::string> (row.choices, row.choices + row.numChoices));
    }

    lilv_node_free (unitPredicate);
    lilv_node_free (integer);
    lilv_node_free (enumeration);
}

//==============================================================================
TEST (ParameterListing, AudioUnitParameterListAndInfo)
{
    testhost::HostedUnit unit;
    // The vector holds one slot more than listSize tells the unit, and pop_back drops that slot
    // before the comparison.
    std::vector<AudioUnitParameterID> ids (halvora::parameterCount + 1);
    const auto listSize = static_cast<UInt32> (halvora::parameterCount * sizeof (AudioUnitParameterID));
    ASSERT_EQ (unit.getProperty (kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0, ids.data(), listSize), noErr);
    ids.pop_back();

    // The format's hosts receive the list in the order of the identifiers, which come from
    // the ID strings alone, so that saved automation keeps its parameter.
    std::vector<AudioUnitParameterID> expected;

    for (const auto& row : testutil::parameterRows())
        expected.push_back (HalvoraAudioUnit::parameterIdFor (row.id));

    // Sorting the table's identifiers gives the order the list is expected to arrive in.
    std::sort (expected.begin(), expected.end());
    EXPECT_EQ (ids, expected);

    for (const auto& row : testutil::parameterRows())
    {
        SCOPED_TRACE (row.id);
        AudioUnitParameterInfo info {};
        ASSERT_EQ (unit.getProperty (kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global,
                                     HalvoraAudioUnit::parameterIdFor (row.id), &info, sizeof (info)),
                   noErr);
        EXPECT_STREQ (info.name, row.name);
        // Every parameter starts at zero, whichever way it travels.
        EXPECT_EQ (info.minValue, 0.0f);

        // A choice travels as its index, the others as the normalised value.
        if (row.isChoice())
        {
            EXPECT_EQ (info.unit, kAudioUnitParameterUnit_Indexed);
            // A choice's range is 0 to numChoices - 1 and its default is the table's index itself.
            EXPECT_EQ (info.maxValue, static_cast<float> (row.numChoices - 1));
            EXPECT_EQ (info.defaultValue, row.defaultValue);
        }
        else
        {
            EXPECT_EQ (info.unit, kAudioUnitParameterUnit_Generic);
            EXPECT_EQ (info.maxValue, 1.0f);
            // The default is the table default mapped into 0 to 1; a range of 0 to 10 with default
            // 5 gives (5 - 0) / (10 - 0) = 0.5.
            EXPECT_FLOAT_EQ (info.defaultValue, (row.defaultValue - row.minimum) / (row.maximum - row.minimum));
        }
    }
}

//==============================================================================
TEST (ParameterListing, RendererListParams)
{
    // Runs the renderer as a separate process; a non-zero exit fails with its output shown.
    const auto result = testutil::runRender ({ "--list-params" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    // trimEnd drops the trailing newline so no empty last line is counted as a parameter.
    const auto lines = juce::StringArray::fromLines (result.output.trimEnd());
    ASSERT_EQ (lines.size(), static_cast<int> (halvora::parameterCount)) << result.output;

    for (const auto& row : testutil::parameterRows())
    {
        SCOPED_TRACE (row.id);
        // Lines are expected in table order, one per parameter, starting with the ID and a space.
        const auto& line = lines[static_cast<int> (row.index)];
        EXPECT_TRUE (line.startsWith (juce::String (row.id) + " ")) << line;
        EXPECT_TRUE (line.contains ("\"" + juce::String (row.name) + "\"")) << line;

        // Everything after the quoted name is what the format checks below parse.
        const auto rest = line.fromFirstOccurrenceOf ("\"" + juce::String (row.name) + "\"", false, false).trim();

        if (row.isChoice())
        {
            // The default is the label at the table's default index, so a choice's default must be
            // a whole index.
            EXPECT_EQ (rest, "choices " + juce::StringArray (row.choices, row.numChoices).joinIntoString (", ") + "; default "
                                 + row.choices[static_cast<int> (row.defaultValue)]);
        }
        else
        {
            float minimum = 0, maximum = 0, step = 0, defaultValue = 0;
            // sscanf returns 4 only if every field parsed, as in "0 to 1, step 0.01, default 0.5";
            // the exact comparisons then need the printed numbers to read back as the same floats.
            ASSERT_EQ (std::sscanf (rest.toRawUTF8(), "%f to %f, step %f, default %f", &minimum, &maximum, &step, &defaultValue), 4) << line;
            EXPECT_EQ (minimum, row.minimum);
            EXPECT_EQ (maximum, row.maximum);
            EXPECT_EQ (step, row.step);
            EXPECT_EQ (defaultValue, row.defaultValue);
        }
    }
}

} // namespace
