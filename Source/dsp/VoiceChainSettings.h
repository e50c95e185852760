#pragma once

#include "parameters/ParameterSnapshot.h"
#include "dsp/stages/EchoStage.h"
#include "dsp/stages/PitchCorrection.h"
#include "dsp/stages/PitchTracking.h"
#include "dsp/stages/ReverbBlend.h"
#include "dsp/stages/ToneStage.h"

namespace halvora
{

//==============================================================================
/** Each stage's settings for one block: the one place where parameter values become
    what the stages work with.
*/
struct VoiceChainSettings
{
    PitchTracking::Settings tracking;
    PitchCorrection::Settings correction;
    ToneStage::Settings tone;
    EchoStage::Settings echo;
    ReverbBlend::Settings reverb;

    /** The settings for a block with this snapshot; correctionActive says whether an ON
        button that lets the correction act (key or scale) is lit.
    */
    static VoiceChainSettings from (const ParameterSnapshot&, bool correctionActive) noexcept;
};

} // namespace halvora
