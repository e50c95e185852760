#pragma once

// The CLAP validator's host, written again on the CLAP 1.1 headers for our suite: the same
// library loading, instance life cycle, threads and checks that clap-validator 0.4.1
// (free-audio/clap-validator at 43ccb86217fc76fbff434aeb59ba2baa9eea5eec) applies to a
// plug-in, so that its test list can run in `make test` (its own Rust build cannot be
// made here).
//
// As the validator does:
// - The thread that creates the instance is the main thread. Every activation runs its
//   processing on a new audio thread; activate and deactivate run on the main thread,
//   which meanwhile answers request_callback with on_main_thread.
// - Every host callback is checked against the thread CLAP allows it on (and latency's
//   changed() against the activate() call it belongs in); the first breach fails the test.
// - Every process call is checked: output-only channels are filled with a marker NaN
//   first, and afterwards no frame of the block may still hold it, be NaN, infinite or
//   subnormal; nothing past the block may change; input-only channels and the buffer
//   structs must be left as they were; a channel flagged constant must be quiet; output
//   events must be in order, inside the block and no transport event.
// The host offers the extensions whose headers CLAP 1.1 has: audio-ports, note-ports,
// params, state, thread-check and latency (the validator also offers log, tail, thread-pool
// and later ones; Halvora asks for none of them).

#include <clap/entry.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/latency.h>
#include <clap/ext/note-ports.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/thread-check.h>
#include <clap/plugin-factory.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace clapvalidator
{

//==============================================================================
/** The plug-in library as the validator loads it for each test: dlopen with RTLD_LOCAL |
    RTLD_NOW, the entry's version checked and init called with the path; deinit and
    dlclose at the end.
*/
class Library
{
public:
    explicit Library (const char* path);
    ~Library();

    Library (const Library&) = delete;
    Library& operator= (const Library&) = delete;

    /** Empty when the library loaded, else what went wrong. */
    const std::string& error() const noexcept { return failure; }

    const clap_plugin_entry_t* entry() const noexcept { return loaded; }
    const clap_plugin_factory_t* factory() const;

    /** Every descriptor of the factory, checked as the validator checks them (non-null,
        id and name set, features a NULL-terminated array, ids unique); the problems found
        go to `problems`.
    */
    std::vector<const clap_plugin_descriptor_t*> descriptors (std::vector<std::string>& problems) const;

private:
    void* handle = nullptr;
    const clap_plugin_entry_t* loaded = nullptr;
    std::string failure;
};

//==============================================================================
/** The host side: its extensions, the thread rules, and what the plug-in asked for. */
class Host
{
public:
    Host();

    Host (const Host&) = delete;
    Host& operator= (const Host&) = delete;

    const clap_host_t* clapHost() const noexcept { return &host; }

    /** The instance whose on_main_thread answers request_callback (set when it is made). */
    void attach (const clap_plugin_t* instance) noexcept { plugin = instance; }

    /** On the main thread: answers request_callback (at most 10 times in a row, as the
        validator does) and gives the first breach of the rules, if any.
    */
    std::optional<std::string> poll();

    /** Every rescan flag the plug-in sent since the last call. */
    std::uint32_t takeRescanFlags() noexcept { return rescanFlags.exchange (0); }

    bool restartRequested() noexcept { return restart.exchange (false); }

    // The thread roles and life-cycle states the rules refer to.
    std::thread::id mainThread;
    std::atomic<std::thread::id> audioThread {};
    std::atomic<bool> activating { false };
    std::atomic<bool> processing { false };

    void fail (const std::string& what);

private:
    bool onMainThread() const noexcept { return std::this_thread::get_id() == mainThread; }
    bool onAudioThread() const noexcept { return std::this_thread::get_id() == audioThread.load(); }

    static Host& of (const clap_host_t* h);

    clap_host_t host {};
    const clap_plugin_t* plugin = nullptr;
    std::atomic<bool> callbackRequested { false };
    std::atomic<bool> restart { false };
    std::atomic<std::uint32_t> rescanFlags { 0 };
    std::mutex failureLock;
    std::string firstFailure;

    clap_host_audio_ports_t audioPorts {};
    clap_host_note_ports_t notePorts {};
    clap_host_params_t params {};
    clap_host_state_t state {};
    clap_host_thread_check_t threadCheck {};
    clap_host_latency_t latency {};
};

//==============================================================================
/** Events for one process or flush call, in the order given (the tests sort them by time). */
class EventList
{
public:
    EventList();
    EventList (const EventList& other);
    EventList& operator= (const EventList& other);

    template <typename Event>
    void add (const Event& event)
    {
        const auto* bytes = reinterpret_cast<const std::uint8_t*> (&event);
        events.emplace_back (bytes, bytes + sizeof (Event));
    }

    void sortByTime();
    bool empty() const noexcept { return events.empty(); }
    const clap_input_events_t* list() const noexcept { return &input; }

private:
    void bind();

    std::vector<std::vector<std::uint8_t>> events;
    clap_input_events_t input {};
};

/** What a plug-in sends back from process or flush, with its order checked. */
class OutputEventList
{
public:
    OutputEventList();

    const clap_output_events_t* list() const noexcept { return &output; }

    /** Empty when the events were in order, inside a block of `frames` frames (any time
        for a flush: 0) and no transport event; else what was wrong.
    */
    std::string check (std::uint32_t frames) const;
    void clear() { times.clear(), types.clear(); }

private:
    clap_output_events_t output {};
    std::vector<std::uint32_t> times;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> types; // space, type
};

//==============================================================================
/** The parameters as the validator lists and changes them. */
struct ParamInfo
{
    clap_param_info_t info;

    bool stepped() const noexcept { return (info.flags & CLAP_PARAM_IS_STEPPED) != 0; }
    bool fuzzable() const noexcept { return (info.flags & (CLAP_PARAM_IS_READONLY | CLAP_PARAM_IS_HIDDEN)) == 0; }

    /** The validator's "same value": equal once rounded when stepped, else within 0.01 %
        of the range.
    */
    bool sameValue (double a, double b) const noexcept
    {
        return stepped() ? std::round (a) == std::round (b) : std::abs (a - b) / (info.max_value - info.min_value) <= 1e-4;
    }
};

/** The validator's fixed-seed generator (a seed of ours: its Rust stream cannot be repeated). */
using Random = std::mt19937_64;
inline Random newRandom() { return Random { 0x13376767u }; }

//==============================================================================
/** One instance of the plug-in with the validator's life cycle around it. */
class Plugin
{
public:
    /** create_plugin on this (the main) thread; init() only when `initialise`. */
    Plugin (const Library& library, Host& host, const char* id, bool initialise = true);
    ~Plugin();

    Plugin (const Plugin&) = delete;
    Plugin& operator= (const Plugin&) = delete;

    /** Empty when created (and initialised), else what went wrong. */
    const std::string& error() const noexcept { return failure; }

    const clap_plugin_t* raw() const noexcept { return plugin; }
    Host& host() const noexcept { return owner; }

    template <typename Extension>
    const Extension* extension (const char* id) const
    {
        return static_cast<const Extension*> (plugin->get_extension (plugin, id));
    }

    // Parameters, on the main thread.
    std::vector<ParamInfo> paramInfo (std::vector<std::string>& problems) const;
    std::map<clap_id, double> paramValues() const;
    void flush (const EventList& in, OutputEventList& out) const;

    /** One value event per parameter that is neither read-only nor hidden, at `time`:
        uniform in its range (rounded when stepped), or an end of it when `snapToBounds`.
    */
    static EventList randomValues (const std::vector<ParamInfo>& params, Random& random, std::uint32_t time, bool snapToBounds = false,
                                   bool withCookies = true, std::uint16_t space = CLAP_CORE_EVENT_SPACE_ID);

    // State, on the main thread, through streams that move at most `piece` bytes a call (0: all).
    std::optional<std::string> save (std::size_t piece = 0) const;
    bool load (const std::string& bytes, std::size_t piece = 0) const;

private:
    Host& owner;
    const clap_plugin_t* plugin = nullptr;
    bool initialised = false;
    std::string failure;
};

//==============================================================================
/** Audio buffers as the validator makes them from the plug-in's audio ports: one per port
    and direction, or one shared by an input and output that name each other as in-place
    pair.
*/
class Buffers
{
public:
    Buffers (const Plugin& plugin, std::uint32_t length, bool inPlace);

    std::uint32_t length() const noexcept { return size; }
    std::size_t numInputPorts() const noexcept { return inputs.size(); }

    void fillNoise (Random& random);
    void fillSilence();
    /** Values below the smallest normal float (mostly subnormal), as process-audio-denormals feeds. */
    void fillTiny (Random& random);

    /** Empty when the ports could be laid out, else what was wrong with them. */
    const std::string& error() const noexcept { return failure; }

    struct Port
    {
        std::vector<std::vector<float>> channels;
        std::vector<float*> pointers;
        clap_audio_buffer_t buffer {};
        int sharedWith = -1; // an output port's input port when in place
    };

    std::vector<Port> inputs, outputs;

private:
    std::uint32_t size;
    std::string failure;
};

/** What one process call may carry besides the audio. */
struct Block
{
    std::uint32_t frames = 0;
    EventList events;
    const clap_event_transport_t* transport = nullptr; // null: free-running
    bool allowSubnormal = false;
};

/** One activation, as the validator's process scope: activate(rate, 1, longest block) on
    the main thread, then start_processing, the blocks and stop_processing on a new audio
    thread of its own, then deactivate on the main thread. `body` runs on the audio thread
    and calls `process` for each block; it may ask for `reset()`.
*/
class Activation
{
public:
    Activation (Plugin& plugin, double sampleRate, std::uint32_t longestBlock);

    /** Runs `body` on a new audio thread between start_processing and stop_processing, the
        main thread answering callbacks meanwhile; false (with the reason in `error`) when
        activate refused or a check failed.
    */
    bool run (const std::function<void (Activation&)>& body);

    /** On the audio thread: one process call over `buffers`, checked. */
    clap_process_status process (Buffers& buffers, const Block& block);

    /** On the audio thread, between blocks: the plug-in's reset(). */
    void reset();

    /** Everything the audio thread found wrong; empty when nothing was. */
    std::vector<std::string> problems;
    std::int64_t steadyTime = 0;

private:
    Plugin& plugin;
    double rate;
    std::uint32_t longest;
};

/** The validator's definition of a quiet channel: half the span of its magnitudes below 0.001. */
bool isQuiet (const std::vector<float>& channel);

} // namespace clapvalidator
