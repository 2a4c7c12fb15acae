// The 3D modelling tool driven headless through the views' protocol on a
// flat plate seen from above: the trackbar mappings, the start values, a
// modelling pick and the wheel, an area pick, the typed fields, the history
// arrows, a boundary plate above, OK and Cancel, and the end of a pick that
// moved nothing.

#include "modelling/C3DModellingDlg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "modelling/ModellingDialogSupport.h"
#include "modelling/ModellingDialogs.h"
#include "objects/CObjTriMesh.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::test::ToolDocument;
using Tool = C3DModellingDlg;

constexpr int kPixels = 400;
constexpr float kHalfView = 20.0f;
constexpr float kMaxRadius = 10.0f;
constexpr float kMaxMaterial = 20.0f;   // R starts at 2, one notch is 0.8 of material

TEST(ModellingTrackbars, ValuesAndPositionsMapBothWays)
{
    using namespace orvena::modelling;
    struct Row {
        float value, maximum;
        int position;
    };
    // Position from value: truncated, limited to 0..100; a maximum <= 0 gives the bottom.
    const Row unsignedRows[] = {{0.0f, 10.0f, 100}, {10.0f, 10.0f, 0},   {2.0f, 10.0f, 80}, {2.55f, 10.0f, 74},
                                {12.0f, 10.0f, 0},  {-1.0f, 10.0f, 100}, {1.0f, 0.0f, 100}, {1.0f, -3.0f, 100}};
    for (const Row& r : unsignedRows)
        EXPECT_EQ(PositionFromValue(r.value, r.maximum), r.position) << r.value << " of " << r.maximum;
    EXPECT_FLOAT_EQ(ValueFromPosition(0, 10.0f), 10.0f);
    EXPECT_FLOAT_EQ(ValueFromPosition(80, 10.0f), 2.0f);
    EXPECT_FLOAT_EQ(ValueFromPosition(100, 10.0f), 0.0f);
    EXPECT_FLOAT_EQ(ValueFromPosition(50, 0.0f), 0.0f);

    // The material: M = 0 is the middle, the top +maximum, the bottom -maximum.
    const Row signedRows[] = {{0.0f, 20.0f, 50}, {20.0f, 20.0f, 0},    {-20.0f, 20.0f, 100}, {2.0f, 20.0f, 45},
                              {30.0f, 20.0f, 0}, {-30.0f, 20.0f, 100}, {5.0f, 0.0f, 50}};
    for (const Row& r : signedRows)
        EXPECT_EQ(SignedPositionFromValue(r.value, r.maximum), r.position) << r.value << " of " << r.maximum;
    EXPECT_FLOAT_EQ(SignedValueFromPosition(0, 20.0f), 20.0f);
    EXPECT_FLOAT_EQ(SignedValueFromPosition(100, 20.0f), -20.0f);
    EXPECT_NEAR(SignedValueFromPosition(48, 20.0f), 0.8f, 1e-5f);
    EXPECT_FLOAT_EQ(SignedValueFromPosition(10, -1.0f), 0.0f);
    EXPECT_EQ(TransitionFromPosition(10), 90);
}

class Modelling3DTest : public ::testing::Test {
protected:
    void SetUp() override { td.views.Main().LookDownZ(0.0f, 0.0f, kHalfView, kPixels, kPixels); }
    void TearDown() override
    {
        if (tool)
            tool->OnCancel();
    }

    // The plate of 80 x 80 squares over 40 mm in z = 0, named and coloured.
    CObjTriMesh* AddPlate(float z, const std::string& name)
    {
        auto mesh = std::make_unique<CObjTriMesh>(orvena::test::MakeSquareGrid(80, 40.0f));
        for (CORVAPt& p : mesh->m_vPoints)
            p.z = z;
        mesh->UpdateNormals(false);
        mesh->SetName(name);
        mesh->SetColor(0x00204080u);
        mesh->SetDisplayMode(12);
        CObjTriMesh* raw = mesh.get();
        td.doc.AddObject(nullptr, mesh.release(), 0);
        return raw;
    }

    void Open(float maxRadius = kMaxRadius, float maxMaterial = kMaxMaterial, std::vector<CObjTriMesh*> bounds = {})
    {
        input = AddPlate(0.0f, "Jaw");
        original = *input;
        orvena::modelling::Open3DModellingDialog(td.doc, *input, maxRadius, maxMaterial, std::move(bounds));
        tool = dynamic_cast<Tool*>(td.views.Current());
        ASSERT_NE(tool, nullptr);
    }
    CToolWindow& Window() { return *tool->GetWindow(); }
    // A left click at a world point of the plate through the main view.
    void ClickAt(float x, float y, unsigned flags = CORVAView::MK_LBUTTON)
    {
        int px = 0, py = 0;
        td.views.Main().GetOpenGL().WorldToClient(x, y, 0.0f, px, py);
        td.views.Main().OnLButtonDown(px, py, flags);
        td.views.Main().OnLButtonUp(px, py, 0);
    }
    void Finish(bool ok)
    {
        if (ok)
            tool->OnOK();
        else
            tool->OnCancel();
        tool = nullptr;
    }
    // The vertex of the working (or result) mesh nearest to (x, y) in the plate.
    static const CORVAPt& Near(const CObjTriMesh& mesh, float x, float y)
    {
        size_t best = 0;
        float bestD = 1e30f;
        for (size_t i = 0; i < mesh.m_vPoints.size(); ++i) {
            const float d = std::hypot(mesh.m_vPoints[i].x - x, mesh.m_vPoints[i].y - y);
            if (d < bestD) {
                bestD = d;
                best = i;
            }
        }
        return mesh.m_vPoints[best];
    }
    CObjTriMesh* Result() const { return dynamic_cast<CObjTriMesh*>(td.doc.GetObjects().FindByName("Jaw")); }
    bool SameAsInput(const CObjTriMesh& mesh) const
    {
        if (mesh.m_vPoints.size() != original.m_vPoints.size())
            return false;
        for (size_t i = 0; i < mesh.m_vPoints.size(); ++i)
            if (mesh.m_vPoints[i].x != original.m_vPoints[i].x || mesh.m_vPoints[i].y != original.m_vPoints[i].y ||
                mesh.m_vPoints[i].z != original.m_vPoints[i].z)
                return false;
        return true;
    }

    ToolDocument td;
    CObjTriMesh* input = nullptr;
    CObjTriMesh original;
    Tool* tool = nullptr;
};

TEST_F(Modelling3DTest, StartsWithRadiusFromTheMaterialAndOnlySelectEnabled)
{
    Open();
    EXPECT_EQ(tool->m_nState, 1);
    EXPECT_EQ(tool->pickMode, PickModeObjects);
    EXPECT_EQ(td.views.Main().GetInteractionMode(), 2);
    EXPECT_EQ(td.views.Main().GetHiddenObject(), tool->m_pWorkingMesh->GetId());
    EXPECT_EQ(tool->GetObjectList(), (std::vector<CORVAObject*>{tool->m_pWorkingMesh}));
    EXPECT_FLOAT_EQ(tool->m_fR, 2.0f);
    EXPECT_EQ(Window().GetItemText(Tool::IdRadiusEdit), "2.00");
    EXPECT_EQ(Window().GetItemText(Tool::IdMaterialEdit), "0.00");
    EXPECT_EQ(Window().GetItemText(Tool::IdTransitionEdit), "90");
    EXPECT_EQ(Window().GetSliderPos(Tool::IdRadiusSlider), 80);
    EXPECT_EQ(Window().GetSliderPos(Tool::IdMaterialSlider), 50);
    EXPECT_EQ(Window().GetSliderPos(Tool::IdTransitionSlider), 10);
    for (int id :
         {Tool::IdOk, Tool::IdSelectionGroup, Tool::IdModellingGroup, Tool::IdMaterialLabel, Tool::IdTransitionLabel,
          Tool::IdRadiusSlider, Tool::IdMaterialSlider, Tool::IdTransitionSlider, Tool::IdRadiusEdit,
          Tool::IdMaterialEdit, Tool::IdTransitionEdit, Tool::IdHistoryBack, Tool::IdHistoryForward})
        EXPECT_FALSE(Window().IsControlEnabled(id)) << id;
    EXPECT_TRUE(Window().IsControlEnabled(Tool::IdSelect));
    EXPECT_EQ(tool->OnMouseWheelModel(120), 0);   // nothing picked: the view zooms
}

TEST_F(Modelling3DTest, RadiusAboveTheTrackbarsRangeStandsAtItsTop)
{
    Open(1.0f, 20.0f);
    EXPECT_EQ(Window().GetItemText(Tool::IdRadiusEdit), "2.00");
    EXPECT_EQ(Window().GetSliderPos(Tool::IdRadiusSlider), 0);
}

TEST_F(Modelling3DTest, PickThenWheelRaisesTheAreaAndOkKeepsOneUndoStep)
{
    Open();
    ClickAt(0.0f, 0.0f);
    ASSERT_EQ(tool->m_nState, 3);
    EXPECT_NEAR(tool->m_fDirection[2], 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(tool->m_fLowerLimit, -kMaxMaterial);   // no boundary: the whole range
    EXPECT_FLOAT_EQ(tool->m_fUpperLimit, kMaxMaterial);
    EXPECT_TRUE(Window().IsControlEnabled(Tool::IdOk));
    EXPECT_TRUE(Window().IsControlEnabled(Tool::IdHistoryBack));
    EXPECT_FALSE(Window().IsControlEnabled(Tool::IdRadiusSlider));
    EXPECT_TRUE(SameAsInput(*tool->m_pWorkingMesh));   // a pick moves nothing

    // One notch away from the user: two positions, 4 % of the maximum material.
    EXPECT_EQ(tool->OnMouseWheelModel(120), 1);
    EXPECT_EQ(Window().GetSliderPos(Tool::IdMaterialSlider), 48);
    EXPECT_NEAR(tool->m_fM, 0.8f, 1e-5f);
    EXPECT_EQ(Window().GetItemText(Tool::IdMaterialEdit), "0.80");
    EXPECT_EQ(tool->m_nState, 4);
    // A small delta moves nothing (truncated towards zero) but is still taken.
    EXPECT_EQ(tool->OnMouseWheelModel(59), 1);
    EXPECT_EQ(Window().GetSliderPos(Tool::IdMaterialSlider), 48);
    // Until OK the working mesh holds the state before the step.
    EXPECT_TRUE(SameAsInput(*tool->m_pWorkingMesh));

    Finish(true);
    CObjTriMesh* result = Result();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(td.doc.GetObjects().GetCount(), 1);
    EXPECT_EQ(result->GetStatus(), "Modeled");
    EXPECT_NEAR(Near(*result, 0.0f, 0.0f).z, 0.8f, 1e-4f);
    EXPECT_NEAR(Near(*result, 5.0f, 5.0f).z, 0.0f, 0.0f);
    std::string label;
    td.doc.m_Undo.GetLabel(label);
    EXPECT_EQ(label, "3D Modelling");
    EXPECT_EQ(td.views.Main().GetHiddenObject(), -1);
    EXPECT_EQ(td.views.Current(), nullptr);
}

TEST_F(Modelling3DTest, CtrlPickSelectsOnlyTheAreaAndTheWheelSetsItsRadius)
{
    Open();
    ClickAt(0.0f, 0.0f, CORVAView::MK_LBUTTON | CORVAView::MK_CONTROL);
    ASSERT_EQ(tool->m_nState, 2);
    EXPECT_TRUE(Window().IsControlEnabled(Tool::IdRadiusSlider));
    EXPECT_FALSE(Window().IsControlEnabled(Tool::IdMaterialSlider));
    const size_t before = tool->m_Core.m_vAreaVertices.size();
    EXPECT_GT(before, 0u);
    // One notch: two positions of the radius trackbar, 2 % of the maximum radius each.
    EXPECT_EQ(tool->OnMouseWheelModel(120), 1);
    EXPECT_EQ(Window().GetSliderPos(Tool::IdRadiusSlider), 78);
    EXPECT_NEAR(tool->m_fR, 2.2f, 1e-5f);
    EXPECT_GT(tool->m_Core.m_vAreaVertices.size(), before);
    EXPECT_TRUE(SameAsInput(*tool->m_pWorkingMesh));
    // "Select" arms the next pick for the area only, also without Ctrl.
    tool->OnCommand(Tool::IdSelect, NotifyClicked);
    EXPECT_EQ(tool->m_nState, 1);
    ClickAt(3.0f, 3.0f);
    EXPECT_EQ(tool->m_nState, 2);
    EXPECT_FALSE(tool->m_bSelectionArmed);
}

TEST_F(Modelling3DTest, TypedFieldsAreLimitedAndTextThatIsNoNumberKeepsTheValue)
{
    Open();
    ClickAt(0.0f, 0.0f);
    struct Row {
        int id;
        const char* typed;
        const char* shown;
    };
    const Row rows[] = {
        {Tool::IdMaterialEdit, "3", "3.00"},    {Tool::IdMaterialEdit, "-1", "0.00"},   // removal only by trackbar
        {Tool::IdMaterialEdit, "99", "20.00"},  {Tool::IdMaterialEdit, "abc", "20.00"},
        {Tool::IdTransitionEdit, "150", "100"}, {Tool::IdTransitionEdit, "-5", "0"},
        {Tool::IdTransitionEdit, "x", "0"},     {Tool::IdRadiusEdit, "25", "10.00"},
        {Tool::IdRadiusEdit, "", "10.00"},
    };
    for (const Row& r : rows) {
        Window().SetItemText(r.id, r.typed);
        tool->OnCommand(r.id, NotifyKillFocus);
        EXPECT_EQ(Window().GetItemText(r.id), r.shown) << r.typed;
    }
    EXPECT_EQ(Window().GetSliderPos(Tool::IdMaterialSlider), 0);
    EXPECT_EQ(Window().GetSliderPos(Tool::IdTransitionSlider), 100);
    EXPECT_EQ(Window().GetSliderPos(Tool::IdRadiusSlider), 0);
    // The trackbar bottom is minus the maximum material.
    Window().SetSliderPos(Tool::IdMaterialSlider, 100);
    tool->OnCommand(Tool::IdMaterialSlider, NotifyScroll);
    EXPECT_FLOAT_EQ(tool->m_fM, -kMaxMaterial);
}

TEST_F(Modelling3DTest, HistoryArrowsStepBetweenCommittedSteps)
{
    Open();
    ClickAt(0.0f, 0.0f);
    tool->OnMouseWheelModel(120);
    ClickAt(10.0f, 10.0f);   // commits the first step
    EXPECT_NEAR(Near(*tool->m_pWorkingMesh, 0.0f, 0.0f).z, 0.8f, 1e-4f);
    tool->OnMouseWheelModel(240);
    tool->OnCommand(Tool::IdHistoryBack, NotifyClicked);   // commits the second, then steps back over it
    EXPECT_EQ(tool->m_nState, 1);
    EXPECT_NEAR(Near(*tool->m_pWorkingMesh, 10.0f, 10.0f).z, 0.0f, 1e-6f);
    EXPECT_NEAR(Near(*tool->m_pWorkingMesh, 0.0f, 0.0f).z, 0.8f, 1e-4f);
    EXPECT_TRUE(Window().IsControlEnabled(Tool::IdHistoryBack));
    EXPECT_TRUE(Window().IsControlEnabled(Tool::IdHistoryForward));
    tool->OnCommand(Tool::IdHistoryBack, NotifyClicked);
    EXPECT_TRUE(SameAsInput(*tool->m_pWorkingMesh));
    EXPECT_FALSE(Window().IsControlEnabled(Tool::IdHistoryBack));
    tool->OnCommand(Tool::IdHistoryForward, NotifyClicked);
    tool->OnCommand(Tool::IdHistoryForward, NotifyClicked);
    EXPECT_NEAR(Near(*tool->m_pWorkingMesh, 10.0f, 10.0f).z, 1.6f, 1e-4f);
    EXPECT_FALSE(Window().IsControlEnabled(Tool::IdHistoryForward));
    EXPECT_EQ(tool->OnMouseWheelModel(120), 0);   // state 1 after the arrows
}

// A pick that moved nothing leaves displaced positions that are no step:
// stepping back or picking an area afterwards and then OK must not write them.
TEST_F(Modelling3DTest, APickThatMovedNothingIsNeverWrittenLater)
{
    Open();
    ClickAt(0.0f, 0.0f);
    tool->OnMouseWheelModel(120);
    ClickAt(0.0f, 0.0f);   // commits the raise; a new modelling pick, M = 0
    ASSERT_EQ(tool->m_nState, 3);
    tool->OnCommand(Tool::IdHistoryBack, NotifyClicked);
    EXPECT_TRUE(SameAsInput(*tool->m_pWorkingMesh));
    Finish(true);
    EXPECT_TRUE(SameAsInput(*Result()));
}

TEST_F(Modelling3DTest, AnAreaPickAfterAModellingPickWritesNothingOnOk)
{
    Open();
    ClickAt(0.0f, 0.0f);
    ClickAt(8.0f, 8.0f, CORVAView::MK_LBUTTON | CORVAView::MK_CONTROL);
    ASSERT_EQ(tool->m_nState, 2);
    Finish(true);
    EXPECT_TRUE(SameAsInput(*Result()));
}

TEST_F(Modelling3DTest, ABoundaryPlateAboveStopsTheMarkerAndTheVertices)
{
    CObjTriMesh* cover = AddPlate(1.0f, "Cover");
    Open(kMaxRadius, kMaxMaterial, {cover});
    ClickAt(0.0f, 0.0f);
    EXPECT_NEAR(tool->m_fUpperLimit, 1.0f, 1e-4f);
    EXPECT_FLOAT_EQ(tool->m_fLowerLimit, 0.0f);   // nothing below
    // The material trackbar to its top: M is the maximum, the vertices stop short.
    Window().SetSliderPos(Tool::IdMaterialSlider, 0);
    tool->OnCommand(Tool::IdMaterialSlider, NotifyScroll);
    EXPECT_FLOAT_EQ(tool->m_fM, kMaxMaterial);
    Finish(true);
    float highest = 0.0f;
    for (const CORVAPt& p : Result()->m_vPoints)
        highest = std::max(highest, p.z);
    EXPECT_NEAR(highest, 0.995f, 1e-4f);
    EXPECT_EQ(td.doc.GetObjects().GetCount(), 2);
}

TEST_F(Modelling3DTest, CancelAndEscapeBringTheInputBackWithoutUndoStep)
{
    for (bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel");
        Open();
        ClickAt(0.0f, 0.0f);
        tool->OnMouseWheelModel(360);
        if (escape) {
            td.views.Main().OnKeyDown(VirtualKeyEscape, 1, 0);
            tool = nullptr;
        } else {
            Finish(false);
        }
        EXPECT_EQ(td.views.Current(), nullptr);
        CObjTriMesh* back = Result();
        ASSERT_EQ(back, input);   // the input object itself, at the end of the list
        EXPECT_TRUE(SameAsInput(*back));
        EXPECT_TRUE(td.doc.m_Undo.IsEmpty());
        td.doc.GetObjects().DeleteById(back->GetId());
    }
}

}   // namespace
