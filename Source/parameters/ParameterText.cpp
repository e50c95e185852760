/*
 * Converts between a parameter's plain value and the text shown for it. fromPlain() first passes
 * the value through HostValue::fromPlain and back, so the text shows exactly what the parameter
 * would hold. It then prints a choice's name, or a fixed-point number trimmed to the step's
 * decimals with the unit appended. toPlain() reverses this: it trims the text, matches a choice
 * name ignoring case, strips a unit suffix, parses the number and returns the held plain value.
 */
#include "ParameterText.h"
#include "HostValue.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

namespace halvora::ParameterText
{
namespace
{
    /** The decimals always shown: "-6.0 dB", but "30 %". */
    int minimumDecimalsOf (ParameterUnit unit) noexcept
    {
        // Percent shows whole numbers when it can; every other unit keeps at least one decimal.
        return unit == ParameterUnit::percent ? 0 : 1;
    }

    /** The decimals a value on the row's step needs: 2 for a step of 0.01. */
    int decimalsOf (const ParameterRow& row) noexcept
    {
        const auto step = static_cast<double> (row.step);
        int decimals = 0;

        // For a step of 0.01 (the float, 0.0099999998), scaling by 1 and by 10 leaves fractions,
        // and by 100 it gives 0.99999998, within 1e-6 of 1, so the result is 2. The tolerance
        // absorbs the float's error, and the count stops at 6.
        while (decimals < 6 && step > 0.0 && std::abs (step * std::pow (10.0, decimals) - std::round (step * std::pow (10.0, decimals))) > 1.0e-6)
            ++decimals;

        return decimals;
    }

    std::string_view trimmed (std::string_view text) noexcept
    {
        // The cast keeps std::isspace from getting a negative char.
        while (! text.empty() && std::isspace (static_cast<unsigned char> (text.front())))
            text.remove_prefix (1);
        while (! text.empty() && std::isspace (static_cast<unsigned char> (text.back())))
            text.remove_suffix (1);
        return text;
    }

    bool equalIgnoringCase (std::string_view a, std::string_view b) noexcept
    {
        if (a.size() != b.size())
            return false;

        for (std::size_t i = 0; i < a.size(); ++i)
            if (std::tolower (static_cast<unsigned char> (a[i])) != std::tolower (static_cast<unsigned char> (b[i])))
                return false;

        return true;
    }

    double heldPlain (const juce::RangedAudioParameter& parameter, double plain) noexcept
    {
        // The round trip applies the host-value rule (NaN to default, clamp, choice rounding) and
        // lands on the value the parameter itself would hold.
        return static_cast<double> (parameter.convertFrom0to1 (HostValue::fromPlain (parameter, plain)));
    }
} // namespace

const char* unitText (ParameterUnit unit) noexcept
{
    switch (unit)
    {
        case ParameterUnit::decibels: return "dB";
        case ParameterUnit::hertz: return "Hz";
        case ParameterUnit::percent: return "%";
        case ParameterUnit::none:
        case ParameterUnit::list: break;
    }

    return "";
}

std::optional<int> choiceIndex (const ParameterRow& row, std::string_view text) noexcept
{
    const auto words = trimmed (text);

    // For example, " c# " on key matches entry 1 after trimming.
    for (int i = 0; i < row.numChoices; ++i)
        if (equalIgnoringCase (words, row.choices[i]))
            return i;

    return std::nullopt;
}

std::optional<double> numberIn (std::string_view text) noexcept
{
    // std::from_chars rejects a leading '+', so it is dropped first.
    if (! text.empty() && text.front() == '+')
        text.remove_prefix (1);

    double value = 0.0;
    const auto [end, error] = std::from_chars (text.data(), text.data() + text.size(), value);

    // The whole text must be consumed, so "3dB" fails. from_chars also reads "nan" and "inf",
    // which heldPlain turns into the default or a range bound.
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;

    return value;
}

std::string fromPlain (const juce::RangedAudioParameter& parameter, const ParameterRow& row, double plain)
{
    // On key, 2.7 is held as 3, so the text is "D#".
    const auto held = heldPlain (parameter, plain);

    if (row.isChoice())
        return row.choices[static_cast<int> (held)];

    const auto decimals = decimalsOf (row);

    // Adding 0.0 turns -0 into 0, so that no "-0.0" shows.
    char number[64];
    // On gain, -6 with two decimals prints "-6.00".
    const auto written = std::to_chars (number, number + sizeof (number), held + 0.0, std::chars_format::fixed, decimals);
    std::string text (number, written.ptr);

    // The step's decimals, less the trailing zeros beyond what the unit always shows.
    const auto minimum = minimumDecimalsOf (row.unit);
    const auto point = text.find ('.');

    if (point != std::string::npos)
    {
        // "-6.00" trims to "-6.0" and then becomes "-6.0 dB". On delay, 30 prints "30.0", trims to
        // "30.", then to "30", then becomes "30 %".
        while (text.size() - point - 1 > static_cast<std::size_t> (minimum) && text.back() == '0')
            text.pop_back();

        if (text.back() == '.')
            text.pop_back();
    }
    else if (minimum > 0)
    {
        // A whole-number step still shows the unit's minimum decimals, such as "2.0".
        text += "." + std::string (static_cast<std::size_t> (minimum), '0');
    }

    if (const std::string_view unit = unitText (row.unit); ! unit.empty())
        text += " " + std::string (unit);

    return text;
}

std::optional<double> toPlain (const juce::RangedAudioParameter& parameter, const ParameterRow& row, const char* text)
{
    if (text == nullptr)
        return std::nullopt;

    auto words = trimmed (text);

    // When no name matches, the text falls through to number parsing, so "3" still selects entry
    // 3.
    if (row.isChoice())
    {
        if (const auto index = choiceIndex (row, words))
            return static_cast<double> (*index);
    }
    else if (const std::string_view unit = unitText (row.unit); ! unit.empty() && words.size() >= unit.size()
                                                                && equalIgnoringCase (words.substr (words.size() - unit.size()), unit))
    {
        // The suffix is matched ignoring case, so "-6 db" leaves "-6".
        words = trimmed (words.substr (0, words.size() - unit.size()));
    }

    // The number goes through the same rule, so "100 dB" on gain returns 24.
    if (const auto number = numberIn (words))
        return heldPlain (parameter, *number);

    return std::nullopt;
}

} // namespace halvora::ParameterText
