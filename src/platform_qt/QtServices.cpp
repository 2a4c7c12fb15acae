/*
 * Creates the Qt services, registers pointers to them and remembers the set that was installed
 * before. The destructor reinstalls that set first, while the members still exist, so that no
 * caller reaches a destroyed service.
 */
#include "platform_qt/QtServices.h"

#include <QMainWindow>
#include <QStatusBar>

#include "platform_qt/DialogBase.h"

namespace orvena::platform {

QtServices::QtServices(QMainWindow* mainWindow) : ui(mainWindow), status(mainWindow ? mainWindow->statusBar() : nullptr)
{
    ui::DialogBase::SetMainWindow(mainWindow);
    Services s;
    s.ui = &ui;
    s.status = &status;
    s.profile = &profile;
    s.env = &env;
    s.timers = &timers;
    m_previous = InstallServices(s);
}

QtServices::~QtServices()
{
    InstallServices(m_previous);
    profile.Flush();
}

std::unique_ptr<QtServices> InstallQtServices(QMainWindow* mainWindow)
{
    return std::make_unique<QtServices>(mainWindow);
}

}   // namespace orvena::platform
