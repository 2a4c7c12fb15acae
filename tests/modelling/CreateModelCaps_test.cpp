// "Create Model" on the synthetic scene: the parameter dialog scripted, the
// caps added as "ModelCap" under their stumps' names, the clipping tool left
// open on the jaw model, and a failure that keeps the document and the
// previous undo step.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "modelling/CCreateModelClipDlg.h"
#include "modelling/CCreateModelNewDlg.h"
#include "modelling/CORVACreateModelNew.h"
#include "modelling/CreateModelCommands.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVAView.h"
#include "support/MeshShapes.h"
#include "support/ModelFixtures.h"
#include "support/ToolTestSupport.h"

namespace {

using Dlg = CCreateModelNewDlg;

std::vector<CObjTriMesh*> WithStatus(CORVADoc& doc, const std::string& status)
{
    std::vector<CORVAObject*> all;
    doc.GetObjects().CollectByStatus(status, all);
    std::vector<CObjTriMesh*> found;
    for (CORVAObject* o : all)
        if (auto* m = dynamic_cast<CObjTriMesh*>(o))
            found.push_back(m);
    return found;
}

CCreateModelClipDlg* OpenClipTool(orvena::test::ToolDocument& td)
{
    return dynamic_cast<CCreateModelClipDlg*>(td.views.Main().GetInteractionElement());
}

TEST(CreateModelCaps, DialogPresetsAndReadsTheValuesInItsControls)
{
    orvena::test::ToolDocument td;
    Dlg dialog;
    EXPECT_EQ(dialog.m_nConeAxis, -1);
    EXPECT_EQ(dialog.m_nManufacturingType, -1);
    EXPECT_EQ(dialog.m_fRootLength, 0.0f);
    dialog.Preset(1);
    td.services.ui.ExpectDialog(Dlg::IDD, [](orvena::platform::DialogModel& m) {
        EXPECT_EQ(m.GetFloat(Dlg::IDC_ROOT_LENGTH), 10.0);
        EXPECT_EQ(m.GetFloat(Dlg::IDC_ROOT_ANGLE), 5.0);
        EXPECT_EQ(m.GetFloat(Dlg::IDC_DISTANCE), 2.0);
        EXPECT_EQ(m.GetFloat(Dlg::IDC_ENLARGEMENT), 0.5);
        EXPECT_EQ(m.GetFloat(Dlg::IDC_THICKNESS), 0.5);
        EXPECT_EQ(m.GetFloat(Dlg::IDC_HOLE_RADIUS), 2.0);
        EXPECT_TRUE(m.GetBool(Dlg::IDC_KEEP_OLD_DATA));
        EXPECT_EQ(m.GetChoice(Dlg::IDC_CONE_STUMP), 0);
        EXPECT_EQ(m.GetChoice(Dlg::IDC_MILLING), 1);
        m.Field(Dlg::IDC_MILLING).choice = 0;
        m.Field(Dlg::IDC_ROOT_LENGTH).number = 8.0;
        return true;
    });
    ASSERT_TRUE(dialog.DoModal());
    EXPECT_EQ(dialog.m_nManufacturingType, 0);
    EXPECT_EQ(dialog.m_fRootLength, 8.0f);
    td.services.ui.ExpectDialog(Dlg::IDD, [](orvena::platform::DialogModel&) { return false; });
    EXPECT_FALSE(dialog.DoModal());
    EXPECT_TRUE(td.services.ui.Done());
}

// Milling: two closed caps named like their stumps, the jaw model with the
// clipping tool, whose closing adds "ModelJaw" into the same undo step.
TEST(CreateModelCaps, MillingGivesTwoClosedCapsAndOpensTheClipTool)
{
    orvena::test::ToolDocument td;
    const orvena::test::ModelScene scene = orvena::test::MakeModelScene(6000, 4000);
    const orvena::test::SceneObjects objects = orvena::test::AddModelScene(td.doc, scene);
    td.services.ui.ExpectDialog(Dlg::IDD, [](orvena::platform::DialogModel& m) {
        m.Field(Dlg::IDC_MILLING).choice = 0;
        m.Field(Dlg::IDC_CONE_STUMP).choice = 1;
        m.Field(Dlg::IDC_KEEP_OLD_DATA).flag = true;
        return true;
    });
    CORVACreateModelNew creator;
    creator.CreateModel(objects.stumps, *objects.jaw);
    EXPECT_TRUE(td.services.ui.Done());
    const std::vector<CObjTriMesh*> caps = WithStatus(td.doc, "ModelCap");
    ASSERT_EQ(caps.size(), 2u);
    for (size_t i = 0; i < caps.size(); ++i) {
        EXPECT_EQ(caps[i]->GetName(), "Stump " + std::to_string(i + 1));
        EXPECT_EQ(caps[i]->GetColor(), 0xFFE8E8u);
        EXPECT_EQ(caps[i]->GetDisplayMode(), 12);
        const auto check = orvena::test::CheckMesh(*caps[i]);
        EXPECT_TRUE(check.closed && check.oriented) << check.Describe();
    }
    std::string label;
    ASSERT_EQ(td.doc.m_Undo.GetLabel(label), 1);
    EXPECT_EQ(label, "Create Model");
    CCreateModelClipDlg* tool = OpenClipTool(td);
    ASSERT_NE(tool, nullptr);
    EXPECT_TRUE(WithStatus(td.doc, "ModelJaw").empty());
    // The tool's plane starts at the lower of the jaw model's bottom and 1 mm
    // below the lowest cap, and moves from 10 mm below that up to the latter.
    ASSERT_NE(tool->m_pTargetMesh, nullptr);
    float lowestCap = 1e9f;
    for (const CObjTriMesh* cap : caps)
        for (const CORVAPt& p : cap->m_vPoints)
            lowestCap = std::min(lowestCap, p.z);
    float jawBottom = 1e9f;
    for (const CORVAPt& p : tool->m_pTargetMesh->m_vPoints)
        jawBottom = std::min(jawBottom, p.z);
    EXPECT_FLOAT_EQ(tool->m_fUpperLimit, lowestCap - 1.0f);
    EXPECT_FLOAT_EQ(tool->m_fPlaneHeight, std::min(lowestCap - 1.0f, jawBottom));
    EXPECT_FLOAT_EQ(tool->m_fLowerLimit, tool->m_fPlaneHeight - 10.0f);
    tool->OnKeyDown(VirtualKeyEscape, 1, 0);
    EXPECT_EQ(WithStatus(td.doc, "ModelJaw").size(), 1u);
}

// An n x n grid rising by 1 mm per column from z = bottom (a box of height).
CObjTriMesh Ramp(int n, float bottom)
{
    CObjTriMesh ramp = orvena::test::MakeGrid(n, n);
    for (CORVAPt& p : ramp.m_vPoints)
        p.z = bottom + p.x;
    ramp.ComputeBoundingBox();
    return ramp;
}

// The base plane's bounds: 1 mm below the lowest cap at most, starting at
// the jaw model's bottom when that is lower, 10 mm of travel below the start.
TEST(CreateModelCaps, BasePlaneBoundsFollowTheLowestCapAndTheJawModel)
{
    struct Row {
        const char* name;
        std::vector<float> capBottoms;
        float jawBottom, lower, upper, plane;
    };
    const std::vector<Row> rows = {
        {"caps at 5, jaw model at 2", {5.0f}, 2.0f, -8.0f, 4.0f, 2.0f},
        {"the lowest of two caps counts", {7.0f, 5.0f}, 2.0f, -8.0f, 4.0f, 2.0f},
        {"a cap below the jaw model's bottom", {1.5f}, 2.0f, -9.5f, 0.5f, 0.5f},
        {"no caps: the jaw model's bottom", {}, 2.0f, -9.0f, 1.0f, 1.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<CObjTriMesh> capMeshes;
        for (const float z : row.capBottoms)
            capMeshes.push_back(Ramp(4, z));
        std::vector<CObjTriMesh*> caps;
        for (CObjTriMesh& cap : capMeshes)
            caps.push_back(&cap);
        CObjTriMesh jawModel = Ramp(8, row.jawBottom);
        float lower = 0.0f, upper = 0.0f, plane = 0.0f;
        CORVACreateModelNew::BasePlaneBounds(caps, jawModel, lower, upper, plane);
        EXPECT_NEAR(lower, row.lower, 1e-5f);
        EXPECT_NEAR(upper, row.upper, 1e-5f);
        EXPECT_NEAR(plane, row.plane, 1e-5f);
    }
}

// A stump without border fails the command: the message, no object added,
// no tool, and the user's previous undo step still on top.
TEST(CreateModelCaps, AFailureKeepsTheDocumentAndThePreviousUndoStep)
{
    orvena::test::ToolDocument td;
    const orvena::test::ModelScene scene = orvena::test::MakeModelScene(6000, 4000);
    const orvena::test::SceneObjects objects = orvena::test::AddModelScene(td.doc, scene);
    td.doc.BeginUndoStep("Earlier");
    auto* closed = new CObjTriMesh(orvena::test::MakeSphere(6, 12));
    td.doc.AddObject(objects.jaw, closed, 1);
    std::string before;
    ASSERT_EQ(td.doc.m_Undo.GetLabel(before), 1);
    const int count = td.doc.GetObjects().GetCount();
    td.services.ui.ExpectDialog(Dlg::IDD, [](orvena::platform::DialogModel& m) {
        m.Field(Dlg::IDC_MILLING).choice = 0;
        return true;
    });
    td.services.ui.ExpectMessage("Error creating model");
    std::vector<CObjTriMesh*> stumps = objects.stumps;
    stumps.push_back(closed);
    CORVACreateModelNew().CreateModel(stumps, *objects.jaw);
    EXPECT_TRUE(td.services.ui.Done());
    EXPECT_EQ(td.doc.GetObjects().GetCount(), count);
    EXPECT_TRUE(WithStatus(td.doc, "ModelCap").empty());
    EXPECT_EQ(OpenClipTool(td), nullptr);
    std::string label;
    ASSERT_EQ(td.doc.m_Undo.GetLabel(label), 1);
    EXPECT_EQ(label, "Earlier");
    // Cancel in the dialog changes nothing either.
    td.services.ui.ExpectDialog(Dlg::IDD, [](orvena::platform::DialogModel&) { return false; });
    CORVACreateModelNew().CreateModel(objects.stumps, *objects.jaw);
    EXPECT_TRUE(td.services.ui.Done());
    EXPECT_EQ(td.doc.GetObjects().GetCount(), count);
}

// The command's second stage: the jaw chosen in selection 2 and the stumps of
// selection 1 lead to the parameter dialog; no jaw runs no case and shows no
// dialog.
TEST(CreateModelCaps, CommandAsksForParametersOnceTheJawIsChosen)
{
    orvena::modelling::RegisterCreateModelCommands();
    orvena::test::ToolDocument td;
    const orvena::test::ModelScene scene = orvena::test::MakeModelScene(6000, 4000);
    const orvena::test::SceneObjects objects = orvena::test::AddModelScene(td.doc, scene);
    td.doc.m_Selection1.assign(objects.stumps.begin(), objects.stumps.end());
    td.doc.m_nCommandId = orvena::document::cmd::CreateModelCaps;
    td.doc.m_nSelectionSlot = 2;
    td.doc.m_Selection2.clear();
    EXPECT_FALSE(CORVADispatcher::Dispatch(td.doc));
    EXPECT_TRUE(td.services.ui.Dialogs().empty());
    td.doc.m_Selection2 = {objects.jaw};
    td.services.ui.ExpectDialog(Dlg::IDD, [](orvena::platform::DialogModel&) { return false; });
    EXPECT_TRUE(CORVADispatcher::Dispatch(td.doc));
    EXPECT_TRUE(td.services.ui.Done());
    EXPECT_EQ(td.services.ui.Dialogs(), std::vector<int>{Dlg::IDD});
    CORVADispatcher::Unregister(orvena::document::cmd::CreateModelCaps);
    CORVADispatcher::Unregister(orvena::document::cmd::UnifyZLevelClip);
}

}   // namespace
