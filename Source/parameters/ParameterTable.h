#pragma once

#include <array>
#include <cstddef>
#include <string_view>

/** Every fact about Halvora's parameters, written once: the processor registers them from
    this table, every format publishes them from it (CLAP ids, LV2 ports and Turtle, the
    Audio Unit list, the VST3 through the processor), the editor and the tools name them
    from it, and the tests take their list from it.

    Plain data only (no JUCE types), so any layer may read it.

    The table is append-only. A row's position is its host index for good: the CLAP id,
    the LV2 control port (4 + the row) and the processor's registration order. A new
    parameter is a new row at the end; a row never moves, and an ID never changes (saved
    projects and presets name their values by these strings).
*/
namespace halvora
{

//==============================================================================
// clang-format off
namespace ParamID
{
    inline constexpr const char* formant   = "formant";
    inline constexpr const char* gain      = "gain";
    inline constexpr const char* vibRate   = "vibRate";
    inline constexpr const char* vibDepth  = "vibDepth";
    inline constexpr const char* delayMix  = "delayMix";
    inline constexpr const char* reverbMix = "reverbMix";
    inline constexpr const char* morvel    = "morvel";
    inline constexpr const char* range     = "range";
    inline constexpr const char* voice     = "voice";
    inline constexpr const char* key       = "key";
    inline constexpr const char* scale     = "scale";
}

inline constexpr std::array<const char*, 5>  rangeNames { "Soprano", "Alto", "Tenor", "Baritone", "Bass" };
inline constexpr std::array<const char*, 2>  voiceNames { "Female", "Male" };
inline constexpr std::array<const char*, 12> keyNames   { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
inline constexpr std::array<const char*, 5>  scaleNames { "Major", "Minor", "Dorian", "Mixolydian", "Chromatic" };
// clang-format on

//==============================================================================
/** A continuous parameter holds a plain value in its own units on a linear grid of its
    step; a choice holds the index of one of its names (a whole number held in a float).
*/
enum class ParameterKind
{
    continuous,
    choice
};

/** The unit a host shows beside a value. The formats translate it into their own
    vocabulary (LV2 units, CLAP's text); `list` is a choice's, whose names are its text.
*/
enum class ParameterUnit
{
    none,
    decibels,
    hertz,
    percent,
    list
};

/** One parameter. Numbers are floats, so 0.1 is the float nearest to 0.1. */
struct ParameterRow
{
    std::size_t index; // its place in the table: stated, so that a moved row fails to build
    const char* id;
    const char* name;
    ParameterKind kind;
    float minimum, maximum, step, defaultValue;
    ParameterUnit unit;
    const char* const* choices; // a choice's names, index 0 first; nullptr otherwise
    int numChoices;

    constexpr bool isChoice() const noexcept { return kind == ParameterKind::choice; }
};

/** A continuous row. */
constexpr ParameterRow continuousRow (std::size_t index, const char* id, const char* name, float minimum,
                                      float maximum, float step, float defaultValue, ParameterUnit unit)
{
    return { index, id, name, ParameterKind::continuous, minimum, maximum, step, defaultValue, unit, nullptr, 0 };
}

/** A choice row: its names are its range (0 to the last index), in steps of one, and its
    default is the first name.
*/
template <std::size_t N>
constexpr ParameterRow choiceRow (std::size_t index, const char* id, const char* name,
                                  const std::array<const char*, N>& choices)
{
    return { index,
             id,
             name,
             ParameterKind::choice,
             0.0f,
             static_cast<float> (N - 1),
             1.0f,
             0.0f,
             ParameterUnit::list,
             choices.data(),
             static_cast<int> (N) };
}

// clang-format off
inline constexpr std::array<ParameterRow, 11> parameterTable { {
    //            row  ID                  display name          minimum  maximum  step    default  unit
    continuousRow (0,  ParamID::formant,   "Formant",             -1.0f,    1.0f,  0.001f, 0.0f,    ParameterUnit::none),
    continuousRow (1,  ParamID::gain,      "Gain (dB)",          -24.0f,   24.0f,  0.01f,  0.0f,    ParameterUnit::decibels),
    continuousRow (2,  ParamID::vibRate,   "Vibrato Rate (Hz)",    0.1f,   10.0f,  0.001f, 5.0f,    ParameterUnit::hertz),
    continuousRow (3,  ParamID::vibDepth,  "Vibrato Depth (%)",    0.0f,  100.0f,  0.01f,  0.0f,    ParameterUnit::percent),
    continuousRow (4,  ParamID::delayMix,  "Delay",                0.0f,  100.0f,  0.1f,   0.0f,    ParameterUnit::percent),
    continuousRow (5,  ParamID::reverbMix, "Reverb",               0.0f,  100.0f,  0.1f,   0.0f,    ParameterUnit::percent),
    continuousRow (6,  ParamID::morvel,    "Morvel",               0.0f,    1.0f,  0.001f, 0.5f,    ParameterUnit::none),
    choiceRow     (7,  ParamID::range,     "Range",  rangeNames),
    choiceRow     (8,  ParamID::voice,     "Voice",  voiceNames),
    choiceRow     (9,  ParamID::key,       "Key",    keyNames),
    choiceRow     (10, ParamID::scale,     "Scale",  scaleNames),
} };
// clang-format on

inline constexpr std::size_t parameterCount = parameterTable.size();

/** True if every row states the place it stands at: 0, 1, 2, ... */
constexpr bool rowsStateTheirPlace()
{
    for (std::size_t i = 0; i < parameterCount; ++i)
        if (parameterTable[i].index != i)
            return false;

    return true;
}

static_assert (rowsStateTheirPlace(), "a row's index is its host index for good: rows are only appended, never moved");

//==============================================================================
/** The IDs in the table's order. */
inline constexpr auto parameterIDs = [] {
    std::array<const char*, parameterCount> ids {};

    for (std::size_t i = 0; i < parameterCount; ++i)
        ids[i] = parameterTable[i].id;

    return ids;
}();

/** A parameter's row number by its ID. Used in a constant expression, an unknown ID fails
    to compile; at run time it gives parameterCount.
*/
constexpr std::size_t parameterIndex (std::string_view id) noexcept
{
    std::size_t i = 0;

    while (i < parameterCount && id != parameterTable[i].id)
        ++i;

    return i;
}

/** A parameter's row by its ID (a known ID: an unknown one fails to compile). */
constexpr const ParameterRow& parameterRow (std::string_view id)
{
    return parameterTable.at (parameterIndex (id));
}

} // namespace halvora
