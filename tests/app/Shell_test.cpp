#include <gtest/gtest.h>

#include <GL/gl.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "AppTestSupport.h"
#include "app/CMainFrame.h"
#include "app/CORVAViewWidget.h"
#include "core/CORVAMonitor.h"
#include "objects/CORVAObject.h"
#include "objects/document/CORVADoc.h"
#include "platform/Services.h"
#include "platform/testing/TestDoubles.h"
#include "resources/CommandIds.h"
#include "support/EventWait.h"

namespace {

using namespace orvena::cmd;
using orvena::platform::testing::ScriptedUi;
using orvena::test::StartApp;

std::string ReadFile(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// What the log file gained since `offset` bytes (the monitor lives as long as
// the test program, so earlier tests' lines come first).
std::string LogSince(size_t offset)
{
    const std::string all = ReadFile(GetMonitor()->GetLogFilePath());
    return offset < all.size() ? all.substr(offset) : std::string();
}

size_t LogSize() { return ReadFile(GetMonitor()->GetLogFilePath()).size(); }

// The text of the output window the monitor opened through the scripted UI
// (the Qt window's mirroring is tested with the window itself).
std::string OutputWindowText(ScriptedUi& ui)
{
    ScriptedUi::Window* wnd = ui.LastWindow();
    return wnd && !wnd->destroyed ? wnd->text : std::string();
}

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
    watchdog.start(orvena::test::kPatienceMs);
    const int result = QApplication::exec();
    watchdog.stop();

    EXPECT_EQ(result, 0);
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(GetMonitor()->GetOutputWindow(), nullptr);
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
    // Closing the last window also posts Qt's own quit request, which outlives
    // the loop; left in the queue it would end every later modal loop of this
    // test program at once.
    QCoreApplication::removePostedEvents(qApp, QEvent::Quit);
}

TEST(Shell, TheLogIsOnDiskWhileTheProgramRunsAndTheOutputWindowShowsNewLines)
{
    orvena::test::ResetSettings();
    const size_t before = LogSize();
    const auto stl = orvena::test::HomeFolder() / "logged.stl";
    orvena::test::WriteCubeStl(stl, 4.0f);
    auto running = StartApp({stl.string()});
    ASSERT_TRUE(running->started);
    ASSERT_TRUE(GetMonitor()->IsLogFileOpen());
    // The program still runs: the import's line is in the file already.
    EXPECT_NE(LogSince(before).find("Mesh import: "), std::string::npos) << LogSince(before);

    // The window shows what is logged while it is open, not what came before.
    CMainFrame* frame = running->app->GetMainFrame();
    ASSERT_TRUE(frame->ExecuteCommand(ID_TOGGLE_OUTPUT_WINDOW));
    EXPECT_EQ(OutputWindowText(running->ui).find("Mesh import: "), std::string::npos);
    ASSERT_TRUE(running->app->LoadFileByName(stl.string()));
    EXPECT_NE(OutputWindowText(running->ui).find("Mesh import: "), std::string::npos) << OutputWindowText(running->ui);
    ASSERT_TRUE(frame->ExecuteCommand(ID_TOGGLE_OUTPUT_WINDOW));
    EXPECT_EQ(GetMonitor()->GetOutputWindow(), nullptr);
}

TEST(Shell, AFailedLoadShowsItsMessageAndLeavesTheReasonInTheLogAndTheOutputWindow)
{
    orvena::test::ResetSettings();
    const auto home = orvena::test::HomeFolder();
    // A binary STL that promises 1000 triangles and holds none.
    const auto truncated = home / "truncated.stl";
    {
        std::ofstream out(truncated, std::ios::binary);
        const std::string header(80, ' ');
        out.write(header.data(), 80);
        const uint32_t count = 1000;
        out.write(reinterpret_cast<const char*>(&count), 4);
    }
    std::ofstream(home / "notes.txt") << "not a mesh";
    std::filesystem::create_directories(home / "folder.stl");
    // The readers give their own reasons; a file no reader takes gets one from the program.
    struct Case {
        std::filesystem::path path;
        const char* reason;   // a part of the logged line
    };
    const Case cases[] = {
        {home / "gone.stl", "gone.stl"},
        {home / "folder.stl", "folder.stl"},
        {home / "notes.txt", "No reader for the file type of"},
        {truncated, ""},
    };
    ScriptedUi ui;
    auto running = StartApp({}, &ui);
    ASSERT_TRUE(running->started);
    CMainFrame* frame = running->app->GetMainFrame();
    ASSERT_TRUE(frame->ExecuteCommand(ID_TOGGLE_OUTPUT_WINDOW));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        const size_t before = LogSize();
        const size_t shown = OutputWindowText(ui).size();
        // The box says why, as the status bar does.
        const std::string unable = "Unable to load " + c.path.string() + "!\n";
        ui.ExpectMessageStartingWith(unable);
        EXPECT_FALSE(running->app->LoadFileByName(c.path.string()));
        EXPECT_TRUE(ui.Done());
        ASSERT_FALSE(ui.Messages().empty());
        EXPECT_EQ(ui.Messages().back(), unable + orvena::platform::Status().GetText(0));
        const std::string logged = LogSince(before);
        EXPECT_EQ(logged.rfind("Import failed: ", 0), 0u) << logged;
        EXPECT_NE(logged.find(c.reason), std::string::npos) << logged;
        // The same line in the output window, and the reason in the status bar.
        std::string line = logged.substr(0, logged.find('\r'));
        EXPECT_NE(OutputWindowText(ui).find(line, shown), std::string::npos) << OutputWindowText(ui);
        EXPECT_EQ("Import failed: " + orvena::platform::Status().GetText(0), line);
        EXPECT_EQ(running->app->GetDocument()->GetObjects().GetCount(), 0);
    }
    // A dropped file that fails says so too.
    const size_t before = LogSize();
    ui.ExpectMessage("Unable to load " + (home / "gone.stl").string() + "!\nCannot open " +
                     (home / "gone.stl").string());
    frame->LoadDroppedFiles({(home / "gone.stl").string()});
    EXPECT_TRUE(ui.Done());
    EXPECT_NE(LogSince(before).find("Import failed: "), std::string::npos);
    ASSERT_TRUE(frame->ExecuteCommand(ID_TOGGLE_OUTPUT_WINDOW));
}

// As its template has it, the About box is its picture alone: no button;
// Escape (or the window's close box) ends it.
TEST(Shell, TheAboutBoxIsItsPictureAloneAndEndsWithEscape)
{
    orvena::test::ResetSettings();
    auto running = StartApp();
    ASSERT_TRUE(running->started);
    bool seen = false;
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, &seen] {
        QWidget* about = QApplication::activeModalWidget();
        if (!about || about->objectName() != "dlg_100")
            return;
        timer->stop();
        timer->deleteLater();
        seen = true;
        EXPECT_EQ(about->windowTitle(), "About Lumidra base V2.1");
        EXPECT_TRUE(about->findChildren<QAbstractButton*>().isEmpty());
        const auto* picture = about->findChild<QLabel*>("ctl_1258");
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(about->size(), picture->pixmap().size());
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(about, &escape);
    });
    timer->start();
    ASSERT_TRUE(running->app->GetMainFrame()->ExecuteCommand(ID_APP_ABOUT));
    EXPECT_TRUE(seen);
}

// The colour at the centre of the main view and in its corner (background).
struct ViewPixels {
    QRgb centre;
    QRgb corner;
};

ViewPixels GrabMainView(CMainFrame* frame)
{
    CORVAViewWidget* view = frame->GetMainView();
    const QImage image = view->grabFramebuffer();
    return {image.pixel(image.width() / 2, image.height() / 2), image.pixel(4, 4)};
}

int MaxChannel(QRgb p) { return std::max({qRed(p), qGreen(p), qBlue(p)}); }

// A face turned straight at the viewer (and the light, which comes from the
// viewer) is lit, not washed out to white: diffuse, ambient and highlight
// together stay below full intensity for every object colour.
TEST(Shell, ALitFlatFaceFacingTheViewerIsShadedNotSaturated)
{
    orvena::test::ResetSettings();
    const auto stl = orvena::test::HomeFolder() / "flat.stl";
    orvena::test::WriteCubeStl(stl, 10.0f);   // its top face looks at the first view's eye
    auto running = StartApp({stl.string()});
    ASSERT_TRUE(running->started);
    CMainFrame* frame = running->app->GetMainFrame();
    frame->resize(500, 400);
    CORVAViewWidget* view = frame->GetMainView();
    ASSERT_TRUE(orvena::test::WaitFor([&] { return view->HasValidContext() && view->width() > 100; }));
    ASSERT_TRUE(view->MakeCurrent());
    EXPECT_TRUE(glIsEnabled(GL_NORMALIZE));
    view->doneCurrent();
    CORVAObject* cube = running->app->GetDocument()->GetObjects().GetFirst();
    ASSERT_NE(cube, nullptr);

    struct Case {
        uint32_t colour;
        float reflection;
    };
    const Case cases[] = {{cube->GetColor(), 0.3f},
                          {cube->GetColor(), 0.0f},
                          {cube->GetColor(), 0.6f},
                          {0xFFFFFFu, 0.3f},
                          {0x4080C0u, 0.3f}};
    int defaultBrightness = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.colour << std::dec << " reflection " << c.reflection);
        cube->SetColor(c.colour);
        running->app->m_Settings.m_fReflection = c.reflection;
        const ViewPixels px = GrabMainView(frame);
        EXPECT_LT(MaxChannel(px.centre), 255) << std::hex << px.centre;
        EXPECT_NE(px.centre, px.corner);
        // Shaded in the object's own hue: its channels keep their order.
        const int r = c.colour & 0xFF, g = (c.colour >> 8) & 0xFF, b = (c.colour >> 16) & 0xFF;
        if (r < b) {
            EXPECT_LT(qRed(px.centre), qBlue(px.centre));
        }
        if (g > b) {
            EXPECT_GT(qGreen(px.centre), qBlue(px.centre));
        }
        if (c.colour == 0xC0D0D0u && c.reflection == 0.3f)
            defaultBrightness = qRed(px.centre);
    }
    // The default grey at the default reflection: a clearly lit light grey.
    EXPECT_GT(defaultBrightness, 180);
}

}   // namespace
