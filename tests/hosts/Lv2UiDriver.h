#pragma once

#include "hosts/Lv2UiX11Host.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

//==============================================================================
/** What the UI host's tests do with an open UI: the editor's parts they look at, the checks
    each opened UI meets (so that a reopened one meets them all again), and the bundle's
    plug-in played by this host to hear what the UI's messages do.
*/
namespace lv2ui
{

// The ports a host learns from the bundle's metadata; checked against the layer's own table.
constexpr std::uint32_t gainPort = 5, vibRatePort = 6, delayMixPort = 8, scalePort = 14;

constexpr bool isPortOf (std::uint32_t port, std::string_view id)
{
    return halvora::lv2::isControlPort (port) && id == halvora::parameterIDs[port - halvora::lv2::firstControl];
}

static_assert (isPortOf (gainPort, "gain") && isPortOf (vibRatePort, "vibRate") && isPortOf (delayMixPort, "delayMix")
               && isPortOf (scalePort, "scale"));

constexpr int editorWidth = 1200, editorHeight = 600;

// The parts of the editor the checks look at, in its own coordinates. The knobs show one
// picture at every value (their value shows in a popup while dragged), so the pictures
// checked are the delay fader's and the scale box's; knobs are checked by dragging them.
constexpr Area delayFaderArea { 40, 140, 24, 320 };
constexpr Area scaleBoxArea { 930, 522, 210, 40 };
constexpr Point gainKnobCentre { 800, 45 };     // its bounds start 30 pixels above the editor
constexpr Point keyOnButtonCentre { 269, 501 }; // right of the Key title, 40 x 22
constexpr Area keyOnButtonArea { 249, 490, 40, 22 };
constexpr Point vibRateKnobCentre { 250, 310 };

/** The editor is a mapped child of our window at its one size, which it asked the host for. */
void checkEmbedding (UiHost& host);

/** Values the host sets show in the editor and go back to the first picture; none is
    written back to its port.
*/
void checkHostValuesShow (UiHost& host);

/** A knob dragged upwards reaches its port, inside the host's touch, with no echo. */
void checkDragReachesPort (UiHost& host);

/** The value the host sets is where the knob is: a drag starts from it. */
void checkHostValueMovesKnob (UiHost& host);

/** The Key's ON button reaches the playing plug-in through its ON-target port. */
void checkOnButtonReachesThePlugIn (UiHost& host);

/** What the plug-in played (its left output), saved, and answered on its report port (the
    first message there, as the bytes of its atom).
*/
struct Played
{
    std::vector<float> left;
    std::string saved;
    std::vector<std::uint64_t> answer;
};

/** The bundle's plug-in, played by this host through its C interface: a voice off the key
    through both inputs in runs of 512, with messages[run] (where there is one) on its
    ON-target port in that run.
*/
Played playPlugin (LV2_URID_Map& map, const std::vector<const std::vector<std::uint64_t>*>& messages);

} // namespace lv2ui
