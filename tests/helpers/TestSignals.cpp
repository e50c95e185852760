/*
 * Builds the input signals the tests feed the processor: a repeatable mix of tones and noise, and
 * the burst-then-silence signal of FloatModeProbe.h laid on each channel.
 */
#include "TestSignals.h"

#include "helpers/FloatModeProbe.h"

#include <cmath>

namespace testutil
{

juce::AudioBuffer<float> makeTestSignal (int numChannels, int numSamples, double sampleRate, juce::uint32 seed)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    // Seeded, so the same seed gives the same noise on every run.
    juce::Random random (static_cast<juce::int64> (seed));

    for (int c = 0; c < numChannels; ++c)
    {
        // The pitch moves with channel and seed: with seed 1, channel 0 sits at 191 Hz and channel
        // 1 at 228 Hz.
        const auto f0 = 180.0 + 37.0 * c + 11.0 * seed;
        for (int i = 0; i < numSamples; ++i)
        {
            const auto t = i / sampleRate;
            // A fundamental and its third harmonic plus light noise. The peak is at most 0.4 +
            // 0.15 + 0.05 = 0.6, well below full scale.
            const auto v = 0.4 * std::sin (2.0 * juce::MathConstants<double>::pi * f0 * t)
                         + 0.15 * std::sin (2.0 * juce::MathConstants<double>::pi * 3.0 * f0 * t)
                         + 0.05 * (random.nextDouble() * 2.0 - 1.0);
            buffer.setSample (c, i, static_cast<float> (v));
        }
    }

    return buffer;
}

juce::AudioBuffer<float> makeBurstThenSilence (int numChannels, int numSamples, double sampleRate)
{
    const auto burst = burstThenSilence (numSamples, sampleRate);
    juce::AudioBuffer<float> signal (numChannels, numSamples);

    for (int ch = 0; ch < numChannels; ++ch)
        signal.copyFrom (ch, 0, burst.data(), numSamples);

    return signal;
}

} // namespace testutil
