/*
 * Turns "-p ID=VALUE" text into parameter values on a processor and prints the parameter table.
 * findParameter looks up an ID's row in parameterTable and takes the processor's parameter at the
 * same index, so the processor's parameter order must match the table. checkSettings applies each
 * setting once, both to validate it and to record the normalised value it produced.
 * applyStateAndSettings later restores any state file, reapplies those recorded values on top,
 * sets the ON target and optionally saves the result. chosenRange reads back the range choice that
 * all this left.
 */
#include "ProcessorSettings.h"
#include "StateFile.h"

#include "PluginProcessor.h"
#include "parameters/HostValue.h"
#include "parameters/ParameterTable.h"
#include "parameters/ParameterText.h"

#include <cmath>
#include <limits>

namespace halvora
{

namespace
{
    juce::String formatNumber (double v)
    {
        // At most six places, with trailing zeros and a bare point dropped: 20.0 prints as "20"
        // and 0.1 as "0.1".
        return juce::String (v, 6).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    }
} // namespace

juce::RangedAudioParameter* findParameter (juce::AudioProcessor& processor, const juce::String& id)
{
    // A parameter's place in the processor is its row in the table.
    const auto index = parameterIndex (id.toStdString());

    // An index at or past parameterCount is treated as no such parameter.
    if (index >= parameterCount)
        return nullptr;

    // The cast yields null if the processor's parameter in that slot is not a
    // RangedAudioParameter.
    return dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[static_cast<int> (index)]);
}

juce::String applyParameterSetting (juce::AudioProcessor& processor, const ParamSetting& setting, juce::StringArray& warnings)
{
    auto* param = findParameter (processor, setting.id);

    if (param == nullptr)
        return "unknown parameter '" + setting.id + "' (see --list-params)";

    // findParameter has already accepted this ID, so its index is within parameterTable here.
    const auto& row = parameterTable[parameterIndex (setting.id.toStdString())];

    // Choice text is taken only when the parameter is a JUCE choice and its row is a choice;
    // anything else goes to the numeric path below.
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (param); choice != nullptr && row.isChoice())
    {
        // A choice's own text, such as "F#", is tried first; no match gives -1, and the value is
        // then read as an index.
        const auto named = ParameterText::choiceIndex (row, setting.value.toStdString());
        auto index = named.value_or (-1);

        if (index < 0)
        {
            const auto number = parseNumber (setting.value);

            if (! number)
                return "'" + setting.value + "' is not a choice of " + setting.id + " (" + choice->choices.joinIntoString (", ") + ")";

            // An index is rounded to the nearest entry by the rule every door follows:
            // 2.7 on key is D#, as an LV2 port or an automation value would give.
            const auto last = choice->choices.size() - 1;
            const auto normalised = HostValue::fromPlain (*choice, *number);
            // This index is used only to name the resulting entry in the warning; the parameter
            // itself is given the normalised value.
            index = juce::roundToInt (choice->convertFrom0to1 (normalised));

            // An out-of-range index is still applied, landing wherever the conversion takes it,
            // and the warning names that entry.
            if (*number < 0.0 || *number > last)
                warnings.add (setting.id + " index " + setting.value + " is outside 0 to " + juce::String (last)
                              + ", using " + choice->choices[index]);

            choice->setValueNotifyingHost (normalised);
            return {};
        }

        // A matched name sets its index directly.
        choice->setValueNotifyingHost (choice->convertTo0to1 (static_cast<float> (index)));
        return {};
    }

    const auto number = parseNumber (setting.value);

    if (! number)
        return "'" + setting.value + "' is not a number for " + setting.id;

    // The parameter holds a float and its bounds are floats, so the typed value is compared as
    // the float it becomes: "0.1" is then exactly the lower bound of vibRate, not a hair below it.
    const auto& range = param->getNormalisableRange();
    // The double is first limited to float's finite range, so a value such as 1e300 cannot
    // overflow the cast, and then limited to the parameter's bounds.
    const auto typed = static_cast<float> (juce::jlimit (static_cast<double> (std::numeric_limits<float>::lowest()),
                                                         static_cast<double> (std::numeric_limits<float>::max()), *number));
    const auto clamped = juce::jlimit (range.start, range.end, typed);

    // The warning appears only when the bounds changed the value.
    if (clamped != typed)
        warnings.add (setting.id + " " + setting.value + " is outside " + formatNumber (range.start) + " to "
                      + formatNumber (range.end) + ", using " + formatNumber (clamped));

    param->setValueNotifyingHost (HostValue::fromPlain (*param, typed));
    return {};
}

juce::String describeParameters()
{
    juce::String table;

    for (const auto& row : parameterTable)
    {
        // The ID is padded to 11 columns and the quoted name to 22.
        auto line = juce::String (row.id).paddedRight (' ', 11) + ("\"" + juce::String (row.name) + "\"").paddedRight (' ', 22);

        if (row.isChoice())
        {
            // For a choice row, defaultValue is an index, so the default is printed by its entry's
            // name.
            line << "choices " << juce::StringArray (row.choices, row.numChoices).joinIntoString (", ") << "; default "
                 << row.choices[static_cast<int> (row.defaultValue)];
        }
        else
        {
            line << formatNumber (row.minimum) << " to " << formatNumber (row.maximum) << ", step " << formatNumber (row.step)
                 << ", default " << formatNumber (row.defaultValue);
        }

        table << line << "\n";
    }

    return table;
}

std::optional<Failure> checkSettings (juce::AudioProcessor& processor, const RenderOptions& options,
                                      CheckedSettings& settings, juce::StringArray& warnings)
{
    // Stops at the first bad setting; the settings before it have already changed the processor.
    for (const auto& setting : options.params)
    {
        const auto error = applyParameterSetting (processor, setting, warnings);

        if (error.isNotEmpty())
            return Failure { exitUsageError, error };

        // This is non-null because applyParameterSetting succeeded; getValue records the
        // normalised value that the setting actually left.
        auto* param = findParameter (processor, setting.id);
        settings.emplace_back (param, param->getValue());
    }

    return std::nullopt;
}

std::optional<Failure> applyStateAndSettings (juce::AudioProcessor& processor, const RenderOptions& options,
                                              const CheckedSettings& settings)
{
    // The state is read first so that the settings replayed below override it.
    if (options.statePath.isNotEmpty())
        if (auto failure = readStateFile (processor, options.statePath))
            return failure;

    // The recorded normalised values are replayed rather than reparsed, so each parameter gets
    // exactly the value checkSettings gave it.
    for (const auto& [param, normalised] : settings)
        param->setValueNotifyingHost (normalised);

    // The ON target applies only to a HalvoraAudioProcessor; onTarget is the index that
    // parseOnButton found in onTargetNames.
    if (auto* halvora = dynamic_cast<HalvoraAudioProcessor*> (&processor))
        halvora->setActiveMvTarget (static_cast<HalvoraAudioProcessor::MvTarget> (options.onTarget));

    // The state is saved last, so the file holds the settings and the ON target.
    if (options.saveStatePath.isNotEmpty())
        if (auto failure = writeStateFile (processor, options.saveStatePath))
            return failure;

    return std::nullopt;
}

int chosenRange (juce::AudioProcessor& processor)
{
    auto* range = dynamic_cast<juce::AudioParameterChoice*> (findParameter (processor, ParamID::range));
    // Falls back to range 0 if no choice parameter has the range ID.
    return range != nullptr ? range->getIndex() : 0;
}

} // namespace halvora
