/*
 * Turns host-owned LV2 control port values into parameter stores, applying a port only when its
 * float changes. Each control keeps its port pointer, the bit pattern last seen and two flags.
 * apply compares each connected port against its stored bits and stores changed values through the
 * parameter door. takePortValuesAsApplied, after a restore, records the ports' current values as
 * seen without storing them.
 */
#include "Lv2ControlPorts.h"

#include <cstring>

namespace halvora::lv2
{
namespace
{
    std::uint32_t bitsOf (float value) noexcept
    {
        std::uint32_t bits;
        // The float's bits are copied into an integer, so a NaN compares equal to itself and -0
        // differs from +0.
        std::memcpy (&bits, &value, sizeof bits);
        return bits;
    }
} // namespace

Lv2ControlPorts::Lv2ControlPorts (HostParameterDoor& parameterDoor)
    : door (parameterDoor)
{
}

void Lv2ControlPorts::connect (std::size_t parameterIndex, const float* port) noexcept
{
    if (parameterIndex < numParameters)
        controls[parameterIndex].port = port;
}

void Lv2ControlPorts::takePortValuesAsApplied() noexcept
{
    for (auto& control : controls)
    {
        // An unconnected port is flagged so that its first value, once connected, is recorded
        // without being applied.
        control.takeNextAsApplied = control.port == nullptr;

        if (control.port != nullptr)
        {
            control.lastSeenBits = bitsOf (*control.port);
            control.seen = true;
        }
    }
}

void Lv2ControlPorts::apply() noexcept
{
    for (std::size_t i = 0; i < numParameters; ++i)
    {
        auto& control = controls[i];

        if (control.port == nullptr)
            continue;

        const auto value = *control.port;
        const auto bits = bitsOf (value);

        // A port read for the first time is always applied unless flagged; after that only changed
        // bits are.
        if (control.seen && bits == control.lastSeenBits && ! control.takeNextAsApplied)
            continue;

        const auto apply = ! control.takeNextAsApplied;
        control.seen = true;
        control.lastSeenBits = bits;
        control.takeNextAsApplied = false;

        // A flagged port's value is recorded as seen but not stored, so the restored parameter
        // stays.
        if (apply)
            door.store (i, value);
    }
}

} // namespace halvora::lv2
