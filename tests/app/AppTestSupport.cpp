/*
 * Sets up the process that the application tests run in, then starts and stops the program for
 * single tests. A global environment redirects the XDG folders, places the log and creates the one
 * QApplication before any test runs. Fixtures and tests write settings into the private INI file,
 * call StartApp, and use the window, document and view that belong to the started program. Stop
 * closes that program and drains the event queue, since the QApplication and its queue are shared
 * by the tests that follow. Waiting helpers run the event loop in between, because windows appear
 * and paint only while events are processed.
 */
#include "AppTestSupport.h"

#include "support/EventWait.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "app/CMainFrame.h"
#include "app/CORVAViewWidget.h"
#include "app/OrderIO.h"
#include "app/Startup.h"
#include "app/TrayWizard.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "document/CORVADispatcher.h"
#include "objects/document/CORVADoc.h"

namespace orvena::test {
namespace {

// Being a function-local static, the folder is created on first use, whichever caller comes first,
// and QTemporaryDir removes it with its contents when the process exits.
QTemporaryDir& Home()
{
    static QTemporaryDir dir;
    return dir;
}

class AppEnvironment final : public ::testing::Environment {
public:
    void SetUp() override
    {
        // These variables must be in place before the QApplication or the program looks up a
        // standard folder; a path resolved earlier would lead to the real user's files.
        const std::string home = Home().path().toStdString();
        ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (home + "/state").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (home + "/runtime").c_str(), 1);
        std::filesystem::create_directories(home + "/runtime");
        // Qt expects the runtime folder to be accessible to its owner alone and complains about
        // wider permissions.
        std::filesystem::permissions(home + "/runtime", std::filesystem::perms::owner_all);
        // The monitor's log goes to the program folder, which every test
        // program shares; test programs running side by side would each take
        // the next free "Logfile-N.txt" there. This one's log lies in its own
        // folder.
        {
            // GetMonitor() finds the log folder through the current application, so one must exist
            // for this first call. It lives only in this block, hence the current pointer is
            // cleared before it is destroyed.
            CORVAApp logOwner;
            logOwner.SetProgramFolder(home + "/program");
            std::filesystem::create_directories(home + "/program");
            CORVAApp::SetCurrent(&logOwner);
            GetMonitor();
            CORVAApp::SetCurrent(nullptr);
        }
        // An X server that resets when its last client leaves drops the
        // connections arriving meanwhile: the tests run under one server
        // started with -noreset (scripts/test.sh).
        std::string problem;
        // A display problem is only printed; setup carries on, and the hint explains a
        // QApplication that then fails to start.
        if (!app::PrepareDisplay(problem))
            std::fprintf(stderr, "%s (under xvfb-run: -s \"-screen 0 1280x1024x24 -noreset\")\n", problem.c_str());
        // The default surface format has to be chosen before the QApplication is constructed.
        app::ConfigureOpenGL();
        // QApplication keeps references to argc and argv, so they are static and outlive this
        // function.
        static int argc = 1;
        static char name[] = "app_tests";
        static char* argv[] = {name, nullptr};
        m_app = new QApplication(argc, argv);
        // On Unix the QApplication constructor adopts the user's locale. Resetting the numeric
        // part afterwards keeps the point as decimal separator for the C number functions.
        std::setlocale(LC_NUMERIC, "C");
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(home + "/config"));
    }
    void TearDown() override
    {
        // Deleted here rather than by a static destructor, so it goes while Qt's own globals still
        // exist.
        delete m_app;
        m_app = nullptr;
    }

private:
    QApplication* m_app = nullptr;
};

// Registered during static initialisation, before the tests run; GoogleTest owns the object and
// deletes it.
[[maybe_unused]] ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

}   // namespace

std::filesystem::path HomeFolder() { return Home().path().toStdString(); }

QString SettingsFile()
{
    return QString::fromStdString((HomeFolder() / "config" / "Norwick" / "Lumidra base.ini").string());
}

// A missing file is no error: remove() then just returns false.
void ResetSettings() { std::filesystem::remove(SettingsFile().toStdString()); }

void PresetSetting(const QString& key, const QVariant& value)
{
    QSettings s(SettingsFile(), QSettings::IniFormat);
    s.setValue(key, value);
    // Written out at once, so that a program started next reads the value from disk.
    s.sync();
}

std::filesystem::path ProgramBuildFolder()
{
    // <build>/tests/app_tests -> <build>/src/app
    return std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()).parent_path() / "src" / "app";
}

bool WaitExposed(QWidget* w)
{
    // windowHandle() is null until the native window exists, so it is tested first on each poll.
    return ProcessEventsUntil([w] { return w->windowHandle() && w->windowHandle()->isExposed(); });
}

void Settle(int milliseconds) { SettleEvents(milliseconds); }

void ShootScreen(const std::string& name, QWidget* widget, QRect area)
{
    const char* dir = std::getenv("ORVENA_SHOT_DIR");
    if (!dir)
        return;
    Settle(100);
    QPixmap shot;
    if (QScreen* screen = QGuiApplication::primaryScreen())
        shot = area.isEmpty() ? screen->grabWindow(0)
                              : screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    // The fallback ignores `area` and takes the whole widget. With neither a screen picture nor a
    // widget, the pixmap stays null, save() fails and so does the test.
    if (shot.isNull() && widget)
        shot = widget->grab();
    const std::string path = std::string(dir) + "/" + name + ".png";
    EXPECT_TRUE(shot.save(QString::fromStdString(path))) << path;
    std::cout << "[ shot     ] " << path << "\n";
}

bool WaitFor(const std::function<bool()>& condition) { return ProcessEventsUntil(condition); }

namespace {

// A main window closed inside a main loop quits that loop at once and also
// posts Qt's automatic quit for the last window. Delivered after the loop has
// ended, that quit marks the thread as leaving, and from then on every modal
// loop (QDialog::exec, a message box) returns at once without showing: the
// next test's dialogs would be skipped as if cancelled. A main loop that ends
// as soon as it starts takes the posted quit and clears the mark.
void ClearPendingQuit()
{
    QObject guard;   // takes the timer with it if the loop ends earlier
    QTimer::singleShot(0, &guard, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

}   // namespace

// Safe to call twice: the first call empties `app`, so the destructor's call after an explicit
// Stop() returns at once.
void RunningApp::Stop()
{
    if (!app)
        return;
    if (started && app->GetMainFrame())
        app->GetMainFrame()->close();
    app->ExitInstance();
    app.reset();
    // Checked after the shutdown, so that messages raised while closing count as well.
    EXPECT_TRUE(ui.Done()) << "unexpected or missing message boxes";
    Settle(10);
    ClearPendingQuit();
}

std::unique_ptr<RunningApp> StartApp(const std::vector<std::string>& arguments, orvena::platform::IUi* ui, bool english,
                                     bool realUi)
{
    // Must precede InitInstance. With `english` false, whatever language the settings file holds
    // stays in force.
    if (english)
        PresetSetting(QStringLiteral("Settings/Language"), 0);
    ClearPendingQuit();
    auto running = std::make_unique<RunningApp>();
    running->app = std::make_unique<CORVAQtApp>();
    running->app->SetShowSplash(false);
    running->app->SetProgramFolder(ProgramBuildFolder());
    // `realUi` wins over `ui`. A UI passed in must outlive the program, while the built-in one
    // sits in the same heap object as `app` and keeps its address when the pointer is returned.
    if (!realUi)
        running->app->SetUiOverride(ui ? ui : &running->ui);
    // A failed start still returns an object, with `started` false; callers check that before
    // using the window.
    running->started = running->app->InitInstance(arguments);
    if (running->started)
        WaitExposed(running->app->GetMainFrame());
    return running;
}

WizardScope::WizardScope(const std::string& name)
{
    // The reset comes first, as it would otherwise delete the archive path preset below. StartApp
    // only adds the language to this file.
    ResetSettings();
    orders = HomeFolder() / name;
    std::filesystem::remove_all(orders);
    std::filesystem::create_directories(orders);
    PresetSetting("Settings/ArchivePath", QString::fromStdString(orders.string()));
    orvena::app::InstallOrderIO();
    orvena::app::InstallTrayWizard();
}

WizardScope::~WizardScope()
{
    orvena::app::RemoveTrayWizard();
    orvena::app::RemoveOrderIO();
}

void WriteCubeStl(const std::filesystem::path& path, float edge)
{
    // An edge of 10 gives h = 5 and corners at ±5.
    const float h = edge / 2.0f;
    const float v[8][3] = {{-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h},
                           {-h, -h, h},  {h, -h, h},  {h, h, h},  {-h, h, h}};
    // Corners run counter-clockwise seen from outside, so normals point outwards: {0, 2, 1} on the
    // bottom gives -z. Keep this order when editing, because the stored normals are zero.
    const int faces[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                              {2, 3, 7}, {2, 7, 6}, {1, 2, 6}, {1, 6, 5}, {3, 0, 4}, {3, 4, 7}};
    // The layout is an 80-byte header, a 4-byte count and 50 bytes per triangle, 684 bytes in all.
    // Numbers are written in memory order, which matches STL on a little-endian machine.
    std::ofstream out(path, std::ios::binary);
    char header[80] = {};
    out.write(header, 80);
    const uint32_t count = 12;
    out.write(reinterpret_cast<const char*>(&count), 4);
    for (const auto& f : faces) {
        const float normal[3] = {0.0f, 0.0f, 0.0f};
        out.write(reinterpret_cast<const char*>(normal), 12);
        for (int k = 0; k < 3; ++k)
            out.write(reinterpret_cast<const char*>(v[f[k]]), 12);
        const uint16_t attribute = 0;
        out.write(reinterpret_cast<const char*>(&attribute), 2);
    }
}

void SendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
{
    // `button` is the one that changed and `held` the state after the event: a left release passes
    // LeftButton with none held, a move NoButton.
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

QWidget* OpenPanel(const char* name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(name) && w->isVisible())
            return w;
    return nullptr;
}

void CubeProgram::StartOnCube(float edge)
{
    ResetSettings();
    const auto stl = HomeFolder() / "cube.stl";
    WriteCubeStl(stl, edge);
    running = StartApp({stl.string()});
    ASSERT_TRUE(running->started);
    frame = running->app->GetMainFrame();
    doc = running->app->GetDocument();
    view = frame->GetMainView();
    // A context alone is not enough; the width shows that the window's layout has reached the
    // view.
    ASSERT_TRUE(WaitFor([&] { return view->HasValidContext() && view->width() > 200; }));
}

void CubeProgram::TearDown()
{
    // Destroying the RunningApp runs Stop(). `frame`, `doc` and `view` belong to the program and
    // must not be used afterwards.
    running.reset();
    Settle(20);
}

void RealDialogsProgram::SetUp()
{
    ResetSettings();
    running = StartApp({}, nullptr, true, true);
    ASSERT_TRUE(running->started);
    frame = running->app->GetMainFrame();
    doc = running->app->GetDocument();
    view = frame->GetMainView();
    ASSERT_TRUE(WaitFor([&] { return view->HasValidContext() && view->width() > 200; }));
}

void RealDialogsProgram::TearDown()
{
    running.reset();
    Settle(20);
}

int RealDialogsProgram::RunAcceptingDialogs(int command, std::vector<CORVAObject*> selection, const std::string& shot)
{
    int dialogs = 0;
    QTimer answer;
    // DispatchCommand blocks while a modal dialog is open, but the dialog's own event loop still
    // fires this timer, which can then accept it. Message boxes are QDialogs too and are answered
    // likewise.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            if (dialogs++ == 0)
                ShootScreen(shot, dialog);
            dialog->accept();
        }
    });
    answer.start(20);
    // The dispatcher receives only the document, so slot, selection and command id must all be set
    // before the call.
    doc->m_nSelectionSlot = 1;
    doc->m_Selection1 = std::move(selection);
    doc->m_nCommandId = command;
    DispatchCommand(doc);
    answer.stop();
    doc->UpdateAllViews(0);
    Settle(50);
    return dialogs;
}

}   // namespace orvena::test
