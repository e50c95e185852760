#pragma once

#include "parameters/ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

namespace halvora
{

//==============================================================================
/** Where a format layer of our own hands the host's parameter values to the processor.

    store() runs on the audio thread (or whichever thread the host processes on): it hands
    the value, through the host-value rule, to the parameter object itself, an atomic store
    that the processor's next block reads, without locks, allocation or messages. Telling
    the parameter's listeners (the value-tree state that saves it, the editor) waits for
    publishChanges(), on the main thread, where that may lock and allocate.

    The parameters are the table's rows, in its order: index i is row i.
*/
class HostParameterDoor final
{
public:
    explicit HostParameterDoor (juce::AudioProcessorValueTreeState& state);

    /** The row's parameter object. */
    juce::RangedAudioParameter& parameter (std::size_t index) const noexcept { return *slots[index].parameter; }

    /** A host's plain value for the row at `index`; out of the table, nothing. */
    void store (std::size_t index, double plain) noexcept;

    /** Tells the listeners of every parameter store() changed since the last call. */
    void publishChanges();

    /** True while publishChanges() tells the listeners: what they hear then came from the
        host, not from the editor, and goes back to no host.
    */
    bool isPublishing() const noexcept { return publishing; }

private:
    struct Slot
    {
        juce::RangedAudioParameter* parameter = nullptr;
        std::atomic<bool> unpublished { false };
    };

    std::array<Slot, parameterCount> slots;
    bool publishing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HostParameterDoor)
};

} // namespace halvora
