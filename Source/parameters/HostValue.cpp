#include "HostValue.h"

#include <cmath>
#include <limits>

namespace halvora::HostValue
{

bool isChoice (const juce::RangedAudioParameter& parameter) noexcept
{
    return dynamic_cast<const juce::AudioParameterChoice*> (&parameter) != nullptr;
}

float fromNormalised (const juce::RangedAudioParameter& parameter, float normalised) noexcept
{
    if (std::isnan (normalised))
        return parameter.getDefaultValue();

    return juce::jlimit (0.0f, 1.0f, normalised);
}

float fromPlain (const juce::RangedAudioParameter& parameter, double plain) noexcept
{
    if (std::isnan (plain))
        return parameter.getDefaultValue();

    const auto clamped = clampedPlain (parameter, plain);

    // The index is rounded here, as the framework's choice lists round (halves to the even
    // entry), rather than left to the normalised value's trip through the float range,
    // where 3.5 could land a hair below and round down.
    if (isChoice (parameter))
        return parameter.convertTo0to1 (static_cast<float> (std::nearbyint (clamped)));

    return parameter.convertTo0to1 (static_cast<float> (clamped));
}

double clampedPlain (const juce::RangedAudioParameter& parameter, double plain) noexcept
{
    const auto& range = parameter.getNormalisableRange();
    return juce::jlimit (static_cast<double> (range.start), static_cast<double> (range.end), plain);
}

double savedPlain (const juce::RangedAudioParameter& parameter, std::optional<double> plain) noexcept
{
    if (! plain)
        return static_cast<double> (parameter.convertFrom0to1 (parameter.getDefaultValue()));

    return clampedPlain (parameter, std::isnan (*plain) ? 0.0 : *plain);
}

float finiteHeld (const ParameterRow& row, float held) noexcept
{
    if (std::isnan (held))
        return row.defaultValue;

    if (std::isinf (held))
        return held > 0.0f ? row.maximum : row.minimum;

    return held;
}

float heldValue (const juce::RangedAudioParameter& parameter, float normalised) noexcept
{
    return parameter.convertFrom0to1 (fromNormalised (parameter, normalised));
}

} // namespace halvora::HostValue
