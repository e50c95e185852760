#include "HalvoraParameters.h"
#include "HostValue.h"

#include <cmath>

namespace halvora
{
namespace
{
    /** Hands the parameter what the host-value rule makes of a NaN (its default) through
        the framework's own setter (private in the concrete classes, public on the base),
        which calls valueChanged once more with a finite value.
    */
    void holdWhatTheRuleGives (juce::RangedAudioParameter& parameter, float normalised)
    {
        juce::AudioProcessorParameter& asParameter = parameter;
        asParameter.setValue (HostValue::fromNormalised (parameter, normalised));
    }
} // namespace

//==============================================================================
HeldFloatParameter::HeldFloatParameter (const ParameterRow& p)
    : juce::AudioParameterFloat (juce::ParameterID { p.id }, p.name,
                                 juce::NormalisableRange<float> { p.minimum, p.maximum, p.step, 1.0f }, p.defaultValue)
{
    jassert (! p.isChoice());
}

void HeldFloatParameter::valueChanged (float newValue)
{
    if (std::isnan (newValue))
        holdWhatTheRuleGives (*this, newValue);
}

//==============================================================================
HeldChoiceParameter::HeldChoiceParameter (const ParameterRow& p)
    : juce::AudioParameterChoice (juce::ParameterID { p.id }, p.name, juce::StringArray (p.choices, p.numChoices),
                                  static_cast<int> (p.defaultValue))
{
    jassert (p.isChoice());
}

void HeldChoiceParameter::valueChanged (int)
{
    // The index the framework passes is already rounded (from NaN, to anything); the
    // normalised value still shows the NaN.
    const juce::AudioProcessorParameter& asParameter = *this;

    if (const auto normalised = asParameter.getValue(); std::isnan (normalised))
        holdWhatTheRuleGives (*this, normalised);
}

//==============================================================================
std::unique_ptr<juce::RangedAudioParameter> makeParameter (const ParameterRow& row)
{
    if (row.isChoice())
        return std::make_unique<HeldChoiceParameter> (row);

    return std::make_unique<HeldFloatParameter> (row);
}

} // namespace halvora
