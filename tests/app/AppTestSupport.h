#pragma once
// Shared pieces of the application tests: the QApplication with the views'
// OpenGL format (one per test program, run under xvfb-run on xcb), private
// XDG folders so that no test touches the user's settings, and starting and
// ending the program the way main() does.

#include <gtest/gtest.h>

#include <QEvent>
#include <QRect>
#include <QString>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/CORVAQtApp.h"

class CMainFrame;
class CORVADoc;
class CORVAObject;
class CORVAViewWidget;
#include "platform/testing/TestDoubles.h"

namespace orvena::test {

// The temporary folder standing in for the user's home (XDG folders below it).
std::filesystem::path HomeFolder();
// The settings file the program writes ("Norwick/Lumidra base.ini").
QString SettingsFile();
// Deletes the settings file: the next start is a first start.
void ResetSettings();
// Writes one value into the settings file before a start.
void PresetSetting(const QString& key, const QVariant& value);
// The build folder of the program, where "orvena" and "Tavlin.qm" lie.
std::filesystem::path ProgramBuildFolder();

bool WaitExposed(QWidget* w);
// Processes events for at least a while, then what became due (SettleEvents).
void Settle(int milliseconds = 30);
// With ORVENA_SHOT_DIR set, saves a picture as "<dir>/<name>.png" for a look
// and prints its path: the screen within `area` (all of it when empty), or
// `widget`'s own picture where the screen cannot be grabbed. Without the
// variable it does nothing.
void ShootScreen(const std::string& name, QWidget* widget, QRect area = {});
// Processes events until the condition holds (false when it never does: see kPatienceMs).
bool WaitFor(const std::function<bool()>& condition);

// A started program. English unless told otherwise. Message boxes go to a
// scripted UI (the given one, else `ui`, where any message fails the test)
// unless the real Qt boxes are asked for.
struct RunningApp {
    orvena::platform::testing::ScriptedUi ui;
    std::unique_ptr<CORVAQtApp> app;
    bool started = false;
    // Closes the window, runs the shutdown and deletes the program.
    void Stop();
    ~RunningApp() { Stop(); }
};
std::unique_ptr<RunningApp> StartApp(const std::vector<std::string>& arguments = {},
                                     orvena::platform::IUi* ui = nullptr, bool english = true, bool realUi = false);

// The order I/O and the tray wizard's opener installed for one test, with an
// order folder of its own (below HomeFolder(), emptied first) as the
// archive path of a first start.
struct WizardScope {
    explicit WizardScope(const std::string& name);
    ~WizardScope();
    WizardScope(const WizardScope&) = delete;
    WizardScope& operator=(const WizardScope&) = delete;
    std::filesystem::path orders;
};

// A small binary STL file: an axis-aligned cube of the given edge centred on the origin.
void WriteCubeStl(const std::filesystem::path& path, float edge);

// A mouse event at a client point of the widget, sent at once.
void SendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held);
// The visible top-level window of that object name ("dlg_329"), or null.
QWidget* OpenPanel(const char* name);

// The program started on a cube of `edge` mm centred on the origin, seen
// from above, its main view shown with a GL context.
class CubeProgram : public ::testing::Test {
protected:
    void StartOnCube(float edge);
    void TearDown() override;

    std::unique_ptr<RunningApp> running;
    CMainFrame* frame = nullptr;
    CORVADoc* doc = nullptr;
    CORVAViewWidget* view = nullptr;
};

// The program on a first start with its real dialogs and message boxes, as a
// technician sees it, its main view shown with a GL context.
class RealDialogsProgram : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Dispatches the command on the selection (slot 1), accepting every modal
    // dialog as it comes and shooting the first as `shot`; the number of
    // dialogs seen.
    int RunAcceptingDialogs(int command, std::vector<CORVAObject*> selection, const std::string& shot);

    std::unique_ptr<RunningApp> running;
    CMainFrame* frame = nullptr;
    CORVADoc* doc = nullptr;
    CORVAViewWidget* view = nullptr;
};

}   // namespace orvena::test
