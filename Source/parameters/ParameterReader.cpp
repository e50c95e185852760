#include "ParameterReader.h"
#include "HostValue.h"

namespace halvora
{

namespace
{
    using Handles = ParameterReader::Handles;

    /** The plain value the parameter in this row holds, made finite; without a parameter,
        the row's default.

        Read from the parameter object itself (an atomic float, no lock), so that a value a
        door hands the parameter on the audio thread plays in the same block. It is the
        value the value-tree state mirrors, to the bit: the normalised value turned back
        into the parameter's units.
    */
    float valueOf (const Handles& handles, const ParameterRow& row) noexcept
    {
        const auto* parameter = handles[row.index];

        if (parameter == nullptr)
            return row.defaultValue;

        return HostValue::finiteHeld (row, parameter->convertFrom0to1 (parameter->getValue()));
    }

    /** A choice index from its held value: truncated toward zero, then clamped to the list. */
    int indexOf (const Handles& handles, const ParameterRow& row) noexcept
    {
        const auto last = row.numChoices - 1;
        const auto held = valueOf (handles, row);

        if (! (held > 0.0f))
            return 0;

        if (held >= static_cast<float> (last))
            return last;

        return static_cast<int> (held);
    }

    // Found while compiling, so the audio thread looks nothing up.
    // clang-format off
    constexpr auto& formant   = parameterRow (ParamID::formant);
    constexpr auto& gain      = parameterRow (ParamID::gain);
    constexpr auto& vibRate   = parameterRow (ParamID::vibRate);
    constexpr auto& vibDepth  = parameterRow (ParamID::vibDepth);
    constexpr auto& delayMix  = parameterRow (ParamID::delayMix);
    constexpr auto& reverbMix = parameterRow (ParamID::reverbMix);
    constexpr auto& morvel    = parameterRow (ParamID::morvel);
    constexpr auto& range     = parameterRow (ParamID::range);
    constexpr auto& key       = parameterRow (ParamID::key);
    constexpr auto& scale     = parameterRow (ParamID::scale);
    // clang-format on
} // namespace

ParameterReader::ParameterReader (juce::AudioProcessorValueTreeState& state)
{
    for (const auto& row : parameterTable)
        handles[row.index] = state.getParameter (row.id);
}

ParameterSnapshot ParameterReader::read() const noexcept
{
    ParameterSnapshot s;
    s.formant = valueOf (handles, formant);
    s.gainDb = valueOf (handles, gain);
    s.vibratoRateHz = valueOf (handles, vibRate);
    s.vibratoDepthPercent = valueOf (handles, vibDepth);
    s.delayPercent = valueOf (handles, delayMix);
    s.reverbPercent = valueOf (handles, reverbMix);

    // Without a morvel handle there is no correction at all, not the default amount.
    s.morvel = handles[morvel.index] != nullptr ? valueOf (handles, morvel) : 0.0f;

    s.rangeIndex = indexOf (handles, range);
    s.keyIndex = indexOf (handles, key);
    s.scaleIndex = indexOf (handles, scale);
    return s;
}

} // namespace halvora
