/*
 * Turns parsed options into one run of the plugin processor: runRender answers help and version
 * itself and otherwise calls run, whose failures come back as a message and exit status. run
 * either lists parameters or ranges and stops, or checks settings, picks the output format,
 * applies saved state and settings, opens the input, picks a block size and renders. Warnings from
 * checkSettings are printed before any state is applied, and the short-block warning later, once
 * the input's rate is known; printWarnings clears the list after each batch.
 */
#include "Renderer.h"
#include "DetectingBlocks.h"
#include "OutputFiles.h"
#include "PitchLog.h"
#include "ProcessorSettings.h"
#include "RenderInput.h"
#include "RenderLoop.h"

#include "dsp/stages/PitchTracking.h"

#include <ostream>
#include <unistd.h>

namespace halvora
{

namespace
{
    /** Renders the input into the output file, then the pitch files, then says what it wrote. */
    std::optional<Failure> renderInput (juce::AudioProcessor& processor, const RenderOptions& options, RenderBlocks blocks,
                                        const RenderInput& input, const juce::File& target, const OutputFormat& output, std::ostream& out,
                                        std::ostream& err)
    {
        // A progress bar only for takes long enough to wait for, and only for a person watching.
        const auto showProgress = ! options.quiet && isatty (STDERR_FILENO) != 0
                               && static_cast<double> (input.length) > 5.0 * input.sampleRate;
        // Pitch rows are gathered only when a CSV or a plot was asked for; otherwise renderToFile
        // gets a null pointer in place of the row list.
        const auto wantsPitch = options.pitchCsvPath.isNotEmpty() || options.pitchPlotPath.isNotEmpty();
        std::vector<PitchRow> pitchRows;

        if (auto failure = renderToFile (processor, input, blocks, target, output, showProgress, err,
                                         wantsPitch ? &pitchRows : nullptr))
            return failure;

        // Pitch files come after the audio, so a failed render writes none of them. The length is
        // passed in seconds: 441000 samples at 44100 Hz gives 10.0.
        if (auto failure = writePitchFiles (options, processor, pitchRows, static_cast<double> (input.length) / input.sampleRate))
            return failure;

        // The summary uses output.bits, which chooseOutputFormat settled earlier in run.
        if (! options.quiet)
            out << "halvora-render: wrote " << target.getFullPathName() << " (" << input.length << " samples, " << input.channels
                << (input.channels == 1 ? " channel, " : " channels, ") << input.sampleRate << " Hz, " << output.bits << " bit)\n";

        return std::nullopt;
    }

    /** Prints the warnings gathered so far, a line each, and forgets them. */
    void printWarnings (juce::StringArray& warnings, std::ostream& err)
    {
        for (const auto& warning : warnings)
            err << "halvora-render: warning: " << warning << "\n";

        // Clearing matters because run calls this twice, and the first batch would otherwise print
        // again with the second.
        warnings.clear();
    }

    /** The demo vocal, written out too when --demo-input asks for it, or the input file. */
    std::optional<Failure> openInput (const RenderOptions& options, RenderInput& input)
    {
        if (! options.demo)
            return openInputFile (options, input);

        openDemoVocal (input);

        // The demo vocal is written at DemoVocal::sampleRate, with a relative path taken from the
        // working directory.
        if (options.demoInputPath.isNotEmpty())
            return writeFloatWav (input.demo, DemoVocal::sampleRate,
                                  juce::File::getCurrentWorkingDirectory().getChildFile (options.demoInputPath));

        return std::nullopt;
    }

    std::optional<Failure> run (const RenderOptions& options, std::ostream& out, std::ostream& err)
    {
        std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());

        // Listing returns before any setting is checked or applied, so every other option is
        // ignored.
        if (options.listParams || options.listRanges)
        {
            if (options.listParams)
                out << describeParameters();

            if (options.listRanges)
                out << describeRanges();

            return std::nullopt;
        }

        // Settle every usage question before touching any file.
        juce::StringArray warnings;
        CheckedSettings settings;

        if (auto failure = checkSettings (*processor, options, settings, warnings))
            return failure;

        OutputFormat output;
        // Resolved even when outputPath is empty, but used only when it is not.
        const auto target = juce::File::getCurrentWorkingDirectory().getChildFile (options.outputPath);

        // Choosing the format here means a bad extension or bit depth fails before any state is
        // applied or input opened.
        if (options.outputPath.isNotEmpty())
            if (auto failure = chooseOutputFormat (target, options.bits, output))
                return failure;

        printWarnings (warnings, err);

        if (auto failure = applyStateAndSettings (*processor, options, settings))
            return failure;

        // With no output path the run ends once state and settings are applied.
        if (options.outputPath.isEmpty())
            return std::nullopt;

        RenderInput input;

        if (auto failure = openInput (options, input))
            return failure;

        // Only now are both the range (perhaps from the saved state) and the input's rate known.
        const auto range = chosenRange (*processor);
        // --steady takes its block length from the chosen range and the input's rate and marks the
        // blocks as steady; otherwise the --block size is used as it stands.
        const auto blocks = options.steady ? RenderBlocks { wholeRangeBlock (range, input.sampleRate), true }
                                           : RenderBlocks { options.blockSize, false };

        if (const auto warning = shortBlockWarning (blocks.length, range, input.sampleRate); warning.isNotEmpty())
            warnings.add (warning);

        printWarnings (warnings, err);

        return renderInput (*processor, options, blocks, input, target, output, out, err);
    }
} // namespace

// Help wins over version, and neither creates a processor.
int runRender (const RenderOptions& options, std::ostream& out, std::ostream& err)
{
    if (options.help)
    {
        out << usageText();
        return exitOk;
    }

    if (options.version)
    {
        out << versionText();
        return exitOk;
    }

    if (auto failure = run (options, out, err))
    {
        err << "halvora-render: " << failure->message << "\n";
        return failure->status;
    }

    return exitOk;
}

} // namespace halvora
