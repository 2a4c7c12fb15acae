// One order end to end through the wizard on the real tray core: started
// with a job file that names a scan of the synthetic jaw, the wizard imports
// it, computes direction, block-out and work model, takes a contour placed on
// the work model, builds and merges the tray and finishes with one order
// archive and index record whose state reopens the order at the last step.
// No step shows a flaw (an unexpected message fails the test), whether the
// order takes the user-defined material or the one a new order starts with
// when the shipped material library is installed.
#include <ostream>

#include "document/CORVAExportData.h"
#include "support/SyntheticJaw.h"
#include "tray/KerbixWizardTestSupport.h"
#include "tray/TrayStepDriver.h"

namespace {

using namespace orvena::test;

// The shipped material library as the English program lists it (its
// indications sorted by name), with each material's eight values: wall,
// edge, spacer, inner bead thickness and height, hole area inner and outer
// diameter and distance. A new order takes the first material of the first
// indication.
void FillShippedMaterials(LibraryTable& table)
{
    table.m_nCount = 2;
    table.m_Labels = {"Implant tray",   "Impression tray",    "Light-curing plate",
                      "Printing resin", "Light-curing plate", "Printing resin"};
    table.m_First = {2, 4, 0, 8, 16, 24};
    table.m_Second = {2, 2, 0, 0, 0, 0};
    table.m_Values = {2.5f, 2.0f, 0.0f, 1.0f, 1.2f, 2.0f, 2.0f, 1.0f,   //
                      3.0f, 2.0f, 0.0f, 1.0f, 1.2f, 2.0f, 2.0f, 1.0f,   //
                      2.0f, 1.5f, 0.0f, 1.0f, 1.2f, 1.5f, 1.5f, 1.0f,   //
                      2.5f, 2.0f, 0.0f, 1.0f, 1.2f, 1.5f, 1.5f, 1.0f};
}

struct JawOrderRow {
    const char* name;
    // The first shipped material; otherwise the user-defined one at 0/2/1.5.
    bool shippedMaterial;
    // The contour's points, moved onto the work model or placed as they are
    // (the contour lies on the jaw's surface within the clip tolerance).
    int contourPoints;
    bool snapped;
    // The edge thickness the contour's points carry after the contour step.
    float edge;
};
void PrintTo(const JawOrderRow& row, std::ostream* out) { *out << row.name; }

class KerbixJawOrderTest : public KerbixWizardTest, public ::testing::WithParamInterface<JawOrderRow> {};

TEST_P(KerbixJawOrderTest, JobFileOrderOnTheSyntheticJawReachesFinishWithoutAFlaw)
{
    const JawOrderRow& row = GetParam();
    ScopedTraySettings settings;
    const std::filesystem::path scan = folder / "jaw.stl";
    {
        CObjTriMesh jaw = MakeSyntheticJaw(20000);
        ASSERT_EQ(CORVAExportData().WriteBinarySTL(scan.string(), jaw), 0);
    }
    td.app.m_JobRecord.m_ScanPaths = {scan.string()};
    td.app.m_JobRecord.m_strOrderNumber = "J-17";
    if (row.shippedMaterial)
        FillShippedMaterials(td.app.m_MaterialTable);
    WizardStart start;
    start.jobFile = true;
    OpenKerbixWizard(start);
    wizard = dynamic_cast<CKerbixWizardDlg*>(td.doc.m_pWorkflowDlg);
    ASSERT_NE(wizard, nullptr);
    ASSERT_EQ(wizard->GetCurrentStep(), 0);
    EXPECT_EQ(wizard->GetControlText(CKerbixWizardDlg::IdJobId), "J-17");
    if (row.shippedMaterial) {
        EXPECT_NE(wizard->GetMaterialCode(), td.app.m_nUserDefinedMaterialCode);
        EXPECT_EQ(wizard->GetControlText(CKerbixWizardDlg::IdThickness), "2.500");
    } else {
        // The user-defined material with its defaults.
        td.app.m_nUserDefinedMaterialCode = wizard->GetMaterialCode();
        SetText(CKerbixWizardDlg::IdThickness, "2.000");
        SetText(CKerbixWizardDlg::IdEdgeThickness, "1.500");
        SetText(CKerbixWizardDlg::IdSpacer, "0.000");
        SetText(CKerbixWizardDlg::IdLocalSpacer, "0.000");
    }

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

    auto* work = dynamic_cast<CObjTriMesh*>(td.doc.GetObjects().FindByName("WorkModel"));
    auto* contour = new CObjPtCloud(MakeJawContour(row.contourPoints));
    if (row.snapped)
        SnapCurveOnto(*contour, *work);
    td.doc.AddObject(nullptr, contour, 1);
    contour->SetName("TrayBoundaryCurve");
    contour->SetStatus("Defined");
    contour->SetObjectTag(CKerbixWizardDlg::EdgeThicknessPending);

    for (int step : {5, 6, 7, 8}) {
        wizard->OnNext();
        ASSERT_EQ(wizard->GetCurrentStep(), step);
    }
    EXPECT_FLOAT_EQ(contour->m_vPoints.front().nx, row.edge);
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

// The second row is the program's own first order: the shipped library's
// first material, and the contour of 400 points that its tests place on the
// jaw without moving it onto the work model.
INSTANTIATE_TEST_SUITE_P(Orders, KerbixJawOrderTest,
                         ::testing::Values(JawOrderRow{"UserDefinedMaterial", false, 600, true, 1.5f},
                                           JawOrderRow{"ShippedFirstMaterial", true, 400, false, 2.0f}),
                         [](const ::testing::TestParamInfo<JawOrderRow>& info) {
                             return std::string(info.param.name);
                         });

}   // namespace
