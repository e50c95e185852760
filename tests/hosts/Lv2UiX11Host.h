#pragma once

#include "helpers/UridTable.h"
#include "hosts/Lv2TestHost.h"
#include "lv2/Lv2Ports.h"

#include <lv2/ui/ui.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

// Last: it brings Xlib, whose macros (None, Bool, Status) would rewrite names in the headers above.
#include "helpers/X11HostWindow.h"

//==============================================================================
/** The LV2 UI in a small X11 host of ours, as hosts embed it: the UI library found by its
    entry point, the editor put into a window of ours (ui:parent), its size taken through
    ui:resize, its gestures reported through ui:touch, and the framework's message loop run
    from our idle calls. No plug-in instance is handed over: the UI works on the ports alone.
*/
namespace lv2ui
{

// Every wait is bounded by a number of idle calls, at the rate hosts call them.
constexpr auto idleInterval = std::chrono::milliseconds (20);

using x11test::Area;
using x11test::Pixels;
using x11test::Point;

//==============================================================================
/** One open UI in a top-level window of ours, with what it told the host recorded. */
class UiHost : public x11test::X11HostWindow
{
public:
    struct PortWrite
    {
        std::uint32_t port, bufferSize, format;
        float value;
        std::vector<std::uint64_t> bytes; // what was written, 8-byte aligned as an atom is
    };

    struct Touch
    {
        std::uint32_t port;
        bool grabbed;

        bool operator== (const Touch& other) const { return port == other.port && grabbed == other.grabbed; }
    };

    UiHost()
        : X11HostWindow ("Halvora UI host", 400, 300, StructureNotifyMask)
    {
        if (display != nullptr)
            waitForMapNotify();
    }

    ~UiHost() override { close(); }

    /** Instantiates the UI with the features a plain X11 host offers; false when it refuses. */
    bool open (const LV2UI_Descriptor& uiDescriptor)
    {
        descriptor = &uiDescriptor;

        const LV2_Feature parentFeature { LV2_UI__parent, reinterpret_cast<void*> (static_cast<std::uintptr_t> (window)) };
        const LV2_Feature resizeFeature { LV2_UI__resize, &resize };
        const LV2_Feature touchFeature { LV2_UI__touch, &touch };
        // Tells the UI that the host will call its idle interface.
        const LV2_Feature idleFeature { LV2_UI__idleInterface, nullptr };
        const LV2_Feature mapFeature { LV2_URID__map, &uridMap };
        const LV2_Feature* const features[] { &parentFeature, &resizeFeature, &touchFeature, &idleFeature, &mapFeature, nullptr };

        LV2UI_Widget widgetPointer = nullptr;
        ui = descriptor->instantiate (descriptor, HALVORA_LV2_URI, lv2host::bundlePath().c_str(), writePort, this,
                                      &widgetPointer, features);

        if (ui == nullptr)
            return false;

        widget = static_cast<Window> (reinterpret_cast<std::uintptr_t> (widgetPointer));

        if (descriptor->extension_data != nullptr)
            idleInterface = static_cast<const LV2UI_Idle_Interface*> (descriptor->extension_data (LV2_UI__idleInterface));

        return true;
    }

    void close()
    {
        if (ui != nullptr)
            descriptor->cleanup (ui);

        ui = nullptr;
        widget = 0;
        idleInterface = nullptr;

        if (display != nullptr)
            XSync (display, False);
    }

    void sendPortValue (std::uint32_t port, float value)
    {
        descriptor->port_event (ui, port, sizeof (float), 0, &value);
    }

    /** An atom from an output port of the plug-in, as hosts pass them on to UIs. */
    void sendPortAtom (std::uint32_t port, std::uint32_t format, const LV2_Atom& atom)
    {
        descriptor->port_event (ui, port, static_cast<std::uint32_t> (sizeof (LV2_Atom)) + atom.size, format, &atom);
    }

    /** What a host sends a UI as it opens: every control port's current value. */
    void sendDefaults()
    {
        for (const auto& row : halvora::parameterTable)
            sendPortValue (halvora::lv2::controlPortFor (row.index), row.defaultValue);
    }

    /** One call of the UI's idle interface, then the pause a host leaves between them. */
    int idle()
    {
        const auto result = idleInterface->idle (ui);

        // Our own connection only carries our window's structure events; drop them.
        while (XPending (display) > 0)
        {
            XEvent event;
            XNextEvent (display, &event);
        }

        std::this_thread::sleep_for (idleInterval);
        return result;
    }

    void idleOnce() override { idle(); }

    Window editorWindow() const override { return widget; }

    /** Asks for the whole editor to be painted again, as an X server does when a window
        is uncovered (no background is cleared: the framework's window has none).
    */
    void exposeWholeEditor()
    {
        XClearArea (display, widget, 0, 0, 0, 0, True);
        XFlush (display);
    }

    /** Drags with the X server's pointer from a point of the editor, straight up (negative
        distance) or down; forgets earlier writes and touches first, and returns once the
        gesture has ended.
    */
    void drag (Point from, int distance)
    {
        writes.clear();
        touches.clear();
        dragStraight (from, distance);
        idleUntil ([&] { return touches.size() >= 2; });
    }

    Window widget = 0;
    LV2UI_Handle ui = nullptr;
    const LV2UI_Idle_Interface* idleInterface = nullptr;

    // The URID map a host offers its UIs, and the same one for the plug-in it plays.
    testutil::UridTable uridTable;
    LV2_URID_Map uridMap { &uridTable, testutil::UridTable::map };

    std::vector<std::pair<int, int>> sizesRequested;
    std::vector<PortWrite> writes;
    std::vector<Touch> touches;

private:
    void waitForMapNotify()
    {
        for (int i = 0; i < idleCallsForFiveSeconds; ++i)
        {
            XEvent event;

            if (XCheckTypedWindowEvent (display, window, MapNotify, &event))
                return;

            std::this_thread::sleep_for (idleInterval);
        }
    }

    static void writePort (LV2UI_Controller controller, std::uint32_t port, std::uint32_t bufferSize,
                           std::uint32_t format, const void* buffer)
    {
        auto value = 0.0f;

        if (bufferSize == sizeof (float) && buffer != nullptr)
            std::memcpy (&value, buffer, sizeof value);

        std::vector<std::uint64_t> bytes ((bufferSize + 7) / 8, 0);

        if (buffer != nullptr)
            std::memcpy (bytes.data(), buffer, bufferSize);

        static_cast<UiHost*> (controller)->writes.push_back ({ port, bufferSize, format, value, std::move (bytes) });
    }

    static int resizeWindow (LV2UI_Feature_Handle handle, int width, int height)
    {
        auto& host = *static_cast<UiHost*> (handle);
        host.sizesRequested.emplace_back (width, height);

        if (width <= 0 || height <= 0)
            return 1;

        XResizeWindow (host.display, host.window, static_cast<unsigned int> (width), static_cast<unsigned int> (height));
        XSync (host.display, False);
        return 0;
    }

    static void touchPort (LV2UI_Feature_Handle handle, std::uint32_t port, bool grabbed)
    {
        static_cast<UiHost*> (handle)->touches.push_back ({ port, grabbed });
    }

    const LV2UI_Descriptor* descriptor = nullptr;
    LV2UI_Resize resize { this, resizeWindow };
    LV2UI_Touch touch { this, touchPort };
};

/** The UI's entry point in the bundle's library, loaded once for the process as a host keeps
    it for its session (the reopening that matters is of the UI); the test fails without it.
*/
inline const LV2UI_Descriptor* uiDescriptor()
{
    const auto* descriptor = lv2host::firstDescriptor<LV2UI_Descriptor> ("lv2ui_descriptor");
    EXPECT_NE (lv2host::library(), nullptr) << "dlopen " << HALVORA_LV2_BINARY << ": " << dlerror();
    EXPECT_NE (descriptor, nullptr) << "no lv2ui_descriptor (0)";

    if (descriptor != nullptr)
    {
        EXPECT_STREQ (descriptor->URI, HALVORA_LV2_URI ":UI");
    }

    return descriptor;
}

} // namespace lv2ui
