#pragma once

#include <cstdint>

namespace halvora
{

/** The longest block any door prepares the processor for, in samples: a host that asks
    for more (or hands longer runs) is served in pieces of this length. It bounds the
    working storage a host can make the plug-in allocate. Plain data, so that the LV2
    metadata generator and the command-line tools read the same number.
*/
inline constexpr std::uint32_t largestHostBlock = 65536;

} // namespace halvora
