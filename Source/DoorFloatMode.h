#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace halvora
{

/** The floating-point mode in which every door runs the voice chain: flush-to-zero and
    denormals-are-zero for the length of one host call, and the host thread's own mode back
    after it.

    When a sound stops, the chain's filters, echo and reverb ring down towards zero through
    the float subnormal range (about 1e-38 and below, far below anything audible). On x86,
    arithmetic on those numbers is many times slower, in Halvora and in every plug-in after
    it on the track, which would be handed them. Flushed, they are 0. Many hosts set this
    mode themselves; a plug-in cannot rely on that. The voice chain sets no mode of its own:
    a door is where a host's thread enters, so each door holds one of these around its call
    into the processor, and every door (halvora-render included) gives the same output.
*/
using DoorFloatMode = juce::ScopedNoDenormals;

} // namespace halvora
