#pragma once

#include "OutputFiles.h"
#include "PitchLog.h"
#include "RenderInput.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <iosfwd>
#include <optional>
#include <vector>

namespace halvora
{

/** How the input is cut into blocks: their length, and whether a short last block is
    padded with silence to the full length (Halvora Steady's blocks are never short; only
    the input's own frames are written).
*/
struct RenderBlocks
{
    int length = 512;
    bool padLast = false;
};

/** Prepares the processor as a host would for this input and block size, then runs the whole
    input through it block by block into `target`, written atomically in the chosen format.
    With `pitchRows`, each block's pitch report is kept there; with `showProgress`, a
    progress bar runs on `err`.
*/
std::optional<Failure> renderToFile (juce::AudioProcessor& processor, const RenderInput& input, RenderBlocks blocks,
                                     const juce::File& target, const OutputFormat& output, bool showProgress,
                                     std::ostream& err, std::vector<PitchRow>* pitchRows);

} // namespace halvora
