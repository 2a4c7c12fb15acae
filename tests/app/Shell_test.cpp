#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include "AppTestSupport.h"
#include "app/CMainFrame.h"
#include "core/CORVAMonitor.h"
#include "resources/CommandIds.h"

namespace {

using namespace orvena::cmd;
using orvena::test::StartApp;

TEST(Shell, ExitWithTheOutputWindowOpenReturnsFromTheEventLoop)
{
    orvena::test::ResetSettings();
    // The real output window: a window of its own, without an owner.
    auto running = StartApp({}, nullptr, true, true);
    ASSERT_TRUE(running->started);
    CMainFrame* frame = running->app->GetMainFrame();
    ASSERT_TRUE(frame->ExecuteCommand(ID_TOGGLE_OUTPUT_WINDOW));
    ASSERT_NE(GetMonitor()->GetOutputWindow(), nullptr);
    QWidget* window = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "dlg_198" && w->isVisible())
            window = w;
    ASSERT_NE(window, nullptr);

    QTimer::singleShot(50, frame, [frame] { frame->ExecuteCommand(ID_APP_EXIT); });
    // Should Exit leave the loop running, the watchdog ends it with another code.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(77); });
    watchdog.start(10000);
    const int result = QApplication::exec();
    watchdog.stop();

    EXPECT_EQ(result, 0);
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(GetMonitor()->GetOutputWindow(), nullptr);
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
}

}  // namespace
