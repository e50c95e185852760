#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>

namespace halvora
{

//==============================================================================
/** Halvora Steady's stage: the host's audio collected into blocks of N frames of its own,
    the processor run on each full block exactly as `halvora-render --block N` runs it (the
    parameters and the ON target read at the start of each block), and the result played
    out N frames later, whatever the length of the host's calls.

    N is the block that covers the whole chosen range at the rate (wholeRangeBlock), so the
    correction finds the lowest note of the range even in a host's short buffers, and the
    same session plays the same at every buffer size. N is also the latency the doors report.
    It is chosen at the start of each block; when the range asks for another N, the stage
    starts again from silence at the new length.
*/
class SteadyBlocks final
{
public:
    /** Sized for the longest N of any range at this rate, for up to two channels, so that
        the audio thread allocates nothing; N starts as the range's. Returns the longest N,
        the block the processor must be prepared for. On the main thread, with the audio
        stopped.
    */
    int prepare (double sampleRate, int rangeIndex);

    /** Silence in the pipeline: after activation and reset the host hears N frames of it. */
    void reset() noexcept;

    /** The block length now, in frames: the latency. 0 before prepare(). */
    int blockLength() const noexcept { return length; }

    /** The block length for a range at the prepared rate. */
    int blockLengthFor (int rangeIndex) const noexcept;

    /** Plays `numFrames` frames through, channel c reading input min (c, numInputs - 1) (a
        missing input reads as silence, a null output is skipped); `rangeIndex` is asked at
        the start of each block. The host may hand the same buffer in and out.
    */
    template <typename RangeIndex>
    void run (juce::AudioProcessor& processor, const float* const* inputs, std::uint32_t numInputs, float* const* outputs,
              int numChannels, std::uint32_t numFrames, RangeIndex&& rangeIndex) noexcept
    {
        for (std::uint32_t done = 0; done < numFrames;)
        {
            if (position == 0)
                startBlock (rangeIndex());

            const auto count = std::min (static_cast<std::uint32_t> (length - position), numFrames - done);
            exchange (inputs, numInputs, outputs, numChannels, done, count);
            position += static_cast<int> (count);
            done += count;

            if (position == length)
            {
                processBlock (processor, numChannels);
                position = 0;
            }
        }
    }

private:
    void startBlock (int rangeIndex) noexcept;
    void exchange (const float* const* inputs, std::uint32_t numInputs, float* const* outputs, int numChannels, std::uint32_t offset,
                   std::uint32_t count) noexcept;
    void processBlock (juce::AudioProcessor& processor, int numChannels) noexcept;

    double rate = 0.0;
    int length = 0;   // N now
    int position = 0; // frames of the current block exchanged so far

    // One buffer per channel: where a frame of the block just processed is read out, the
    // host's new frame is written in, so the block in play and the block being collected
    // share it.
    juce::AudioBuffer<float> blocks;
    juce::MidiBuffer noMidi;
};

} // namespace halvora
