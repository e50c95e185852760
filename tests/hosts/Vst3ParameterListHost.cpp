// The VST3 plug-in's parameters as a host lists them, on a small host of ours (the SDK's
// interface headers alone): the table's parameters in its order and the bypass, nothing
// else (no emulated MIDI controllers), each with the table's name, range and default, the
// choices as lists whose entries a host shows by name. The VST3 door of the parameter
// listing table (parameters/ParameterListingDoorsTests.cpp holds the others).

#include "Vst3MiniHost.h"
#include "parameters/ParameterTable.h"

#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace Steinberg;

namespace
{
std::string toUtf8 (const Vst::String128 text)
{
    std::string result;

    for (int i = 0; i < 128 && text[i] != 0; ++i)
        result += static_cast<char> (text[i]); // our names and choices are ASCII

    return result;
}

/** The edit controller connected to its component, as a host sets them up. */
struct ConnectedController
{
    ConnectedController()
    {
        component = vst3host::loadComponent (HALVORA_VST3_BINARY);
        controller = vst3host::loadClass<Vst::IEditController> (HALVORA_VST3_BINARY, kVstComponentControllerClass,
                                                                Vst::IEditController_iid);

        if (component == nullptr || controller == nullptr)
            return;

        Vst::IConnectionPoint *componentPoint = nullptr, *controllerPoint = nullptr;
        component->queryInterface (Vst::IConnectionPoint_iid, reinterpret_cast<void**> (&componentPoint));
        controller->queryInterface (Vst::IConnectionPoint_iid, reinterpret_cast<void**> (&controllerPoint));

        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->connect (controllerPoint);
            controllerPoint->connect (componentPoint);
        }
    }

    Vst::IComponent* component = nullptr;
    Vst::IEditController* controller = nullptr;
};

TEST (Vst3Parameters, TheTablesParametersInItsOrderAndTheBypass)
{
    ConnectedController plugin;
    ASSERT_NE (plugin.component, nullptr);
    ASSERT_NE (plugin.controller, nullptr);
    ASSERT_EQ (plugin.controller->getParameterCount(), static_cast<int32> (halvora::parameterCount + 1));

    for (const auto& row : halvora::parameterTable)
    {
        SCOPED_TRACE (row.id);
        Vst::ParameterInfo info {};
        ASSERT_EQ (plugin.controller->getParameterInfo (static_cast<int32> (row.index), info), kResultOk);
        EXPECT_EQ (toUtf8 (info.title), row.name);
        EXPECT_EQ (toUtf8 (info.units), ""); // the unit is in the display name
        EXPECT_EQ (info.flags & Vst::ParameterInfo::kIsBypass, 0);
        EXPECT_EQ (info.stepCount, row.isChoice() ? row.numChoices - 1 : 0);

        const auto span = static_cast<double> (row.maximum) - static_cast<double> (row.minimum);
        EXPECT_NEAR (info.defaultNormalizedValue, (static_cast<double> (row.defaultValue) - row.minimum) / span, 1.0e-7);

        // The range's ends, as the host shows them.
        if (! row.isChoice())
        {
            Vst::String128 text {};
            ASSERT_EQ (plugin.controller->getParamStringByValue (info.id, 0.0, text), kResultOk);
            EXPECT_EQ (std::strtof (toUtf8 (text).c_str(), nullptr), row.minimum);
            ASSERT_EQ (plugin.controller->getParamStringByValue (info.id, 1.0, text), kResultOk);
            EXPECT_EQ (std::strtof (toUtf8 (text).c_str(), nullptr), row.maximum);
        }
    }

    Vst::ParameterInfo last {};
    ASSERT_EQ (plugin.controller->getParameterInfo (static_cast<int32> (halvora::parameterCount), last), kResultOk);
    EXPECT_NE (last.flags & Vst::ParameterInfo::kIsBypass, 0);
}

TEST (Vst3Parameters, ChoicesAreListsOfTheirNames)
{
    ConnectedController plugin;
    ASSERT_NE (plugin.controller, nullptr);

    for (const auto& row : halvora::parameterTable)
    {
        SCOPED_TRACE (row.id);
        Vst::ParameterInfo info {};
        ASSERT_EQ (plugin.controller->getParameterInfo (static_cast<int32> (row.index), info), kResultOk);
        EXPECT_EQ ((info.flags & Vst::ParameterInfo::kIsList) != 0, row.isChoice());

        for (int k = 0; k < row.numChoices; ++k)
        {
            Vst::String128 text {};
            const auto normalised = static_cast<double> (k) / static_cast<double> (row.numChoices - 1);
            ASSERT_EQ (plugin.controller->getParamStringByValue (info.id, normalised, text), kResultOk);
            EXPECT_EQ (toUtf8 (text), row.choices[k]) << k;
        }
    }
}

} // namespace
