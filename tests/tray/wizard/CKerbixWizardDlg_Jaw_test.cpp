// One order end to end through the wizard on the real tray core: started
// with a job file that names a scan of the synthetic jaw, the wizard imports
// it, computes direction, block-out and work model, takes a contour placed on
// the work model, builds and merges the tray and finishes with one order
// archive and index record whose state reopens the order at the last step.
#include "document/CORVAExportData.h"
#include "support/SyntheticJaw.h"
#include "tray/KerbixWizardTestSupport.h"
#include "tray/TrayStepDriver.h"

namespace {

using namespace orvena::test;

TEST_F(KerbixWizardTest, JobFileOrderOnTheSyntheticJawReachesFinish)
{
    ScopedTraySettings settings;
    const std::filesystem::path scan = folder / "jaw.stl";
    {
        CObjTriMesh jaw = MakeSyntheticJaw(20000);
        ASSERT_EQ(CORVAExportData().WriteBinarySTL(scan.string(), jaw), 0);
    }
    td.app.m_JobRecord.m_ScanPaths = {scan.string()};
    td.app.m_JobRecord.m_strOrderNumber = "J-17";
    WizardStart start;
    start.jobFile = true;
    OpenKerbixWizard(start);
    wizard = dynamic_cast<CKerbixWizardDlg*>(td.doc.m_pWorkflowDlg);
    ASSERT_NE(wizard, nullptr);
    ASSERT_EQ(wizard->GetCurrentStep(), 0);
    EXPECT_EQ(wizard->GetControlText(CKerbixWizardDlg::IdJobId), "J-17");
    // The user-defined material with its defaults.
    td.app.m_nUserDefinedMaterialCode = wizard->GetMaterialCode();
    SetText(CKerbixWizardDlg::IdThickness, "2.000");
    SetText(CKerbixWizardDlg::IdEdgeThickness, "1.500");
    SetText(CKerbixWizardDlg::IdSpacer, "0.000");
    SetText(CKerbixWizardDlg::IdLocalSpacer, "0.000");

    // Order data, then the scan arrives by itself.
    wizard->OnNext();
    ASSERT_EQ(wizard->GetCurrentStep(), 1);
    ASSERT_TRUE(Has("ImportedModel"));
    EXPECT_EQ(td.doc.GetObjects().FindByName("ImportedModel")->GetStatus(), "Imported");

    const std::vector<std::pair<int, std::vector<std::string>>> results = {
        {2, {"OptDir", "OptDirModel"}},
        {3, {"WaxModel", "MatModel"}},
        {4, {"WorkModel"}},
    };
    // The work model comes out clean, and so do the trays built on it: no
    // step shows a flaw (an unexpected message fails the test).
    for (const auto& [step, names] : results) {
        wizard->OnNext();
        ASSERT_EQ(wizard->GetCurrentStep(), step);
        for (const std::string& name : names)
            EXPECT_TRUE(Has(name)) << name;
        EXPECT_EQ(StoredState(AutosavePath()), step == 2 ? 1 : step);
    }
    auto* direction = dynamic_cast<CObjPtCloud*>(td.doc.GetObjects().FindByName("OptDir"));
    const CORVAPt& base = direction->m_vPoints.front();
    EXPECT_NEAR(std::sqrt(base.nx * base.nx + base.ny * base.ny + base.nz * base.nz), 1.0f, 1e-4f);

    // The contour as the user draws it on the work model.
    auto* work = dynamic_cast<CObjTriMesh*>(td.doc.GetObjects().FindByName("WorkModel"));
    auto* contour = new CObjPtCloud(MakeJawContour(600));
    SnapCurveOnto(*contour, *work);
    td.doc.AddObject(nullptr, contour, 1);
    contour->SetName("TrayBoundaryCurve");
    contour->SetStatus("Defined");
    contour->SetObjectTag(CKerbixWizardDlg::EdgeThicknessPending);

    for (int step : {5, 6, 7, 8}) {
        wizard->OnNext();
        ASSERT_EQ(wizard->GetCurrentStep(), step);
    }
    EXPECT_FLOAT_EQ(contour->m_vPoints.front().nx, 1.5f);
    auto* tray = dynamic_cast<CObjTriMesh*>(td.doc.GetObjects().FindByName("MergedTray"));
    ASSERT_NE(tray, nullptr);
    EXPECT_GT(tray->GetNumTriangles(), 1000);
    EXPECT_EQ(StoredState(AutosavePath()), 7);

    wizard->OnNext();   // "Finish"
    wizard = nullptr;
    EXPECT_TRUE(ui.Done());
    EXPECT_EQ(Names(), (std::set<std::string>{"WorkModel", "MergedTray"}));
    const auto archives = Archives();
    ASSERT_EQ(archives.size(), 1u);
    EXPECT_EQ(StoredState(archives.front()), 8);
    CCastIO::OrderIndex index;
    CCastIO().ReadOrderIndex((folder / "Index.tlb").string(), index);
    ASSERT_EQ(index.Size(), 1u);
    EXPECT_EQ(index.states.front(), 8);
    EXPECT_EQ(index.jobIds.front(), "J-17");

    // Reopening continues at the last step with the results of the order.
    td.doc.GetObjects().DeleteAll();
    td.doc.m_Order.Clear();
    ASSERT_EQ(CCastIO().ReadOrderArchive(archives.front().string(), td.doc.m_Order.m_strFileName), CCastIO::Ok);
    WizardStart reopen;
    reopen.startStep = td.doc.m_Order.m_nState & 15;
    reopen.exported = td.doc.m_Order.m_nState > 15;
    reopen.resume = true;
    OpenKerbixWizard(reopen);
    wizard = dynamic_cast<CKerbixWizardDlg*>(td.doc.m_pWorkflowDlg);
    ASSERT_NE(wizard, nullptr);
    EXPECT_EQ(wizard->GetCurrentStep(), 8);
    EXPECT_FALSE(wizard->m_bModified);
    EXPECT_TRUE(Has("MergedTray"));
}

}   // namespace
