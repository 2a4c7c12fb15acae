// The tray wizard as the running program opens it: at the first idle after a
// job file (with the job's data and its scan), for New Order, and at the
// stored step of an opened order; while it is open the order commands wait.

#include <gtest/gtest.h>

#include <QAction>

#include <filesystem>
#include <fstream>

#include "AppTestSupport.h"
#include "app/CMainFrame.h"
#include "app/OrderIO.h"
#include "app/TrayWizard.h"
#include "document/CCastIO.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "resources/CommandIds.h"
#include "tray/wizard/CKerbixWizardDlg.h"

namespace {

using namespace orvena::cmd;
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
    auto* mesh = new CObjTriMesh;
    doc.AddObject(nullptr, mesh, 1);
    mesh->SetName("WorkModel");
    doc.m_Order.m_strPatient = "Kim";
    doc.m_Order.m_nState = 5 + 16;
    ASSERT_EQ(CCastIO().SaveOrder(), CCastIO::Ok);
    const std::string name = doc.m_Order.m_strFileName;
    doc.ResetForNewOrder();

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

}   // namespace
