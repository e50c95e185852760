#pragma once

#include "ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

/** The one text rule: a parameter's value as a host shows it and reads it back, both ways.
    A choice by its entry's name ("D#", "Minor"), the others as a number in their unit
    ("-6.0 dB", "5.0 Hz", "30 %"). Both ways go through the host-value rule, so the text
    always names what the parameter would hold for that value. The CLAP plug-in and
    halvora-render's -p read text by it.
*/
namespace halvora::ParameterText
{
/** The unit shown after a number ("dB", "Hz", "%"), or "" for none and for a list. */
const char* unitText (ParameterUnit) noexcept;

/** The text for a plain value (a choice's index for a choice) of the parameter in this row. */
std::string fromPlain (const juce::RangedAudioParameter&, const ParameterRow&, double plain);

/** The plain value the parameter would hold for text a user typed: a choice's name (any
    case) or index; a number, with or without the unit. Nothing for text that is neither.
*/
std::optional<double> toPlain (const juce::RangedAudioParameter&, const ParameterRow&, const char* text);

/** The index of the choice this row names by the text (any case, spaces around ignored). */
std::optional<int> choiceIndex (const ParameterRow&, std::string_view text) noexcept;

/** The whole text as a number in the C locale, whatever locale the host runs in (a leading
    '+' allowed, no spaces). Nothing for text that is not one number.
*/
std::optional<double> numberIn (std::string_view text) noexcept;
} // namespace halvora::ParameterText
