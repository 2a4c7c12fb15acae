// The two-stage dispatcher commands on curves and meshes: offset a polyline on
// a mesh, intersect a mesh with lines and fit a spline curve onto a mesh, each
// from the first selection through the gathering of the second to its result
// and back by Undo.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "document/CORVADispatcher.h"
#include "document/CObjectSelectionDlg.h"
#include "document/CommandIds.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/CORVAViewSet.h"
#include "platform/StandardDialogs.h"
#include "platform/testing/TestDoubles.h"
#include "support/MeshShapes.h"
#include "support/PointSets.h"
#include "support/ToolTestSupport.h"

namespace {

namespace cmd = orvena::document::cmd;
namespace dlg = orvena::platform::dlg;
using orvena::platform::DialogModel;
using orvena::test::MakeTaggedPt;

// Records the redraw hints in place of redrawing; the base class is not called.
class RecordingViews : public CORVAViewSet {
public:
    void UpdateAllViews(int hint) override { hints.push_back(hint); }
    std::vector<int> hints;
};

// Notes each cursor mode and then passes it on, so the view still behaves as usual.
class CursorView : public CORVAView {
public:
    void SetCursorMode(int mode) override
    {
        modes.push_back(mode);
        CORVAView::SetCursorMode(mode);
    }
    std::vector<int> modes;
};

// A square ring about the centre of MakeGrid(12, 12) through the midpoints
// of grid edges, counter-clockwise seen from +z, as a curve on the mesh: each
// point tagged with the code of an edge it lies on.
CObjPtCloud* RingOnGrid(const CObjTriMesh& grid)
{
    // Four sides of four edges give 16 points. The bottom side runs from (4.5, 4) to (7.5, 4) and
    // the right one starts at (8, 4.5), so the ring cuts its corners and never touches a grid
    // vertex.
    auto* ring = new CObjPtCloud;
    std::vector<std::pair<int, int>> edges;   // vertex pairs (i, j) -> j * 13 + i
    // A row of 12 cells has 13 vertices, hence the factor: v(4, 4) = 56 and its right neighbour
    // v(5, 4) = 57.
    auto v = [](int i, int j) { return j * 13 + i; };
    for (int i = 4; i < 8; ++i)
        edges.push_back({v(i, 4), v(i + 1, 4)});
    for (int j = 4; j < 8; ++j)
        edges.push_back({v(8, j), v(8, j + 1)});
    for (int i = 8; i > 4; --i)
        edges.push_back({v(i, 8), v(i - 1, 8)});
    for (int j = 8; j > 4; --j)
        edges.push_back({v(4, j), v(4, j - 1)});
    for (const auto& [a, b] : edges) {
        // An inner edge belongs to two triangles and either one's code would do. The break after
        // the first match keeps it to one point per edge; an edge found in no triangle would add
        // none.
        for (size_t t = 0; t < grid.m_vTriangles.size(); ++t) {
            const CORVAMeshTri& tri = grid.m_vTriangles[t];
            int slot = -1;
            for (int k = 0; k < 3; ++k) {
                // Both directions are compared, because two neighbouring triangles with the same
                // orientation run through their shared edge in opposite directions.
                const int s = tri.Corner(k), e = tri.Corner((k + 1) % 3);
                if ((s == a && e == b) || (s == b && e == a))
                    slot = k;
            }
            if (slot >= 0) {
                const CORVAPt& p = grid.m_vPoints[static_cast<size_t>(a)];
                const CORVAPt& q = grid.m_vPoints[static_cast<size_t>(b)];
                // The tag packs triangle and edge slot into one number: triangle 10 with slot 2
                // gives 32, and 32 / 3 = 10 with remainder 2 gives them back.
                ring->AddPoint(
                    MakeTaggedPt((p.x + q.x) / 2, (p.y + q.y) / 2, 0.0f, static_cast<int32_t>(3 * t) + slot));
                break;
            }
        }
    }
    ring->ComputeBoundingBox();
    return ring;
}

// Fixture for commands whose second input is the only candidate in the document. The recording
// views are declared before the document, so they outlive it, and the override comes last because
// it takes the addresses of both document and view.
class CurveCommandTest : public ::testing::Test {
protected:
    CurveCommandTest() { doc.SetViewSet(&views); }

    template <class T>
    T* Add(T* object, const std::string& name)
    {
        doc.AddObject(nullptr, object, 0);
        object->SetName(name);
        return object;
    }

    // Starts the command with its first input only. If there is a single candidate for the second
    // input it is taken at once, so the whole command has run when this returns; with several, a
    // selection dialog is left open instead.
    void RunFirstStage(int id, std::vector<CORVAObject*> selection)
    {
        doc.m_nCommandId = id;
        doc.m_nSelectionSlot = 1;
        doc.StoreSelection(selection);
        DispatchCommand(&doc);
    }

    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const CORVAObject* p = doc.m_Objects.GetFirst(); p; p = p->GetNext())
            names.push_back(p->GetName() + "/" + p->GetStatus());
        return names;
    }

    orvena::platform::testing::TestServices services;
    RecordingViews views;
    CORVADoc doc;
    CursorView view;
    CORVAAfxObject::ScopedOverride afx{&doc, &view, nullptr};
};

TEST_F(CurveCommandTest, OffsetPolylineOnMeshAsksForTheMeshThenTheOffsetAndUndoes)
{
    auto* grid = Add(new CObjTriMesh(orvena::test::MakeGrid(12, 12)), "Model");
    auto* ring = Add(RingOnGrid(*grid), "Border");
    services.ui.ExpectDialog(dlg::SingleParamTemplate, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Offset Polyline On Mesh");
        EXPECT_EQ(m.Field(dlg::SingleParamValue).label, "Offset:                ");
        EXPECT_EQ(m.GetText(dlg::SingleParamUnit), "mm");
        // The default offset is left as it is, so the distances checked below are those of a 1 mm
        // offset.
        EXPECT_EQ(m.GetFloat(dlg::SingleParamValue), 1.0);
        EXPECT_TRUE(m.Field(dlg::SingleParamKeepOldData).flag);
        // Keeping is preset here. Clearing it makes the offset curve replace the ring, which is
        // why no "Border/" entry remains afterwards.
        m.Field(dlg::SingleParamKeepOldData).flag = false;
        return true;
    });
    RunFirstStage(cmd::OffsetPolylineOnMesh, {ring});
    EXPECT_TRUE(services.ui.Done());
    ASSERT_EQ(Names(), (std::vector<std::string>{"Model/", "Border/Offset"}));
    // The bound of 2.3 below allows for the cut corners. A side lies 2 from the centre and moves
    // out to 3, but the middle of a corner cut, (7.75, 4.25), moves diagonally to about (8.46,
    // 3.54), only 2.46 from the centre on either axis.
    auto* offset = dynamic_cast<CObjPtCloud*>(doc.m_Objects.GetLast());
    ASSERT_NE(offset, nullptr);
    // Right of the ring (outside it), one millimetre away from its sides.
    for (const CORVAPt& p : offset->m_vPoints)
        EXPECT_GT(std::max(std::fabs(p.x - 6.0f), std::fabs(p.y - 6.0f)), 2.3f);
    // The command's redraw and the second stage's; the first stage adds none.
    EXPECT_EQ(views.hints, (std::vector<int>{1, 1}));
    EXPECT_EQ(services.status.Texts(0), (std::vector<std::string>{"Offsetting curve...", "Ready"}));
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Offset");

    doc.m_Undo.Undo();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Model/", "Border/"}));

    // Without a mesh in the document the first stage finds nothing to ask for.
    auto* lonely = new CObjPtCloud(*ring);
    CORVADoc other;
    other.AddObject(nullptr, lonely, 0);
    other.m_nCommandId = cmd::OffsetPolylineOnMesh;
    other.m_nSelectionSlot = 1;
    other.StoreSelection({lonely});
    DispatchCommand(&other);
    EXPECT_EQ(other.m_Objects.GetCount(), 1);
    // The slot has not advanced, so the command ended in its first stage without asking for an
    // offset.
    EXPECT_EQ(other.m_nSelectionSlot, 1);
    EXPECT_TRUE(services.ui.Done());
}

TEST_F(CurveCommandTest, IntersectMeshWithLinesKeepsOnlyLinesThatCross)
{
    auto* grid = Add(new CObjTriMesh(orvena::test::MakeGrid(6, 6)), "Model");
    // The first segment passes z = 0 at (1.5, 1.2), the second stays above the mesh at z = 1, and
    // the third passes z = 0 at (4.5, 3.3). A closing segment would run at z = -1 and add no hit.
    auto* line = new CObjPtCloud;
    for (const CORVAPt& p : {MakeTaggedPt(1.5f, 1.2f, -1), MakeTaggedPt(1.5f, 1.2f, 1), MakeTaggedPt(4.5f, 3.3f, 1),
                             MakeTaggedPt(4.5f, 3.3f, -1)})
        line->AddPoint(p);
    line->ComputeBoundingBox();
    Add(line, "Probe");
    services.ui.ExpectDialog(dlg::KeepOldDataTemplate, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Intersect Mesh with Lines");
        // Ticked explicitly, so "Probe/" must still be listed beside its result.
        m.Field(dlg::KeepOldDataCheck).flag = true;
        return true;
    });
    RunFirstStage(cmd::IntersectMeshWithLines, {grid});
    EXPECT_TRUE(services.ui.Done());
    ASSERT_EQ(Names(), (std::vector<std::string>{"Model/", "Probe/", "Probe/Intersection"}));
    auto* hits = dynamic_cast<CObjPtCloud*>(doc.m_Objects.GetLast());
    ASSERT_EQ(hits->GetNumPoints(), 2);   // the open line crosses down and up again
    EXPECT_EQ(hits->GetDisplayMode(), 3);
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Intersection");
    doc.m_Undo.Undo();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Model/", "Probe/"}));

    // A line that misses the mesh adds nothing.
    auto* miss = new CObjPtCloud;
    miss->AddPoint(MakeTaggedPt(1, 1, 2));
    miss->AddPoint(MakeTaggedPt(5, 5, 3));
    Add(miss, "Miss");
    services.ui.ExpectDialog(dlg::KeepOldDataTemplate, [](DialogModel&) { return true; });
    // Called directly with the lines first and the mesh second. The question still comes up, as
    // the miss is only found once the answer is in.
    CORVAMeshFunc().IntersectMeshWithLinesCommand({miss}, grid);
    // Model, Probe and Miss: no empty result cloud has been added.
    EXPECT_EQ(doc.m_Objects.GetCount(), 3);
}

// Uses its own tool document instead of the fixture, because the selection dialog has to be
// reached through the view set's current tool.
TEST(CurveCommandSelection, IntersectMeshWithLinesOffersOnlyCloudsForItsLines)
{
    orvena::test::ToolDocument tools;
    auto* grid = new CObjTriMesh(orvena::test::MakeGrid(6, 6));
    tools.doc.AddObject(nullptr, grid, 0);
    grid->SetName("Model");
    // A second mesh that isn't selected. Leaving out just the selected object would still offer
    // this one, so the entry count of 2 proves that the list is filtered by type.
    auto* other = new CObjTriMesh(orvena::test::MakeGrid(2, 2));
    tools.doc.AddObject(nullptr, other, 0);
    other->SetName("Other");
    std::vector<CObjPtCloud*> lines;
    for (const float x : {1.5f, 4.5f}) {
        auto* line = new CObjPtCloud;
        line->AddPoint(MakeTaggedPt(x, 1.2f, -1));
        line->AddPoint(MakeTaggedPt(x, 1.2f, 1));
        line->ComputeBoundingBox();
        tools.doc.AddObject(nullptr, line, 0);
        line->SetName("Line " + std::to_string(static_cast<int>(x)));
        lines.push_back(line);
    }
    tools.doc.m_nCommandId = cmd::IntersectMeshWithLines;
    tools.doc.m_nSelectionSlot = 1;
    tools.doc.StoreSelection({grid});
    DispatchCommand(&tools.doc);
    // Two candidates: the selection dialog lists the clouds, never a mesh.
    auto* dialog = dynamic_cast<CObjectSelectionDlg*>(tools.views.Current());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title, "Select Line");
    std::vector<std::string> entries;
    for (int i = 0; i < dialog->GetWindow()->GetItemCount(CObjectSelectionDlg::IDC_LIST); ++i)
        entries.push_back(dialog->GetWindow()->GetItemString(CObjectSelectionDlg::IDC_LIST, i));
    EXPECT_EQ(entries.size(), 2u);
    for (const std::string& entry : entries)
        EXPECT_EQ(entry.find("Model"), std::string::npos) << entry;
    dialog->OnCommand(CObjectSelectionDlg::IDC_SELECT_ALL, NotifyClicked);
    // Has to be set up before OnOK, which runs the second stage at once and asks its question from
    // inside that call. One answer serves both lines.
    tools.services.ui.ExpectDialog(dlg::KeepOldDataTemplate, [](DialogModel& m) {
        m.Field(dlg::KeepOldDataCheck).flag = true;
        return true;
    });
    dialog->OnOK();
    EXPECT_TRUE(tools.services.ui.Done());
    // One cloud of crossings per line, each with its line as source.
    int results = 0;
    for (const CORVAObject* p = tools.doc.m_Objects.GetFirst(); p; p = p->GetNext())
        if (p->GetStatus() == "Intersection") {
            // Only results carry this status, and they are clouds, which is what makes the
            // static_cast below valid. Each line runs from z = -1 to z = 1 at a fixed x and y, so
            // it has exactly one crossing.
            ++results;
            EXPECT_EQ(static_cast<const CObjPtCloud*>(p)->GetNumPoints(), 1);
        }
    EXPECT_EQ(results, 2);
}

TEST_F(CurveCommandTest, FitSplinecurveLaysAYellowClosedCurveOnTheMesh)
{
    auto* sphere = Add(new CObjTriMesh(orvena::test::MakeIcosphere(4, 5.0f)), "Model");
    auto* picks = new CObjPtCloud;
    // Eight picks on the equator, 45 degrees apart; i = 2 gives (0, 5, 0). They lie on the sphere
    // the mesh approximates, so the fitted curve should follow the circle of radius 5 in the plane
    // z = 0.
    for (int i = 0; i < 8; ++i) {
        const float a = 2.0f * 3.14159265f * static_cast<float>(i) / 8.0f;
        picks->AddPoint(MakeTaggedPt(5.0f * std::cos(a), 5.0f * std::sin(a), 0.0f));
    }
    picks->ComputeBoundingBox();
    Add(picks, "Picks");
    services.ui.ExpectDialog(dlg::KeepOldDataTemplate, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Fit Splinecurve");
        EXPECT_TRUE(m.Field(dlg::KeepOldDataCheck).flag);
        return true;
    });
    RunFirstStage(cmd::FitSplineCurve, {picks});
    EXPECT_TRUE(services.ui.Done());
    ASSERT_EQ(Names(), (std::vector<std::string>{"Model/", "Picks/", "Picks/Fitted Curve"}));
    auto* fitted = dynamic_cast<CObjPtCloud*>(doc.m_Objects.GetLast());
    // The circle is 2 * pi * 5 = 31.4 mm long, which makes about 314 points at that spacing; 250
    // leaves some slack but still fails for a curve that covers only part of the round.
    EXPECT_GT(fitted->GetNumPoints(), 250);   // about 31 mm every 0.1 mm
    for (const CORVAPt& p : fitted->m_vPoints) {
        EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), 5.0f, 0.05f);
        EXPECT_NEAR(p.z, 0.0f, 0.1f);
    }
    // Yellow with red in the lowest byte and green in the next; the blue byte is zero.
    EXPECT_EQ(fitted->GetColor(), 0x0000FFFFu);
    EXPECT_EQ(fitted->GetPointSize(), 3.0f);
    EXPECT_EQ(fitted->GetDisplayMode(), 5);
    // Masked to the two flags of interest, so other draw flags may be set without failing the
    // test.
    EXPECT_EQ(fitted->m_cDrawFlags & (CObjPtCloud::drawClosed | CObjPtCloud::drawSpheres),
              CObjPtCloud::drawClosed | CObjPtCloud::drawSpheres);
    // Exactly one change and one return to 0. A command that ended without resetting the cursor
    // would leave only the 2 here.
    EXPECT_EQ(view.modes, (std::vector<int>{2, 0}));
    EXPECT_EQ(services.status.Texts(0), (std::vector<std::string>{"Fitting...", "Ready"}));
    // The picks were kept, so undo has only the fitted curve to take away.
    doc.m_Undo.Undo();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Model/", "Picks/"}));

    // Points far from the mesh give nothing to fit: a message, no object.
    auto* far = new CObjPtCloud;
    // Each point is 20 from the centre and so about 15 away from the sphere's surface.
    for (const CORVAPt& p : {MakeTaggedPt(20, 0, 0), MakeTaggedPt(0, 20, 0), MakeTaggedPt(-20, 0, 0)})
        far->AddPoint(p);
    Add(far, "Far");
    services.ui.ExpectDialog(dlg::KeepOldDataTemplate, [](DialogModel&) { return true; });
    // Set up before the call, since the message appears while the command runs, after the question
    // has been accepted.
    services.ui.ExpectMessage(CORVAMeshFunc::FitSplinecurveFailedMessage);
    CORVAMeshFunc().FitSplinecurveCommand(far, sphere);
    EXPECT_TRUE(services.ui.Done());
    // Model, Picks and Far; the failed fit leaves no empty curve behind.
    EXPECT_EQ(doc.m_Objects.GetCount(), 3);
}

}   // namespace
