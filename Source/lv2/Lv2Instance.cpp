/*
 * Translates an LV2 host's calls into calls on the plug-in core. create() finds the host's URID
 * map and optional options list, and builds an instance prepared for the host's maximum block
 * length. connectPort() records buffer pointers by port index. Each run() applies the control
 * ports, exchanges ON-target messages, reports zero latency, then either lets the core process or
 * silences the outputs when the core is inactive. save() and restore() carry the core's state as
 * an atom string under the plug-in's state key, and restore() falls back to the legacy key.
 */
#include "Lv2Instance.h"

#include "hosting/HostBlock.h"
#include "lv2/Lv2Features.h"
#include "lv2/Lv2Ports.h"
#include "lv2/Lv2StateText.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>

#include <algorithm>
#include <cstring>

namespace halvora::lv2
{
namespace
{

    /** The host's maximum block length from its options, if it gives one that is a length:
        the largest we prepare for caps it, and the processor takes longer runs in pieces.
    */
    std::uint32_t maxBlockFrom (const LV2_Options_Option* options, const LV2_URID_Map& map)
    {
        // Without an options list the host states no length, so the fixed default is used.
        if (options == nullptr)
            return defaultMaxBlock;

        // Both URIDs come from the host's own map, so they compare directly with the keys and
        // types the host put in its options.
        const auto maxBlockLength = map.map (map.handle, LV2_BUF_SIZE__maxBlockLength);
        const auto atomInt = map.map (map.handle, LV2_ATOM__Int);

        // A host's list ends with an empty option; a list that never ends is cut off here.
        constexpr int longestOptionList = 256;

        // The list ends at the first entry whose key is 0 and whose value is null; 256 entries is
        // the most that are read.
        for (int i = 0; i < longestOptionList && (options[i].key != 0 || options[i].value != nullptr); ++i)
        {
            const auto& option = options[i];

            // Only an instance-context option typed as a 32-bit atom Int counts; a maxBlockLength
            // of any other type or size is skipped and the search goes on.
            if (option.key != maxBlockLength || option.type != atomInt || option.size != sizeof (std::int32_t)
                || option.value == nullptr || option.context != LV2_OPTIONS_INSTANCE)
                continue;

            // Copying the bytes avoids assuming the host's value pointer is aligned for an int32.
            std::int32_t length;
            std::memcpy (&length, option.value, sizeof length);

            // A zero or negative length is skipped; a host giving 8192 gets min(8192,
            // largestHostBlock).
            if (length > 0)
                return std::min (static_cast<std::uint32_t> (length), largestHostBlock);
        }

        return defaultMaxBlock;
    }

    std::string pluginUriWith (const char* suffix)
    {
        return std::string (HALVORA_LV2_URI) + suffix;
    }
} // namespace

//==============================================================================
std::unique_ptr<Lv2Instance> Lv2Instance::create (double sampleRate, const LV2_Feature* const* features)
{
    // Without a usable map no URID can be made, so no instance is created.
    const auto* map = static_cast<const LV2_URID_Map*> (findFeature (features, LV2_URID__map));

    if (map == nullptr || map->map == nullptr)
        return nullptr;

    // The options feature may be absent; maxBlockFrom then gives defaultMaxBlock.
    const auto* options = static_cast<const LV2_Options_Option*> (findFeature (features, LV2_OPTIONS__options));
    return std::unique_ptr<Lv2Instance> (new Lv2Instance (sampleRate, maxBlockFrom (options, *map), *map));
}

// The member initialisers run in the header's declaration order, and controls reads
// core.parameters(), so core must stay declared before controls.
Lv2Instance::Lv2Instance (double rate, std::uint32_t maxBlockLength, const LV2_URID_Map& map)
    : sampleRate (rate),
      maxBlock (maxBlockLength),
      stateKey (map.map (map.handle, pluginUriWith (stateKeySuffix).c_str())),
      legacyStateKey (map.map (map.handle, pluginUriWith (legacyStateKeySuffix).c_str())),
      atomString (map.map (map.handle, LV2_ATOM__String)),
      controls (core.parameters()),
      onTargetUrids (OnTargetUrids::map (map))
{
}

Lv2Instance::~Lv2Instance() = default;

//==============================================================================
void Lv2Instance::connectPort (std::uint32_t port, void* data) noexcept
{
    // Inputs land in slots 0 and 1 by offset from the first audio port; an index matching no port
    // is ignored.
    if (port == audioIn1 || port == audioIn2)
        inputs[port - audioIn1] = static_cast<const float*> (data);
    else if (port == audioOut1 || port == audioOut2)
        outputs[port - audioOut1] = static_cast<float*> (data);
    else if (isControlPort (port))
        controls.connect (port - firstControl, static_cast<const float*> (data));
    else if (port == latency)
        latencyPort = static_cast<float*> (data);
    else if (port == onTarget)
        onTargetPort = static_cast<const LV2_Atom_Sequence*> (data);
    else if (port == onTargetReport)
        onTargetReportPort = static_cast<LV2_Atom_Sequence*> (data);
}

void Lv2Instance::activate()
{
    core.activate (sampleRate, maxBlock);
}

void Lv2Instance::deactivate()
{
    core.deactivate();
}

void Lv2Instance::exchangeOnTargetMessages() noexcept
{
    // Each atom port is optional, and either direction works alone.
    if (onTargetPort != nullptr)
    {
        const auto input = readOnTargetInput (onTargetUrids, *onTargetPort);
        core.takeOnTargetMessage (input.lastTarget, input.asked);
    }

    // The core is told the answer went out only when the report was written, so an answer that did
    // not fit stays pending for a later run.
    if (onTargetReportPort != nullptr)
        if (writeOnTargetReport (onTargetUrids, *onTargetReportPort, core.pendingOnTargetAnswer()))
            core.onTargetAnswered();
}

void Lv2Instance::run (std::uint32_t numSamples) noexcept
{
    // Controls are applied first, so both the message exchange and the processing see this run's
    // port values.
    controls.apply();
    exchangeOnTargetMessages();

    if (latencyPort != nullptr)
        *latencyPort = 0.0f;

    // With any audio buffer unconnected, nothing is read or written.
    if (inputs[0] == nullptr || inputs[1] == nullptr || outputs[0] == nullptr || outputs[1] == nullptr)
        return;

    // Not activated: nothing was prepared, so the run passes nothing on.
    if (! core.isActive())
    {
        // The core prepared nothing before activate(), so each output is zeroed for the whole run
        // instead.
        for (auto* out : outputs)
            std::fill (out, out + numSamples, 0.0f);
        return;
    }

    core.run (inputs.data(), 2, outputs.data(), 2, numSamples);
}

//==============================================================================
LV2_State_Status Lv2Instance::save (LV2_State_Store_Function store, LV2_State_Handle handle)
{
    if (store == nullptr)
        return LV2_STATE_ERR_UNKNOWN;

    const auto saved = core.save();

    // Saved as the text of Halvora's state document, which a session file keeps readable.
    const auto text = Lv2StateText::textOf (saved);
    // The size counts the terminating null, so the stored atom String is a complete C string.
    return store (handle, stateKey, text.c_str(), text.size() + 1, atomString, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status Lv2Instance::restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
{
    if (retrieve == nullptr)
        return LV2_STATE_ERR_UNKNOWN;

    std::size_t size = 0;
    std::uint32_t type = 0, flags = 0;
    std::optional<juce::MemoryBlock> stateBlock;

    // The current key is tried first, and the legacy key is read only when the current one is
    // absent.
    if (const auto* value = retrieve (handle, stateKey, &size, &type, &flags))
    {
        if (type != atomString)
            return LV2_STATE_ERR_BAD_TYPE;

        stateBlock = Lv2StateText::frame (static_cast<const char*> (value), size);
    }
    else if (const auto* legacy = retrieve (handle, legacyStateKey, &size, &type, &flags))
    {
        if (type != atomString)
            return LV2_STATE_ERR_BAD_TYPE;

        stateBlock = Lv2StateText::decodeLegacy (static_cast<const char*> (legacy), size);
    }
    else
    {
        return LV2_STATE_ERR_NO_PROPERTY;
    }

    // The state is checked before the core sees it, so a rejected state leaves the current
    // settings untouched.
    if (! stateBlock || ! PluginCore::canRestore (stateBlock->getData(), stateBlock->getSize()))
        return LV2_STATE_ERR_UNKNOWN;

    core.restore (stateBlock->getData(), stateBlock->getSize());
    controls.takePortValuesAsApplied();
    return LV2_STATE_SUCCESS;
}

} // namespace halvora::lv2
