// The LV2 UI in a small X11 host of ours, as hosts embed it: the UI library found by its
// entry point, the editor put into a window of ours (ui:parent), its size taken through
// ui:resize, its gestures reported through ui:touch, and the framework's message loop run
// from our idle calls. No plug-in instance is handed over: the UI must work on the ports
// alone. Values go both ways through the ports: a value the host sets must show in the
// editor (a fader's and a choice box's pixels change, and change back; a knob, whose
// picture is the same at every value, is dragged from where the host put it), and a knob
// dragged with the X server's own test pointer must reach the host as port writes inside
// the gesture, with no host value echoed back. Without the plug-in instance an ON button
// reaches the plug-in that plays as a message on its ON-target port, which switches its
// correction and stays out of its saved state. Hosts reopen UIs, so a UI is opened, closed
// and opened again in one process, and the UI must cause no X errors.
//
// Needs an X server with the XTEST extension (the test run gives one through Xvfb).

#include "lv2/Lv2OnTarget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Last: it brings Xlib, whose macros (None, Bool, Status) would rewrite names in the headers above.
#include "hosts/Lv2UiDriver.h"

using namespace lv2ui;

//==============================================================================
class Lv2UiHost : public testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv ("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X display";

        descriptor = uiDescriptor();
        ASSERT_NE (descriptor, nullptr);

        x11test::xErrors.clear();
        previousErrorHandler = XSetErrorHandler (x11test::recordXError);
    }

    void TearDown() override
    {
        if (descriptor == nullptr)
            return;

        XSetErrorHandler (previousErrorHandler);
        EXPECT_TRUE (x11test::xErrors.empty()) << x11test::xErrors.size() << " X errors, the first: " << x11test::firstXError();
    }

    /** Opens the UI in a fresh window of ours and sends it the ports' first values. */
    void open (UiHost& host)
    {
        ASSERT_TRUE (host.hasDisplay()) << "cannot open the X display " << std::getenv ("DISPLAY");
        ASSERT_TRUE (x11test::hasXTest (host.display)) << "the X server has no XTEST extension";
        ASSERT_TRUE (host.open (*descriptor)) << "the UI refused to open";
        host.sendDefaults();
    }

    /** Opens the UI and checks it is embedded and painted, for the checks that need it. */
    void openEmbedded (UiHost& host)
    {
        ASSERT_NO_FATAL_FAILURE (open (host));
        checkEmbedding (host);
    }

    const LV2UI_Descriptor* descriptor = nullptr;
    XErrorHandler previousErrorHandler = nullptr;
};

TEST_F (Lv2UiHost, EmbedsInTheHostsWindowAtItsSize)
{
    UiHost host;
    ASSERT_NO_FATAL_FAILURE (open (host));
    checkEmbedding (host);
}

TEST_F (Lv2UiHost, ValuesTheHostSetsShowInTheEditor)
{
    UiHost host;
    ASSERT_NO_FATAL_FAILURE (openEmbedded (host));
    checkHostValuesShow (host);
}

TEST_F (Lv2UiHost, AKnobDraggedReachesItsPortInsideTheGesture)
{
    UiHost host;
    ASSERT_NO_FATAL_FAILURE (openEmbedded (host));
    checkDragReachesPort (host);
}

TEST_F (Lv2UiHost, AValueTheHostSetsMovesTheKnob)
{
    UiHost host;
    ASSERT_NO_FATAL_FAILURE (openEmbedded (host));
    checkHostValueMovesKnob (host);
}

TEST_F (Lv2UiHost, AnOnClickReachesThePlayingPlugInThroughItsPort)
{
    UiHost host;
    ASSERT_NO_FATAL_FAILURE (openEmbedded (host));
    checkOnButtonReachesThePlugIn (host);
}

/** Without the plug-in instance, a window opening asks the plug-in which ON target it plays
    with, and lights that button when the answer comes back on the report port: the button
    then looks as it did in the window where it was clicked.
*/
TEST_F (Lv2UiHost, AReopenedWindowLightsTheTargetThePlugInPlays)
{
    Pixels lit;
    {
        UiHost first;
        ASSERT_NO_FATAL_FAILURE (openEmbedded (first));
        first.click (keyOnButtonCentre);
        first.movePointerTo ({ 5, 5 }); // nothing hovered
        lit = first.grabSettled (keyOnButtonArea);
    }

    UiHost host;
    ASSERT_NO_FATAL_FAILURE (openEmbedded (host));
    const auto urids = halvora::lv2::OnTargetUrids::map (host.uridMap);
    const auto asks = [&] (const UiHost::PortWrite& write) {
        return write.port == halvora::lv2::onTarget && write.format == urids.eventTransfer
            && halvora::lv2::isOnTargetQuestion (urids, *reinterpret_cast<const LV2_Atom*> (write.bytes.data()));
    };
    const auto question = std::find_if (host.writes.begin(), host.writes.end(), asks);
    ASSERT_NE (question, host.writes.end()) << "the window did not ask the plug-in for its target";

    const auto unlit = host.grabSettled (keyOnButtonArea);
    ASSERT_GT (x11test::pixelsChanged (lit, unlit), 20) << "a lit button looks as an unlit one";

    // The plug-in plays with the key's target, lit by the first window, and hears the question.
    const auto keyMessage = halvora::lv2::OnTargetMessage::make (urids, 3);
    std::vector<std::uint64_t> keyBytes (sizeof (keyMessage) / 8);
    std::memcpy (keyBytes.data(), &keyMessage, sizeof (keyMessage));
    const auto played = playPlugin (host.uridMap, { &keyBytes, &question->bytes });
    ASSERT_FALSE (played.answer.empty()) << "the plug-in did not answer on its report port";
    const auto& answer = *reinterpret_cast<const LV2_Atom*> (played.answer.data());
    EXPECT_EQ (halvora::lv2::readOnTarget (urids, answer), 3);

    host.sendPortAtom (halvora::lv2::onTargetReport, urids.eventTransfer, answer);
    EXPECT_TRUE (host.idleUntil ([&] { return host.grab (keyOnButtonArea) == lit; })) << "the Key's ON button did not light";
}

TEST_F (Lv2UiHost, ClosesAndReopensInOneProcess)
{
    for (int round = 1; round <= 2; ++round)
    {
        SCOPED_TRACE ("opening " + std::to_string (round));
        UiHost host;
        ASSERT_NO_FATAL_FAILURE (openEmbedded (host));
        ASSERT_NO_FATAL_FAILURE (checkHostValuesShow (host));
        ASSERT_NO_FATAL_FAILURE (checkDragReachesPort (host));
        ASSERT_NO_FATAL_FAILURE (checkHostValueMovesKnob (host));
        host.close();
    }
}
