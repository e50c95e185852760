/*
 * Runs the processor for a format layer in one of two block modes. activate clamps the host's
 * longest block and prepares the processor and a two-channel copy buffer; in steady mode the
 * processor is prepared instead for the longest block SteadyBlocks needs. run hands steady audio
 * to SteadyBlocks; host audio is copied into the buffer in pieces, processed in place and copied
 * out. save and restore publish pending host parameter values first, and the ON-target calls keep
 * a question flag until it is answered.
 */
#include "PluginCore.h"

#include "DoorFloatMode.h"
#include "hosting/HostBlock.h"

#include <algorithm>
#include <limits>

namespace halvora
{

PluginCore::PluginCore (Blocks whose)
    : processor (std::make_unique<HalvoraAudioProcessor>()),
      door (processor->apvts),
      blocks (whose)
{
}

PluginCore::~PluginCore() = default;

//==============================================================================
void PluginCore::activate (double sampleRate, std::uint32_t maxBlock)
{
    // A max block of 0 becomes 1, so isActive holds after any activate, and 100000 becomes 65536.
    preparedBlock = std::clamp (maxBlock, std::uint32_t { 1 }, largestHostBlock);
    auto blockLength = static_cast<int> (preparedBlock);

    // Halvora Steady hands the processor its own blocks, whatever the host's.
    if (blocks == Blocks::steady)
        blockLength = steady.prepare (sampleRate, currentRange());

    // The rate and block size are set on the processor before prepareToPlay.
    processor->setRateAndBufferSizeDetails (sampleRate, blockLength);
    processor->prepareToPlay (sampleRate, blockLength);
    block.setSize (2, blockLength);
    block.clear();
}

void PluginCore::deactivate()
{
    processor->releaseResources();
}

void PluginCore::run (const float* const* inputs, std::uint32_t numInputs, float* const* outputs, int numChannels,
                      std::uint32_t numFrames) noexcept
{
    // Before activate, preparedBlock is 0 and nothing is touched, outputs included.
    if (! isActive() || numChannels < 1)
        return;

    // The core's buffer has two channels, so any request beyond two is cut to two.
    numChannels = std::min (numChannels, block.getNumChannels());
    const DoorFloatMode flush;

    if (blocks == Blocks::steady)
    {
        steady.run (*processor, inputs, numInputs, outputs, numChannels, numFrames, [this] { return currentRange(); });
        return;
    }

    for (std::uint32_t done = 0; done < numFrames;)
    {
        // With 256 prepared and 1000 frames, the pieces are 256, 256, 256 and 232.
        const auto count = std::min (preparedBlock, numFrames - done);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            // With one input, channel 1 also reads inputs[0].
            const auto* source = numInputs > 0 ? inputs[std::min (static_cast<std::uint32_t> (ch), numInputs - 1)] : nullptr;
            auto* destination = block.getWritePointer (ch);

            if (source != nullptr)
                std::copy (source + done, source + done + count, destination);
            else
                std::fill (destination, destination + count, 0.0f);
        }

        // Wraps the core's buffer for this piece's length without copying, so the processor works
        // in place.
        juce::AudioBuffer<float> piece (block.getArrayOfWritePointers(), numChannels, static_cast<int> (count));
        processor->processBlock (piece, noMidi);

        // Outputs are written only after the whole piece is processed, so an output that is also
        // the input is read in full first.
        for (int ch = 0; ch < numChannels; ++ch)
            if (auto* destination = outputs[ch])
                std::copy (block.getReadPointer (ch), block.getReadPointer (ch) + count, destination + done);

        done += count;
    }
}

std::uint32_t PluginCore::latency() const noexcept
{
    // In steady mode this follows the current steady block, so it changes when the range changes
    // the block length.
    return blocks == Blocks::steady ? static_cast<std::uint32_t> (steady.blockLength()) : 0u;
}

void PluginCore::reset() noexcept
{
    processor->reset();
    steady.reset();
}

int PluginCore::currentRange() const noexcept
{
    return processor->getRangeForNextBlock();
}

//==============================================================================
juce::MemoryBlock PluginCore::save()
{
    // Host values stored since the last publish reach the value-tree state before it is saved.
    door.publishChanges();
    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    return saved;
}

bool PluginCore::canRestore (const void* data, std::size_t size)
{
    // The size is later passed as an int, so anything larger is refused before the state is read.
    return data != nullptr && size <= static_cast<std::size_t> (std::numeric_limits<int>::max())
        && HalvoraAudioProcessor::isReadableState (data, static_cast<int> (size));
}

void PluginCore::restore (const void* data, std::size_t size)
{
    // Pending host values are published first so the restored state overrides them; any parameter
    // the state omits keeps the host's value.
    door.publishChanges();
    processor->setStateInformation (data, static_cast<int> (size));
}

//==============================================================================
void PluginCore::takeOnTargetMessage (std::optional<int> target, bool asked) noexcept
{
    if (target)
        processor->setActiveMvTarget (static_cast<HalvoraAudioProcessor::MvTarget> (*target));

    // A question stays owed across calls until onTargetAnswered clears it.
    onTargetAsked = onTargetAsked || asked;
}

std::optional<int> PluginCore::pendingOnTargetAnswer() const noexcept
{
    if (! onTargetAsked)
        return std::nullopt;

    return static_cast<int> (processor->getActiveMvTarget());
}

} // namespace halvora
