#pragma once

#include "ParameterTable.h"
#include "ParameterSnapshot.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace halvora
{

//==============================================================================
/** The processor's parameters as the audio thread reads them: the parameter objects, in
    the table's order, taken once from the value-tree state.
*/
class ParameterReader final
{
public:
    explicit ParameterReader (juce::AudioProcessorValueTreeState&);

    /** The block's snapshot, every value made finite by the host-value rule
        (HostValue::finiteHeld). Choices are truncated toward zero, then kept to their list
        (they hold whole indices, so this only matters for a moment in between).
    */
    ParameterSnapshot read() const noexcept;

    /** One parameter per row of the table. */
    using Handles = std::array<const juce::RangedAudioParameter*, parameterCount>;

private:
    Handles handles {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterReader)
};

} // namespace halvora
