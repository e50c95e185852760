#pragma once

namespace halvora
{

//==============================================================================
/** Every parameter's value for one block, read once at the block's start: finite
    throughout, in each parameter's own units, not yet clamped to its range (that is the
    voice chain's business, in VoiceChainSettings).
*/
struct ParameterSnapshot
{
    float formant = 0.0f;
    float gainDb = 0.0f;
    float vibratoRateHz = 5.0f;
    float vibratoDepthPercent = 0.0f;
    float delayPercent = 0.0f;
    float reverbPercent = 0.0f;
    float morvel = 0.0f; // 0 when the processor has no morvel parameter at all
    int rangeIndex = 0;
    int keyIndex = 0;
    int scaleIndex = 0;
};

} // namespace halvora
