/*
 * Loads a CLAP library, creates a plug-in in it, and drives it the way a host would, recording
 * every rule the plug-in breaks as text instead of stopping. Library opens the binary and hands
 * out its factory; Plugin creates and initialises one instance against a Host, which answers the
 * plug-in's host calls, checks which thread each call arrives on, and keeps only the first
 * failure. Buffers holds the audio the plug-in reads and writes. Activation::run activates the
 * plug-in and starts an audio thread whose body calls process, while the calling thread polls the
 * Host as a main loop would. Each process call is checked afterwards against snapshots taken
 * before it.
 */
#include "ValidatorHost.h"

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <set>

namespace clapvalidator
{

namespace
{
    // Written over every output-only sample before a call: one still there was never written.
    constexpr std::uint32_t unwrittenMarker = 0x7fc01234u;

    // Copies the float's bytes rather than casting pointers, so the bits can be compared without
    // type-punning.
    std::uint32_t bitsOf (float x)
    {
        std::uint32_t bits = 0;
        std::memcpy (&bits, &x, sizeof bits);
        return bits;
    }

    float fromBits (std::uint32_t bits)
    {
        float x = 0.0f;
        std::memcpy (&x, &bits, sizeof x);
        return x;
    }

    // Follows the IEEE 754 single-precision layout: exponent bits all zero and a non-zero fraction
    // is subnormal. Plus and minus zero, whose fraction is also zero, are not counted.
    bool subnormal (float x)
    {
        const auto bits = bitsOf (x);
        return (bits & 0x7f800000u) == 0 && (bits & 0x007fffffu) != 0;
    }
} // namespace

//==============================================================================
Library::Library (const char* path)
{
    // RTLD_NOW resolves every symbol when the library loads, so an unresolved symbol fails here
    // rather than in the middle of a test. RTLD_LOCAL keeps the plug-in's symbols away from
    // libraries loaded after it.
    handle = dlopen (path, RTLD_LOCAL | RTLD_NOW);

    if (handle == nullptr)
    {
        failure = std::string ("dlopen failed: ") + dlerror();
        return;
    }

    const auto* entry = static_cast<const clap_plugin_entry_t*> (dlsym (handle, "clap_entry"));

    // The checks run in order, and `loaded` is set only when all of them pass, so the destructor
    // calls deinit only on an entry whose init returned true.
    if (entry == nullptr)
        failure = "the library exports no clap_entry";
    else if (! clap_version_is_compatible (entry->clap_version))
        failure = "the entry's CLAP version is not one a host can load";
    else if (entry->init == nullptr || ! entry->init (path))
        failure = "clap_entry.init returned false";
    else
        loaded = entry;
}

Library::~Library()
{
    if (loaded != nullptr)
        loaded->deinit();

    if (handle != nullptr)
        dlclose (handle);
}

// Returns null both when the library failed to load and when the entry offers no plug-in factory;
// callers treat the two cases alike.
const clap_plugin_factory_t* Library::factory() const
{
    return loaded != nullptr ? static_cast<const clap_plugin_factory_t*> (loaded->get_factory (CLAP_PLUGIN_FACTORY_ID)) : nullptr;
}

std::vector<const clap_plugin_descriptor_t*> Library::descriptors (std::vector<std::string>& problems) const
{
    std::vector<const clap_plugin_descriptor_t*> found;
    const auto* f = factory();

    if (f == nullptr)
    {
        problems.push_back ("no plug-in factory");
        return found;
    }

    std::set<std::string> ids;

    // Descriptors that are null are reported and skipped. Every other descriptor is returned even
    // when problems were recorded for it, so a caller can still try to create plug-ins from it.
    for (std::uint32_t i = 0; i < f->get_plugin_count (f); ++i)
    {
        const auto* d = f->get_plugin_descriptor (f, i);

        if (d == nullptr)
        {
            problems.push_back ("descriptor " + std::to_string (i) + " is null");
            continue;
        }

        if (d->id == nullptr || *d->id == 0 || d->name == nullptr || *d->name == 0)
            problems.push_back ("descriptor " + std::to_string (i) + " has no id or name");
        else if (! ids.insert (d->id).second)
            problems.push_back (std::string ("the id ") + d->id + " is there twice");

        if (d->features == nullptr)
            problems.push_back ("descriptor " + std::to_string (i) + " has no features array");

        found.push_back (d);
    }

    return found;
}

//==============================================================================
Host& Host::of (const clap_host_t* h)
{
    // Undoes the `host_data = this` stored in the constructor. Every callback below relies on it
    // to reach its own Host, which must therefore not move after plug-ins have been given `host`.
    return *static_cast<Host*> (h->host_data);
}

// The thread that constructs the Host counts as the main thread for every later thread check, so a
// Host must be built on the thread that will call poll.
Host::Host()
    : mainThread (std::this_thread::get_id())
{
    host.clap_version = CLAP_VERSION;
    host.host_data = this;
    host.name = "halvora-validator-host";
    host.vendor = "Halvora";
    host.url = "";
    host.version = "1";

    host.get_extension = [] (const clap_host_t* h, const char* id) -> const void* {
        auto& self = of (h);

        if (id == nullptr)
        {
            self.fail ("get_extension was called with a null id");
            return nullptr;
        }

        // Only these extensions are offered. Any other id returns null, which the plug-in has to
        // cope with.
        const std::pair<const char*, const void*> offered[] {
            { CLAP_EXT_AUDIO_PORTS, &self.audioPorts },
            { CLAP_EXT_NOTE_PORTS, &self.notePorts },
            { CLAP_EXT_PARAMS, &self.params },
            { CLAP_EXT_STATE, &self.state },
            { CLAP_EXT_THREAD_CHECK, &self.threadCheck },
            { CLAP_EXT_LATENCY, &self.latency },
        };

        for (const auto& [name, table] : offered)
            if (std::strcmp (id, name) == 0)
                return table;

        return nullptr;
    };
    host.request_restart = [] (const clap_host_t* h) { of (h).restart = true; };
    // A process request is accepted and ignored, because Activation drives process calls itself.
    host.request_process = [] (const clap_host_t*) {};
    host.request_callback = [] (const clap_host_t* h) { of (h).callbackRequested = true; };

    // Answers false to every flag, so a plug-in that honours the answer never calls rescan; the
    // rescan below therefore counts any call as a failure.
    audioPorts.is_rescan_flag_supported = [] (const clap_host_t* h, std::uint32_t) {
        if (! of (h).onMainThread())
            of (h).fail ("audio_ports.is_rescan_flag_supported was called off the main thread");
        return false;
    };
    audioPorts.rescan = [] (const clap_host_t* h, std::uint32_t) {
        of (h).fail ("audio_ports.rescan was called though the host supports no rescan");
    };

    // The plug-in has no note ports, so it has no business with the host's.
    notePorts.supported_dialects = [] (const clap_host_t* h) -> std::uint32_t {
        of (h).fail ("note_ports.supported_dialects was called by a plug-in without note ports");
        return 0;
    };
    notePorts.rescan = [] (const clap_host_t* h, std::uint32_t) {
        of (h).fail ("note_ports.rescan was called by a plug-in without note ports");
    };

    // The flags are collected even when the call is reported as a failure, so a test that reads
    // and clears them still sees what was requested. A full rescan is refused while `processing`
    // is set, that is, between start_processing and stop_processing.
    params.rescan = [] (const clap_host_t* h, clap_param_rescan_flags flags) {
        auto& self = of (h);

        if (! self.onMainThread())
            self.fail ("params.rescan was called off the main thread");
        else if ((flags & CLAP_PARAM_RESCAN_ALL) != 0 && self.processing)
            self.fail ("params.rescan(ALL) was called while processing");

        self.rescanFlags |= flags;
    };
    params.clear = [] (const clap_host_t* h, clap_id, clap_param_clear_flags) {
        if (! of (h).onMainThread())
            of (h).fail ("params.clear was called off the main thread");
    };
    // Allowed on any thread except the audio thread. Before the audio thread starts, and after it
    // ends, no thread counts as the audio thread.
    params.request_flush = [] (const clap_host_t* h) {
        if (of (h).onAudioThread())
            of (h).fail ("params.request_flush was called on the audio thread");
    };

    state.mark_dirty = [] (const clap_host_t* h) {
        if (! of (h).onMainThread())
            of (h).fail ("state.mark_dirty was called off the main thread");
    };

    threadCheck.is_main_thread = [] (const clap_host_t* h) { return of (h).onMainThread(); };
    threadCheck.is_audio_thread = [] (const clap_host_t* h) { return of (h).onAudioThread(); };

    // `activating` is true only while Activation::run is inside activate(), so a latency change
    // reported at any other time is a failure.
    latency.changed = [] (const clap_host_t* h) {
        auto& self = of (h);

        if (! self.onMainThread())
            self.fail ("latency.changed was called off the main thread");
        else if (! self.activating)
            self.fail ("latency.changed was called outside activate()");
    };
}

// Callbacks can arrive from the audio thread and the main thread at once, hence the lock. Only the
// first message is kept, so a later failure never hides the cause of an earlier one.
void Host::fail (const std::string& what)
{
    const std::lock_guard<std::mutex> lock (failureLock);

    if (firstFailure.empty())
        firstFailure = what;
}

std::optional<std::string> Host::poll()
{
    if (! onMainThread())
        return "the host polled off the main thread (a fault of the test)";

    // exchange clears the request before on_main_thread runs, so a request made during that call
    // starts another round. The bound of 10 stops a plug-in that re-requests every time from
    // holding the main thread forever.
    for (int i = 0; i < 10 && callbackRequested.exchange (false); ++i)
        if (plugin != nullptr)
            plugin->on_main_thread (plugin);

    // The stored failure is returned but not cleared. Every later poll reports it again, which is
    // how Activation::run picks it up once more after the audio thread has joined.
    const std::lock_guard<std::mutex> lock (failureLock);

    if (firstFailure.empty())
        return std::nullopt;

    return firstFailure;
}

//==============================================================================
EventList::EventList() { bind(); }

// Copying must rebind; otherwise the copy's `input.ctx` would still point at the source list and
// read its events.
EventList::EventList (const EventList& other)
    : events (other.events)
{
    bind();
}

EventList& EventList::operator= (const EventList& other)
{
    events = other.events;
    bind();
    return *this;
}

void EventList::bind()
{
    input.ctx = this;
    input.size = [] (const clap_input_events_t* list) {
        return static_cast<std::uint32_t> (static_cast<const EventList*> (list->ctx)->events.size());
    };
    input.get = [] (const clap_input_events_t* list, std::uint32_t index) -> const clap_event_header_t* {
        const auto& all = static_cast<const EventList*> (list->ctx)->events;
        // Each stored event is a byte buffer that begins with a clap_event_header_t. An index past
        // the end returns null instead of reading out of range.
        return index < all.size() ? reinterpret_cast<const clap_event_header_t*> (all[index].data()) : nullptr;
    };
}

void EventList::sortByTime()
{
    // The sort is stable, so events with equal times keep the order in which they were added. For
    // example, two events at time 0 stay in insertion order ahead of one at time 5.
    std::stable_sort (events.begin(), events.end(), [] (const auto& a, const auto& b) {
        return reinterpret_cast<const clap_event_header_t*> (a.data())->time < reinterpret_cast<const clap_event_header_t*> (b.data())->time;
    });
}

OutputEventList::OutputEventList()
{
    output.ctx = this;
    // Only each event's time, space id and type are recorded, in the order pushed; the payload is
    // dropped. A null event is refused with false.
    output.try_push = [] (const clap_output_events_t* list, const clap_event_header_t* event) {
        auto& self = *static_cast<OutputEventList*> (list->ctx);

        if (event == nullptr)
            return false;

        self.times.push_back (event->time);
        self.types.emplace_back (event->space_id, event->type);
        return true;
    };
}

// Reports only the first problem found. With `frames` at 0 the past-the-block test is skipped, as
// in flush, where there is no block. For example, with frames 512 and times {0, 100, 512}, event 2
// lies past the block.
std::string OutputEventList::check (std::uint32_t frames) const
{
    for (std::size_t i = 0; i < times.size(); ++i)
    {
        if (i > 0 && times[i] < times[i - 1])
            return "output event " + std::to_string (i) + " is earlier than the one before it";

        if (frames > 0 && times[i] >= frames)
            return "output event " + std::to_string (i) + " lies past the block";

        if (types[i].first == CLAP_CORE_EVENT_SPACE_ID && types[i].second == CLAP_EVENT_TRANSPORT)
            return "the plug-in sent a transport event";
    }

    return {};
}

//==============================================================================
Plugin::Plugin (const Library& library, Host& h, const char* id, bool initialise)
    : owner (h)
{
    const auto* factory = library.factory();

    if (factory == nullptr)
    {
        failure = "no plug-in factory";
        return;
    }

    // The plug-in is given the Host's clap_host_t, and its callbacks reach this Host through
    // host_data.
    plugin = factory->create_plugin (factory, owner.clapHost(), id);

    if (plugin == nullptr)
    {
        failure = std::string ("create_plugin returned null for ") + id;
        return;
    }

    // The plug-in is attached before init, so poll can deliver on_main_thread to it as soon as it
    // exists. With `initialise` false the instance is created but never initialised.
    owner.attach (plugin);

    if (! initialise)
        return;

    if (! plugin->init (plugin))
        failure = "init returned false";
    else if (plugin->on_main_thread == nullptr)
        failure = "clap_plugin::on_main_thread is null";
    else
        initialised = true;
}

Plugin::~Plugin()
{
    if (plugin != nullptr)
    {
        // Detaching before destroy means a poll from then on no longer calls into the destroyed
        // plug-in.
        owner.attach (nullptr);
        plugin->destroy (plugin);
    }
}

std::vector<ParamInfo> Plugin::paramInfo (std::vector<std::string>& problems) const
{
    std::vector<ParamInfo> all;
    const auto* params = extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);

    if (params == nullptr)
        return all;

    std::set<clap_id> ids;

    for (std::uint32_t i = 0; i < params->count (plugin); ++i)
    {
        ParamInfo p {};

        if (! params->get_info (plugin, i, &p.info))
        {
            problems.push_back ("get_info(" + std::to_string (i) + ") returned false");
            continue;
        }

        // strnlen is bounded by the array size, so a name with no terminator is read without
        // overrunning it; its length then equals the array size, which is exactly the test below.
        const std::string name (p.info.name, strnlen (p.info.name, sizeof (p.info.name)));

        if (name.size() == sizeof (p.info.name))
            problems.push_back ("parameter " + std::to_string (i) + "'s name is not terminated");

        // Written as `! (min <= max)` so that a NaN bound also counts as a bad range, since any
        // comparison with NaN is false.
        if (! (p.info.min_value <= p.info.max_value) || p.info.default_value < p.info.min_value || p.info.default_value > p.info.max_value)
            problems.push_back ("parameter " + name + "'s default lies outside its range");

        // For example, a stepped range of 0 to 4.5 is reported, because trunc(4.5) is 4.
        if (p.stepped() && (std::trunc (p.info.min_value) != p.info.min_value || std::trunc (p.info.max_value) != p.info.max_value))
            problems.push_back ("stepped parameter " + name + " has a range that is not whole numbers");

        if ((p.info.flags & CLAP_PARAM_IS_READONLY) != 0 && (p.info.flags & (CLAP_PARAM_IS_AUTOMATABLE | CLAP_PARAM_IS_MODULATABLE)) != 0)
            problems.push_back ("read-only parameter " + name + " is also automatable or modulatable");

        if (! ids.insert (p.info.id).second)
            problems.push_back ("parameter id " + std::to_string (p.info.id) + " is there twice");

        all.push_back (p);
    }

    return all;
}

std::map<clap_id, double> Plugin::paramValues() const
{
    std::map<clap_id, double> values;
    const auto* params = extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);
    std::vector<std::string> ignored;

    for (const auto& p : paramInfo (ignored))
    {
        // Starting from NaN means a get_value that fails without writing leaves NaN in the map,
        // and that value never equals a real one when the maps are compared.
        double v = std::nan ("");

        if (! params->get_value (plugin, p.info.id, &v))
            owner.fail ("get_value(" + std::to_string (p.info.id) + ") returned false");

        values[p.info.id] = v;
    }

    return values;
}

void Plugin::flush (const EventList& in, OutputEventList& out) const
{
    extension<clap_plugin_params_t> (CLAP_EXT_PARAMS)->flush (plugin, in.list(), out.list());

    // Output events from a flush have no block to fall inside, so check gets 0 frames and tests
    // only their order and that no transport event was sent.
    if (const auto problem = out.check (0); ! problem.empty())
        owner.fail ("flush: " + problem);
}

EventList Plugin::randomValues (const std::vector<ParamInfo>& params, Random& random, std::uint32_t time, bool snapToBounds,
                                bool withCookies, std::uint16_t space)
{
    EventList list;

    for (const auto& p : params)
    {
        // Parameters that are not fuzzable get no event, so they keep whatever values they had.
        if (! p.fuzzable())
            continue;

        double value = 0.0;

        // Snapping picks the maximum or the minimum by the generator's low bit; otherwise a
        // uniform draw over the range is used. A stepped parameter is then rounded: in a range of
        // 0 to 4, a draw of 2.6 becomes 3.
        if (snapToBounds)
            value = (random() & 1) != 0 ? p.info.max_value : p.info.min_value;
        else
            value = std::uniform_real_distribution<double> (p.info.min_value, p.info.max_value) (random);

        if (p.stepped())
            value = std::round (value);

        clap_event_param_value_t event {};
        // The header fields are size, time, space id, type and flags. A parameter that is not
        // automatable gets its value marked as live.
        event.header = { sizeof (event), time, space, CLAP_EVENT_PARAM_VALUE,
                         (p.info.flags & CLAP_PARAM_IS_AUTOMATABLE) != 0 ? 0u : static_cast<std::uint32_t> (CLAP_EVENT_IS_LIVE) };
        event.param_id = p.info.id;
        event.cookie = withCookies ? p.info.cookie : nullptr;
        event.note_id = -1;
        event.port_index = -1;
        event.channel = -1;
        event.key = -1;
        event.value = value;
        list.add (event);
    }

    return list;
}

//==============================================================================
namespace
{
    struct OutStream
    {
        std::string bytes;
        std::size_t piece;
        clap_ostream_t stream { this, [] (const clap_ostream_t* s, const void* data, std::uint64_t size) -> std::int64_t {
                                   auto& self = *static_cast<OutStream*> (s->ctx);
                                   // With `piece` above 0, each write accepts at most `piece`
                                   // bytes and returns the count taken, so the plug-in must loop.
                                   // For example, a 100-byte write with a piece of 23 takes 23
                                   // bytes and returns 23.
                                   const auto n = self.piece > 0 ? std::min<std::uint64_t> (size, self.piece) : size;
                                   self.bytes.append (static_cast<const char*> (data), static_cast<std::size_t> (n));
                                   return static_cast<std::int64_t> (n);
                               } };
    };

    struct InStream
    {
        const std::string& bytes;
        std::size_t piece;
        std::size_t position = 0;
        clap_istream_t stream { this, [] (const clap_istream_t* s, void* data, std::uint64_t size) -> std::int64_t {
                                   auto& self = *static_cast<InStream*> (s->ctx);
                                   // Never reads past the end, and returns 0 there. For example,
                                   // with 40 bytes and a piece of 17, successive reads return 17,
                                   // 17, 6 and then 0.
                                   auto n = std::min<std::uint64_t> (size, self.bytes.size() - self.position);
                                   if (self.piece > 0)
                                       n = std::min<std::uint64_t> (n, self.piece);
                                   std::memcpy (data, self.bytes.data() + self.position, static_cast<std::size_t> (n));
                                   self.position += static_cast<std::size_t> (n);
                                   return static_cast<std::int64_t> (n);
                               } };
    };
} // namespace

// The default `piece` of 0 accepts whole writes. A save that returns false gives nullopt, even if
// some bytes were already written.
std::optional<std::string> Plugin::save (std::size_t piece) const
{
    OutStream out { {}, piece };

    if (! extension<clap_plugin_state_t> (CLAP_EXT_STATE)->save (plugin, &out.stream))
        return std::nullopt;

    return out.bytes;
}

bool Plugin::load (const std::string& bytes, std::size_t piece) const
{
    InStream in { bytes, piece };
    return extension<clap_plugin_state_t> (CLAP_EXT_STATE)->load (plugin, &in.stream);
}

//==============================================================================
Buffers::Buffers (const Plugin& plugin, std::uint32_t length, bool inPlace)
    : size (length)
{
    const auto* ports = plugin.extension<clap_plugin_audio_ports_t> (CLAP_EXT_AUDIO_PORTS);

    if (ports == nullptr)
        return;

    // Index 0 holds the input ports and index 1 the output ports.
    std::vector<clap_audio_port_info_t> infos[2];

    for (int direction = 0; direction < 2; ++direction)
    {
        const bool isInput = direction == 0;

        for (std::uint32_t i = 0; i < ports->count (plugin.raw(), isInput); ++i)
        {
            clap_audio_port_info_t info {};

            // Each check keeps the last failure found. Every port is still added, even one whose
            // get failed and stays zeroed, so the port indexes here match the plug-in's own.
            if (! ports->get (plugin.raw(), i, isInput, &info))
                failure = "audio_ports.get returned false";
            else if (info.id == CLAP_INVALID_ID)
                failure = "an audio port has the invalid id";
            else if ((info.flags & CLAP_AUDIO_PORT_IS_MAIN) != 0 && i != 0)
                failure = "a port other than the first is marked main";
            else if ((std::strcmp (info.port_type != nullptr ? info.port_type : "", CLAP_PORT_MONO) == 0 && info.channel_count != 1)
                     || (std::strcmp (info.port_type != nullptr ? info.port_type : "", CLAP_PORT_STEREO) == 0 && info.channel_count != 2))
                failure = "a port's channel count does not match its type";

            infos[direction].push_back (info);
        }
    }

    const auto makePort = [length] (std::uint32_t channels) {
        Port port;
        port.channels.assign (channels, std::vector<float> (length, 0.0f));

        for (auto& c : port.channels)
            port.pointers.push_back (c.data());

        port.buffer.data32 = port.pointers.data();
        port.buffer.channel_count = channels;
        return port;
    };

    for (const auto& info : infos[0])
        inputs.push_back (makePort (info.channel_count));

    for (const auto& info : infos[1])
    {
        auto port = makePort (info.channel_count);

        if (inPlace)
        {
            for (std::size_t i = 0; i < infos[0].size(); ++i)
            {
                const auto& in = infos[0][i];

                // Ports are paired only when each names the other's id, so a pairing claimed by
                // one side alone leaves the output with its own buffer.
                if (in.in_place_pair != info.id || info.in_place_pair != in.id)
                    continue;

                if (in.channel_count != info.channel_count)
                    failure = "an in-place pair's ports differ in channels";

                // One buffer for both: the output port points at the input's channels.
                port.channels.clear();
                // The output port now points at the input's channels, so filling the inputs also
                // fills the output, and process skips the unwritten marker for it.
                port.pointers = inputs[i].pointers;
                port.sharedWith = static_cast<int> (i);
            }
        }

        outputs.push_back (std::move (port));
    }

    // Set again for every output, because an in-place port's pointer array was replaced after
    // makePort set data32.
    for (auto& port : outputs)
        port.buffer.data32 = port.pointers.data();
}

// Only inputs are filled, so output-only channels keep what the last process call wrote until
// process overwrites them with the marker. The input constant mask is cleared, because noise is
// not constant.
void Buffers::fillNoise (Random& random)
{
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);

    for (auto& port : inputs)
    {
        for (auto* channel : port.pointers)
            for (std::uint32_t i = 0; i < size; ++i)
                channel[i] = noise (random);

        port.buffer.constant_mask = 0;
    }
}

void Buffers::fillSilence()
{
    for (auto& port : inputs)
    {
        for (auto* channel : port.pointers)
            std::fill (channel, channel + size, 0.0f);

        // Every bit is set, which marks all of the port's channels constant, whatever their count.
        port.buffer.constant_mask = ~std::uint64_t { 0 };
    }
}

void Buffers::fillTiny (Random& random)
{
    const float smallestNormal = fromBits (0x00800000u);
    // Draws lie strictly between minus and plus the smallest normal float, so every non-zero
    // sample is subnormal.
    std::uniform_real_distribution<float> tiny (-smallestNormal, smallestNormal);

    for (auto& port : inputs)
    {
        for (auto* channel : port.pointers)
            for (std::uint32_t i = 0; i < size; ++i)
                channel[i] = tiny (random);

        port.buffer.constant_mask = 0;
    }
}

bool isQuiet (const std::vector<float>& channel)
{
    if (channel.empty())
        return true;

    // A channel is quiet when half the spread of its absolute values is under 0.001. For example,
    // {0, 0.01} gives 0.005 and is not quiet, while {0, 0.0015} gives 0.00075 and is quiet; a
    // constant channel always gives 0.
    float low = std::abs (channel[0]), high = low;

    for (const auto x : channel)
    {
        low = std::min (low, std::abs (x));
        high = std::max (high, std::abs (x));
    }

    return (high - low) * 0.5f < 0.001f;
}

//==============================================================================
Activation::Activation (Plugin& p, double sampleRate, std::uint32_t longestBlock)
    : plugin (p),
      rate (sampleRate),
      longest (longestBlock)
{
}

bool Activation::run (const std::function<void (Activation&)>& body)
{
    auto& host = plugin.host();
    const auto* raw = plugin.raw();

    // A restart asked for inside activate is answered at once, ten times at most.
    bool active = false;

    // Each attempt calls activate with a minimum of 1 frame and a maximum of `longest`. If a
    // restart was requested during activate, the plug-in is deactivated and activated again. An
    // activate that returns false ends the run at once, with nothing to deactivate.
    for (int attempt = 0; attempt < 10 && ! active; ++attempt)
    {
        host.activating = true;
        const auto accepted = raw->activate (raw, rate, 1, longest);
        host.activating = false;

        if (! accepted)
        {
            problems.push_back ("activate(" + std::to_string (rate) + ", 1, " + std::to_string (longest) + ") returned false");
            return false;
        }

        active = ! host.restartRequested();

        if (! active)
            raw->deactivate (raw);
    }

    if (! active)
    {
        problems.push_back ("the plug-in seems stuck in an activate/request_restart loop");
        raw->deactivate (raw);
        return false;
    }

    std::atomic<bool> finished { false };
    // The audio thread registers its id first, so thread checks made from the plug-in's
    // start_processing already see it as the audio thread. `processing` is true only while the
    // body runs.
    std::thread audio ([&] {
        host.audioThread = std::this_thread::get_id();

        if (! raw->start_processing (raw))
        {
            problems.push_back ("start_processing returned false");
        }
        else
        {
            host.processing = true;
            body (*this);
            host.processing = false;
            raw->stop_processing (raw);
        }

        host.audioThread = std::thread::id {};
        finished = true;
    });

    // The main thread answers the plug-in's callback requests while the audio thread runs,
    // as a host's main loop would.
    while (! finished)
    {
        // A failure ends polling early, but the thread is still joined below, so the body runs to
        // completion either way.
        if (const auto failure = host.poll())
            break;

        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    audio.join();
    // Deactivation happens on the calling thread, after stop_processing and the join.
    raw->deactivate (raw);

    // Because poll does not clear the failure, one that ended the loop above is recorded here as
    // well.
    if (const auto failure = host.poll())
        problems.push_back (*failure);

    return problems.empty();
}

void Activation::reset()
{
    plugin.raw()->reset (plugin.raw());
}

clap_process_status Activation::process (Buffers& buffers, const Block& block)
{
    const auto frames = block.frames;
    // The block's start time is taken before steadyTime advances. For example, after two blocks of
    // 512 the third is named "block at 1024".
    const auto prefix = "block at " + std::to_string (steadyTime) + ": ";

    // Output-only channels carry the marker; a snapshot of everything goes before the call.
    for (auto& port : buffers.outputs)
    {
        // Outputs that share an input's channels keep that input's data, because in-place
        // processing reads it. The marker is written over the whole buffer length, not just the
        // block, so samples past the block can be compared afterwards.
        if (port.sharedWith < 0)
            for (auto* channel : port.pointers)
                std::fill (channel, channel + buffers.length(), fromBits (unwrittenMarker));

        // The mask and latency are cleared on every call, so a constant flag from an earlier block
        // cannot carry over.
        port.buffer.constant_mask = 0;
        port.buffer.latency = 0;
    }

    const auto snapshot = [&buffers] {
        std::vector<std::vector<float>> all;

        // Inputs come first and then outputs, channel by channel. The channelIndex loops below
        // rely on this same order.
        for (auto* ports : { &buffers.inputs, &buffers.outputs })
            for (const auto& port : *ports)
                for (auto* channel : port.pointers)
                    all.emplace_back (channel, channel + buffers.length());

        return all;
    };

    const auto before = snapshot();
    std::vector<std::vector<float*>> pointersBefore;
    std::vector<clap_audio_buffer_t> structsBefore;

    for (auto* ports : { &buffers.inputs, &buffers.outputs })
        for (const auto& port : *ports)
            pointersBefore.push_back (port.pointers), structsBefore.push_back (port.buffer);

    // The plug-in receives copies of the structs, so a change it makes shows up in ins and outs.
    // Changes to the pointer arrays it reaches through data32 show up in `buffers` themselves.
    std::vector<clap_audio_buffer_t> ins, outs;

    for (const auto& port : buffers.inputs)
        ins.push_back (port.buffer);

    for (const auto& port : buffers.outputs)
        outs.push_back (port.buffer);

    OutputEventList sent;
    clap_process_t p {};
    p.steady_time = steadyTime;
    p.frames_count = frames;
    p.transport = block.transport;
    p.audio_inputs = ins.data();
    p.audio_outputs = outs.data();
    p.audio_inputs_count = static_cast<std::uint32_t> (ins.size());
    p.audio_outputs_count = static_cast<std::uint32_t> (outs.size());
    p.in_events = block.events.list();
    p.out_events = sent.list();

    const auto status = plugin.raw()->process (plugin.raw(), &p);
    steadyTime += frames;

    if (status != CLAP_PROCESS_CONTINUE && status != CLAP_PROCESS_CONTINUE_IF_NOT_QUIET && status != CLAP_PROCESS_TAIL
        && status != CLAP_PROCESS_SLEEP)
        problems.push_back (prefix + "process returned status " + std::to_string (status));

    if (const auto problem = sent.check (frames); ! problem.empty())
        problems.push_back (prefix + problem);

    // The structs the plug-in was handed, and the pointer arrays behind them, stay as they were.
    std::size_t index = 0;

    for (std::size_t i = 0; i < ins.size(); ++i, ++index)
        if (ins[i].data32 != structsBefore[index].data32 || ins[i].channel_count != structsBefore[index].channel_count
            || ins[i].constant_mask != structsBefore[index].constant_mask || buffers.inputs[i].pointers != pointersBefore[index])
            problems.push_back (prefix + "input buffer " + std::to_string (i) + "'s struct was changed");

    // Output constant masks are left out of the comparison, because the plug-in is expected to set
    // them.
    for (std::size_t i = 0; i < outs.size(); ++i, ++index)
        if (outs[i].data32 != structsBefore[index].data32 || outs[i].channel_count != structsBefore[index].channel_count
            || buffers.outputs[i].pointers != pointersBefore[index])
            problems.push_back (prefix + "output buffer " + std::to_string (i) + "'s struct was changed");

    const auto after = snapshot();
    std::size_t channelIndex = 0;

    for (std::size_t i = 0; i < buffers.inputs.size(); ++i)
        for (std::size_t c = 0; c < buffers.inputs[i].pointers.size(); ++c, ++channelIndex)
        {
            const bool shared = std::any_of (buffers.outputs.begin(), buffers.outputs.end(),
                                             [i] (const auto& out) { return out.sharedWith == static_cast<int> (i); });

            // Shared inputs are skipped, because in-place processing overwrites them by design.
            if (! shared && before[channelIndex] != after[channelIndex])
                problems.push_back (prefix + "input " + std::to_string (i) + " channel " + std::to_string (c) + " was overwritten");
        }

    for (std::size_t o = 0; o < buffers.outputs.size(); ++o)
        for (std::size_t c = 0; c < buffers.outputs[o].pointers.size(); ++c, ++channelIndex)
        {
            const auto& now = after[channelIndex];
            const auto where = prefix + "output " + std::to_string (o) + " channel " + std::to_string (c);

            // Bit c of the mask the plug-in returned stands for channel c; a flagged channel is
            // measured with isQuiet over the whole buffer.
            if ((outs[o].constant_mask & (std::uint64_t { 1 } << c)) != 0 && ! isQuiet (now))
                problems.push_back (where + " is flagged constant but is not");

            // Only the first bad sample of each channel is reported. Each branch that records a
            // problem falls through to the break, while a good sample continues. The marker test
            // comes first, so an unwritten sample is not reported as non-finite.
            for (std::uint32_t s = 0; s < frames; ++s)
            {
                const auto x = now[s];

                if (bitsOf (x) == unwrittenMarker)
                    problems.push_back (where + " sample " + std::to_string (s) + " was left unwritten");
                else if (! std::isfinite (x))
                    problems.push_back (where + " sample " + std::to_string (s) + " is NaN or infinite");
                else if (! block.allowSubnormal && subnormal (x))
                    problems.push_back (where + " sample " + std::to_string (s) + " is subnormal");
                else
                    continue;

                break;
            }

            // Frames from the block's end up to the buffer length must match the snapshot bit for
            // bit: the marker for an output-only channel, the input's data for a shared one.
            for (std::uint32_t s = frames; s < buffers.length(); ++s)
                if (bitsOf (now[s]) != bitsOf (before[channelIndex][s]))
                {
                    problems.push_back (where + " was written past the block, at " + std::to_string (s));
                    break;
                }
        }

    return status;
}

} // namespace clapvalidator
