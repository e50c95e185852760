// The UI host's checks on an open UI, and the bundle's plug-in played by the host to hear
// what the UI's messages do.

#include "helpers/AtomSequenceBuffer.h"
#include "lv2/Lv2OnTarget.h"

#include <lv2/state/state.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

// Last: it brings Xlib, whose macros (None, Bool, Status) would rewrite names in the headers above.
#include "hosts/Lv2UiDriver.h"

namespace lv2ui
{

namespace
{
    constexpr int runLength = 512, runs = 24;

    /** A voice off the key: C sharp, which C major (the defaults) pulls to C or D. */
    std::vector<float> voiceOffTheKey()
    {
        std::vector<float> voice (runLength * runs);

        for (std::size_t i = 0; i < voice.size(); ++i)
            voice[i] = 0.4f * std::sin (2.0f * 3.14159265f * 277.18f * static_cast<float> (i) / 44100.0f);

        return voice;
    }

    /** Each write the drag made is to `port`, a plain float within the parameter's range. */
    void checkWritesOfDrag (const UiHost& host, std::uint32_t port, float minimum, float maximum)
    {
        ASSERT_FALSE (host.writes.empty()) << "the drag reached no port";

        for (const auto& write : host.writes)
        {
            EXPECT_EQ (write.port, port);
            EXPECT_EQ (write.bufferSize, sizeof (float));
            EXPECT_EQ (write.format, 0u);
            EXPECT_GE (write.value, minimum);
            EXPECT_LE (write.value, maximum);
        }

        const std::vector<UiHost::Touch> gesture { { port, true }, { port, false } };
        EXPECT_EQ (host.touches, gesture) << host.touches.size() << " touch calls around the drag";
    }

    /** 32-bit float stereo WAV at 44.1 kHz, both channels `samples`. */
    void writeStereoWav (const std::string& path, const std::vector<float>& samples)
    {
        const auto put32 = [] (std::string& out, std::uint32_t v) { out.append (reinterpret_cast<const char*> (&v), 4); };
        const auto put16 = [] (std::string& out, std::uint16_t v) { out.append (reinterpret_cast<const char*> (&v), 2); };
        const auto dataBytes = static_cast<std::uint32_t> (samples.size() * 2 * sizeof (float));

        std::string file = "RIFF";
        put32 (file, 36 + dataBytes);
        file += "WAVEfmt ";
        put32 (file, 16);
        put16 (file, 3); // IEEE float
        put16 (file, 2);
        put32 (file, 44100);
        put32 (file, 44100 * 8);
        put16 (file, 8);
        put16 (file, 32);
        file += "data";
        put32 (file, dataBytes);

        for (const auto sample : samples)
            for (int channel = 0; channel < 2; ++channel)
                file.append (reinterpret_cast<const char*> (&sample), sizeof (float));

        std::ofstream (path, std::ios::binary) << file;
    }

    /** The left channel of a 32-bit float stereo WAV (halvora-render's own output). */
    std::vector<float> readLeftChannel (const std::string& path)
    {
        std::ifstream stream (path, std::ios::binary);
        const std::string file ((std::istreambuf_iterator<char> (stream)), std::istreambuf_iterator<char>());
        std::vector<float> left;

        for (std::size_t pos = 12; pos + 8 <= file.size();)
        {
            std::uint32_t size = 0;
            std::memcpy (&size, file.data() + pos + 4, 4);

            if (file.compare (pos, 4, "data") == 0)
            {
                for (std::size_t at = pos + 8; at + 8 <= std::min (file.size(), pos + 8 + size); at += 8)
                    std::memcpy (&left.emplace_back(), file.data() + at, sizeof (float));

                break;
            }

            pos += 8 + size + (size & 1u);
        }

        return left;
    }

    /** What `halvora-render --on key --block 512` makes of the voice off the key in both channels. */
    std::vector<float> renderWithKeyOn()
    {
        const auto folder = std::filesystem::temp_directory_path() / ("halvora-ui-host-" + std::to_string (getpid()));
        std::filesystem::create_directories (folder);
        const auto input = (folder / "voice.wav").string(), output = (folder / "tuned.wav").string();
        writeStereoWav (input, voiceOffTheKey());

        const auto command = std::string ("\"" HALVORA_RENDER "\" -q --on key --block 512 \"") + input + "\" \"" + output + "\"";
        const auto rendered = std::system (command.c_str()) == 0 ? readLeftChannel (output) : std::vector<float> {};
        std::filesystem::remove_all (folder);
        return rendered;
    }

} // namespace

/** The editor is a mapped child of our window at its one size, which it asked the host for. */
void checkEmbedding (UiHost& host)
{
    ASSERT_NE (host.widget, 0u) << "the UI gave no widget";
    ASSERT_NE (host.idleInterface, nullptr) << "the UI has no idle interface";

    const std::vector<std::pair<int, int>> editorSize { { editorWidth, editorHeight } };
    EXPECT_EQ (host.sizesRequested, editorSize);

    Window root = 0, parent = 0, *children = nullptr;
    unsigned int numChildren = 0;
    ASSERT_NE (XQueryTree (host.display, host.widget, &root, &parent, &children, &numChildren), 0);

    if (children != nullptr)
        XFree (children);

    EXPECT_EQ (parent, host.window) << "the editor's window is not a child of the host's";

    EXPECT_TRUE (host.idleUntil ([&] { return host.editorIsViewable(); })) << "the editor's window was never mapped";

    XWindowAttributes attributes {};
    ASSERT_NE (XGetWindowAttributes (host.display, host.widget, &attributes), 0);
    EXPECT_EQ (attributes.width, editorWidth);
    EXPECT_EQ (attributes.height, editorHeight);

    EXPECT_TRUE (host.waitUntilPainted (editorWidth, editorHeight)) << "the editor never painted";

    EXPECT_EQ (host.idle(), 0) << "the UI reported itself closed";
}

/** Values the host sets show in the editor, and setting the first value back shows the
    first picture to the bit; none of them is written back to its port.

    The first picture was painted with the whole editor. A control repainted on its own can
    differ from it by a step of rounding at its edges (the background picture is scaled
    from wherever the repainted region starts), so the host exposes the whole editor before
    comparing, as a window manager does when the window is uncovered.
*/
void checkHostValuesShow (UiHost& host)
{
    host.writes.clear();

    struct Case
    {
        std::uint32_t port;
        float value;
        Area area;
    };

    const Case cases[] { { delayMixPort, 50.0f, delayFaderArea }, { scalePort, 3.0f, scaleBoxArea } }; // 3: Mixolydian

    for (const auto& [port, value, area] : cases)
    {
        SCOPED_TRACE ("port " + std::to_string (port));

        const auto first = host.grabSettled (area);
        ASSERT_FALSE (first.empty()) << "the editor never settled";

        host.sendPortValue (port, value);
        EXPECT_TRUE (host.idleUntil ([&] { return x11test::pixelsChanged (host.grab (area), first) > 50; }))
            << "the editor did not show " << value;

        host.sendPortValue (port, 0.0f);
        host.exposeWholeEditor();
        EXPECT_TRUE (host.idleUntil ([&] { return host.grab (area) == first; }))
            << "the editor did not return to its first picture";
    }

    EXPECT_TRUE (host.writes.empty()) << host.writes.size() << " host values written back, the first to port "
                                      << host.writes.front().port;
}

/** A knob dragged upwards with the pointer reaches its port as a larger value, between the
    host's touch on and touch off; the value the host then holds, and another it sets, are
    not echoed back.
*/
void checkDragReachesPort (UiHost& host)
{
    host.drag (vibRateKnobCentre, -60);
    ASSERT_NO_FATAL_FAILURE (checkWritesOfDrag (host, vibRatePort, 0.1f, 10.0f));
    EXPECT_GT (host.writes.back().value, 5.0f) << "dragging upwards did not raise the rate from its default";

    const auto valueHeld = host.writes.back().value;
    host.writes.clear();
    host.sendPortValue (vibRatePort, valueHeld);
    host.sendPortValue (vibRatePort, 2.5f);
    host.idleFor (10);
    EXPECT_TRUE (host.writes.empty()) << "a host value was written back to port " << host.writes.front().port;
}

/** The value the host sets is where the knob is: a drag starts from it. From the gain's
    top, 25 pixels down lowers it by a tenth of its 48 dB range; from the default 0 dB the
    same drag would give a negative gain.
*/
void checkHostValueMovesKnob (UiHost& host)
{
    host.writes.clear();
    host.sendPortValue (gainPort, 24.0f);
    host.idleFor (5);
    EXPECT_TRUE (host.writes.empty()) << "the host's gain was written back";

    host.drag (gainKnobCentre, 25);
    ASSERT_NO_FATAL_FAILURE (checkWritesOfDrag (host, gainPort, -24.0f, 24.0f));
    EXPECT_GT (host.writes.back().value, 12.0f) << "the drag did not start from the host's 24 dB";
    EXPECT_LT (host.writes.back().value, 24.0f) << "dragging down did not lower the gain";

    host.sendPortValue (gainPort, 0.0f);
}

/** Without the plug-in instance, the Key's ON button sends the key's target on the
    ON-target port; played through the plug-in it switches the correction on, as
    halvora-render --on key does, and the plug-in's saved state is the same as without it.
*/
void checkOnButtonReachesThePlugIn (UiHost& host)
{
    host.writes.clear();
    host.click (keyOnButtonCentre);

    const auto isOnTargetWrite = [] (const UiHost::PortWrite& write) { return write.port == halvora::lv2::onTarget; };
    ASSERT_TRUE (host.idleUntil ([&] { return std::any_of (host.writes.begin(), host.writes.end(), isOnTargetWrite); }))
        << "the ON click sent nothing to the ON-target port";

    const auto& write = *std::find_if (host.writes.begin(), host.writes.end(), isOnTargetWrite);
    const auto urids = halvora::lv2::OnTargetUrids::map (host.uridMap);
    EXPECT_EQ (write.format, urids.eventTransfer);
    ASSERT_GE (write.bufferSize, sizeof (LV2_Atom));
    const auto& atom = *reinterpret_cast<const LV2_Atom*> (write.bytes.data());
    ASSERT_EQ (write.bufferSize, sizeof (LV2_Atom) + atom.size);
    EXPECT_EQ (halvora::lv2::readOnTarget (urids, atom), 3) << "not the key's target";

    const auto corrected = playPlugin (host.uridMap, { &write.bytes });
    const auto untouched = playPlugin (host.uridMap, {});
    ASSERT_FALSE (corrected.left.empty());
    EXPECT_NE (corrected.left, untouched.left) << "the plug-in's correction did not act";
    EXPECT_EQ (corrected.left, renderWithKeyOn()) << "the plug-in did not play as halvora-render --on key";
    EXPECT_FALSE (corrected.saved.empty());
    EXPECT_EQ (corrected.saved, untouched.saved) << "the ON target reached the saved state";
}

Played playPlugin (LV2_URID_Map& map, const std::vector<const std::vector<std::uint64_t>*>& messages)
{
    const LV2_Feature mapFeature { LV2_URID__map, &map };
    const LV2_Feature* const features[] { &mapFeature, nullptr };
    lv2host::Instance instance (44100.0, features);

    if (! instance)
        return {};

    const auto* plugin = instance.descriptor;

    const auto urids = halvora::lv2::OnTargetUrids::map (map);
    testutil::AtomSequenceBuffer empty (urids.atomSequence);
    std::vector<std::uint64_t> report (64, 0);
    auto& reportSequence = *reinterpret_cast<LV2_Atom_Sequence*> (report.data());

    const auto voice = voiceOffTheKey();
    std::vector<float> in (runLength), outLeft (runLength), outRight (runLength);
    Played played;
    plugin->connect_port (instance.handle, halvora::lv2::audioIn1, in.data());
    plugin->connect_port (instance.handle, halvora::lv2::audioIn2, in.data());
    plugin->connect_port (instance.handle, halvora::lv2::audioOut1, outLeft.data());
    plugin->connect_port (instance.handle, halvora::lv2::audioOut2, outRight.data());
    plugin->connect_port (instance.handle, halvora::lv2::onTargetReport, report.data());
    plugin->activate (instance.handle);

    for (std::size_t run = 0; run < static_cast<std::size_t> (runs); ++run)
    {
        const auto start = voice.begin() + static_cast<std::ptrdiff_t> (run) * runLength;
        std::copy (start, start + runLength, in.begin());

        testutil::AtomSequenceBuffer input (urids.atomSequence);

        if (run < messages.size() && messages[run] != nullptr)
        {
            const auto& atom = *reinterpret_cast<const LV2_Atom*> (messages[run]->data());
            input.add (&atom, static_cast<std::uint32_t> (sizeof (LV2_Atom)) + atom.size);
        }

        plugin->connect_port (instance.handle, halvora::lv2::onTarget, input.sequence());
        // As hosts hand an output sequence over: its size is the room for the body.
        reportSequence.atom.size = static_cast<std::uint32_t> (report.size() * sizeof (std::uint64_t) - sizeof (LV2_Atom));
        plugin->run (instance.handle, runLength);
        played.left.insert (played.left.end(), outLeft.begin(), outLeft.end());

        if (played.answer.empty() && reportSequence.atom.size > sizeof (LV2_Atom_Sequence_Body))
        {
            const auto& event = *reinterpret_cast<const LV2_Atom_Event*> (&reportSequence + 1);
            played.answer.assign ((sizeof (LV2_Atom) + event.body.size + 7) / 8, 0);
            std::memcpy (played.answer.data(), &event.body, sizeof (LV2_Atom) + event.body.size);
        }
    }

    plugin->connect_port (instance.handle, halvora::lv2::onTarget, empty.sequence());

    if (const auto* state = instance.state())
    {
        auto store = lv2host::StateStore::forPlugIn (map);
        state->save (instance.handle, lv2host::StateStore::store, &store, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features);
        played.saved = store.stored;
    }

    plugin->deactivate (instance.handle);
    return played;
}

} // namespace lv2ui
