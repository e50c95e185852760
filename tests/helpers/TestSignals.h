#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace testutil
{

/** A repeatable mix of tones and noise, different per channel. */
juce::AudioBuffer<float> makeTestSignal (int numChannels, int numSamples, double sampleRate, juce::uint32 seed = 1);

/** 0.2 s of noise, then silence: the same burst on every channel, whose ring-down passes
    through the float subnormal range unless the thread flushes (see FloatModeProbe.h).
*/
juce::AudioBuffer<float> makeBurstThenSilence (int numChannels, int numSamples, double sampleRate);

} // namespace testutil
