/*
 * Runs an input through an AudioProcessor in fixed-length blocks and writes the result as an audio
 * file. renderToFile first prepares the processor with a mono or stereo layout, the input's rate
 * and the block length, and checks that the target's folder exists. It then hands writeAudioFile a
 * callback that runs processInto on the writer it opens. processInto reads, processes and writes
 * one block per pass, optionally records each block's pitch report and advances a progress bar,
 * and flushes the writer at the end.
 */
#include "RenderLoop.h"
#include "ProgressBar.h"

#include "DoorFloatMode.h"
#include "PluginProcessor.h"

namespace halvora
{

namespace
{
    /** Tells the processor the channel layout, sample rate and block size a host would. */
    std::optional<Failure> prepareProcessor (juce::AudioProcessor& processor, const RenderInput& input, int blockSize)
    {
        // Any channel count other than 1 asks for stereo, and setBusesLayout may refuse that.
        const auto set = input.channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);

        if (! processor.setBusesLayout (layout))
            return Failure { exitFileError, "the processor refused " + juce::String (input.channels) + " channels" };

        // The rate and block size are set before prepareToPlay, in the same order a host uses.
        processor.setRateAndBufferSizeDetails (input.sampleRate, blockSize);
        processor.prepareToPlay (input.sampleRate, blockSize);
        return std::nullopt;
    }

    /** Runs the whole input through the processor block by block into `writer`; an error or nothing. */
    juce::String processInto (juce::AudioFormatWriter& writer, juce::AudioProcessor& processor, const RenderInput& input,
                              RenderBlocks blocks, const juce::File& target, ProgressBar& progress, std::vector<PitchRow>* pitchRows)
    {
        // Allocated once at full block length; setSize with avoidReallocating true lets a shorter
        // last block reuse the memory.
        juce::AudioBuffer<float> buffer (input.channels, blocks.length);
        juce::MidiBuffer midi;

        for (juce::int64 position = 0; position < input.length;)
        {
            // n is the number of samples left, capped at the block length. For 1000 samples in
            // blocks of 512, n is 512 and then 488.
            const auto n = static_cast<int> (juce::jmin<juce::int64> (blocks.length, input.length - position));
            // With padLast, that last block is still processed at 512 samples; without it, at 488.
            const auto processed = blocks.padLast ? blocks.length : n;
            buffer.setSize (input.channels, processed, false, false, true);

            if (! input.read (buffer, position, n))
                return "cannot read '" + input.name + "' at sample " + juce::String (position);

            // setSize neither keeps nor clears the contents, and read fills only n samples, so the
            // padded tail (24 samples in the example) is zeroed here.
            for (int ch = 0; ch < input.channels && processed > n; ++ch)
                buffer.clear (ch, n, processed - n);

            {
                // As every plug-in door runs it, so that the file holds what a host would play.
                const DoorFloatMode flush;
                // DoorFloatMode is held only while processBlock runs.
                processor.processBlock (buffer, midi);
            }

            // Clearing here keeps anything the processor left in the MIDI buffer from reaching the
            // next block.
            midi.clear();

            if (pitchRows != nullptr)
                if (auto* halvora = dynamic_cast<HalvoraAudioProcessor*> (&processor))
                    pitchRows->push_back ({ static_cast<double> (position) / input.sampleRate, halvora->getLastBlockPitch() });

            // Only the n input samples are written, so padding never reaches the file and the
            // output is as long as the input.
            if (! writer.writeFromAudioSampleBuffer (buffer, 0, n))
                return "cannot write '" + target.getFullPathName() + "' (disk full?)";

            position += n;
            progress.update (position, input.length);
        }

        progress.finish();

        // A failed final flush is reported like a failed block write.
        if (! writer.flush())
            return "cannot write '" + target.getFullPathName() + "' (disk full?)";

        return {};
    }
} // namespace

std::optional<Failure> renderToFile (juce::AudioProcessor& processor, const RenderInput& input, RenderBlocks blocks,
                                     const juce::File& target, const OutputFormat& output, bool showProgress,
                                     std::ostream& err, std::vector<PitchRow>* pitchRows)
{
    if (auto failure = prepareProcessor (processor, input, blocks.length))
        return failure;

    // Checked before any writing starts, so the error names the missing folder.
    if (! target.getParentDirectory().isDirectory())
        return Failure { exitFileError, "cannot write '" + target.getFullPathName() + "': no such folder" };

    ProgressBar progress (err, showProgress);
    // This message, naming the format and rate, is passed to writeAudioFile.
    const auto refused = "cannot write '" + target.getFullPathName() + "' as " + output.format->getFormatName() + " at "
                       + juce::String (input.sampleRate) + " Hz";

    return writeAudioFile (target, *output.format, input.sampleRate, input.channels, output.bits, refused,
                           [&] (juce::AudioFormatWriter& writer) {
                               return processInto (writer, processor, input, blocks, target, progress, pitchRows);
                           });
}

} // namespace halvora
