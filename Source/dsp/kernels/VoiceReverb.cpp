// The reverb's setup: its delay lines, their lengths at the sample rate, its parameters and
// their smoothing, and clearing it.

#include "VoiceReverb.h"

#include <algorithm>
#include <iterator>

namespace halvora
{

//==============================================================================
void VoiceReverb::DelayLine::setSize (int size)
{
    // A line whose length does not change keeps its index and buffer; only a new length
    // reallocates it and starts the index at 0, with at least one sample, so size() is never zero.
    if (size != static_cast<int> (buffer.size()))
    {
        index = 0;
        buffer.assign (static_cast<size_t> (juce::jmax (1, size)), 0.0f);
    }

    clear();
}

void VoiceReverb::DelayLine::read (float* destination, int numSamples) const noexcept
{
    // The span may run past the buffer's end and wrap to its start: with size 10, index 8 and 5
    // samples, 2 come from the end and 3 from the start. This holds only while numSamples is at
    // most size().
    const auto first = juce::jmin (numSamples, size() - index);
    std::copy_n (buffer.data() + index, first, destination);
    std::copy_n (buffer.data(), numSamples - first, destination + first);
}

void VoiceReverb::DelayLine::overwrite (const float* source, int numSamples) noexcept
{
    const auto first = juce::jmin (numSamples, size() - index);
    std::copy_n (source, first, buffer.data() + index);
    std::copy_n (source + first, numSamples - first, buffer.data());
    // read() leaves the index where it is, so a read and then an overwrite of the same length
    // cover the same samples before the line moves on.
    advance (numSamples);
}

//==============================================================================
VoiceReverb::VoiceReverb()
{
    // setSampleRate then resets the smoothers with these targets in place, so the reverb starts at
    // the default parameters.
    setParameters (juce::Reverb::Parameters());
    setSampleRate (44100.0);
}

void VoiceReverb::setParameters (const juce::Reverb::Parameters& newParams)
{
    const auto wetLevel = newParams.wetLevel * 3.0f;
    dryGain.setTargetValue (newParams.dryLevel * 2.0f);
    wetGain1.setTargetValue (0.5f * wetLevel * (1.0f + newParams.width));
    wetGain2.setTargetValue (0.5f * wetLevel * (1.0f - newParams.width));

    // When frozen, an input gain of 0 and a feedback of 1 with no damping keep what the lines hold
    // circulating, and no new input goes in.
    const auto frozen = newParams.freezeMode >= 0.5f;
    gain = frozen ? 0.0f : 0.015f;
    parameters = newParams;

    damping.setTargetValue (frozen ? 0.0f : parameters.damping * 0.4f);
    feedback.setTargetValue (frozen ? 1.0f : parameters.roomSize * 0.28f + 0.7f);
}

void VoiceReverb::setSampleRate (double sampleRate)
{
    static const short combTunings[] { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 }; // at 44100 Hz
    static const short allPassTunings[] { 556, 441, 341, 225 };
    const int stereoSpread = 23;
    const auto intSampleRate = static_cast<int> (sampleRate);

    for (int i = 0; i < numCombs; ++i)
    {
        // Lengths scale with the rate and are truncated: at 48000 Hz the first comb gets 48000 *
        // 1116 / 44100 = 1214 samples on the left and 48000 * 1139 / 44100 = 1239 on the right.
        combLines[0][i].setSize ((intSampleRate * combTunings[i]) / 44100);
        combLines[1][i].setSize ((intSampleRate * (combTunings[i] + stereoSpread)) / 44100);
        combLast[0][i] = combLast[1][i] = 0.0f;
    }

    for (int i = 0; i < numAllPasses; ++i)
    {
        allPassLines[0][i].setSize ((intSampleRate * allPassTunings[i]) / 44100);
        allPassLines[1][i].setSize ((intSampleRate * (allPassTunings[i] + stereoSpread)) / 44100);
    }

    // The chunk is no longer than the shortest line, so a chunk's read or overwrite wraps round
    // any line at most once.
    chunkLength = maxChunk;

    for (int c = 0; c < numChannels; ++c)
    {
        for (auto& line : combLines[c])
            chunkLength = juce::jmin (chunkLength, line.size());

        for (auto& line : allPassLines[c])
            chunkLength = juce::jmin (chunkLength, line.size());
    }

    const double smoothTime = 0.01;
    damping.reset (sampleRate, smoothTime);
    feedback.reset (sampleRate, smoothTime);
    dryGain.reset (sampleRate, smoothTime);
    wetGain1.reset (sampleRate, smoothTime);
    wetGain2.reset (sampleRate, smoothTime);
}

// Only the lines' contents and the combs' filter states are cleared here. Line lengths, parameters
// and smoothing are left as they are.
void VoiceReverb::reset()
{
    for (int c = 0; c < numChannels; ++c)
    {
        for (auto& line : combLines[c])
            line.clear();

        for (auto& line : allPassLines[c])
            line.clear();

        std::fill (std::begin (combLast[c]), std::end (combLast[c]), 0.0f);
    }
}

} // namespace halvora
