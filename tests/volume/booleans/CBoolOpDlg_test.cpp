// The Boolean operation tool through the tool protocol: the four results of
// two overlapping cubes, the choice committed by OK with its curves and
// undo step, "Object 1" and "Object 2" showing a source without touching the
// results, empty results, "Create Boundaries" off and Cancel.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <array>
#include <string>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "support/GLContext.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"
#include "volume/booleans/CBoolOpDlg.h"

namespace {

using orvena::test::CheckMesh;
using orvena::test::MakeBox;
using orvena::test::MakeCube;
using orvena::test::SignedVolume;

// The crossing box overlaps the unit cube in a box of 0.5 x 0.75 x 0.875.
constexpr double Lens = 0.5 * 0.75 * 0.875;

class BoolOpDlgTest : public ::testing::Test {
protected:
    CObjTriMesh* AddMesh(CObjTriMesh mesh, const std::string& name, int displayMode)
    {
        auto* added = new CObjTriMesh(std::move(mesh));
        added->ComputeBoundingBox();
        added->SetName(name);
        td.doc.AddObject(nullptr, added, 0);
        added->SetDisplayMode(displayMode);
        added->SetColor(0x00336699u);
        return added;
    }
    // Object 1 the unit cube, object 2 the crossing box (or one far away).
    void AddSources(bool crossing = true)
    {
        a = AddMesh(MakeCube(1.0f), "Cube", dispShaded);
        b = crossing ? AddMesh(MakeBox(0.5f, 0.25f, 0.125f, 1.5f, 1.25f, 1.125f), "Box", dispWireframe)
                     : AddMesh(MakeBox(4.0f, 4.0f, 4.0f, 5.0f, 5.0f, 5.0f), "Box", dispWireframe);
    }
    CBoolOpDlg* Open()
    {
        auto* tool = new CBoolOpDlg;
        tool->SetObjectList({a, b});
        tool->Create(CBoolOpDlg::IDD);
        return tool;
    }
    void Click(CBoolOpDlg* tool, int id)
    {
        tool->GetWindow()->SetCheck(id, tool->GetWindow()->GetCheck(id) == 1 ? 0 : 1);
        tool->OnCommand(id, NotifyClicked);
    }
    bool InDocument(const CORVAObject* o) { return o && td.doc.GetObjects().FindById(o->GetId()) == o; }
    std::vector<CORVAObject*> AddedAfterSources()
    {
        std::vector<CORVAObject*> added;
        for (CORVAObject* o = td.doc.GetObjects().GetFirst(); o; o = o->GetNext())
            if (o != a && o != b)
                added.push_back(o);
        return added;
    }

    orvena::test::ToolDocument td;
    CObjTriMesh* a = nullptr;
    CObjTriMesh* b = nullptr;
};

// Opening computes all four results and the curve, hides both sources and
// previews the union with "Union" and "Create Boundaries" set.
TEST_F(BoolOpDlgTest, OpeningComputesTheFourResultsAndHidesTheSources)
{
    AddSources();
    CBoolOpDlg* tool = Open();
    ASSERT_EQ(td.views.Current(), tool);
    EXPECT_EQ(tool->GetComputeStatus(), 0);
    EXPECT_EQ(tool->GetMode(), 1);
    const CToolWindow* w = tool->GetWindow();
    EXPECT_EQ(w->GetCaption(), "Boolean Operations");
    EXPECT_EQ(w->GetCheck(CBoolOpDlg::IDC_UNION), 1);
    EXPECT_EQ(w->GetCheck(CBoolOpDlg::IDC_CREATE_BOUNDARIES), 1);
    EXPECT_EQ(w->GetCheck(CBoolOpDlg::IDC_KEEP_OLD_DATA), 0);
    EXPECT_EQ(a->GetVisible(), 0);
    EXPECT_EQ(b->GetVisible(), 0);
    const double volumes[4] = {2.0 - Lens, Lens, 1.0 - Lens, 1.0 - Lens};
    for (int mode = 1; mode <= 4; ++mode) {
        const CObjTriMesh* r = tool->GetResult(mode);
        ASSERT_NE(r, nullptr);
        const auto check = CheckMesh(*r);
        EXPECT_TRUE(check.closed && check.oriented) << mode << ": " << check.Describe();
        EXPECT_NEAR(SignedVolume(*r), volumes[mode - 1], 1e-4) << mode;
    }
    ASSERT_EQ(tool->GetCurves().size(), 1u);
    EXPECT_EQ(tool->GetCurves()[0].GetDisplayMode(), dispPolyline);
    EXPECT_TRUE(tool->GetCurves()[0].m_cDrawFlags & CObjPtCloud::drawSpheres);
    tool->OnCancel();
}

// OK commits the chosen result under its status, with the curve as an object
// of its own; without "Keep old data" both sources go into the step "Bool
// Operation", and one Undo brings them back and takes the results out.
TEST_F(BoolOpDlgTest, OkCommitsTheChosenResultWithItsCurvesAsOneUndoStep)
{
    struct Case {
        int button;
        const char* status;
        double volume;
        int keep;
    };
    for (const Case& c :
         {Case{CBoolOpDlg::IDC_UNION, "Union", 2.0 - Lens, 0}, Case{CBoolOpDlg::IDC_INTERSECTION, "Intersect", Lens, 0},
          Case{CBoolOpDlg::IDC_1_MINUS_2, "Diff", 1.0 - Lens, 1},
          Case{CBoolOpDlg::IDC_2_MINUS_1, "Diff", 1.0 - Lens, 0}}) {
        SCOPED_TRACE(c.status);
        td.doc.GetObjects().DeleteAll();
        AddSources();
        CBoolOpDlg* tool = Open();
        Click(tool, c.button);
        if (c.keep)
            Click(tool, CBoolOpDlg::IDC_KEEP_OLD_DATA);
        tool->OnOK();
        EXPECT_EQ(td.views.Current(), nullptr);
        EXPECT_EQ(InDocument(a), c.keep == 1);
        EXPECT_EQ(InDocument(b), c.keep == 1);
        // Visibility and display modes are back on the sources.
        EXPECT_EQ(a->GetVisible(), 1);
        EXPECT_EQ(b->GetVisible(), 1);
        EXPECT_EQ(b->GetDisplayMode(), dispWireframe);
        const auto added = AddedAfterSources();
        ASSERT_EQ(added.size(), 2u);
        auto* result = dynamic_cast<CObjTriMesh*>(added[0]);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->GetName(), "Cube");
        EXPECT_EQ(result->GetStatus(), c.status);
        EXPECT_NEAR(SignedVolume(*result), c.volume, 1e-4);
        auto* curve = dynamic_cast<CObjPtCloud*>(added[1]);
        ASSERT_NE(curve, nullptr);
        EXPECT_EQ(curve->GetStatus(), "Curve 1");
        EXPECT_EQ(curve->GetName(), "Cube");
        EXPECT_EQ(curve->GetMosaicIndex(), curve->GetId());
        EXPECT_EQ(curve->GetDisplayMode(), dispPolyline);
        EXPECT_EQ(curve->GetColor(), 255u);
        EXPECT_EQ(curve->m_cDrawFlags & (CObjPtCloud::drawClosed | CObjPtCloud::drawSpheres),
                  CObjPtCloud::drawClosed | CObjPtCloud::drawSpheres);
        EXPECT_GT(curve->GetNumPoints(), 3);
        EXPECT_EQ(td.doc.m_Undo.GetStepLabel(), "Bool Operation");
        td.doc.m_Undo.Undo();
        EXPECT_TRUE(InDocument(a));
        EXPECT_TRUE(InDocument(b));
        EXPECT_TRUE(AddedAfterSources().empty());
    }
}

// "Object 1" and "Object 2" show that source alone and leave every result as
// computed; OK then commits the result of the operation chosen last under
// its own status, not a copy of the source.
TEST_F(BoolOpDlgTest, ShowingASourceKeepsTheResultsAndOkCommitsTheLastOperation)
{
    AddSources();
    CBoolOpDlg* tool = Open();
    Click(tool, CBoolOpDlg::IDC_INTERSECTION);
    const double before[4] = {SignedVolume(*tool->GetResult(1)), SignedVolume(*tool->GetResult(2)),
                              SignedVolume(*tool->GetResult(3)), SignedVolume(*tool->GetResult(4))};
    Click(tool, CBoolOpDlg::IDC_OBJECT1);
    EXPECT_TRUE(tool->IsSourceShown());
    EXPECT_EQ(a->GetVisible(), 1);
    EXPECT_EQ(b->GetVisible(), 0);
    Click(tool, CBoolOpDlg::IDC_OBJECT2);
    EXPECT_EQ(a->GetVisible(), 0);
    EXPECT_EQ(b->GetVisible(), 1);
    EXPECT_EQ(tool->GetMode(), 2);
    for (int mode = 1; mode <= 4; ++mode)
        EXPECT_DOUBLE_EQ(SignedVolume(*tool->GetResult(mode)), before[mode - 1]) << mode;
    tool->OnOK();
    const auto added = AddedAfterSources();
    ASSERT_FALSE(added.empty());
    auto* result = dynamic_cast<CObjTriMesh*>(added[0]);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetStatus(), "Intersect");
    EXPECT_NEAR(SignedVolume(*result), Lens, 1e-4);
    EXPECT_FALSE(InDocument(a));
    EXPECT_FALSE(InDocument(b));
}

// Meshes that do not touch: the intersection is empty, and OK on it adds
// nothing; without "Keep old data" both sources go into the undo step (Undo
// brings them back), with it the document stays as it was. With "Create
// Boundaries" off no curve object is added.
TEST_F(BoolOpDlgTest, EmptyResultsAndBoundariesOff)
{
    for (int keep : {0, 1}) {
        SCOPED_TRACE(keep);
        td.doc.GetObjects().DeleteAll();
        AddSources(false);
        CBoolOpDlg* tool = Open();
        Click(tool, CBoolOpDlg::IDC_INTERSECTION);
        EXPECT_EQ(tool->GetCurrentResult()->GetNumPoints(), 0);
        if (keep)
            Click(tool, CBoolOpDlg::IDC_KEEP_OLD_DATA);
        tool->OnOK();
        EXPECT_EQ(td.views.Current(), nullptr);
        EXPECT_TRUE(AddedAfterSources().empty());
        EXPECT_EQ(InDocument(a), keep == 1);
        EXPECT_EQ(InDocument(b), keep == 1);
        if (!keep) {
            td.doc.m_Undo.Undo();
            EXPECT_TRUE(InDocument(a));
            EXPECT_TRUE(InDocument(b));
            EXPECT_EQ(a->GetVisible(), 1);
        }
    }
    td.doc.GetObjects().DeleteAll();
    AddSources();
    CBoolOpDlg* tool = Open();
    Click(tool, CBoolOpDlg::IDC_CREATE_BOUNDARIES);
    tool->OnOK();
    const auto added = AddedAfterSources();
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0]->GetStatus(), "Union");
}

// The overlay seen down -z over [-0.25, 1.75]²: the chosen result in object
// 1's colour (the box alone, right of x = 1, only in the union), the curves in
// red while "Create Boundaries" is on, nothing while a source is shown.
TEST_F(BoolOpDlgTest, OverlayDrawsTheChosenResultAndTheCurves)
{
    orvena::test::GLContext gl{64, 64};
    ASSERT_TRUE(gl.IsValid()) << gl.Error();
    ASSERT_TRUE(gl.MakeCurrent());
    AddSources();
    CBoolOpDlg* tool = Open();
    struct Frame {
        bool boxAlone;   // the pixel at (1.25, 0.75), inside B only
        int red;         // pure red pixels
        int lit;
    };
    const auto draw = [&] {
        gl.SetupOrtho(-0.25, 1.75, -0.25, 1.75);
        glDisable(GL_LIGHTING);
        glDisable(GL_DEPTH_TEST);
        tool->Draw();
        glFinish();
        Frame f{false, 0, 0};
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const auto p = gl.ReadPixel(x, y);
                f.red += p[0] > 200 && p[1] < 60 && p[2] < 60 ? 1 : 0;
                f.lit += p[0] + p[1] + p[2] > 0 ? 1 : 0;
            }
        const auto p = gl.ReadPixel(48, 32);
        f.boxAlone = p[0] + p[1] + p[2] > 0;
        return f;
    };
    Frame f = draw();
    EXPECT_TRUE(f.boxAlone);
    EXPECT_GT(f.red, 0);
    Click(tool, CBoolOpDlg::IDC_1_MINUS_2);
    Click(tool, CBoolOpDlg::IDC_CREATE_BOUNDARIES);
    f = draw();
    EXPECT_FALSE(f.boxAlone);
    EXPECT_EQ(f.red, 0);
    EXPECT_GT(f.lit, 200);
    Click(tool, CBoolOpDlg::IDC_OBJECT1);
    EXPECT_EQ(draw().lit, 0);
    tool->OnCancel();
}

// Cancel leaves the document as it was, the sources shown as before.
TEST_F(BoolOpDlgTest, CancelChangesNothing)
{
    AddSources();
    b->SetVisible(0);
    td.doc.m_Undo.BeginStep("Earlier");
    td.doc.m_Undo.AddCreatedObjectId(b->GetId());
    CBoolOpDlg* tool = Open();
    Click(tool, CBoolOpDlg::IDC_1_MINUS_2);
    tool->OnCancel();
    EXPECT_EQ(td.views.Current(), nullptr);
    EXPECT_TRUE(AddedAfterSources().empty());
    EXPECT_TRUE(InDocument(a) && InDocument(b));
    EXPECT_EQ(a->GetVisible(), 1);
    EXPECT_EQ(b->GetVisible(), 0);
    EXPECT_EQ(a->GetDisplayMode(), dispShaded);
    std::string label;
    EXPECT_EQ(td.doc.m_Undo.GetLabel(label), 1);
    EXPECT_EQ(label, "Earlier");
}

}   // namespace
