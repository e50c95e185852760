/*
 * Finds each block's pitch and keeps a smoothed pitch across blocks, and derives the block lengths
 * a range needs at a rate. prepare sizes the detector and takes the rate before reset clears the
 * followed pitch. process runs the detector on channel 0 of a long enough block, then passes the
 * result, 0 for none, to follow, which moves the smoothed pitch towards it. The two free functions
 * set lower bounds on block length from the detector's lag limits.
 */
#include "PitchTracking.h"

#include <algorithm>
#include <limits>

namespace halvora
{

void PitchTracking::prepare (const StageSetup& setup)
{
    detector.prepare (setup.maximumBlockSize);
    sampleRate = setup.sampleRate;
    reset();
}

void PitchTracking::reset() noexcept
{
    lastDetectedHz = 0.0f;
    smoothedHz = 0.0f;
}

PitchTracking::Tracked PitchTracking::process (const juce::AudioBuffer<float>& analysis, const Settings& settings)
{
    const auto numSamples = analysis.getNumSamples();
    // A block under 64 samples is not analysed and counts as no detection, so follow still runs
    // and the smoothed pitch is held.
    const auto detectedHz = numSamples >= shortestAnalysedBlock
                              ? detector.detect (analysis.getReadPointer (0), numSamples, sampleRate, settings.rangeIndex)
                              : 0.0f;
    follow (detectedHz, settings.correctionStrength);
    return { detectedHz, smoothedHz };
}

void PitchTracking::follow (float detectedHz, float correctionStrength) noexcept
{
    if (detectedHz > 0.0f)
    {
        // On the first detection the blend below starts from the detection itself, so the smoothed
        // pitch equals it at once instead of rising from 0.
        if (smoothedHz <= 0.0f)
            smoothedHz = detectedHz;

        // Firmer correction follows the voice faster.
        const auto alpha = 0.35f * correctionStrength + 0.05f;
        // Strength 0 gives alpha 0.05 and strength 1 gives 0.4; at 1, with 200 Hz followed and 220
        // Hz detected, the result is 0.4*220 + 0.6*200 = 208 Hz.
        smoothedHz = alpha * detectedHz + (1.0f - alpha) * smoothedHz;
        lastDetectedHz = detectedHz;
    }
    else if (smoothedHz <= 0.0f)
    {
        // Without a detection, a pitch already followed is held as it is.
        smoothedHz = lastDetectedHz;
    }
}

std::optional<int> shortestDetectingBlock (int rangeIndex, double sampleRate) noexcept
{
    // No usable block at this rate passes through as nullopt; otherwise the detector's minimum is
    // raised to at least 64.
    if (const auto searchable = PitchDetector::shortestSearchableBlock (sampleRate, rangeIndex))
        return std::max (PitchTracking::shortestAnalysedBlock, *searchable);

    return std::nullopt;
}

int wholeRangeBlock (int rangeIndex, double sampleRate) noexcept
{
    // However long the block, the longest period searched is the range's lowest pitch.
    const auto longestPeriod = PitchDetector::lagWindow (std::numeric_limits<int>::max(), sampleRate, rangeIndex).maxLag;
    const auto needed = std::max (2 * longestPeriod, shortestDetectingBlock (rangeIndex, sampleRate).value_or (1));

    // Doubles up to the smallest power of two at or above `needed`: 300 gives 512, and 512 stays
    // 512.
    int block = 1;

    while (block < needed)
        block *= 2;

    return block;
}

} // namespace halvora
