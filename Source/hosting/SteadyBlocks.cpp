/*
 * Delays the host's audio by one block of its own length so the processor always runs on full
 * blocks. prepare sizes one two-channel buffer for the longest block of any range and sets the
 * current length. run, in the header, calls startBlock at each block start, exchange for each
 * stretch of frames, and processBlock when a block fills. The buffer is processed in place, so
 * each frame goes out exactly one block after it came in.
 */
#include "SteadyBlocks.h"

#include "HalvoraVocabulary.h"
#include "dsp/stages/PitchTracking.h"

#include <algorithm>

namespace halvora
{

int SteadyBlocks::prepare (double sampleRate, int rangeIndex)
{
    rate = sampleRate;
    int longest = 1;

    // Sizing for the longest range means a later range change never reallocates on the audio
    // thread.
    for (int r = 0; r < static_cast<int> (vocalRanges.size()); ++r)
        longest = std::max (longest, blockLengthFor (r));

    blocks.setSize (2, longest);
    length = blockLengthFor (rangeIndex);
    reset();
    return longest;
}

void SteadyBlocks::reset() noexcept
{
    blocks.clear();
    position = 0;
}

int SteadyBlocks::blockLengthFor (int rangeIndex) const noexcept
{
    // Out-of-range indices are clamped: -1 reads as range 0.
    return wholeRangeBlock (std::clamp (rangeIndex, 0, static_cast<int> (vocalRanges.size()) - 1), rate);
}

void SteadyBlocks::startBlock (int rangeIndex) noexcept
{
    // Capped at the buffer's length so a block never runs past what prepare reserved.
    const auto wanted = std::min (blockLengthFor (rangeIndex), blocks.getNumSamples());

    // A new length cannot carry the block in play over: start again from silence.
    if (wanted != length)
    {
        length = wanted;
        blocks.clear();
    }
}

void SteadyBlocks::exchange (const float* const* inputs, std::uint32_t numInputs, float* const* outputs, int numChannels,
                             std::uint32_t offset, std::uint32_t count) noexcept
{
    for (int ch = 0; ch < std::min (numChannels, blocks.getNumChannels()); ++ch)
    {
        const auto* source = numInputs > 0 ? inputs[std::min (static_cast<std::uint32_t> (ch), numInputs - 1)] : nullptr;
        auto* destination = outputs[ch];
        // The slot at `position` holds the processed frame from one block earlier, which is sent
        // out before the new input replaces it.
        auto* block = blocks.getWritePointer (ch, position);

        // Frame by frame, the input read before the output is written: the host may hand
        // the same buffer for both.
        for (std::uint32_t i = 0; i < count; ++i)
        {
            const auto in = source != nullptr ? source[offset + i] : 0.0f;

            if (destination != nullptr)
                destination[offset + i] = block[i];

            block[i] = in;
        }
    }
}

void SteadyBlocks::processBlock (juce::AudioProcessor& processor, int numChannels) noexcept
{
    // Only the first `length` frames are processed, in place; the next pass through exchange reads
    // them out.
    juce::AudioBuffer<float> block (blocks.getArrayOfWritePointers(), std::min (numChannels, blocks.getNumChannels()), length);
    processor.processBlock (block, noMidi);
}

} // namespace halvora
