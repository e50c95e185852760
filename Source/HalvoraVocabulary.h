#pragma once

#include "parameters/ParameterTable.h"

#include <array>
#include <cstdint>
#include <iterator>

/** The words every part of Halvora shares beside its parameters (parameters/ParameterTable.h):
    the scales, the vocal ranges, the ON targets and the product colour. The processor, the
    editor, the tools and the tests all take them from here.

    Plain data only (no JUCE types), so the signal-processing code can use it without the
    GUI modules.
*/
namespace halvora
{

//==============================================================================
/** Which pitch classes each scale holds, counted in semitones up from the key, in the
    order of scaleNames.
*/
inline constexpr std::int32_t scaleMasks[5][12] {
    { 1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1 }, // Major
    { 1, 0, 1, 1, 0, 1, 0, 1, 1, 0, 1, 0 }, // Minor
    { 1, 0, 1, 1, 0, 1, 0, 1, 0, 1, 1, 0 }, // Dorian
    { 1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 0 }, // Mixolydian
    { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 }, // Chromatic
};

static_assert (std::size (scaleMasks) == scaleNames.size(), "one row of pitch classes per scale");

/** A vocal range: where the detector looks for the sung pitch, and how the tone stage
    weighs the highs and lows of such a voice (bright voices lift the highs).
*/
struct VocalRange
{
    float lowestHz, highestHz;
    float highWeight, lowWeight;
};

/** In the order of rangeNames. */
// clang-format off
inline constexpr std::array<VocalRange, 5> vocalRanges { {
    { 261.6f, 1046.5f, 1.6f, 0.6f },   // Soprano
    { 196.0f,  784.0f, 1.3f, 0.8f },   // Alto
    { 130.8f,  523.3f, 1.0f, 1.0f },   // Tenor
    {  98.0f,  392.0f, 0.9f, 1.3f },   // Baritone
    {  82.4f,  330.0f, 0.7f, 1.6f },   // Bass
} };
// clang-format on

static_assert (vocalRanges.size() == rangeNames.size(), "one vocal range per entry of the range list");

//==============================================================================
/** The editor's ON buttons, by the names the tools use, in MvTarget order (0 is none). */
inline constexpr std::array<const char*, 5> onTargetNames { "none", "range", "voice", "key", "scale" };

//==============================================================================
/** The product gold of titles, knobs, lists, buttons and faders, as ARGB: RGB (212, 175, 55).
    Not the framework's named gold, which only the choice boxes' outline, arrow and
    highlight use.
*/
inline constexpr std::uint32_t productGoldArgb = 0xFFD4AF37;

} // namespace halvora
