#pragma once
// The lines the program's monitor (GetMonitor) writes while the capture
// lives, read from a scripted output window; the capture also installs the
// scripted platform services. The program-wide record is captured first, so
// that its one line about a missing provider never lands in a capture.

#include <string>

#include "core/CORVAAfxObject.h"
#include "core/CORVAMonitor.h"
#include "platform/testing/TestDoubles.h"

namespace orvena::test {

class MonitorCapture {
public:
    MonitorCapture()
    {
        GetAfxObject();
        GetMonitor()->CloseOutputWindow();
        GetMonitor()->OpenOutputWindow();
        m_window = services.ui.LastWindow();
    }
    ~MonitorCapture() { GetMonitor()->CloseOutputWindow(); }
    MonitorCapture(const MonitorCapture&) = delete;
    MonitorCapture& operator=(const MonitorCapture&) = delete;

    const std::string& Text() const { return m_window->text; }
    bool Contains(const std::string& s) const { return Text().find(s) != std::string::npos; }
    void Clear() { m_window->text.clear(); }

    orvena::platform::testing::TestServices services;

private:
    orvena::platform::testing::ScriptedUi::Window* m_window = nullptr;
};

}   // namespace orvena::test
