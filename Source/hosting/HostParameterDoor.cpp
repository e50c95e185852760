/*
 * Passes host parameter values to the processor's parameters and tells their listeners later. The
 * constructor links each table row's index to the state's parameter with that id. store writes the
 * converted value straight into the parameter and flags the slot. publishChanges, on the main
 * thread, sends one change message for each flagged slot and clears its flag.
 */
#include "HostParameterDoor.h"

#include "parameters/HostValue.h"

namespace halvora
{

HostParameterDoor::HostParameterDoor (juce::AudioProcessorValueTreeState& state)
{
    for (const auto& row : parameterTable)
    {
        slots[row.index].parameter = state.getParameter (row.id);
        jassert (slots[row.index].parameter != nullptr);
    }
}

void HostParameterDoor::store (std::size_t index, double plain) noexcept
{
    // An index beyond the table is ignored rather than trusted.
    if (index >= slots.size())
        return;

    auto& slot = slots[index];

    // The framework's setter is public on the base class; it only stores.
    juce::AudioProcessorParameter& base = *slot.parameter;
    base.setValue (HostValue::fromPlain (*slot.parameter, plain));
    // The flag is raised after the value is written, so a publish that sees it also sees the
    // value.
    slot.unpublished.store (true);
}

void HostParameterDoor::publishChanges()
{
    // Restored on leaving, so isPublishing is true only while listeners are told.
    const juce::ScopedValueSetter<bool> fromHost (publishing, true);

    for (auto& slot : slots)
        if (slot.unpublished.exchange (false))
            slot.parameter->sendValueChangedMessageToListeners (slot.parameter->getValue());
}

} // namespace halvora
