// The range-scan hole-filling tools through their headless windows, on the
// holed scan's cloud (holes 0, 1, 2 of about 2, 5 and 20 mm², the open base
// number 3): the manual tool lists the holes and fills a picked one at once;
// Cancel leaves document, undo and visibility as they were; OK hands the
// welded result over in one undo step; the automatic tool fills what lies
// below "HoleSize" and its result keeps only the 20 mm² hole and the base as
// borders, welded without a seam; a scan open only at its base lists one
// entry and fills nothing; and both tools opened on anything but a meshable
// cloud take the failure path and change nothing.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "document/CORVADispatcher.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "scanners/range/CQRXFillHoleDlg.h"
#include "scanners/range/CQRXFillHoles.h"
#include "scanners/range/CQrxFillHoleAutoDlg.h"
#include "scanners/range/FillHoleToolCommands.h"
#include "scanners/range/HoledScan.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"

namespace {

using Manual = CQRXFillHoleDlg;
using Auto = CQrxFillHoleAutoDlg;
using orvena::test::CheckMesh;
using orvena::test::MeshCheck;

// The holed scan's cloud, made once.
const CObjPtCloud& HoledCloud()
{
    static const CObjPtCloud cloud = [] {
        CObjPtCloud c;
        std::vector<orvena::test::HoledScanHole> holes;
        orvena::test::MakeHoledScanCloud({}, c, holes);
        return c;
    }();
    return cloud;
}

class FillHoleToolsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orvena::scanners::RegisterFillHoleToolCommands();
        auto owned = std::make_unique<CObjPtCloud>(HoledCloud());
        cloud = owned.get();
        td.doc.AddObject(nullptr, owned.release(), 1);
        cloud->SetName("Scan");
        cloud->SetStatus("Merged");
        td.doc.BeginUndoStep("Before");
    }
    void TearDown() override
    {
        if (auto* tool = dynamic_cast<CInteractionDlg*>(td.views.Current()))
            tool->OnCancel();
        EXPECT_TRUE(td.services.ui.Done());
    }

    template <class Tool>
    Tool* Open(int command, std::vector<CORVAObject*> selection)
    {
        td.doc.m_nCommandId = command;
        td.doc.m_nSelectionSlot = 1;
        td.doc.m_Selection1 = std::move(selection);
        EXPECT_TRUE(CORVADispatcher::Dispatch(td.doc));
        return dynamic_cast<Tool*>(td.views.Current());
    }
    Manual* OpenManual() { return Open<Manual>(orvena::scanners::cmd::RangeScanFillHoles, {cloud}); }
    Auto* OpenAuto() { return Open<Auto>(orvena::scanners::cmd::RangeScanMeshAndFillHoles, {cloud}); }

    std::vector<CORVAObject*> Objects() const
    {
        std::vector<CORVAObject*> list;
        for (CORVAObject* o = td.doc.GetObjects().GetFirst(); o; o = o->GetNext())
            list.push_back(o);
        return list;
    }
    static std::vector<int> ListData(const CToolWindow& w)
    {
        std::vector<int> data;
        for (int i = 0; i < w.GetItemCount(Manual::IDC_HOLE_LIST); ++i)
            data.push_back(w.GetItemData(Manual::IDC_HOLE_LIST, i));
        return data;
    }
    // Selects a list entry as the user does and presses "Fill Hole".
    static void SelectAndFill(Manual& tool, int entry)
    {
        tool.GetWindow()->SetCurrentItem(Manual::IDC_HOLE_LIST, entry);
        tool.OnCommand(Manual::IDC_HOLE_LIST, NotifySelChange);
        tool.OnCommand(Manual::IDC_FILL_HOLE, NotifyClicked);
    }

    orvena::test::ToolDocument td;
    CObjPtCloud* cloud = nullptr;
};

TEST_F(FillHoleToolsTest, TheManualToolListsTheHolesAndAPickFillsThatHoleAtOnce)
{
    Manual* tool = OpenManual();
    ASSERT_NE(tool, nullptr);
    CToolWindow& w = *tool->GetWindow();
    EXPECT_EQ(w.GetCaption(), "Fill Holes");
    ASSERT_TRUE(tool->IsReady());
    EXPECT_TRUE(w.IsControlEnabled(Manual::IDOK));
    EXPECT_TRUE(w.IsControlEnabled(Manual::IDC_FILL_HOLE));
    EXPECT_EQ(tool->pickMode, PickModeObjects);
    // The cloud is hidden while the tool shows its mesh; the document is busy.
    EXPECT_EQ(cloud->GetVisible(), 0);
    EXPECT_NE(td.doc.m_nBusy, 0);

    CQRXFillHoles& finder = tool->GetWork().GetHoleFinder();
    ASSERT_EQ(finder.GetHoleCount(), 4);
    EXPECT_EQ(ListData(w), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(w.GetItemString(Manual::IDC_HOLE_LIST, 2), "Hole2");
    ASSERT_EQ(tool->GetObjectList().size(), 4u);
    for (int i = 0; i < 4; ++i) {
        CObjPtCloud* boundary = finder.GetBoundary(i);
        EXPECT_EQ(tool->GetObjectList()[static_cast<size_t>(i)], boundary);
        EXPECT_EQ(boundary->GetDisplayMode(), Manual::BoundaryDisplayMode);
        EXPECT_EQ(boundary->m_cDrawFlags, CObjPtCloud::drawClosed);
    }
    EXPECT_EQ(tool->GetBottomBorder(), finder.GetBoundary(3));
    // Entry 0 is selected at the start, its area in the text.
    EXPECT_EQ(tool->GetSelectedEntry(), 0);
    EXPECT_EQ(tool->GetSelectedHole(), 0);
    char text[64];
    std::snprintf(text, sizeof text, "Hole0, area = %5.3f mm^2", static_cast<double>(finder.GetHoleArea(0)));
    EXPECT_EQ(w.GetItemText(Manual::IDC_HOLE_TEXT), text);
    float box[6];
    ASSERT_TRUE(tool->GetExtent(box[0], box[1], box[2], box[3], box[4], box[5]));
    EXPECT_LT(box[0], box[1]);

    // A pick on the 5 mm² hole's boundary fills it without "Fill Hole".
    CObjPtCloud* picked = finder.GetBoundary(1);
    const float hit[3] = {0.0f, 0.0f, 0.0f};
    tool->OnObjectPicked(picked, 0, -1, hit, MouseKeyLeft);
    ASSERT_NE(finder.GetPatch(1), nullptr);
    EXPECT_EQ(tool->GetWork().GetPatches(), std::vector<CObjTriMesh*>{finder.GetPatch(1)});
    EXPECT_EQ(finder.GetPatch(1)->GetDisplayMode(), 12);
    EXPECT_EQ(ListData(w), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(tool->GetObjectList(),
              (std::vector<CORVAObject*>{finder.GetBoundary(0), finder.GetBoundary(2), finder.GetBoundary(3)}));
    EXPECT_EQ(tool->GetSelectedEntry(), -1);
    EXPECT_EQ(tool->GetSelectedHole(), -1);
    EXPECT_EQ(w.GetItemText(Manual::IDC_HOLE_TEXT), "");
    // Picking something that is no listed hole does nothing.
    tool->OnObjectPicked(cloud, 0, -1, hit, MouseKeyLeft);
    EXPECT_EQ(ListData(w), (std::vector<int>{0, 2, 3}));
    // The patches wait for OK: nothing has entered the document.
    EXPECT_EQ(Objects(), std::vector<CORVAObject*>{cloud});
}

TEST_F(FillHoleToolsTest, CancelAfterPatchesLeavesDocumentUndoAndVisibilityAsBefore)
{
    const int busy = td.doc.m_nBusy;
    Manual* tool = OpenManual();
    ASSERT_NE(tool, nullptr);
    SelectAndFill(*tool, 0);
    ASSERT_EQ(tool->GetWork().GetPatches().size(), 1u);
    tool->OnCancel();
    EXPECT_EQ(td.views.Current(), nullptr);
    EXPECT_EQ(Objects(), std::vector<CORVAObject*>{cloud});
    EXPECT_EQ(cloud->GetVisible(), 1);
    EXPECT_EQ(td.doc.m_Undo.GetStepLabel(), "Before");
    EXPECT_EQ(td.doc.m_nBusy, busy);
    EXPECT_EQ(td.services.status.GetText(0), "Ready");
}

TEST_F(FillHoleToolsTest, OkHandsTheWeldedResultOverInOneUndoStep)
{
    Manual* tool = OpenManual();
    ASSERT_NE(tool, nullptr);
    CQRXFillHoles& finder = tool->GetWork().GetHoleFinder();
    const int scanTriangles = tool->GetWork().GetScanMesh()->GetNumTriangles();
    const int openRim = finder.GetBoundary(2)->GetNumPoints() + finder.GetBoundary(3)->GetNumPoints();
    SelectAndFill(*tool, 0);   // hole 0
    SelectAndFill(*tool, 0);   // hole 1, now first
    ASSERT_NE(finder.GetPatch(0), nullptr);
    ASSERT_NE(finder.GetPatch(1), nullptr);
    const int perPatch[2] = {finder.GetPatch(0)->GetNumTriangles(), finder.GetPatch(1)->GetNumTriangles()};
    EXPECT_EQ(ListData(*tool->GetWindow()), (std::vector<int>{2, 3}));

    tool->OnOK();   // the tool is gone from here on
    EXPECT_EQ(td.views.Current(), nullptr);
    const std::vector<CORVAObject*> objects = Objects();
    ASSERT_EQ(objects.size(), 1u);
    auto* result = dynamic_cast<CObjTriMesh*>(objects[0]);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetName(), "Scan");
    EXPECT_EQ(result->GetStatus(), "Meshed");
    EXPECT_EQ(result->GetDisplayMode(), 12);
    EXPECT_EQ(td.doc.m_Undo.GetStepLabel(), "Meshing");
    EXPECT_EQ(result->GetNumTriangles(), scanTriangles + perPatch[0] + perPatch[1]);
    // Each patch triangle carries its hole number.
    int tagged[2] = {0, 0};
    for (const CORVAMeshTri& t : result->m_vTriangles)
        if (t.tag == 0 || t.tag == 1)
            ++tagged[t.tag];
    EXPECT_EQ(tagged[0], perPatch[0]);
    EXPECT_EQ(tagged[1], perPatch[1]);
    const MeshCheck check = CheckMesh(*result);
    EXPECT_EQ(check.nonManifoldEdges, 0) << check.Describe();
    EXPECT_EQ(check.boundaryEdges, openRim) << check.Describe();

    // Undo takes the mesh out and brings the cloud back, visible.
    td.doc.m_Undo.Undo();
    EXPECT_EQ(Objects(), std::vector<CORVAObject*>{cloud});
    EXPECT_EQ(cloud->GetVisible(), 1);
}

TEST_F(FillHoleToolsTest, AHoleThatGetsNoPatchStaysInTheListWithoutAMessage)
{
    Manual* tool = OpenManual();
    ASSERT_NE(tool, nullptr);
    CQRXFillHoles& finder = tool->GetWork().GetHoleFinder();
    // Hole 0 patched behind the tool's back: the tool's own try then fails.
    ASSERT_EQ(finder.FillHole(*tool->GetWork().GetScanMesh(), *tool->GetWork().GetScanGrid(), 0, false), 0);
    SelectAndFill(*tool, 1);
    SelectAndFill(*tool, 0);
    EXPECT_EQ(ListData(*tool->GetWindow()), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(tool->GetWork().GetPatches(), std::vector<CObjTriMesh*>{finder.GetPatch(1)});
    EXPECT_EQ(tool->GetSelectedEntry(), 0);
    EXPECT_EQ(tool->GetObjectList().size(), 3u);
    EXPECT_EQ(tool->GetBottomBorder(), finder.GetBoundary(3));
}

TEST_F(FillHoleToolsTest, TheAutomaticToolLeavesOnlyTheLargeHoleAndTheBaseOpen)
{
    td.app.m_Settings.m_QRX.m_fHoleSize = 10.0f;
    Auto* tool = OpenAuto();
    ASSERT_NE(tool, nullptr);
    CToolWindow& w = *tool->GetWindow();
    EXPECT_EQ(w.GetCaption(), "Meshing + Fill Holes");
    ASSERT_TRUE(tool->IsReady());
    EXPECT_EQ(tool->pickMode, PickModeNone);
    EXPECT_EQ(cloud->GetVisible(), 0);
    EXPECT_EQ(w.GetItemText(Auto::IDC_RESULT_TEXT), "Number Of Holes: 4\nHoles to be filled: 2\nHoles filled: 2");
    CQRXFillHoles& finder = tool->GetWork().GetHoleFinder();
    EXPECT_EQ(tool->GetWork().GetPatches(), (std::vector<CObjTriMesh*>{finder.GetPatch(0), finder.GetPatch(1)}));
    EXPECT_EQ(finder.GetPatch(2), nullptr);
    EXPECT_EQ(finder.GetPatch(3), nullptr);
    EXPECT_EQ(td.services.status.GetText(0), "Ready");
    const int openRim = finder.GetBoundary(2)->GetNumPoints() + finder.GetBoundary(3)->GetNumPoints();
    EXPECT_EQ(Objects(), std::vector<CORVAObject*>{cloud});

    tool->OnOK();
    const std::vector<CORVAObject*> objects = Objects();
    ASSERT_EQ(objects.size(), 1u);
    auto* result = dynamic_cast<CObjTriMesh*>(objects[0]);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetStatus(), "Meshed");
    const MeshCheck check = CheckMesh(*result);
    EXPECT_TRUE(check.edgeManifold) << check.Describe();
    EXPECT_EQ(check.nonManifoldEdges, 0) << check.Describe();
    EXPECT_TRUE(check.noDegenerate) << check.Describe();
    EXPECT_EQ(check.boundaryEdges, openRim) << check.Describe();
}

TEST_F(FillHoleToolsTest, OkWithoutPatchesAddsTheMeshAndZeroHoleSizeFillsNothing)
{
    // "HoleSize" holds 0 until the options are confirmed: nothing is below it.
    Auto* tool = OpenAuto();
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->GetWindow()->GetItemText(Auto::IDC_RESULT_TEXT),
              "Number Of Holes: 4\nHoles to be filled: 0\nHoles filled: 0");
    const int triangles = tool->GetWork().GetScanMesh()->GetNumTriangles();
    tool->OnOK();
    const std::vector<CORVAObject*> objects = Objects();
    ASSERT_EQ(objects.size(), 1u);
    auto* result = dynamic_cast<CObjTriMesh*>(objects[0]);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetNumTriangles(), triangles);
    EXPECT_EQ(td.doc.m_Undo.GetStepLabel(), "Meshing");
}

// A scan whose only border is its base: the left-out disc of a tiny "hole"
// is narrower than the meshing's projection radius, which closes it.
TEST_F(FillHoleToolsTest, WithTheBaseAsTheOnlyBorderNothingIsSelectedOrFilledAndCancelRestores)
{
    auto owned = std::make_unique<CObjPtCloud>();
    std::vector<orvena::test::HoledScanHole> holes;
    orvena::test::HoledScanSetup setup;
    setup.holeAreas = {0.0001f};
    orvena::test::MakeHoledScanCloud(setup, *owned, holes);
    CObjPtCloud* closed = owned.get();
    td.doc.AddObject(nullptr, owned.release(), 1);
    const std::vector<CORVAObject*> before = Objects();

    Manual* manual = Open<Manual>(orvena::scanners::cmd::RangeScanFillHoles, {closed});
    ASSERT_NE(manual, nullptr);
    ASSERT_TRUE(manual->IsReady());
    EXPECT_EQ(ListData(*manual->GetWindow()), std::vector<int>{0});
    EXPECT_EQ(manual->GetWindow()->GetCurrentItem(Manual::IDC_HOLE_LIST), -1);
    EXPECT_EQ(manual->GetSelectedEntry(), -1);
    EXPECT_EQ(manual->GetWindow()->GetItemText(Manual::IDC_HOLE_TEXT), "");
    // Fill Hole without a selection does nothing.
    manual->OnCommand(Manual::IDC_FILL_HOLE, NotifyClicked);
    EXPECT_TRUE(manual->GetWork().GetPatches().empty());
    manual->OnCancel();

    td.app.m_Settings.m_QRX.m_fHoleSize = 1000.0f;
    Auto* automatic = Open<Auto>(orvena::scanners::cmd::RangeScanMeshAndFillHoles, {closed});
    ASSERT_NE(automatic, nullptr);
    EXPECT_EQ(automatic->GetWindow()->GetItemText(Auto::IDC_RESULT_TEXT),
              "Number Of Holes: 1\nHoles to be filled: 0\nHoles filled: 0");
    EXPECT_EQ(closed->GetVisible(), 0);
    automatic->OnCancel();
    EXPECT_EQ(td.views.Current(), nullptr);
    EXPECT_EQ(Objects(), before);
    EXPECT_EQ(closed->GetVisible(), 1);
    EXPECT_EQ(td.doc.m_Undo.GetStepLabel(), "Before");
}

// Selections the tools cannot mesh: nothing first, a mesh first, a cloud
// without points, a cloud of one point (no spacing).
TEST_F(FillHoleToolsTest, WithoutAMeshableCloudBothToolsTakeTheMeshingFailurePath)
{
    auto mesh = std::make_unique<CObjTriMesh>(orvena::test::MakeSphere(6, 8, 2.0f));
    CObjTriMesh* sphere = mesh.get();
    td.doc.AddObject(nullptr, mesh.release(), 1);
    sphere->SetVisible(0);
    auto* empty = new CObjPtCloud;
    td.doc.AddObject(nullptr, empty, 1);
    auto* single = new CObjPtCloud;
    single->AddPoint(CORVAPt{});
    td.doc.AddObject(nullptr, single, 1);
    const std::vector<CORVAObject*> before = Objects();
    const std::vector<std::vector<CORVAObject*>> selections = {{sphere, cloud}, {empty}, {single}};

    // With nothing selected neither command opens a tool or says anything.
    for (const int command :
         {orvena::scanners::cmd::RangeScanMeshAndFillHoles, orvena::scanners::cmd::RangeScanFillHoles}) {
        td.doc.m_nCommandId = command;
        td.doc.m_nSelectionSlot = 1;
        td.doc.m_Selection1.clear();
        EXPECT_FALSE(CORVADispatcher::Dispatch(td.doc));
        EXPECT_EQ(td.views.Current(), nullptr);
    }
    for (size_t s = 0; s < selections.size(); ++s) {
        for (const bool automatic : {false, true}) {
            SCOPED_TRACE(testing::Message() << "selection " << s << (automatic ? " automatic" : " manual"));
            td.services.ui.ExpectMessage(automatic ? Auto::MeshingFailedText : Manual::MeshingFailedText);
            CInteractionDlg* tool = nullptr;
            float box[6];
            if (automatic) {
                Auto* a = Open<Auto>(orvena::scanners::cmd::RangeScanMeshAndFillHoles, selections[s]);
                ASSERT_NE(a, nullptr);
                EXPECT_FALSE(a->IsReady());
                EXPECT_FALSE(a->GetExtent(box[0], box[1], box[2], box[3], box[4], box[5]));
                EXPECT_EQ(a->GetWindow()->GetItemText(Auto::IDC_RESULT_TEXT), Auto::InitialResultText);
                tool = a;
            } else {
                Manual* m = Open<Manual>(orvena::scanners::cmd::RangeScanFillHoles, selections[s]);
                ASSERT_NE(m, nullptr);
                EXPECT_FALSE(m->IsReady());
                EXPECT_FALSE(m->GetExtent(box[0], box[1], box[2], box[3], box[4], box[5]));
                EXPECT_FALSE(m->GetWindow()->IsControlEnabled(Manual::IDC_FILL_HOLE));
                EXPECT_EQ(m->GetWindow()->GetItemCount(Manual::IDC_HOLE_LIST), 0);
                EXPECT_EQ(td.services.status.GetText(0), "Cancel fill hole");
                // The disabled controls reach nothing.
                m->OnCommand(Manual::IDC_FILL_HOLE, NotifyClicked);
                const float hit[3] = {0.0f, 0.0f, 0.0f};
                m->OnObjectPicked(sphere, 0, 0, hit, MouseKeyLeft);
                tool = m;
            }
            EXPECT_TRUE(td.services.ui.Done());
            EXPECT_FALSE(tool->GetWindow()->IsControlEnabled(CInteractionDlg::IDOK));
            EXPECT_TRUE(tool->GetObjectList().empty());
            // An OK that reaches the tool anyway adds nothing either.
            if (s % 2 == 0)
                tool->OnCancel();
            else
                tool->OnOK();
            EXPECT_EQ(td.views.Current(), nullptr);
            EXPECT_EQ(Objects(), before);
            EXPECT_EQ(td.doc.m_Undo.GetStepLabel(), "Before");
            EXPECT_EQ(sphere->GetVisible(), 0);
            EXPECT_EQ(cloud->GetVisible(), 1);
        }
    }
}

TEST(FillHoleToolCommands, BothIdsAreBound)
{
    orvena::scanners::RegisterFillHoleToolCommands();
    EXPECT_TRUE(CORVADispatcher::IsRegistered(33148));
    EXPECT_TRUE(CORVADispatcher::IsRegistered(33174));
}

}   // namespace
