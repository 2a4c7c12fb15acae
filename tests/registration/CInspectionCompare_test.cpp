// The inspection tool's last step: "Compare with Nominal" closes it and
// opens the compare-with-nominal tool on its objects.

#include <gtest/gtest.h>

#include "analysis/compare/CCompareNewDlg.h"
#include "objects/CObjPlane.h"
#include "objects/CObjPtCloud.h"
#include "registration/tools/CInspectionMetaDlg.h"
#include "support/ToolTestSupport.h"

namespace {

// Runs one document through both ways of ending the inspection dialog; the plane and scan are
// shared by both passes, so the first must leave them usable for the second.
TEST(InspectionCompare, LastStepOpensTheCompareToolOnTheObjectsAndClosingDoesNot)
{
    orvena::test::ToolDocument td;
    auto* plane = new CObjPlane(0);
    plane->SetNormal(0.0f, 0.0f, 1.0f);
    plane->ComputeBoundingBox();
    td.doc.AddObject(nullptr, plane, 1);
    auto* scan = new CObjPtCloud;
    // Heights over the nominal plane z = 0: with the search radius of 5.0 checked below, 0.5 and
    // -0.25 are within reach and 9.0 is not, hence a statistics count of 2.
    for (const float z : {0.5f, -0.25f, 9.0f}) {
        CORVAPt p;
        p.z = z;
        scan->AddPoint(p);
    }
    scan->ComputeBoundingBox();
    td.doc.AddObject(nullptr, scan, 1);
    // Plain closing goes first, while no compare tool has been opened yet, so a null current view
    // shows that closing alone starts none.
    for (const bool compare : {false, true}) {
        auto* inspection = new CInspectionMetaDlg;
        inspection->Create(CInspectionMetaDlg::IDD);
        inspection->SetObjectLists({plane}, {scan});
        ASSERT_TRUE(inspection->GetWindow()->IsControlEnabled(CInspectionMetaDlg::IDC_COMPARE));
        if (compare)
            inspection->OnCommand(CInspectionMetaDlg::IDC_COMPARE, NotifyClicked);
        else
            inspection->DestroyWindow();
        // The cast gives null when there is no current view, so it is harmless in the closing
        // pass.
        auto* tool = dynamic_cast<CCompareNewDlg*>(td.views.Current());
        if (!compare) {
            EXPECT_EQ(td.views.Current(), nullptr);
            continue;
        }
        ASSERT_NE(tool, nullptr);
        EXPECT_FLOAT_EQ(tool->GetSearchRadius(), 5.0f);
        EXPECT_EQ(tool->GetNominalList(), std::vector<CORVAObject*>{plane});
        EXPECT_EQ(tool->GetObjectList(), std::vector<CORVAObject*>{scan});
        EXPECT_EQ(tool->GetCompare().GetStatistics().count, 2);
        // While the tool is open the scan is hidden and the document counts as busy once;
        // cancelling must undo both.
        EXPECT_EQ(scan->GetVisible(), 0);
        EXPECT_EQ(td.doc.m_nBusy, 1);
        EXPECT_EQ(td.services.status.GetText(1), "LMB to pick, mouse to transform view, DoubleClick LMB to end");
        tool->OnCancel();
        EXPECT_EQ(scan->GetVisible(), 1);
        EXPECT_EQ(td.doc.m_nBusy, 0);
    }
}

}   // namespace
