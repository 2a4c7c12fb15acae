#pragma once
// The Qt implementations of the platform services, installed by the
// application at start-up (after the QApplication and the main window exist):
//
//   auto services = orvena::platform::InstallQtServices(&mainWindow);
//   ... run ...
//   services.reset();   // before the main window goes
//
// The clock stays the headless default. The main window's status bar gets
// the three panes; the main window becomes the owner of dialogs and tool
// windows.

#include <memory>

#include "platform/Services.h"
#include "platform_qt/QtEnv.h"
#include "platform_qt/QtProfile.h"
#include "platform_qt/QtStatus.h"
#include "platform_qt/QtTimers.h"
#include "platform_qt/QtUi.h"

class QMainWindow;

namespace orvena::platform {

class QtServices {
public:
    explicit QtServices(QMainWindow* mainWindow);
    ~QtServices();
    QtServices(const QtServices&) = delete;
    QtServices& operator=(const QtServices&) = delete;

    QtUi ui;
    QtStatus status;
    QtProfile profile;
    QtEnv env;
    QtTimers timers;

private:
    Services m_previous;
};

// Installs the services; they stay in force until the returned object goes.
std::unique_ptr<QtServices> InstallQtServices(QMainWindow* mainWindow);

}   // namespace orvena::platform
