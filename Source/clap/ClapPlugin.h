#pragma once

#include "clap/ClapParameters.h"
#include "hosting/PluginCore.h"
#include "hosting/PluginMessageLoop.h"

#include <clap/ext/gui.h>
#include <clap/ext/latency.h>
#include <clap/ext/timer-support.h>
#include <clap/plugin.h>
#include <clap/process.h>
#include <clap/stream.h>

#include <atomic>

namespace halvora::clap
{
class ClapGui;

/** The descriptor of Halvora (the host's blocks) or Halvora Steady (blocks of its own): id,
    name, version and features.
*/
const clap_plugin_descriptor_t& descriptor (PluginCore::Blocks) noexcept;

//==============================================================================
/** One Halvora in a CLAP host: the translation of the host's calls (activation, process,
    parameters, state, editor) into calls on the plug-in core.

    process() applies the block's parameter events first (a host change takes effect at
    the start of the block it arrives in, as in the other formats), then has the core run
    the audio in pieces of at most the longest block the host announced in activate(). One
    stereo input and one stereo output; a host that hands a single channel gets it
    processed as mono.
*/
class ClapPlugin final
{
public:
    /** The plug-in as the host holds it; its destroy call deletes it. */
    static const clap_plugin_t* create (const clap_host_t*, PluginCore::Blocks = PluginCore::Blocks::host);

    HalvoraAudioProcessor& getProcessor() noexcept { return core.getProcessor(); }

private:
    ClapPlugin (const clap_host_t*, PluginCore::Blocks);
    ~ClapPlugin();

    static ClapPlugin& of (const clap_plugin_t*) noexcept;
    static const void* extension (const clap_plugin_t*, const char* extensionId);

    bool init();
    bool activate (double sampleRate, std::uint32_t maxFrames);
    void deactivate();
    clap_process_status process (const clap_process_t&) noexcept;
    void flush (const clap_input_events_t*, const clap_output_events_t*) noexcept;

    bool saveState (const clap_ostream_t*);
    bool loadState (const clap_istream_t*);

    bool createGui (const char* api, bool isFloating);
    void destroyGui();
    bool setGuiParent (const clap_window_t*);
    bool showGui (bool shown);
    void onTimer (clap_id);

    clap_plugin_t plugin;
    const clap_host_t* const host;
    const clap_host_timer_support_t* hostTimers = nullptr;
    const clap_host_latency_t* hostLatency = nullptr;

    // The framework's message loop runs beside the host, as for any plug-in it hosts.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    PluginMessageThread messageThread;

    PluginCore core;
    ClapParameters parameters;

    // Set on the main thread between blocks; flush reads it to know which thread calls it.
    std::atomic<bool> active { false };

    // Halvora Steady's latency follows the range. CLAP lets it change only in activate():
    // when the core's latency differs from what the host was told, the audio thread asks for
    // a restart once, and the next activate() tells the host.
    std::uint32_t reportedLatency = 0;
    std::atomic<bool> restartRequested { false };

    std::unique_ptr<ClapGui> gui;
    clap_id guiTimer = CLAP_INVALID_ID;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClapPlugin)
};

} // namespace halvora::clap
