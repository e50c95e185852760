#pragma once

#include "hosting/HostParameterDoor.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace halvora::lv2
{

//==============================================================================
/** The eleven input control ports and what they do to the processor's parameters.

    The host owns a control port's value and may write any float into it; the host-value
    rule (HostValue::fromPlain) says what reaches the parameter. Only a port whose value
    changed since the last run is applied, so a restored state is not undone by ports that
    the host did not restore with it.

    apply() runs on the audio thread and hands the values through the plug-in core's
    parameter door, which stores them for the next block; the door tells the parameters'
    listeners later, on the main thread.
*/
class Lv2ControlPorts final
{
public:
    explicit Lv2ControlPorts (HostParameterDoor& door);

    /** Where the host keeps the parameter's value; null when the port is not connected. */
    void connect (std::size_t parameterIndex, const float* port) noexcept;

    /** Reads every connected port and applies those that changed. */
    void apply() noexcept;

    /** After a restore: the ports' values as they are now count as applied, so the restored
        state stands until the host changes a port (as it does when it restores the ports'
        values with the state, or sets one afterwards). A port not connected yet takes its
        value at the next apply() for the applied one. Called where the host may not run
        the plug-in, as a restore is.
    */
    void takePortValuesAsApplied() noexcept;

    static constexpr std::size_t numParameters = parameterCount;

private:
    struct Control
    {
        const float* port = nullptr;
        std::uint32_t lastSeenBits = 0;
        bool seen = false;
        bool takeNextAsApplied = false;
    };

    HostParameterDoor& door;
    std::array<Control, numParameters> controls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Lv2ControlPorts)
};

} // namespace halvora::lv2
