#pragma once

#include "ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace halvora
{

//==============================================================================
/** A continuous parameter that never holds NaN.

    The framework's format wrappers hand a host's normalised value straight to setValue;
    a NaN there would be stored as it is, read by the voice chain as the default and saved
    as text no restore reads back. Here it becomes the default at once, as the host-value
    rule says for every other door, so what plays, what the host reads back and what is
    saved agree.

    Made from a continuous row of the parameter table.
*/
class HeldFloatParameter final : public juce::AudioParameterFloat
{
public:
    explicit HeldFloatParameter (const ParameterRow&);

private:
    void valueChanged (float newValue) override;
};

//==============================================================================
/** A choice parameter that never holds NaN, made from a choice row; see HeldFloatParameter. */
class HeldChoiceParameter final : public juce::AudioParameterChoice
{
public:
    explicit HeldChoiceParameter (const ParameterRow&);

private:
    void valueChanged (int newIndex) override;
};

//==============================================================================
/** The parameter object for a row of the table: the one place where a row becomes what
    the framework's processor registers.
*/
std::unique_ptr<juce::RangedAudioParameter> makeParameter (const ParameterRow&);

} // namespace halvora
