#pragma once

#include "parameters/ParameterTable.h"

#include <array>

/** The parameters every test works through, taken from the table the plug-in is built
    from, so that no test keeps a list of its own; the parameter tests keep the one
    hand-written copy, the pinned list that the table is checked against.
*/
namespace testutil
{

/** Every parameter, in the table's order (its host index). */
inline constexpr const auto& parameterRows() noexcept
{
    return halvora::parameterTable;
}

/** A plain value of the row other than its default, on its grid and well inside its
    range: for tests that move every control and want each one to show.
*/
constexpr float movedValue (const halvora::ParameterRow& row) noexcept
{
    // A choice's second entry: for the scale Minor, not Chromatic, so that the correction
    // still moves notes.
    if (row.isChoice())
        return 1.0f;

    // A quarter of the way from the far end toward the default.
    const auto farEnd = row.defaultValue - row.minimum < row.maximum - row.defaultValue ? row.maximum : row.minimum;
    const auto steps = static_cast<long> ((farEnd - row.defaultValue) * 0.75f / row.step);
    return row.defaultValue + static_cast<float> (steps) * row.step;
}

} // namespace testutil
