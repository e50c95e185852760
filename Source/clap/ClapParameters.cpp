/*
 * Connects the plug-in's parameters to a CLAP host in both directions. Host value events are
 * stored in the parameter door, and their listeners hear of them only when publishChanges runs.
 * Edits heard through the listener callbacks are written into a fixed FIFO, and sendEditorEvents
 * later turns them into CLAP value or gesture events during a process or flush. The restoring flag
 * and the door's publishing state keep values the host or a restore set from being echoed back as
 * edits.
 */
#include "ClapParameters.h"

#include "parameters/ParameterText.h"

#include <algorithm>
#include <cstring>

namespace halvora::clap
{

ClapParameters::ClapParameters (HostParameterDoor& parameterDoor)
    : door (parameterDoor)
{
    // Registering on each of the count parameters routes every edit into parameterValueChanged or
    // parameterGestureChanged; the destructor removes the same set.
    for (std::size_t i = 0; i < count; ++i)
        door.parameter (i).addListener (this);
}

ClapParameters::~ClapParameters()
{
    for (std::size_t i = 0; i < count; ++i)
        door.parameter (i).removeListener (this);
}

void ClapParameters::setHost (const clap_host_t* clapHost, const clap_host_params_t* params) noexcept
{
    host = clapHost;
    hostParams = params;
}

juce::RangedAudioParameter* ClapParameters::parameterFor (clap_id id) const noexcept
{
    // Ids at or past count yield nullptr, so every getter below returns false for an unknown id.
    return id < count ? &door.parameter (id) : nullptr;
}

//==============================================================================
bool ClapParameters::getInfo (std::uint32_t index, clap_param_info_t& info) const noexcept
{
    const auto* parameter = parameterFor (index);

    if (parameter == nullptr)
        return false;

    // Zeroing first leaves every field this code does not set, such as the module path, as an
    // empty string.
    info = {};
    info.id = index;
    info.flags = CLAP_PARAM_IS_AUTOMATABLE;

    // Choice parameters are marked stepped, so hosts move them by whole indices.
    if (parameterTable[index].isChoice())
        info.flags |= CLAP_PARAM_IS_STEPPED;
    info.cookie = nullptr;
    // The name is cut to CLAP_NAME_SIZE - 1 characters so that it fits the fixed field with its
    // terminator.
    parameter->getName (CLAP_NAME_SIZE - 1).copyToUTF8 (info.name, CLAP_NAME_SIZE);
    const auto& range = parameter->getNormalisableRange();
    info.min_value = range.start;
    info.max_value = range.end;
    // The stored default is normalised to 0..1, so it is converted to the same plain units as min
    // and max.
    info.default_value = parameter->convertFrom0to1 (parameter->getDefaultValue());
    return true;
}

bool ClapParameters::getValue (clap_id id, double& value) const noexcept
{
    const auto* parameter = parameterFor (id);

    if (parameter == nullptr)
        return false;

    // The parameter holds a normalised value, so it is converted to plain units before returning.
    value = parameter->convertFrom0to1 (parameter->getValue());
    return true;
}

bool ClapParameters::valueToText (clap_id id, double plain, char* display, std::uint32_t size) const
{
    const auto* parameter = parameterFor (id);

    if (parameter == nullptr || display == nullptr || size == 0)
        return false;

    const auto text = ParameterText::fromPlain (*parameter, parameterTable[id], plain);

    // Text that does not fit with its terminator is refused, not truncated. For example, size 8
    // and 8 characters needs 9 bytes and fails.
    if (text.size() >= size)
        return false;

    std::memcpy (display, text.c_str(), text.size() + 1);
    return true;
}

bool ClapParameters::textToValue (clap_id id, const char* display, double& plain) const
{
    const auto* parameter = parameterFor (id);

    if (parameter == nullptr)
        return false;

    const auto value = ParameterText::toPlain (*parameter, parameterTable[id], display);

    // Text that does not parse returns false and leaves plain untouched.
    if (! value)
        return false;

    plain = *value;
    return true;
}

//==============================================================================
void ClapParameters::applyHostEvents (const clap_input_events_t* in) noexcept
{
    if (in == nullptr || in->size == nullptr || in->get == nullptr)
        return;

    const auto numEvents = in->size (in);

    for (std::uint32_t i = 0; i < numEvents; ++i)
    {
        const auto* header = in->get (in, i);

        // Only core param-value events at least as large as that struct pass; gestures, notes and
        // other spaces are skipped.
        if (header == nullptr || header->space_id != CLAP_CORE_EVENT_SPACE_ID || header->type != CLAP_EVENT_PARAM_VALUE
            || header->size < sizeof (clap_event_param_value_t))
            continue;

        const auto& event = *reinterpret_cast<const clap_event_param_value_t*> (header);

        // The plain value is stored as sent; listeners hear of it only at the next publishChanges.
        if (event.param_id < count)
            door.store (event.param_id, event.value);
    }
}

void ClapParameters::publishChanges()
{
    door.publishChanges();
}

void ClapParameters::beginRestore() noexcept
{
    restoring = true;
}

void ClapParameters::endRestore() noexcept
{
    restoring = false;

    // The flag is cleared first, then the host is asked to read every value again, since the
    // restore changed them without events.
    if (hostParams != nullptr && hostParams->rescan != nullptr)
        hostParams->rescan (host, CLAP_PARAM_RESCAN_VALUES);
}

//==============================================================================
void ClapParameters::sendEditorEvents (const clap_output_events_t* out) noexcept
{
    // Events written after this count wait for the next process or flush.
    const auto pending = editorQueue.getNumReady();

    if (pending == 0)
        return;

    // The scoped read consumes all pending slots when it ends, so with no output queue the events
    // are dropped rather than kept.
    const auto scope = editorQueue.read (pending);
    const auto push = [out] (const EditorEvent& e) {
        if (out == nullptr || out->try_push == nullptr)
            return;

        if (e.type == CLAP_EVENT_PARAM_VALUE)
        {
            clap_event_param_value_t event {};
            // Time 0 places the event at the start of the block; the -1 note, port, channel and
            // key fields below are CLAP wildcards.
            event.header = { sizeof (event), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
            event.param_id = e.id;
            event.note_id = -1;
            event.port_index = -1;
            event.channel = -1;
            event.key = -1;
            event.value = e.value;
            out->try_push (out, &event.header);
        }
        else
        {
            clap_event_param_gesture_t event {};
            // Begin and end gestures carry only the parameter id; their value of 0 is not sent.
            event.header = { sizeof (event), 0, CLAP_CORE_EVENT_SPACE_ID, e.type, 0 };
            event.param_id = e.id;
            out->try_push (out, &event.header);
        }
    };

    scope.forEach ([&] (int index) { push (editorEvents[static_cast<std::size_t> (index)]); });
}

void ClapParameters::queueEditorEvent (std::uint16_t type, int parameterIndex, double plain) noexcept
{
    // What the host or a restore set is no edit to send back to the host.
    if (restoring || door.isPublishing() || parameterIndex < 0 || parameterIndex >= static_cast<int> (count))
        return;

    // A full queue (a host that neither processes nor flushes) drops the newest edit.
    if (editorQueue.getFreeSpace() == 0)
        return;

    // One slot is written, holding the event type, the id and the plain value.
    editorQueue.write (1).forEach ([&] (int index) {
        editorEvents[static_cast<std::size_t> (index)] = { type, static_cast<clap_id> (parameterIndex), plain };
    });

    // Asks the host to call process or flush soon, so the event leaves even while nothing is
    // processing.
    if (hostParams != nullptr && hostParams->request_flush != nullptr)
        hostParams->request_flush (host);
}

void ClapParameters::parameterValueChanged (int parameterIndex, float newValue)
{
    // The listener gets a normalised value; it is queued in plain units, as CLAP expects.
    if (const auto* parameter = parameterFor (static_cast<clap_id> (parameterIndex)))
        queueEditorEvent (CLAP_EVENT_PARAM_VALUE, parameterIndex, parameter->convertFrom0to1 (newValue));
}

void ClapParameters::parameterGestureChanged (int parameterIndex, bool gestureIsStarting)
{
    queueEditorEvent (gestureIsStarting ? CLAP_EVENT_PARAM_GESTURE_BEGIN : CLAP_EVENT_PARAM_GESTURE_END, parameterIndex, 0.0);
}

} // namespace halvora::clap
