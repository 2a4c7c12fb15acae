// The prep-line point tool as "Mesh Slices" opens it on eight meshed slice
// contours: the markers it shows, picking and dragging a seam point through
// the view (the three slices on each side straightened towards the points
// four slices away, indices wrapping), the strips meshed again only when the
// point changes, and what closing leaves: no unused point in "Meshed", the
// view's markers and mode gone, the kept stump shown again.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "analysis/curves/CMovePLPointDlg.h"
#include "analysis/curves/MovePLCommands.h"
#include "core/CORVAPoint.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "mesh/meshing/CStructuredTriangulation.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriangCloud.h"
#include "objects/CSTLDuplexPoint.h"
#include "platform/StandardDialogs.h"
#include "support/MeshShapes.h"
#include "support/StumpSlices.h"
#include "support/ToolTestSupport.h"

namespace {

namespace cmd = orvena::document::cmd;
namespace dlg = orvena::platform::dlg;
using orvena::platform::DialogModel;
using Tool = CMovePLPointDlg;

// Eight is the smallest even count that keeps the moved slice, the three slices on each side of it
// and the slice four away all distinct: 1 + 3 + 3 + 1. Fewer slices make these roles overlap.
constexpr int kSlices = 8;
constexpr int kPixels = 1600;
constexpr float kHalf = 4.0f;

// The point of a contour nearest to the line through q along d, in double
// precision (the first point on ties).
int NearestToLine(const std::vector<orvena::test::SlicePoint>& contour, const std::array<double, 3>& q,
                  std::array<double, 3> d)
{
    // Scales d, a copy, to length 1 so that the dot product below is a distance along the line. d
    // must not be zero: every distance would then be NaN and index 0 would be returned whatever
    // the contour holds.
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (double& c : d)
        c /= length;
    int best = -1;
    double bestDistance = 0.0;
    for (size_t i = 0; i < contour.size(); ++i) {
        double v[3];
        for (int k = 0; k < 3; ++k)
            v[k] = contour[i][static_cast<size_t>(k)] - q[static_cast<size_t>(k)];
        // Removing the part of v that runs along the line leaves the part square to it, whose
        // squared length is compared. With v = (3, 4, 0) and d = (1, 0, 0), along is 3, the rest
        // is (0, 4, 0) and the distance 16. No root is needed to find the smallest.
        const double along = v[0] * d[0] + v[1] * d[1] + v[2] * d[2];
        double distance = 0.0;
        for (int k = 0; k < 3; ++k) {
            const double w = v[k] - along * d[static_cast<size_t>(k)];
            distance += w * w;
        }
        // The negative index lets the first point in without a starting distance, and an empty
        // contour returns -1.
        if (best < 0 || distance < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = distance;
        }
    }
    return best;
}

// Counts the points that no triangle refers to, judged by each point's own triangle list.
int UnusedPoints(const CObjTriangCloud& cloud)
{
    int unused = 0;
    for (int i = 0; i < cloud.GetNumPoints(); ++i)
        unused += cloud.GetPoint(i)->triangles.empty() ? 1 : 0;
    return unused;
}

// Gives each test a document holding one point cloud made of the slice contours, and a scripted
// slice finder made from the same contours. The tests can therefore work out expected points from
// the stump data alone. Tests drive the tool through the main view, as a user would, and read its
// fields for the results.
class MovePLPointTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The opener is static and outlives the test, so the one in place is kept here and put
        // back in TearDown. It has to be taken before the tools are registered.
        m_previous = CStructuredTriangulation::SetPointToolOpener(nullptr);
        orvena::analysis::RegisterMovePLTools();
        // Pixel() projects through this camera, so it must be set before any press or drag is
        // worked out.
        tools.views.Main().LookDownZ(0.0f, 0.0f, kHalf, kPixels, kPixels);
        stumpCloud = new CObjPointCloud(0, 1);
        for (const auto& contour : stump.contours)
            for (const auto& p : contour)
                stumpCloud->AddNewPoint(p[0], p[1], p[2]);
        stumpCloud->ComputeBoundingBox();
        tools.doc.AddObject(nullptr, stumpCloud, 0);
        stumpCloud->SetName("Stump");
    }
    void TearDown() override { CStructuredTriangulation::SetPointToolOpener(std::move(m_previous)); }

    // "Mesh Slices" with the stump's slices; the tool it opened.
    Tool* MeshSlices(bool keepOldData)
    {
        const float count = static_cast<float>(stump.contours.size());
        // The dialog answer is queued before the command is dispatched, because the command asks
        // for it while it runs. The lambda copies count and keepOldData, so it doesn't depend on
        // this call's locals. Done() below then shows that the dialog was really asked for.
        tools.services.ui.ExpectDialog(dlg::SingleParamTemplate, [=](DialogModel& m) {
            m.SetFloat(dlg::SingleParamValue, count);
            m.SetBool(dlg::SingleParamKeepOldData, keepOldData);
            return true;
        });
        tools.doc.m_nCommandId = cmd::MeshSlices;
        tools.doc.m_nSelectionSlot = 1;
        tools.doc.StoreSelection({stumpCloud});
        DispatchCommand(&tools.doc);
        EXPECT_TRUE(tools.services.ui.Done());
        // The search runs over the whole list, so the last object with this status wins. It also
        // refreshes the pointer when a test meshes a second time after an undo.
        for (CORVAObject* o = tools.doc.GetObjects().GetFirst(); o; o = o->GetNext())
            if (o->GetStatus() == "Meshed")
                meshed = dynamic_cast<CObjTriangCloud*>(o);
        // Gives null when no tool is current or when it is of another type, which is why the tests
        // assert on the result before using it.
        return dynamic_cast<Tool*>(tools.views.Current());
    }
    std::array<int, 2> Pixel(int slice, int index)
    {
        const auto& p = stump.contours[static_cast<size_t>(slice)][static_cast<size_t>(index)];
        std::array<int, 2> pixel{};
        EXPECT_TRUE(tools.views.Main().GetOpenGL().WorldToClient(p[0], p[1], p[2], pixel[0], pixel[1]));
        return pixel;
    }
    // A left press on the chosen point of the slice, a drag to its point
    // `index`, and the release, through the main view.
    void Drag(Tool* tool, int slice, int index)
    {
        CORVAView& view = tools.views.Main();
        // The start pixel comes from the tool's present choice and not from the stump's prep line,
        // so the press lands on the seam point even after an earlier drag has moved it.
        const auto from = Pixel(slice, (*tool->chosenPoints)[static_cast<size_t>(slice)]);
        const auto to = Pixel(slice, index);
        view.OnLButtonDown(from[0], from[1], CORVAView::MK_LBUTTON);
        view.OnMouseMove(to[0], to[1], CORVAView::MK_LBUTTON);
        // The release passes no button flag, since the left button is no longer down at that
        // moment.
        view.OnLButtonUp(to[0], to[1], 0);
    }
    // Widens the float coordinates to double, so that the expected points are computed in the
    // precision NearestToLine works in.
    std::array<double, 3> At(int slice, int index) const
    {
        const auto& p = stump.contours[static_cast<size_t>(slice)][static_cast<size_t>(index)];
        return {p[0], p[1], p[2]};
    }

    orvena::test::ToolDocument tools;
    // The order of these members matters: the script is built from the stump and the finder takes
    // the script, and members are initialised in the order they are declared.
    orvena::test::StumpSlices stump = orvena::test::MakeStumpSlices(kSlices, 24);
    std::shared_ptr<orvena::test::ScriptedSliceFinder::Script> script = orvena::test::StumpFinderScript(stump);
    orvena::test::ScopedSliceFinder finder{script};
    // Added to the document in SetUp and not deleted by the fixture. A test that takes it out of
    // the document has to delete it itself, as the four-slice test does.
    CObjPointCloud* stumpCloud = nullptr;
    CObjTriangCloud* meshed = nullptr;

private:
    CStructuredTriangulation::PointToolOpener m_previous;
};

TEST_F(MovePLPointTest, MeshSlicesOpensTheToolWithEverySlicePointAndTheSeamMarked)
{
    Tool* tool = MeshSlices(false);
    ASSERT_NE(tool, nullptr);
    ASSERT_NE(meshed, nullptr);
    EXPECT_EQ(tool->meshedCloud, meshed);
    // The source is set only when the old data is kept. Here keepOldData is false; the Enter test
    // passes true and finds the stump in this field.
    EXPECT_EQ(tool->sourceObject, nullptr);
    EXPECT_EQ(tool->GetTemplateId(), CInteractionDlg::EmptyTemplate);
    ASSERT_EQ(tool->GetNumSlices(), kSlices);
    EXPECT_EQ(*tool->chosenPoints, stump.prepLine);

    orvena::test::RecordingView& view = tools.views.Main();
    EXPECT_EQ(view.GetInteractionMode(), Tool::ViewMode);
    EXPECT_FALSE(view.GetAllowClearTemporary());
    // Every contour point of every slice gets a marker, while the seam is shown apart from them as
    // a temporary cloud with one point per slice.
    size_t slicePoints = 0;
    for (const auto& contour : stump.contours)
        slicePoints += contour.size();
    ASSERT_EQ(view.GetMarkerPoints().size(), slicePoints);
    EXPECT_EQ(view.GetMarkerPoints().front().pointSize, 1.0f);
    const auto& first = stump.contours[0][0];
    EXPECT_EQ(view.GetMarkerPoints().front().position, (std::array<float, 3>{first[0], first[1], first[2]}));
    ASSERT_EQ(view.GetTemporaryClouds().size(), 1u);
    const CObjPtCloud& shown = *view.GetTemporaryClouds().front();
    ASSERT_EQ(shown.GetNumPoints(), kSlices);
    EXPECT_EQ(shown.GetPointSize(), 4.0f);
    EXPECT_EQ(shown.GetColor(), 255u);
    // Point s of the shown cloud belongs to slice s, so the cloud can be compared with the prep
    // line index by index.
    for (int s = 0; s < kSlices; ++s) {
        const auto& p =
            stump.contours[static_cast<size_t>(s)][static_cast<size_t>(stump.prepLine[static_cast<size_t>(s)])];
        EXPECT_EQ(shown.m_vPoints[static_cast<size_t>(s)].x, p[0]) << s;
        EXPECT_EQ(shown.m_vPoints[static_cast<size_t>(s)].z, p[2]) << s;
    }
    tool->OnCancel();
}

TEST_F(MovePLPointTest, ASeamPointDragStraightensThreeSlicesEachSideTowardsThePointsFourAway)
{
    struct Row {
        int slice;
        int up;   // how far the point moves towards the top
        std::array<int, 3> before, after;
        // Four back and four forward meet in the same slice when there are eight: for slice 6, 6 -
        // 4 = 2 and (6 + 4) % 8 = 2. Both columns therefore hold the same number in each row.
        int anchorBefore, anchorAfter;
    };
    // Indices wrap: slice 0 pulls 7, 6, 5 and 1, 2, 3 towards slice 4; slice
    // 6 pulls 5, 4, 3 and 7, 0, 1 towards slice 2.
    for (const Row& r : {Row{0, 3, {7, 6, 5}, {1, 2, 3}, 4, 4}, Row{6, 5, {5, 4, 3}, {7, 0, 1}, 2, 2}}) {
        SCOPED_TRACE(r.slice);
        Tool* tool = MeshSlices(false);
        ASSERT_NE(tool, nullptr);
        // A copy, because the drag changes the tool's own vector; the checks below need the seam
        // as it was before.
        const std::vector<int32_t> start = *tool->chosenPoints;
        // Indices fall towards the top of a contour, so moving up by r.up subtracts from the
        // index.
        const int target = start[static_cast<size_t>(r.slice)] - r.up;
        Drag(tool, r.slice, target);

        const std::vector<int32_t>& chosen = *tool->chosenPoints;
        EXPECT_EQ(tool->selectedSlice, r.slice);
        EXPECT_EQ(chosen[static_cast<size_t>(r.slice)], target);
        EXPECT_EQ(tool->currentPoint, target);
        // The slice four away gives the line its far end and must keep its point. If it moved as
        // well, the directions computed below would not be the ones the tool used.
        EXPECT_EQ(chosen[static_cast<size_t>(r.anchorBefore)], start[static_cast<size_t>(r.anchorBefore)]);
        // The expected line runs from the dragged point to the anchor's chosen point. Each of the
        // six slices between them should have taken its contour point nearest to that line.
        const auto q = At(r.slice, target);
        const auto direction = [&](int anchor) {
            const auto a = At(anchor, chosen[static_cast<size_t>(anchor)]);
            return std::array<double, 3>{a[0] - q[0], a[1] - q[1], a[2] - q[2]};
        };
        for (int s : r.before)
            EXPECT_EQ(chosen[static_cast<size_t>(s)],
                      NearestToLine(stump.contours[static_cast<size_t>(s)], q, direction(r.anchorBefore)))
                << s;
        for (int s : r.after)
            EXPECT_EQ(chosen[static_cast<size_t>(s)],
                      NearestToLine(stump.contours[static_cast<size_t>(s)], q, direction(r.anchorAfter)))
                << s;
        EXPECT_NE(chosen, start);

        // The markers follow, and the strips stand for the new seam.
        const CObjPtCloud& shown = *tools.views.Main().GetTemporaryClouds().front();
        for (int s = 0; s < kSlices; ++s)
            EXPECT_EQ(shown.m_vPoints[static_cast<size_t>(s)].z,
                      stump.contours[static_cast<size_t>(s)][static_cast<size_t>(chosen[static_cast<size_t>(s)])][2])
                << s;
        // The whole drag, made of a press, one move and a release, meshes the strips once.
        EXPECT_EQ(tool->remeshCount, 1);
        EXPECT_EQ(tool->triangulation->previousPrepLine, chosen);
        const auto check = orvena::test::CheckMesh(orvena::test::TriangCloudAsMesh(*meshed));
        EXPECT_TRUE(check.noDegenerate && check.edgeManifold && check.oriented) << check.Describe();
        // The strips stay open along one border, which has one edge per slice: 8 here, and 4 in
        // the four-slice test.
        EXPECT_EQ(check.boundaryEdges, kSlices);
        tool->OnCancel();
        // Takes the mesh out again once the tool is closed, so that the next row starts from the
        // bare stump with its original seam.
        tools.doc.m_Undo.Undo();
    }
}

// With four slices the points four slices away are the moved point itself:
// there is no line to straighten the others onto, and they stay.
TEST_F(MovePLPointTest, WithFourSlicesOnlyTheMovedPointChanges)
{
    // SetUp has already added the eight-slice stump, so it is swapped for a smaller one. The order
    // counts: the stump is replaced first, since both the script and the new cloud are built from
    // it. The script is overwritten in place because the finder already shares that object.
    tools.doc.m_Objects.RemoveById(stumpCloud->GetId());
    delete stumpCloud;
    stump = orvena::test::MakeStumpSlices(4, 24);
    *script = *orvena::test::StumpFinderScript(stump);
    stumpCloud = new CObjPointCloud(0, 1);
    for (const auto& contour : stump.contours)
        for (const auto& p : contour)
            stumpCloud->AddNewPoint(p[0], p[1], p[2]);
    stumpCloud->ComputeBoundingBox();
    tools.doc.AddObject(nullptr, stumpCloud, 0);

    Tool* tool = MeshSlices(false);
    ASSERT_NE(tool, nullptr);
    ASSERT_EQ(tool->GetNumSlices(), 4);
    // Only slice 0 may differ from the prep line. Its anchor would be (0 + 4) % 4 = 0, the dragged
    // slice itself, so the line would have no length.
    std::vector<int32_t> expected = stump.prepLine;
    expected[0] -= 3;
    Drag(tool, 0, expected[0]);
    EXPECT_EQ(*tool->chosenPoints, expected);
    EXPECT_EQ(tool->remeshCount, 1);
    const auto check = orvena::test::CheckMesh(orvena::test::TriangCloudAsMesh(*meshed));
    EXPECT_TRUE(check.noDegenerate && check.edgeManifold && check.oriented) << check.Describe();
    EXPECT_EQ(check.boundaryEdges, 4);
    tool->OnCancel();
}

TEST_F(MovePLPointTest, APointerMoveThatKeepsTheNearestPointMeshesNothingAgain)
{
    Tool* tool = MeshSlices(false);
    ASSERT_NE(tool, nullptr);
    CORVAView& view = tools.views.Main();
    const int target = stump.prepLine[2] - 2;
    const auto from = Pixel(2, stump.prepLine[2]);
    const auto to = Pixel(2, target);
    view.OnLButtonDown(from[0], from[1], CORVAView::MK_LBUTTON);
    view.OnMouseMove(to[0], to[1], CORVAView::MK_LBUTTON);
    // The press on the seam point meshes nothing by itself; the one count comes from the move to
    // another point.
    EXPECT_EQ(tool->remeshCount, 1);
    const int triangles = meshed->GetNumTriangles();
    // One pixel to the side is still closest to the same contour point, so the move reaches the
    // tool but changes no choice.
    view.OnMouseMove(to[0] + 1, to[1], CORVAView::MK_LBUTTON);
    EXPECT_EQ(tool->lastPoint, target);
    EXPECT_EQ(tool->remeshCount, 1);
    EXPECT_EQ(meshed->GetNumTriangles(), triangles);
    // Without the left button held nothing moves.
    view.OnLButtonUp(to[0], to[1], 0);
    const auto away = Pixel(2, target - 3);
    view.OnMouseMove(away[0], away[1], 0);
    EXPECT_EQ((*tool->chosenPoints)[2], target);
    EXPECT_EQ(tool->remeshCount, 1);
    tool->OnCancel();
}

TEST_F(MovePLPointTest, EnterRemovesUnusedPointsRestoresTheViewAndShowsTheKeptStump)
{
    Tool* tool = MeshSlices(true);
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->sourceObject, stumpCloud);
    EXPECT_EQ(stumpCloud->GetVisible(), 0);
    // Lifting the seam leaves the old seam's points below the strips.
    Drag(tool, 1, stump.prepLine[1] - 4);
    // Counted before the tool is closed, so that the point count afterwards can be checked
    // exactly: it must drop by this number, with no triangle lost.
    const int unused = UnusedPoints(*meshed);
    EXPECT_GT(unused, 0);
    const int points = meshed->GetNumPoints();
    const int triangles = meshed->GetNumTriangles();

    // The key goes to the view, which passes it on to the running tool. The tool pointer is not
    // used after this line, as the tool has ended.
    tools.views.Main().OnKeyDown(Tool::VirtualKeyReturn, 1, 0);
    EXPECT_EQ(tools.views.Current(), nullptr);
    EXPECT_EQ(UnusedPoints(*meshed), 0);
    EXPECT_EQ(meshed->GetNumPoints(), points - unused);
    EXPECT_EQ(meshed->GetNumTriangles(), triangles);
    const auto check = orvena::test::CheckMesh(orvena::test::TriangCloudAsMesh(*meshed));
    // Removing points shifts the numbers of those behind them, so the triangles must have been
    // given the new indices. A missed one would show up as an index out of range or as a broken
    // edge.
    EXPECT_TRUE(check.indicesInRange && check.edgeManifold && check.oriented) << check.Describe();
    EXPECT_EQ(check.unusedVertices, 0);
    orvena::test::RecordingView& view = tools.views.Main();
    EXPECT_EQ(view.GetInteractionMode(), 0);
    EXPECT_TRUE(view.GetAllowClearTemporary());
    EXPECT_TRUE(view.GetMarkerPoints().empty());
    EXPECT_TRUE(view.GetTemporaryClouds().empty());
    EXPECT_EQ(stumpCloud->GetVisible(), 1);

    // The meshing stays one undo step.
    EXPECT_EQ(tools.doc.m_Undo.GetStepLabel(), "Structured triangulation");
    // A single undo must leave just the stump, which shows that neither the drag nor the clean-up
    // on closing added a step of its own.
    tools.doc.m_Undo.Undo();
    ASSERT_EQ(tools.doc.GetObjects().GetCount(), 1);
    EXPECT_EQ(tools.doc.GetObjects().GetFirst(), stumpCloud);
}

TEST_F(MovePLPointTest, EscapeEndsTheToolEvenWhenTheMeshLeftTheDocument)
{
    Tool* tool = MeshSlices(false);
    ASSERT_NE(tool, nullptr);
    // The meshing undone under the running tool: the tool no longer touches it.
    tools.doc.m_Undo.Undo();
    EXPECT_EQ(tools.doc.GetObjects().GetFirst(), stumpCloud);
    // The tool still takes the mouse input, but with its mesh out of the document it must not mesh
    // anything again.
    Drag(tool, 0, stump.prepLine[0] - 2);
    EXPECT_EQ(tool->remeshCount, 0);
    // 27 is the key code of Escape.
    tools.views.Main().OnKeyDown(27, 1, 0);
    EXPECT_EQ(tools.views.Current(), nullptr);
    EXPECT_TRUE(tools.views.Main().GetMarkerPoints().empty());
}

}   // namespace
