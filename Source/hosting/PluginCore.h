#pragma once

#include "PluginProcessor.h"
#include "hosting/HostParameterDoor.h"
#include "hosting/SteadyBlocks.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace halvora
{

//==============================================================================
/** The plug-in as every format layer of our own runs it (LV2, CLAP): the processor, its
    activation with the host's rate and longest block, a host block run in pieces no
    longer than what was prepared, the parameter door, saving and restoring through the
    state library, and the ON target a window the host keeps apart exchanges with it.

    A format layer translates its format's calls into these and holds no rule of its own.
    The same core runs Halvora (the host's blocks, no latency) and Halvora Steady (blocks of
    its own that cover the whole range, their length the latency; see SteadyBlocks).
*/
class PluginCore final
{
public:
    /** Whose blocks the processor runs on. */
    enum class Blocks
    {
        host,  // Halvora: each host call, as it comes
        steady // Halvora Steady: blocks of its own, played out one block later
    };

    explicit PluginCore (Blocks blocks = Blocks::host);
    ~PluginCore();

    HalvoraAudioProcessor& getProcessor() noexcept { return *processor; }
    HostParameterDoor& parameters() noexcept { return door; }

    //==============================================================================
    /** Prepares for the host's rate and longest block (at least 1, at most
        largestHostBlock; longer runs are served in pieces). On the main thread.
    */
    void activate (double sampleRate, std::uint32_t maxBlock);
    void deactivate();
    bool isActive() const noexcept { return preparedBlock > 0; }

    /** The block length activate() prepared for; 0 before. */
    std::uint32_t getPreparedBlock() const noexcept { return preparedBlock; }

    /** The frames between a sample going in and coming out: 0 for Halvora, the steady block
        for Halvora Steady (which changes with the range; a door reports it again then).
    */
    std::uint32_t latency() const noexcept;

    /** Back to silence in every stage, as after activation; on the audio thread. */
    void reset() noexcept;

    /** Runs `numFrames` frames of the host's audio in pieces of at most the prepared block,
        copied through the core's own buffer so that the host may hand the same buffer in
        and out. `numChannels` (1 or 2) channels are processed; channel c reads input
        min (c, numInputs - 1), so one input feeds both sides, and a missing input reads as
        silence. An output that is null is skipped. Inactive, it touches nothing.
    */
    void run (const float* const* inputs, std::uint32_t numInputs, float* const* outputs, int numChannels,
              std::uint32_t numFrames) noexcept;

    //==============================================================================
    /** The state a host saves, after the host's parameter values reach the value-tree
        state, so that it holds what the blocks play. On the main thread.
    */
    juce::MemoryBlock save();

    /** True if `data` is a state Halvora can restore (a hostile one is refused whole). */
    static bool canRestore (const void* data, std::size_t size);

    /** Restores a state canRestore() accepted. A parameter the state leaves out keeps what
        the host last gave it. On the main thread.
    */
    void restore (const void* data, std::size_t size);

    //==============================================================================
    /** A window the host keeps apart lit an ON button (`target`), or asked which one the
        plug-in plays with; on the audio thread.
    */
    void takeOnTargetMessage (std::optional<int> target, bool asked) noexcept;

    /** The answer owed to a question, if one was asked and not yet answered. */
    std::optional<int> pendingOnTargetAnswer() const noexcept;

    /** The answer reached the window. */
    void onTargetAnswered() noexcept { onTargetAsked = false; }

private:
    int currentRange() const noexcept;

    std::unique_ptr<HalvoraAudioProcessor> processor;
    HostParameterDoor door;
    const Blocks blocks;
    SteadyBlocks steady;

    // The host's audio is copied through here; sized in activate().
    juce::AudioBuffer<float> block;
    juce::MidiBuffer noMidi;
    std::uint32_t preparedBlock = 0;

    bool onTargetAsked = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginCore)
};

} // namespace halvora
