#pragma once

#include "ParameterTable.h"

#include <optional>

#include <juce_audio_processors/juce_audio_processors.h>

/** The one rule by which a value from outside becomes the value a parameter holds, for
    every door: the LV2 control ports, the Audio Unit calls, the VST3 (through the parameter
    objects), the CLAP events and halvora-render's -p.

    - NaN names no value and gives the parameter's default.
    - Out of range (the infinities and 1e30 too) clamps to the nearer end.
    - A choice's index rounds to the nearest entry, a half to the even one, as the
      framework's choice lists (and so every saved state and VST3 host) always have: 2.7
      on "key" is "D#", 2.5 is "D", 3.5 is "E".
    - A continuous value lands on the parameter's step, as the parameter itself snaps it.

    Each function gives the normalised value to hand the parameter (setValue,
    setValueNotifyingHost); heldValue says what it then holds, and what a host that counts
    a choice by its index reads back.

    One door differs on purpose, and only here: a saved state's "value" text that is no
    number (NaN among it) reads as 0, not as the default, as Halvora's states always have
    read; such a value then meets the same clamp (clampedPlain), and the parameter object
    rounds a choice as above.
*/
namespace halvora::HostValue
{
/** For a host's normalised value (0 to 1 across the range; a choice's entries evenly). */
float fromNormalised (const juce::RangedAudioParameter&, float normalised) noexcept;

/** For a host's plain value: in the parameter's own units, a choice's index for a choice. */
float fromPlain (const juce::RangedAudioParameter&, double plain) noexcept;

/** The plain value the parameter holds once handed this normalised value: what the voice
    chain reads and a saved state writes.
*/
float heldValue (const juce::RangedAudioParameter&, float normalised) noexcept;

/** A plain value kept to the parameter's range, in double precision, so that a value beyond
    what a float holds (1e308, the infinities) arrives as the bound. NaN passes unchanged.
*/
double clampedPlain (const juce::RangedAudioParameter&, double plain) noexcept;

/** A saved state's value as the parameter takes it: no value is the default, NaN is 0
    (see above), the rest clampedPlain.
*/
double savedPlain (const juce::RangedAudioParameter&, std::optional<double> plain) noexcept;

/** The audio thread's reading of what a parameter in this row holds: NaN is the row's
    default, an infinity the bound it points at, and a finite value passes unchanged (a
    parameter object only ever holds values on its range; this covers the moment before
    it turns a host's NaN into its default).
*/
float finiteHeld (const ParameterRow&, float held) noexcept;

/** True for a parameter whose values are the entries of a list. */
bool isChoice (const juce::RangedAudioParameter&) noexcept;
} // namespace halvora::HostValue
