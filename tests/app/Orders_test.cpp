// Orders in the running program: New Order and Open Order through the menu
// with the Open Order window, the recovery of an autosave file left behind,
// another program's autosave left alone, and the docked Create Order window.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <sstream>

#include "AppTestSupport.h"
#include "app/CCastNewOrderPanel.h"
#include "app/CCastOpenOrderPanel.h"
#include "app/CMainFrame.h"
#include "app/CORVAViewWidget.h"
#include "app/OrderIO.h"
#include "core/CORVAMonitor.h"
#include "document/CCastIO.h"
#include "document/CCastNewOrderDlg.h"
#include "document/CCastOpenOrderDlg.h"
#include "document/CORVAExportData.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "resources/CommandIds.h"

namespace {

using namespace orvena::cmd;
using orvena::platform::MsgResult;
using orvena::platform::testing::ScriptedUi;
using orvena::test::StartApp;

// Binary mode keeps the bytes unchanged, which matters for the autosave that is read here and
// written back later. A missing file reads as an empty string.
std::string ReadFile(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Returns a new mesh that the caller has to pass on or free: the tests give it to the document,
// and ImportScan holds it in a unique_ptr.
CObjTriMesh* Triangle(const std::string& name)
{
    auto* mesh = new CObjTriMesh();
    for (float x : {0.0f, 10.0f, 0.0f}) {
        CORVAPt p;
        p.x = x;
        // The size is read before the point is added, so just the third point gets y = 10: (0,0),
        // (10,0), (0,10).
        p.y = mesh->m_vPoints.size() == 2 ? 10.0f : 0.0f;
        mesh->m_vPoints.push_back(p);
    }
    mesh->m_vTriangles.emplace_back(0, 1, 2);
    mesh->UpdateNormals();
    mesh->ComputeBoundingBox();
    mesh->SetName(name);
    return mesh;
}

// A fresh start with the order I/O and an order folder of its own.
std::filesystem::path PrepareOrders(const std::string& name)
{
    // Resetting comes before the preset, which it would wipe, and the preset before the start of
    // the program, which reads it.
    orvena::test::ResetSettings();
    const auto orders = orvena::test::HomeFolder() / name;
    // Removes what an earlier run may have left, so that order counts and autosave checks start
    // from an empty folder.
    std::filesystem::remove_all(orders);
    std::filesystem::create_directories(orders);
    orvena::test::PresetSetting("Settings/ArchivePath", QString::fromStdString(orders.string()));
    // Each caller undoes this with an OrderIOScope.
    orvena::app::InstallOrderIO();
    return orders;
}

// Removes the order I/O when the test ends, also when an assertion returns early. The tests
// declare it before the running program, so the program is destroyed first and can still use the
// I/O while it shuts down.
struct OrderIOScope {
    ~OrderIOScope() { orvena::app::RemoveOrderIO(); }
};

// Acts on the Open Order window once the command has opened it.
void WhenOpenOrderShows(const std::function<void(CCastOpenOrderPanel*)>& act)
{
    // Must be armed before the Open Order command, which does not return until its modal window
    // closes.
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
        if (auto* panel = qobject_cast<CCastOpenOrderPanel*>(QApplication::activeModalWidget())) {
            // Stopped before the action, which itself brings up a question; a timer still running
            // could start the action a second time.
            timer->stop();
            timer->deleteLater();
            act(panel);
        }
    });
    timer->start();
}

void PressDelete(QWidget* w)
{
    // Sent straight to the widget, so the key arrives whether or not the widget has the focus.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

// Saves two orders, clears the document, then narrows the Open Order list to one of them and opens
// it, checking the menu states before and after.
TEST(Orders, NewOrderAndOpenOrderThroughTheMenu)
{
    const auto orders = PrepareOrders("orders-menu");
    OrderIOScope scope;
    // Declared before the program, which gets a pointer to it, so it outlives the program.
    ScriptedUi ui;
    auto running = StartApp({}, &ui);
    ASSERT_TRUE(running->started);
    CMainFrame* frame = running->app->GetMainFrame();
    CORVADoc* doc = running->app->GetDocument();
    // Brings the menu actions up to date; their enabled state is read straight from the actions.
    frame->UpdateAllActions();
    EXPECT_TRUE(frame->FindAction(ID_ORDER_NEW)->isEnabled());
    EXPECT_TRUE(frame->FindAction(ID_ORDER_OPEN)->isEnabled());
    EXPECT_FALSE(frame->FindAction(ID_CLEAR_ALL_OBJECTS)->isEnabled());   // nothing to clear
    EXPECT_TRUE(frame->FindAction(ID_CUSTOMIZING)->isEnabled());

    // Two saved orders.
    for (const char* patient : {"Abel", "Zorn"}) {
        // Without this the second order would also hold the first one's model.
        doc->ResetForNewOrder();
        doc->AddObject(nullptr, Triangle(std::string("Model of ") + patient), 0);
        doc->m_Order.m_strPatient = patient;
        doc->m_Order.m_nState = 2;
        // Saves what the document holds now, so the model and order data have to be set first.
        ASSERT_EQ(CCastIO().SaveOrder(), CCastIO::Ok);
    }
    ASSERT_TRUE(frame->ExecuteCommand(ID_ORDER_NEW));
    // New Order empties both the objects and the order data, so what is found after opening must
    // come from the saved file.
    EXPECT_EQ(doc->GetObjects().GetCount(), 0);
    EXPECT_TRUE(doc->m_Order.m_strPatient.empty());

    bool shown = false;
    WhenOpenOrderShows([&](CCastOpenOrderPanel* panel) {
        shown = true;
        QTreeWidget* list = panel->List();
        EXPECT_EQ(list->topLevelItemCount(), 2);
        EXPECT_EQ(list->headerItem()->text(1), "Patient");
        // Delete typed in a mask field edits the field and deletes no order.
        auto* patient = panel->Control<QLineEdit>(CCastOpenOrderDlg::IDC_PATIENT);
        patient->setFocus();
        // The mask ignores case: "zo" keeps Zorn and drops Abel.
        patient->setText("zo");
        PressDelete(patient);
        EXPECT_EQ(list->topLevelItemCount(), 1);
        EXPECT_EQ(list->topLevelItem(0)->text(1), "Zorn");
        // Where the window system gives no widget the focus, there is nothing to compare, so that
        // case is accepted.
        EXPECT_TRUE(patient->hasFocus() || !QApplication::focusWidget());
        // Delete in the list asks; No keeps the order.
        ui.ExpectMessage("Do you really want to delete this order?", MsgResult::No);
        PressDelete(list);
        EXPECT_EQ(list->topLevelItemCount(), 1);
        // No row is selected by the test; with one order left in the list, OK opens that one.
        panel->Control<QPushButton>(orvena::ui::IDOK)->click();
    });
    ASSERT_TRUE(frame->ExecuteCommand(ID_ORDER_OPEN));
    EXPECT_TRUE(shown);
    EXPECT_TRUE(ui.Done());
    ASSERT_EQ(doc->GetObjects().GetCount(), 1);
    EXPECT_EQ(doc->GetObjects().GetFirst()->GetName(), "Model of Zorn");
    EXPECT_EQ(doc->m_Order.m_strPatient, "Zorn");
    // The window title starts with the patient of the open order.
    EXPECT_EQ(frame->windowTitle().left(4), "Zorn");
    frame->UpdateAllActions();
    EXPECT_TRUE(frame->FindAction(ID_CLEAR_ALL_OBJECTS)->isEnabled());
    running->Stop();
}

// The recovery question about the file as it lies there now.
std::string RecoveryPrompt(const std::filesystem::path& autosave)
{
    // Takes the time from the file itself, so it has to be called after the last write to it.
    const auto written = std::filesystem::last_write_time(autosave);
    // Goes from the file clock to the system clock and on to whole seconds, the form localtime_r
    // needs.
    const std::time_t t = std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(std::chrono::file_clock::to_sys(written)));
    std::tm local{};
    localtime_r(&t, &local);
    char when[64] = {};
    // Date and time follow the current locale, so the text is built here at run time and not
    // written out as a constant.
    std::strftime(when, sizeof when, ", created on %x, %X", &local);
    return std::string("Autosave file dectected") + when + ".\nDo you want to load this file?";
}

// The first run makes a real autosave and exits, which deletes it; its bytes are then put back,
// and the second run finds them at its start.
TEST(Orders, AnAutosaveLeftBehindIsRestoredThroughTheQuestion)
{
    const auto orders = PrepareOrders("orders-recovery");
    OrderIOScope scope;
    std::string bytes;
    {
        auto first = StartApp();
        ASSERT_TRUE(first->started);
        CORVADoc* doc = first->app->GetDocument();
        doc->AddObject(nullptr, Triangle("WorkModel"), 0);
        doc->m_Order.m_strPatient = "Nina";
        doc->m_Order.m_nState = 3;
        ASSERT_EQ(CCastIO().SaveAutosave(), CCastIO::Ok);
        // Read while the first program still runs, since its exit removes the file.
        bytes = ReadFile(orders / "autosave.tmp");
        first->Stop();
        // Its own autosave goes at a normal exit.
        EXPECT_FALSE(std::filesystem::exists(orders / "autosave.tmp"));
    }
    // As a crash leaves it.
    std::ofstream(orders / "autosave.tmp", std::ios::binary) << bytes;
    ScriptedUi ui;
    // Queued before the start, with the time of the file just rewritten.
    ui.ExpectMessage(RecoveryPrompt(orders / "autosave.tmp"), MsgResult::Yes);
    auto second = StartApp({}, &ui);
    ASSERT_TRUE(second->started);
    EXPECT_TRUE(second->app->GetMainFrame()->IsRecoveryTimerActive());
    // The question is asked from a timer after the start, so the test waits for the answer to be
    // used before it looks at the document.
    ASSERT_TRUE(orvena::test::WaitFor([&] { return ui.Done(); }));
    orvena::test::Settle(50);
    CORVADoc* doc = second->app->GetDocument();
    ASSERT_EQ(doc->GetObjects().GetCount(), 1);
    EXPECT_EQ(doc->GetObjects().GetFirst()->GetName(), "WorkModel");
    EXPECT_EQ(doc->m_Order.m_strPatient, "Nina");
    EXPECT_EQ(doc->m_Order.m_nState, 3);
    // A restore keeps the file; this program's exit removes it.
    EXPECT_TRUE(std::filesystem::exists(orders / "autosave.tmp"));
    second->Stop();
    EXPECT_FALSE(std::filesystem::exists(orders / "autosave.tmp"));
}

// A lock held on the autosave marks it as in use: no question is asked at the start, and the exit
// leaves the file alone.
TEST(Orders, AnotherRunningProgramsAutosaveIsNotOfferedAndKept)
{
    const auto orders = PrepareOrders("orders-second-instance");
    OrderIOScope scope;
    const auto autosave = orders / "autosave.tmp";
    std::ofstream(autosave) << "the other program's work";
    // The other program holds its file.
    const int other = ::open(autosave.c_str(), O_RDONLY);
    // The lock belongs to this opening of the file, so it also holds against the program under
    // test in the same process. LOCK_NB makes a lock that cannot be had fail at once instead of
    // waiting.
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    {
        ScriptedUi ui;   // any question fails the test
        auto running = StartApp({}, &ui);
        ASSERT_TRUE(running->started);
        EXPECT_FALSE(running->app->GetMainFrame()->IsRecoveryTimerActive());
        // Leaves time for a question that should not come; the script would report it.
        orvena::test::Settle(600);
        running->Stop();
    }
    // Checked after Stop, because an exit is when a program removes its own autosave.
    EXPECT_EQ(ReadFile(autosave), "the other program's work");
    ::close(other);
}

// The Create Order logic with the scan choice and import answered here.
class ScriptedNewOrder : public CCastNewOrderDlg {
protected:
    // Answers without a file dialog. The path need not exist, since the ImportScan below never
    // opens it.
    bool SelectScanFile(const std::string&, std::string& path) override
    {
        path = "/scans/model.stl";
        return true;
    }
    // Copies points and triangles into the mesh it is given and reports success with 0. The
    // temporary triangle is freed on return.
    int ImportScan(const std::string&, CObjTriMesh& mesh, bool) override
    {
        std::unique_ptr<CObjTriMesh> t(Triangle("scan"));
        mesh.m_vPoints = t->m_vPoints;
        mesh.m_vTriangles = t->m_vTriangles;
        return 0;
    }
};

TEST(Orders, TheCreateOrderWindowDocksOverTheViewAndFillsTheOrder)
{
    PrepareOrders("orders-create");
    OrderIOScope scope;
    auto running = StartApp();
    ASSERT_TRUE(running->started);
    CMainFrame* frame = running->app->GetMainFrame();
    // Set before the panel is made, which shows the counter as a job id padded to five digits: 12
    // becomes 00012.
    running->app->m_Settings.m_nJobCounter = 12;
    // The panel takes over the order logic. The QPointer turns null when the panel is deleted,
    // which is how the test sees it go.
    QPointer<CCastNewOrderPanel> panel = new CCastNewOrderPanel(frame, std::make_unique<ScriptedNewOrder>());
    // The panel deletes itself after closing, so the test must not delete it.
    panel->ownsItself = true;
    ASSERT_TRUE(panel->Create());
    ASSERT_TRUE(orvena::test::WaitExposed(panel));
    EXPECT_EQ(panel->DockView(), static_cast<QWidget*>(frame->GetActiveViewWidget()));
    EXPECT_EQ(panel->GetItemText(CCastNewOrderDlg::IDC_JOB_ID), "00012");
    EXPECT_FALSE(panel->FindControl(CCastNewOrderDlg::IDC_JOB_ID)->isEnabled());
    // OK stays off until a working model has been imported.
    EXPECT_FALSE(panel->FindControl(orvena::ui::IDOK)->isEnabled());
    panel->Control<QPushButton>(CCastNewOrderDlg::IDC_IMPORT_WORKING_MODEL)->click();
    EXPECT_TRUE(panel->FindControl(orvena::ui::IDOK)->isEnabled());
    // The blanks around the name are dropped when the order is filled.
    panel->SetItemText(CCastNewOrderDlg::IDC_PATIENT, " Kabat ");
    panel->Control<QPushButton>(orvena::ui::IDOK)->click();
    // The window is gone, and the panel with it once deferred deletes run.
    EXPECT_TRUE(panel->IsDestroyed());
    // A deferred delete waits for the event loop to handle it; this handles those pending now, and
    // just after the click the object still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(panel.isNull());
    CORVADoc* doc = running->app->GetDocument();
    EXPECT_EQ(doc->m_Order.m_strPatient, "Kabat");
    EXPECT_EQ(doc->m_Order.m_strJobId, "00012");
    EXPECT_EQ(doc->m_Order.m_nState, 1);
    ASSERT_NE(doc->GetObjects().FindByName("WorkModel"), nullptr);
    running->Stop();
}

// A 6 x 6 grid of 1 mm squares without its cells (2..3, 2..3): an open sheet
// with one hole.
void WriteSheetWithHole(const std::filesystem::path& file)
{
    CObjTriMesh sheet;
    // 7 x 7 points, row by row, so point (i, j) has the index j * 7 + i.
    for (int j = 0; j <= 6; ++j)
        for (int i = 0; i <= 6; ++i) {
            CORVAPt p;
            p.x = static_cast<float>(i);
            p.y = static_cast<float>(j);
            sheet.m_vPoints.push_back(p);
        }
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 6; ++i) {
            // Leaves out four of the 36 cells; the other 32 give 64 triangles.
            if ((i == 2 || i == 3) && (j == 2 || j == 3))
                continue;
            // The corners of a cell are a, a + 1, a + 8 and a + 7. For i = 1, j = 1 these are 8,
            // 9, 16 and 15, split along the diagonal from 8 to 16, both triangles turning the same
            // way.
            const int a = j * 7 + i;
            sheet.m_vTriangles.emplace_back(a, a + 1, a + 8);
            sheet.m_vTriangles.emplace_back(a, a + 8, a + 7);
        }
    sheet.UpdateNormals();
    sheet.ComputeBoundingBox();
    ASSERT_EQ(CORVAExportData().WriteBinarySTL(file.string(), sheet), 0);
}

// Uses the real order logic, so the files pass through the scan import and not through the
// scripted answers of the test above.
TEST(Orders, TheCreateOrderWindowImportsScanFilesThroughTheScanImport)
{
    const auto orders = PrepareOrders("orders-create-import");
    // The upper-case extension has to be accepted too.
    const std::filesystem::path file = orders / "Sheet.STL";
    WriteSheetWithHole(file);
    OrderIOScope scope;
    ScriptedUi ui;
    auto running = StartApp({}, &ui);
    ASSERT_TRUE(running->started);
    CMainFrame* frame = running->app->GetMainFrame();
    QPointer<CCastNewOrderPanel> panel = new CCastNewOrderPanel(frame, std::make_unique<CCastNewOrderDlg>());
    panel->ownsItself = true;
    ASSERT_TRUE(panel->Create());
    ASSERT_TRUE(orvena::test::WaitExposed(panel));

    // The working model keeps its hole, the antagonist gets it filled; a
    // file that is gone adds nothing.
    ui.ExpectOpenFiles({file});
    panel->Control<QPushButton>(CCastNewOrderDlg::IDC_IMPORT_WORKING_MODEL)->click();
    ui.ExpectOpenFiles({file});
    panel->Control<QPushButton>(CCastNewOrderDlg::IDC_IMPORT_ANTAGONIST)->click();
    // This file was never written; the import fails and leaves no Wax-Up object behind.
    ui.ExpectOpenFiles({orders / "gone.stl"});
    panel->Control<QPushButton>(CCastNewOrderDlg::IDC_IMPORT_WAX_UP)->click();
    EXPECT_TRUE(ui.FileDialogsDone());
    EXPECT_TRUE(panel->FindControl(orvena::ui::IDOK)->isEnabled());
    CORVADoc* doc = running->app->GetDocument();
    EXPECT_EQ(doc->GetObjects().GetCount(), 2);
    EXPECT_EQ(doc->GetObjects().FindByName("Wax-Up"), nullptr);
    // Expected border loops: the outer edge and the hole for the working model, the outer edge
    // alone for the antagonist. The outer edge of the open sheet must stay open when holes are
    // filled.
    for (auto [name, loops] : {std::pair{"WorkModel", 2u}, std::pair{"Antagonist", 1u}}) {
        auto* mesh = dynamic_cast<CObjTriMesh*>(doc->GetObjects().FindByName(name));
        ASSERT_NE(mesh, nullptr) << name;
        std::vector<CObjPtCloud*> borders;
        // The curves put into the vector belong to the caller and are deleted after the count.
        CORVAMeshFunc().GetMeshBoundaries(*mesh, borders, 0);
        EXPECT_EQ(borders.size(), loops) << name;
        for (CObjPtCloud* border : borders)
            delete border;
    }
    panel->Control<QPushButton>(orvena::ui::IDCANCEL)->click();
    // Lets the cancelled panel be deleted while the program it docks in is still running.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    running->Stop();
}

}   // namespace
