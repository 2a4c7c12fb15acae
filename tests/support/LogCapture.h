#pragma once
// What reaches the log, collected through a monitor of its own (no log file)
// mirrored into a scripted output window. The scripted platform services are
// installed for the capture's lifetime.

#include <string>

#include "core/CORVAMonitor.h"
#include "platform/testing/TestDoubles.h"

namespace orvena::test {

class LogCapture {
public:
    LogCapture() : m_monitor({})
    {
        m_monitor.OpenOutputWindow();
        m_window = services.ui.LastWindow();
    }
    ~LogCapture() { m_monitor.CloseOutputWindow(); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    CORVAMonitor* Monitor() { return &m_monitor; }
    const std::string& Text() const { return m_window->text; }
    bool Contains(const std::string& line) const { return Text().find(line) != std::string::npos; }
    void Clear() { m_window->text.clear(); }

    orvena::platform::testing::TestServices services;

private:
    CORVAMonitor m_monitor;
    orvena::platform::testing::ScriptedUi::Window* m_window = nullptr;
};

}   // namespace orvena::test
