// The tray wizard as the running program opens it: at the first idle after a
// job file (with the job's data and its scan), for New Order, and at the
// stored step of an opened order; while it is open the order commands wait.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QTimer>
#include <QtTest/QTest>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "AppTestSupport.h"
#include "app/CMainFrame.h"
#include "app/OrderIO.h"
#include "app/TrayWizard.h"
#include "core/CORVAMonitor.h"
#include "dialogs/CToolPanel.h"
#include "document/CCastIO.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/CORVAViewSet.h"
#include "platform_qt/DialogBase.h"
#include "resources/CommandIds.h"
#include "support/EventWait.h"
#include "support/MeshShapes.h"
#include "tray/wizard/CKerbixWizardDlg.h"

namespace {

using namespace orvena::cmd;
using orvena::platform::MsgResult;
using orvena::platform::testing::ScriptedUi;
using orvena::test::StartApp;
using orvena::test::WizardScope;

CKerbixWizardDlg* OpenWizard(CORVADoc& doc) { return dynamic_cast<CKerbixWizardDlg*>(doc.m_pWorkflowDlg); }

// Closes an unchanged wizard with its close box.
void CloseWizard(CORVADoc& doc)
{
    CKerbixWizardDlg* wizard = OpenWizard(doc);
    ASSERT_NE(wizard, nullptr);
    wizard->m_bModified = false;
    wizard->OnCancel();
    EXPECT_TRUE(orvena::test::WaitFor([&] { return doc.m_pWorkflowDlg == nullptr; }));
}

// Stores an order holding one mesh under the object name given, with the
// patient and order state given, in the order folder (its archive's name in
// *archive) or, without archive, as "autosave.tmp"; then empties the
// document for the test to open it.
void StoreOneMeshOrder(CORVADoc& doc, CObjTriMesh* mesh, const char* objectName, const char* patient, int state,
                       std::string* archive)
{
    doc.AddObject(nullptr, mesh, 1);
    mesh->SetName(objectName);
    doc.m_Order.m_strPatient = patient;
    doc.m_Order.m_nState = state;
    if (archive) {
        ASSERT_EQ(CCastIO().SaveOrder(), CCastIO::Ok);
        *archive = doc.m_Order.m_strFileName;
    } else {
        ASSERT_EQ(CCastIO().SaveAutosave(), CCastIO::Ok);
    }
    doc.ResetForNewOrder();
}

TEST(TrayWizard, JobFileOpensTheWizardAtTheFirstIdleWithTheJobsScan)
{
    WizardScope scope("wizard-job");
    const auto scan = scope.orders / "scan.stl";
    orvena::test::WriteCubeStl(scan, 10.0f);
    const auto job = orvena::test::HomeFolder() / "wizard-job.r2";
    std::ofstream(job) << "[AuftragInfos]\nAuftragsnummer=17\nPatient=Roe\n[STL-Files]\nPfad_1=" << scan.string()
                       << "\n";
    ScriptedUi ui;
    auto running = StartApp({job.string()}, &ui);
    ASSERT_TRUE(running->started);
    CORVADoc& doc = *running->app->GetDocument();
    ASSERT_TRUE(orvena::test::WaitFor([&] { return doc.m_pWorkflowDlg != nullptr; }));
    CKerbixWizardDlg* wizard = OpenWizard(doc);
    ASSERT_NE(wizard, nullptr);
    EXPECT_TRUE(wizard->m_bOpenedAtStartUp);
    EXPECT_EQ(wizard->GetCurrentStep(), 0);
    EXPECT_EQ(wizard->GetControlText(CKerbixWizardDlg::IdJobId), "17");
    EXPECT_EQ(wizard->GetControlText(CKerbixWizardDlg::IdPatient), "Roe");

    // The import step takes the job's scan by itself.
    wizard->OnNext();
    EXPECT_EQ(wizard->GetCurrentStep(), 1);
    CORVAObject* model = doc.GetObjects().FindByName("ImportedModel");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetStatus(), "Imported");
    CloseWizard(doc);
    EXPECT_EQ(doc.GetObjects().GetCount(), 0);
    EXPECT_TRUE(ui.Done());
}

TEST(TrayWizard, NewOrderOpensAFreshWizardAndTheOrderCommandsWait)
{
    WizardScope scope("wizard-new");
    ScriptedUi ui;
    auto running = StartApp({}, &ui);
    ASSERT_TRUE(running->started);
    CMainFrame* frame = running->app->GetMainFrame();
    CORVADoc& doc = *running->app->GetDocument();
    ASSERT_TRUE(frame->ExecuteCommand(ID_ORDER_NEW));
    CKerbixWizardDlg* wizard = OpenWizard(doc);
    ASSERT_NE(wizard, nullptr);
    EXPECT_EQ(wizard->GetCurrentStep(), 0);
    EXPECT_EQ(wizard->m_nResumeStep, -1);
    EXPECT_FALSE(wizard->m_bOpenedAtStartUp);
    EXPECT_TRUE(wizard->m_bModified);
    frame->UpdateAllActions();
    EXPECT_FALSE(frame->FindAction(ID_ORDER_NEW)->isEnabled());
    EXPECT_FALSE(frame->FindAction(ID_ORDER_OPEN)->isEnabled());
    CloseWizard(doc);
    frame->UpdateAllActions();
    EXPECT_TRUE(frame->FindAction(ID_ORDER_NEW)->isEnabled());
    EXPECT_TRUE(ui.Done());
}

TEST(TrayWizard, OpenedOrderContinuesAtItsStoredStep)
{
    WizardScope scope("wizard-open");
    ScriptedUi ui;
    auto running = StartApp({}, &ui);
    ASSERT_TRUE(running->started);
    CORVADoc& doc = *running->app->GetDocument();
    std::string name;
    ASSERT_NO_FATAL_FAILURE(StoreOneMeshOrder(doc, new CObjTriMesh, "WorkModel", "Kim", 5 + 16, &name));

    ASSERT_EQ(CCastIO().LoadOrder((scope.orders / name).string(), name), CCastIO::Loaded);
    CKerbixWizardDlg* wizard = OpenWizard(doc);
    ASSERT_NE(wizard, nullptr);
    EXPECT_EQ(wizard->GetCurrentStep(), 5);
    EXPECT_TRUE(wizard->m_bExported);
    EXPECT_FALSE(wizard->m_bModified);
    EXPECT_EQ(wizard->GetControlText(CKerbixWizardDlg::IdPatient), "Kim");
    CloseWizard(doc);
    EXPECT_TRUE(ui.Done());
}

// The files of a folder with their bytes.
std::map<std::string, std::string> FolderFiles(const std::filesystem::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

// File > Exit as the running program takes it: from its event loop, whose
// end closes every window still open. The loop's result, or 77 when the
// program did not end within the tests' patience (kPatienceMs).
int ExitThroughTheEventLoop(CMainFrame* frame)
{
    QTimer::singleShot(0, frame, [frame] { frame->ExecuteCommand(ID_APP_EXIT); });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(77); });
    watchdog.start(orvena::test::kPatienceMs);
    return QCoreApplication::exec();
}

constexpr const char* kSaveQuestion = "Do you want to save your changes before exiting the wizard?";

// "No" at the exit question, asked once: the order folder keeps what it had
// (no archive or index record for a new order, the stored archive of a
// reopened one), and the autosave of the session goes with the program.
TEST(TrayWizard, NoAtTheExitQuestionAsksOnceAndLeavesTheOrderFolderAsItWas)
{
    WizardScope scope("wizard-exit-no");
    {
        SCOPED_TRACE("a new order one step on");
        ScriptedUi ui;
        auto running = StartApp({}, &ui);
        ASSERT_TRUE(running->started);
        CMainFrame* frame = running->app->GetMainFrame();
        CORVADoc& doc = *running->app->GetDocument();
        ASSERT_TRUE(frame->ExecuteCommand(ID_ORDER_NEW));
        CKerbixWizardDlg* wizard = OpenWizard(doc);
        ASSERT_NE(wizard, nullptr);
        wizard->SetPanelText(CKerbixWizardDlg::IdPatient, "New");
        wizard->OnNext();
        ASSERT_EQ(wizard->GetCurrentStep(), 1);
        wizard->WaitForPendingAutosave();
        ASSERT_TRUE(std::filesystem::exists(scope.orders / "autosave.tmp"));
        ui.ExpectMessage(kSaveQuestion, MsgResult::No);
        EXPECT_EQ(ExitThroughTheEventLoop(frame), 0);
        EXPECT_TRUE(ui.Done());
        EXPECT_EQ(doc.m_pWorkflowDlg, nullptr);
        running->Stop();
        EXPECT_TRUE(FolderFiles(scope.orders).empty());
    }
    {
        SCOPED_TRACE("a stored exported order reopened at step 8/9 with the hole tool open");
        ScriptedUi ui;
        auto running = StartApp({}, &ui);
        ASSERT_TRUE(running->started);
        CMainFrame* frame = running->app->GetMainFrame();
        CORVADoc& doc = *running->app->GetDocument();
        std::string name;
        ASSERT_NO_FATAL_FAILURE(StoreOneMeshOrder(doc, new CObjTriMesh(orvena::test::MakeSphere(16, 24, 20.0f)),
                                                  "MergedTray", "Kim", 7 + 16, &name));
        const auto stored = FolderFiles(scope.orders);
        ASSERT_EQ(CCastIO().LoadOrder((scope.orders / name).string(), name), CCastIO::Loaded);
        CKerbixWizardDlg* wizard = OpenWizard(doc);
        ASSERT_NE(wizard, nullptr);
        ASSERT_EQ(wizard->GetCurrentStep(), 7);
        // A change of the order, then "Add Holes": the tool runs over the wizard.
        wizard->m_bModified = true;
        auto* window = dynamic_cast<orvena::dialogs::CQtToolWindow*>(wizard->GetWindow());
        ASSERT_NE(window, nullptr);
        auto* addHoles = window->Panel()->findChild<QAbstractButton*>(orvena::ui::ControlName(1830));
        ASSERT_NE(addHoles, nullptr);
        addHoles->click();
        orvena::test::Settle(50);
        CORVAView* view = doc.GetViewSet()->GetActiveView();
        ASSERT_NE(view->GetInteractionElement(), static_cast<CORVAInteractionElement*>(wizard)) << "no tool runs";

        ui.ExpectMessage(kSaveQuestion, MsgResult::No);
        EXPECT_EQ(ExitThroughTheEventLoop(frame), 0);
        EXPECT_TRUE(ui.Done());
        EXPECT_EQ(doc.m_pWorkflowDlg, nullptr) << "the wizard outlived the document's close";
        running->Stop();
        EXPECT_TRUE(FolderFiles(scope.orders) == stored) << "the order folder changed";
    }
}

// Work restored from the autosave is in no archive yet: the exit asks, and
// Yes stores it as a new order.
TEST(TrayWizard, AnOrderRestoredFromTheAutosaveIsUnsavedUntilTheExitQuestionSavesIt)
{
    WizardScope scope("wizard-restored");
    ScriptedUi ui;
    auto running = StartApp({}, &ui);
    ASSERT_TRUE(running->started);
    CORVADoc& doc = *running->app->GetDocument();
    ASSERT_NO_FATAL_FAILURE(StoreOneMeshOrder(doc, new CObjTriMesh, "WorkModel", "Ada", 5, nullptr));

    ASSERT_EQ(CCastIO().RestoreAutosave(), CCastIO::Loaded);
    CKerbixWizardDlg* wizard = OpenWizard(doc);
    ASSERT_NE(wizard, nullptr);
    EXPECT_EQ(wizard->GetCurrentStep(), 5);
    EXPECT_TRUE(wizard->m_bModified);
    ui.ExpectMessage(kSaveQuestion, MsgResult::Yes);
    EXPECT_EQ(ExitThroughTheEventLoop(running->app->GetMainFrame()), 0);
    EXPECT_TRUE(ui.Done());
    running->Stop();
    int archives = 0;
    for (const auto& entry : std::filesystem::directory_iterator(scope.orders))
        archives += entry.path().extension() == ".kxo" ? 1 : 0;
    EXPECT_EQ(archives, 1);
}

// Ctrl+Z while the wizard's panel has the focus undoes the last tool's
// change, as over the view; the Edit entry then offers it back as "Redo"
// (not "Undo Undo") and the same keys redo it.
TEST(TrayWizard, CtrlZInTheWizardPanelUndoesAndTheEditEntryOffersRedo)
{
    WizardScope scope("wizard-undo");
    ScriptedUi ui;
    auto running = StartApp({}, &ui);
    ASSERT_TRUE(running->started);
    CMainFrame* frame = running->app->GetMainFrame();
    CORVADoc& doc = *running->app->GetDocument();
    ASSERT_TRUE(frame->ExecuteCommand(ID_ORDER_NEW));
    CKerbixWizardDlg* wizard = OpenWizard(doc);
    ASSERT_NE(wizard, nullptr);
    // A tool's accepted change: the tray with a hole replaces the tray.
    auto* tray = new CObjTriMesh;
    doc.AddObject(nullptr, tray, 1);
    tray->SetName("MergedTray");
    doc.BeginUndoStep("Add Holes");
    auto* holed = new CObjTriMesh;
    doc.AddObject(tray, holed, 0);
    holed->SetName("MergedTray");
    doc.m_nToolUndoState = 1;

    auto* window = dynamic_cast<orvena::dialogs::CQtToolWindow*>(wizard->GetWindow());
    ASSERT_NE(window, nullptr);
    QWidget* panel = window->Panel();
    // Without a window manager the activation of a window not yet mapped is
    // lost: wait for it to be exposed and ask again until it holds.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel->window()));
    auto* next = panel->findChild<QWidget*>(orvena::ui::ControlName(CKerbixWizardDlg::IdNext));
    ASSERT_NE(next, nullptr);
    ASSERT_TRUE(orvena::test::WaitFor([&] {
        if (QApplication::activeWindow() != panel->window())
            panel->activateWindow();
        return QApplication::activeWindow() == panel->window();
    }));
    next->setFocus();
    QAction* undo = frame->FindAction(ID_EDIT_UNDO);
    ASSERT_NE(undo, nullptr);
    frame->UpdateAllActions();
    EXPECT_EQ(undo->text().toStdString(), "Undo Add Holes\tCtrl+Z");

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    orvena::test::Settle(30);
    EXPECT_EQ(doc.GetObjects().FindByName("MergedTray"), tray) << "Ctrl+Z did not undo";
    frame->UpdateAllActions();
    EXPECT_EQ(undo->text().toStdString(), "Redo\tCtrl+Z");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    orvena::test::Settle(30);
    EXPECT_EQ(doc.GetObjects().FindByName("MergedTray"), holed);
    frame->UpdateAllActions();
    EXPECT_EQ(undo->text().toStdString(), "Undo Add Holes\tCtrl+Z");
    CloseWizard(doc);
    EXPECT_TRUE(ui.Done());
}

// The output window opens where it leaves the wizard's Back and Next in
// reach: not over the wizard's corner of the view.
TEST(TrayWizard, TheOutputWindowLeavesTheWizardsButtonsUncovered)
{
    WizardScope scope("wizard-output");
    // The real output window (no message comes).
    ScriptedUi ui;
    auto running = StartApp({}, &ui, true, true);
    ASSERT_TRUE(running->started);
    CMainFrame* frame = running->app->GetMainFrame();
    CORVADoc& doc = *running->app->GetDocument();
    ASSERT_TRUE(frame->ExecuteCommand(ID_ORDER_NEW));
    CKerbixWizardDlg* wizard = OpenWizard(doc);
    ASSERT_NE(wizard, nullptr);
    auto* window = dynamic_cast<orvena::dialogs::CQtToolWindow*>(wizard->GetWindow());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(orvena::test::WaitExposed(window->Panel()));
    ASSERT_TRUE(frame->ExecuteCommand(ID_TOGGLE_OUTPUT_WINDOW));
    auto* output = dynamic_cast<QWidget*>(GetMonitor()->GetOutputWindow());
    ASSERT_NE(output, nullptr);
    ASSERT_TRUE(orvena::test::WaitExposed(output));
    orvena::test::Settle(100);
    for (const int id : {CKerbixWizardDlg::IdBack, CKerbixWizardDlg::IdNext}) {
        auto* button = window->Panel()->findChild<QWidget*>(orvena::ui::ControlName(id));
        ASSERT_NE(button, nullptr) << id;
        const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
        EXPECT_FALSE(output->frameGeometry().intersects(onScreen)) << id;
    }
    ASSERT_TRUE(frame->ExecuteCommand(ID_TOGGLE_OUTPUT_WINDOW));
    CloseWizard(doc);
    EXPECT_TRUE(ui.Done());
}

}   // namespace
