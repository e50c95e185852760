/*
 * Presents PluginCore to a CLAP host. create allocates a ClapPlugin whose clap_plugin_t routes
 * each callback back to the object through plugin_data, and destroy deletes it. init gathers the
 * host's extensions, and activate and deactivate bracket processing and report latency changes.
 * process applies host parameter events, sends editor events and runs the core. The extension
 * tables are statics shared by all instances, each reaching its instance through of(); the editor
 * runs on a host timer that also publishes parameter changes.
 */
#include "ClapPlugin.h"

#include "clap/ClapGui.h"
#include "clap/ClapStreams.h"

#include <clap/ext/audio-ports.h>
#include <clap/ext/latency.h>
#include <clap/ext/state.h>

#include <algorithm>
#include <cstring>

namespace halvora::clap
{

//==============================================================================
const clap_plugin_t* ClapPlugin::create (const clap_host_t* host, PluginCore::Blocks blocks)
{
    // A null host or an incompatible CLAP version gets no instance.
    if (host == nullptr || ! clap_version_is_compatible (host->clap_version))
        return nullptr;

    // The host owns the object from here; the destroy callback deletes it.
    return &(new ClapPlugin (host, blocks))->plugin;
}

ClapPlugin::ClapPlugin (const clap_host_t* clapHost, PluginCore::Blocks blocks)
    : host (clapHost),
      core (blocks),
      parameters (core.parameters())
{
    // plugin_data is this object, which is how of() finds it. start_processing always succeeds,
    // stop does nothing, and on_main_thread publishes pending parameter changes.
    plugin = {
        &descriptor (blocks),
        this,
        [] (const clap_plugin_t* p) { return of (p).init(); },
        [] (const clap_plugin_t* p) { delete &of (p); },
        [] (const clap_plugin_t* p, double rate, std::uint32_t, std::uint32_t maxFrames) { return of (p).activate (rate, maxFrames); },
        [] (const clap_plugin_t* p) { of (p).deactivate(); },
        [] (const clap_plugin_t*) { return true; },
        [] (const clap_plugin_t*) {},
        [] (const clap_plugin_t* p) { of (p).core.reset(); },
        [] (const clap_plugin_t* p, const clap_process_t* process) {
            // A null process struct is an error, and nothing in the core is touched.
            return process != nullptr ? of (p).process (*process) : CLAP_PROCESS_ERROR;
        },
        extension,
        [] (const clap_plugin_t* p) { of (p).parameters.publishChanges(); },
    };
}

ClapPlugin::~ClapPlugin()
{
    // destroyGui unregisters the timer before the editor goes, so no timer call reaches a freed
    // editor.
    destroyGui();
}

ClapPlugin& ClapPlugin::of (const clap_plugin_t* p) noexcept
{
    return *static_cast<ClapPlugin*> (p->plugin_data);
}

bool ClapPlugin::init()
{
    // A host without get_extension leaves the timer, latency and params pointers null; the GUI
    // then cannot be created and no flush or rescan is ever asked for.
    if (host->get_extension != nullptr)
    {
        hostTimers = static_cast<const clap_host_timer_support_t*> (host->get_extension (host, CLAP_EXT_TIMER_SUPPORT));
        hostLatency = static_cast<const clap_host_latency_t*> (host->get_extension (host, CLAP_EXT_LATENCY));
        parameters.setHost (host, static_cast<const clap_host_params_t*> (host->get_extension (host, CLAP_EXT_PARAMS)));
    }

    return true;
}

//==============================================================================
bool ClapPlugin::activate (double sampleRate, std::uint32_t maxFrames)
{
    core.activate (sampleRate, maxFrames);
    // Cleared so that a latency change during this activation can ask for a restart once more.
    restartRequested = false;

    // The one place CLAP lets a plug-in say its latency changed.
    if (const auto latency = core.latency(); latency != reportedLatency)
    {
        // Kept so process can compare the core's latency with what the host was last told.
        reportedLatency = latency;

        if (hostLatency != nullptr && hostLatency->changed != nullptr)
            hostLatency->changed (host);
    }

    // Set only after the core is activated, so process refuses until then.
    active = true;
    return true;
}

void ClapPlugin::deactivate()
{
    // Cleared before the core stops; the publish afterwards hands values the last blocks stored to
    // the listeners.
    active = false;
    core.deactivate();
    parameters.publishChanges();
}

clap_process_status ClapPlugin::process (const clap_process_t& p) noexcept
{
    if (! active)
        return CLAP_PROCESS_ERROR;

    // Every parameter event of the block counts from its first sample.
    parameters.applyHostEvents (p.in_events);
    // Host events are applied before the block and the editor's queued events leave in this same
    // call.
    parameters.sendEditorEvents (p.out_events);

    // With no usable main output, only the events are handled and processing continues.
    if (p.audio_outputs_count == 0 || p.audio_outputs == nullptr || p.audio_outputs[0].data32 == nullptr)
        return CLAP_PROCESS_CONTINUE;

    auto& out = p.audio_outputs[0];
    const auto* in = p.audio_inputs_count > 0 && p.audio_inputs != nullptr && p.audio_inputs[0].data32 != nullptr ? &p.audio_inputs[0]
                                                                                                                  : nullptr;
    // At most two channels are processed. For example, with 4 output channels, 0 and 1 come from
    // the core and 2 and 3 are zeroed below.
    const auto numChannels = static_cast<int> (std::min (out.channel_count, std::uint32_t { 2 }));
    const auto inChannels = in != nullptr ? in->channel_count : 0u;

    // A single input channel feeds both sides of a stereo output.
    core.run (inChannels > 0 ? in->data32 : nullptr, inChannels, out.data32, numChannels, p.frames_count);

    // Null channel pointers are skipped, not written.
    for (auto ch = static_cast<std::uint32_t> (numChannels); ch < out.channel_count; ++ch)
        if (auto* destination = out.data32[ch])
            std::fill (destination, destination + p.frames_count, 0.0f);

    // A mask of 0 tells the host that no output channel is constant.
    out.constant_mask = 0;

    // Halvora Steady's range changed its block: the host restarts it to learn the latency.
    if (core.latency() != reportedLatency && ! restartRequested.exchange (true) && host->request_restart != nullptr)
        host->request_restart (host);

    // Processing continues even after a restart request; restartRequested limits the request to
    // once until activate clears it.
    return CLAP_PROCESS_CONTINUE;
}

void ClapPlugin::flush (const clap_input_events_t* in, const clap_output_events_t* out) noexcept
{
    // Same order as in process: host values first, then the editor's edits.
    parameters.applyHostEvents (in);
    parameters.sendEditorEvents (out);

    // Inactive, the host flushes on the main thread, where the listeners may hear at once.
    if (! active)
        parameters.publishChanges();
}

//==============================================================================
bool ClapPlugin::saveState (const clap_ostream_t* stream)
{
    const auto saved = core.save();
    // The result is whether the whole saved block reached the stream.
    return Streams::writeAll (stream, saved.getData(), saved.getSize());
}

bool ClapPlugin::loadState (const clap_istream_t* stream)
{
    const auto bytes = Streams::readAll (stream);

    // The bytes are checked before beginRestore, so a bad stream leaves state unchanged and
    // triggers no rescan.
    if (! bytes || ! PluginCore::canRestore (bytes->getData(), bytes->getSize()))
        return false;

    // The bracket keeps restored values from going back as edits, and it ends with a host rescan.
    parameters.beginRestore();
    core.restore (bytes->getData(), bytes->getSize());
    parameters.endRestore();
    return true;
}

//==============================================================================
bool ClapPlugin::createGui (const char* api, bool isFloating)
{
    // The editor runs on the host's timers: without them nothing would draw it.
    if (gui != nullptr || api == nullptr || std::strcmp (api, CLAP_WINDOW_API_X11) != 0 || isFloating || hostTimers == nullptr
        || hostTimers->register_timer == nullptr)
        return false;

    // 20 ms gives the editor about 50 timer calls per second.
    constexpr std::uint32_t periodMs = 20;

    // The host writes the timer's id into guiTimer; a failed registration creates no editor.
    if (! hostTimers->register_timer (host, periodMs, &guiTimer))
        return false;

    gui = std::make_unique<ClapGui> (getProcessor());
    return true;
}

void ClapPlugin::destroyGui()
{
    if (gui == nullptr)
        return;

    if (hostTimers != nullptr && hostTimers->unregister_timer != nullptr)
        hostTimers->unregister_timer (host, guiTimer);

    // Reset so that a late call with the old id is ignored by onTimer.
    guiTimer = CLAP_INVALID_ID;
    gui.reset();
}

bool ClapPlugin::setGuiParent (const clap_window_t* window)
{
    if (gui == nullptr || window == nullptr || window->api == nullptr || std::strcmp (window->api, CLAP_WINDOW_API_X11) != 0)
        return false;

    // Only an X11 parent is accepted, matching the only API createGui takes.
    return gui->setParent (window->x11);
}

bool ClapPlugin::showGui (bool shown)
{
    if (gui == nullptr)
        return false;

    gui->setShown (shown);
    return true;
}

void ClapPlugin::onTimer (clap_id id)
{
    // Only this plug-in's editor timer runs the editor; other ids are ignored.
    if (gui == nullptr || id != guiTimer)
        return;

    // Changes are published first, so the editor's pending work sees the values the blocks read.
    parameters.publishChanges();
    gui->runPendingMessages();
}

//==============================================================================
const void* ClapPlugin::extension (const clap_plugin_t*, const char* extensionId)
{
    // One stereo main port in each direction. in_place_pair 0 pairs each port with the port of id
    // 0 in the other direction.
    static const clap_plugin_audio_ports_t audioPorts {
        [] (const clap_plugin_t*, bool) -> std::uint32_t { return 1; },
        [] (const clap_plugin_t*, std::uint32_t index, bool isInput, clap_audio_port_info_t* info) {
            if (index != 0 || info == nullptr)
                return false;

            *info = {};
            info->id = 0;
            // Both fixed names are short enough for the name field, so strcpy stays in bounds.
            std::strcpy (info->name, isInput ? "Input" : "Output");
            info->flags = CLAP_AUDIO_PORT_IS_MAIN;
            info->channel_count = 2;
            info->port_type = CLAP_PORT_STEREO;
            info->in_place_pair = 0;
            return true;
        },
    };

    // The latency is read from the core on every query, so it matches what activate last reported.
    static const clap_plugin_latency_t latency { [] (const clap_plugin_t* p) { return of (p).core.latency(); } };

    static const clap_plugin_params_t params {
        [] (const clap_plugin_t*) { return ClapParameters::count; },
        [] (const clap_plugin_t* p, std::uint32_t index, clap_param_info_t* info) {
            // Each params callback checks its output pointer before reaching the instance.
            return info != nullptr && of (p).parameters.getInfo (index, *info);
        },
        [] (const clap_plugin_t* p, clap_id id, double* value) { return value != nullptr && of (p).parameters.getValue (id, *value); },
        [] (const clap_plugin_t* p, clap_id id, double value, char* display, std::uint32_t size) {
            return of (p).parameters.valueToText (id, value, display, size);
        },
        [] (const clap_plugin_t* p, clap_id id, const char* display, double* value) {
            return value != nullptr && of (p).parameters.textToValue (id, display, *value);
        },
        [] (const clap_plugin_t* p, const clap_input_events_t* in, const clap_output_events_t* out) { of (p).flush (in, out); },
    };

    static const clap_plugin_state_t state {
        [] (const clap_plugin_t* p, const clap_ostream_t* stream) { return of (p).saveState (stream); },
        [] (const clap_plugin_t* p, const clap_istream_t* stream) { return of (p).loadState (stream); },
    };

    static const clap_plugin_gui_t gui {
        [] (const clap_plugin_t*, const char* api, bool isFloating) {
            // Only an embedded X11 window is offered; floating windows and other APIs are refused.
            return api != nullptr && std::strcmp (api, CLAP_WINDOW_API_X11) == 0 && ! isFloating;
        },
        [] (const clap_plugin_t*, const char** api, bool* isFloating) {
            *api = CLAP_WINDOW_API_X11;
            *isFloating = false;
            return true;
        },
        [] (const clap_plugin_t* p, const char* api, bool isFloating) { return of (p).createGui (api, isFloating); },
        [] (const clap_plugin_t* p) { of (p).destroyGui(); },
        [] (const clap_plugin_t*, double) { return false; }, // the editor has one size
        [] (const clap_plugin_t*, std::uint32_t* width, std::uint32_t* height) {
            *width = ClapGui::width;
            *height = ClapGui::height;
            return true;
        },
        [] (const clap_plugin_t*) { return false; },
        [] (const clap_plugin_t*, clap_gui_resize_hints_t*) { return false; },
        [] (const clap_plugin_t*, std::uint32_t* width, std::uint32_t* height) {
            *width = ClapGui::width;
            *height = ClapGui::height;
            return true;
        },
        [] (const clap_plugin_t*, std::uint32_t width, std::uint32_t height) { return width == ClapGui::width && height == ClapGui::height; },
        [] (const clap_plugin_t* p, const clap_window_t* window) { return of (p).setGuiParent (window); },
        [] (const clap_plugin_t*, const clap_window_t*) { return false; }, // embedded only
        [] (const clap_plugin_t*, const char*) {},
        [] (const clap_plugin_t* p) { return of (p).showGui (true); },
        [] (const clap_plugin_t* p) { return of (p).showGui (false); },
    };

    static const clap_plugin_timer_support_t timers { [] (const clap_plugin_t* p, clap_id timer) { of (p).onTimer (timer); } };

    if (extensionId == nullptr)
        return nullptr;

    // The extension id is matched linearly against this table; an unknown id gets nullptr.
    const std::pair<const char*, const void*> extensions[] {
        { CLAP_EXT_AUDIO_PORTS, &audioPorts },
        { CLAP_EXT_LATENCY, &latency },
        { CLAP_EXT_PARAMS, &params },
        { CLAP_EXT_STATE, &state },
        { CLAP_EXT_GUI, &gui },
        { CLAP_EXT_TIMER_SUPPORT, &timers },
    };

    for (const auto& [name, table] : extensions)
        if (std::strcmp (extensionId, name) == 0)
            return table;

    return nullptr;
}

} // namespace halvora::clap
