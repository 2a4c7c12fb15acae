// The semi-automatic preparation-line tool on the prepared stump, driven as
// the views drive it: clicks and moves in client pixels through an
// orthographic camera looking down onto the stump. Commits short of each
// click, taking segments back, Ctrl's plain path, closing the loop through a
// bridge on the stump, the clip into cap and jaw under one undo step, a
// failed clip, Escape, and the command.

#include "analysis/curves/CSemiAutoPLDlg.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "analysis/curves/CORVACurvatures.h"
#include "analysis/curves/EdgePathFinderRegistration.h"
#include "analysis/curves/SemiAutoPLCommands.h"
#include "document/CORVADispatcher.h"
#include "mesh/meshing/EdgePathFinder.h"
#include "mesh/resolution/VertexCurvature.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "support/GLContext.h"
#include "support/StumpShapes.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::test::RecordingView;
using orvena::test::StumpShape;
using orvena::test::ToolDocument;
using Pixel = std::array<int, 2>;

// Three quarters of the middle byte, 0x96, is 112.5, so with this colour the opening test also
// shows that the darkening drops the fraction.
constexpr uint32_t kStumpColour = 0x00C89664u;   // bytes 0xC8, 0x96, 0x64
constexpr int kViewSize = 1200;
// 0.01 mm per pixel over the stump.
constexpr float kHalfWidth = 6.0f;
// Just inside the shoulder's outer edge, where the picks hit the shoulder.
constexpr float kPickRadius = StumpShape::ShoulderRadius - 0.02f;

// Reads three consecutive floats from each pointer, so both must point at full x, y, z triples.
float Distance(const float* a, const float* b)
{
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// Passes the address of x as a float triple, which relies on x, y and z lying next to each other
// in CORVAPt.
float Distance(const CORVAPt& a, const float* b) { return Distance(&a.x, b); }

// Reduces a path to its point tags, in order. Two paths then compare as equal when they have the
// same tags in the same sequence, with no tolerance on coordinates needed.
std::vector<int> Tags(const CObjPtCloud& curve)
{
    std::vector<int> tags;
    for (const CORVAPt& p : curve.m_vPoints)
        tags.push_back(p.tag);
    return tags;
}

// Holds one document with one stump, and drives the tool through the view's mouse and key
// handlers. The constructor swaps in process-wide hooks that the destructor has to put back, or
// later tests would inherit them.
struct SemiAutoFixture : ::testing::Test {
    SemiAutoFixture()
    {
        // The setter hands back the function that was installed before; it is kept so that the
        // destructor can reinstall it.
        previousCurvature = orvena::mesh::SetVertexCurvatureFunction(
            [](CObjTriMesh& mesh, std::vector<float>& values, float maxValue, float radius) {
                return CORVACurvatures().ComputeVertexCurvatures(mesh, values, maxValue, radius);
            });
        // The path finder has to be registered before a tool opens, since the previews are paths
        // searched over the mesh.
        orvena::analysis::RegisterVertexPathFinder();
        auto* mesh = new CObjTriMesh(orvena::test::MakeStumpMesh(StumpShape{}, 120, 0.06f));
        mesh->SetName("Stump");
        mesh->SetColor(kStumpColour);
        mesh->ComputeBoundingBox();
        td.doc.AddObject(nullptr, mesh, 0);
        stump = mesh;
        main().LookDownZ(0.0f, 0.0f, kHalfWidth, kViewSize, kViewSize);
        // The hook records an ended tool instead of deleting it, so the object stays allocated
        // until teardown. Tests can therefore still use the pointer after Enter or Escape, and a
        // second tool opened in the same test cannot get the address of the first, which keeps
        // Ended() right.
        previousDelete = CInteractionDlg::SetDeleteHook([this](CInteractionDlg* t) { finished.push_back(t); });
    }
    ~SemiAutoFixture() override
    {
        // The hook captures this fixture, so it must be gone before the fixture is.
        CInteractionDlg::SetDeleteHook(previousDelete);
        for (CInteractionDlg* t : finished)
            delete t;
        // A tool that never reached the hook, for instance because a failed ASSERT left the test
        // early, is deleted here. The Ended() condition keeps a tool already deleted by the loop
        // from being deleted twice.
        if (tool && !Ended())
            delete tool;
        // An empty factory clears the registration made in the constructor.
        orvena::mesh::SetVertexPathFinderFactory({});
        orvena::mesh::SetVertexCurvatureFunction(std::move(previousCurvature));
    }

    RecordingView& main() { return td.views.Main(); }
    // Looks up the address of the current tool, so it speaks for the tool opened last, not for
    // earlier ones in the same test.
    bool Ended() const { return std::find(finished.begin(), finished.end(), tool) != finished.end(); }

    CSemiAutoPLDlg* Open()
    {
        tool = new CSemiAutoPLDlg;
        // The stump goes in before Create, because the tool takes it up while it is being created:
        // right after Open() the tests find it as m_pStump and already darkened.
        tool->SetObjectList({stump});
        // EXPECT rather than ASSERT, because the ASSERT macros return without a value and cannot
        // be used in a function that returns one. At() has the same restriction.
        EXPECT_TRUE(tool->Create(CInteractionDlg::EmptyTemplate));
        return tool;
    }

    // The pixel over the shoulder at the angle (degrees, counter-clockwise
    // seen from above) and radius.
    Pixel At(double degrees, float radius = kPickRadius)
    {
        // Degrees to radians, for example 90 degrees to about 1.571, which puts the point on the
        // positive y axis.
        const double a = degrees * std::numbers::pi / 180.0;
        Pixel p{};
        // The result is a whole pixel, so a pick there can miss the exact angle and radius by
        // about a pixel, 0.01 mm. The tests' tolerances have to leave room for that.
        EXPECT_TRUE(main().GetOpenGL().WorldToClient(static_cast<float>(radius * std::cos(a)),
                                                     static_cast<float>(radius * std::sin(a)),
                                                     StumpShape::ShoulderHeight, p[0], p[1]));
        return p;
    }
    void Move(const Pixel& p) { main().OnMouseMove(p[0], p[1], 0); }
    void Press(const Pixel& p, unsigned flags = MouseKeyLeft) { main().OnLButtonDown(p[0], p[1], flags); }
    void Release(const Pixel& p) { main().OnLButtonUp(p[0], p[1], 0); }
    // The move comes first so that the mouse point and the preview already belong to this pixel
    // when the press commits them. Modifier flags go to the press alone.
    void Click(const Pixel& p, unsigned flags = MouseKeyLeft)
    {
        Move(p);
        Press(p, flags);
        Release(p);
    }
    // Sends no move of its own, so the mouse has to be brought to the place beforehand, as
    // DrawAround() and the tests do with Move().
    void RightClick(const Pixel& p)
    {
        main().OnRButtonDown(p[0], p[1], MouseKeyRight);
        main().OnRButtonUp(p[0], p[1], 0);
    }
    // Six clicks counter-clockwise round the shoulder and the mouse back
    // near the first one.
    void DrawAround()
    {
        // The clicks leave the loop open: the stretch from 300 degrees back to the start is still
        // a preview, and the caller closes it with a right click.
        for (double a : {0.0, 60.0, 120.0, 180.0, 240.0, 300.0})
            Click(At(a));
        Move(At(2.0));
        Move(At(0.5));
    }
    // Sends the press and the release together. The Ctrl test calls the view directly instead,
    // because it has to look at the tool while the key is held.
    void Key(int key)
    {
        main().OnKeyDown(static_cast<unsigned>(key), 1, 0);
        main().OnKeyUp(static_cast<unsigned>(key), 1, 0);
    }
    // Lists the objects as name/status in document order, so one comparison checks which objects
    // exist, their order and their status. An object with neither gives "/".
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (CORVAObject* p = td.doc.GetObjects().GetFirst(); p; p = p->GetNext())
            names.push_back(p->GetName() + "/" + p->GetStatus());
        return names;
    }
    float DistanceToStump(const CORVAPt& p)
    {
        // The grid's cell size follows the mesh, at three average edge lengths.
        const CORVAMeshGrid* grid = stump->GetMeshGrid(3.0f * stump->GetAverageEdgeLength());
        float s, t, d = -1.0f;
        int location;
        // The value -1 stands for no triangle found.
        return grid->FindNearestTriangle(&p.x, 5.0f, s, t, d, location, false) ? d : -1.0f;
    }

    // Declared first and so destroyed last: the tools deleted in the destructor body still have
    // their document and views.
    ToolDocument td;
    // Not owned here. The document receives the mesh through AddObject, and the fixture does not
    // delete it.
    CObjTriMesh* stump = nullptr;
    CSemiAutoPLDlg* tool = nullptr;
    std::vector<CInteractionDlg*> finished;
    CInteractionDlg::DeleteHook previousDelete;
    orvena::mesh::VertexCurvatureFunction previousCurvature;
};

// ---- opening, Escape -----------------------------------------------------------------------

TEST_F(SemiAutoFixture, OpeningDarkensTheStumpAndEscapeRestoresItWithTheDocumentUnchanged)
{
    Open();
    EXPECT_EQ(tool->m_nState, CSemiAutoPLDlg::StateNoPoint);
    EXPECT_EQ(tool->m_bUseCurvature, 1);
    EXPECT_EQ(tool->m_pStump, stump);
    // 0xC8 * 0.75 = 150, 0x96 * 0.75 = 112.5, 0x64 * 0.75 = 75.
    EXPECT_EQ(stump->GetColor(), (150u << 16) | (112u << 8) | 75u);
    EXPECT_NE(stump->GetMeshEdges(), nullptr);
    EXPECT_EQ(td.services.status.Texts(1).back(), CSemiAutoPLDlg::DrawGuidanceText);
    EXPECT_EQ(main().GetInteractionMode(), 1);
    EXPECT_EQ(td.views.Current(), tool);

    // Two clicks commit a segment, so Escape has a real line to discard; with an empty line the
    // unchanged object list would prove little.
    Click(At(0.0));
    Click(At(40.0));
    ASSERT_GT(tool->m_PrepLine.GetNumPoints(), 0);
    Key(CSemiAutoPLDlg::KeyEscape);
    EXPECT_TRUE(Ended());
    EXPECT_EQ(stump->GetColor(), kStumpColour);
    EXPECT_EQ(Names(), std::vector<std::string>{"Stump/"});
    EXPECT_EQ(td.views.Current(), nullptr);
}

// ---- states, commits ------------------------------------------------------------------------

TEST_F(SemiAutoFixture, ClicksCommitTheCurvaturePathHalfAMillimetreShortOfTheClick)
{
    Open();
    // A click beside the stump hits nothing: still no point.
    Click(At(0.0, 5.5f));
    EXPECT_EQ(tool->m_nState, CSemiAutoPLDlg::StateNoPoint);

    // Kept as pixels so that the move, press, release and cursor checks refer to exactly the same
    // place.
    const Pixel first = At(0.0), second = At(50.0);
    Click(first);
    EXPECT_EQ(tool->m_nState, CSemiAutoPLDlg::StateDrawing);
    EXPECT_NEAR(std::hypot(tool->m_fFirstPoint[0], tool->m_fFirstPoint[1]), kPickRadius, 0.02f);
    // The first click sets just the starting point; there is no path to commit yet.
    EXPECT_EQ(tool->m_PrepLine.GetNumPoints(), 0);

    Move(second);
    const int previewPoints = tool->m_Preview.GetNumPoints();
    ASSERT_GT(previewPoints, 10);
    EXPECT_LT(Distance(tool->m_Preview.m_vPoints.front(), tool->m_fFirstPoint), 1e-4f);
    EXPECT_LT(Distance(tool->m_Preview.m_vPoints.back(), tool->m_fMousePoint), 0.05f);
    // The curvature path keeps to the shoulder's edge.
    for (const CORVAPt& p : tool->m_Preview.m_vPoints) {
        EXPECT_NEAR(std::hypot(p.x, p.y), StumpShape::ShoulderRadius, 0.15f);
        EXPECT_NEAR(p.z, StumpShape::ShoulderHeight, 0.15f);
    }

    // Pressed and released separately, because StateClicked and the tracking exist only between
    // the two.
    Press(second);
    EXPECT_EQ(tool->m_nState, CSemiAutoPLDlg::StateClicked);
    EXPECT_TRUE(tool->IsTracking());
    ASSERT_GT(tool->m_PrepLine.GetNumPoints(), 5);
    const CORVAPt& last = tool->m_PrepLine.m_vPoints.back();
    // The last committed point is 0.5 mm back along the path from the click.
    EXPECT_GT(Distance(last, tool->m_fMousePoint), 0.35f);
    // The 0.5 mm is measured along the path, and the straight distance cannot be longer than that.
    // It can be shorter where the path bends, hence the looser lower bound of 0.35.
    EXPECT_LE(Distance(last, tool->m_fMousePoint), 0.5f + 1e-4f);
    EXPECT_LT(Distance(last, tool->m_fSegmentStart), 1e-6f);
    // The single entry is 0, the number of points the line had before this commit.
    EXPECT_EQ(tool->m_UndoCounts, std::vector<int32_t>{0});
    // The rest of the way to the click is the new preview.
    ASSERT_GT(tool->m_Preview.GetNumPoints(), 1);
    EXPECT_LT(Distance(tool->m_Preview.m_vPoints.back(), tool->m_fMousePoint), 0.05f);

    const size_t moves = main().cursorMoves.size();
    Release(second);
    EXPECT_EQ(tool->m_nState, CSemiAutoPLDlg::StateDrawing);
    EXPECT_FALSE(tool->IsTracking());
    ASSERT_EQ(main().cursorMoves.size(), moves + 1);
    // One pixel of slack, since the point is turned back into whole client pixels.
    EXPECT_NEAR(main().cursorMoves.back()[0], second[0], 1);
    EXPECT_NEAR(main().cursorMoves.back()[1], second[1], 1);

    // A click while the preview is 0.5 mm or shorter takes it whole and
    // starts the next segment at the click.
    // (The segment start lies 0.5 mm before the click: the pointer goes
    // halfway back.)
    const Pixel near = At(50.0 - 0.25 / kPickRadius * 180.0 / std::numbers::pi);
    // Arc length divided by radius gives the angle, so this pixel lies about 0.25 mm before the
    // click and about as far past the segment start. That is half the 0.5 mm limit, which leaves
    // room for pixel rounding.
    Move(near);
    CORVAPtCloudFunc func;
    // The false measures the curve as open, without the stretch from its last point back to its
    // first.
    ASSERT_LE(func.GetPolylineLength(tool->m_Preview, false), 0.5f);
    const int before = tool->m_PrepLine.GetNumPoints();
    const int taken = tool->m_Preview.GetNumPoints();
    // Copied before the click, which may write the mouse point again.
    const float mouse[3] = {tool->m_fMousePoint[0], tool->m_fMousePoint[1], tool->m_fMousePoint[2]};
    Click(near);
    // The preview begins at the segment start, which is already the last point of the line, so
    // that point is not added twice. A line of 20 points and a preview of 6 would give 25.
    EXPECT_EQ(tool->m_PrepLine.GetNumPoints(), before + taken - 1);
    EXPECT_EQ(tool->m_Preview.GetNumPoints(), 0);
    EXPECT_LT(Distance(tool->m_fSegmentStart, mouse), 1e-6f);
    // The triangle has to move along with the start position, because the path search takes the
    // two together.
    EXPECT_EQ(tool->m_nSegmentStartTriangle, tool->m_nMouseTriangle);
}

TEST_F(SemiAutoFixture, ShiftClickTakesTheLastSegmentBack)
{
    Open();
    // Nothing committed: nothing happens.
    Click(At(0.0), MouseKeyLeft | MouseKeyShift);
    EXPECT_EQ(tool->m_nState, CSemiAutoPLDlg::StateNoPoint);
    Click(At(0.0));
    // A starting point alone is not a segment: there is nothing to take back, and the drawing goes
    // on from the same point.
    Click(At(0.0), MouseKeyLeft | MouseKeyShift);
    EXPECT_EQ(tool->m_nState, CSemiAutoPLDlg::StateDrawing);
    EXPECT_EQ(tool->m_PrepLine.GetNumPoints(), 0);

    Click(At(60.0));
    // The line's size, start triangle and start position after the first segment are what taking
    // back the second one must restore.
    const int afterFirst = tool->m_PrepLine.GetNumPoints();
    const int startTriangle = tool->m_nSegmentStartTriangle;
    const float start[3] = {tool->m_fSegmentStart[0], tool->m_fSegmentStart[1], tool->m_fSegmentStart[2]};
    Click(At(120.0));
    ASSERT_GT(tool->m_PrepLine.GetNumPoints(), afterFirst);
    // Copied by value, because the Shift click removes this point from the vector and a reference
    // would be left dangling.
    const CORVAPt end = tool->m_PrepLine.m_vPoints.back();
    const size_t moves = main().cursorMoves.size();

    // Clicked at 150 degrees, well away from the segment's end at 120, so the checks below can
    // tell the restored end from the clicked place.
    Click(At(150.0), MouseKeyLeft | MouseKeyShift);
    EXPECT_EQ(tool->m_nState, CSemiAutoPLDlg::StateDrawing);
    EXPECT_EQ(tool->m_PrepLine.GetNumPoints(), afterFirst);
    EXPECT_EQ(tool->m_UndoCounts.size(), 1u);
    EXPECT_EQ(tool->m_nSegmentStartTriangle, startTriangle);
    EXPECT_LT(Distance(tool->m_fSegmentStart, start), 1e-6f);
    // The mouse point is the end of the segment taken back, the pointer goes
    // there, and the preview runs to it again.
    EXPECT_LT(Distance(end, tool->m_fMousePoint), 1e-6f);
    EXPECT_EQ(main().cursorMoves.size(), moves + 1);
    ASSERT_GT(tool->m_Preview.GetNumPoints(), 10);
    EXPECT_LT(Distance(tool->m_Preview.m_vPoints.back(), tool->m_fMousePoint), 0.05f);
    tool->OnCancel();
}

TEST_F(SemiAutoFixture, CtrlGivesThePlainPathInPinkUntilReleased)
{
    constexpr int kSize = 400;
    // The tool's Draw() issues OpenGL calls, which need a current context. Its 400 pixels over 12
    // mm make 0.03 mm per pixel.
    orvena::test::GLContext gl(kSize, kSize);
    ASSERT_TRUE(gl.IsValid()) << gl.Error();
    gl.MakeCurrent();
    Open();
    Click(At(0.0));
    // Across the shoulder's corner: the plain path cuts over the top, the
    // curvature path keeps to the edge.
    Move(At(80.0));
    // Searches the same stretch independently, from the tool's own start and mouse points. The
    // setup is the same for both kinds of path; useCost alone chooses between the weighted path
    // (1) and the plain one (0).
    const auto referencePath = [&](uint8_t useCost) {
        CORVACalcAStar astar;
        astar.Initialize(stump, CORVACalcAStar::costCurvature, 0);
        astar.SelectCurvatureSign(tool->m_nSegmentStartTriangle);
        CObjPtCloud path;
        EXPECT_EQ(astar.FindPath(tool->m_nSegmentStartTriangle, tool->m_fSegmentStart, tool->m_nMouseTriangle,
                                 tool->m_fMousePoint, path, useCost),
                  0);
        return Tags(path);
    };
    const std::vector<int> weighted = Tags(tool->m_Preview);
    EXPECT_EQ(weighted, referencePath(1));

    const auto draw = [&] {
        // The same extent as in colourNear, whose conversion from world to pixel depends on it.
        // The black background cannot pass for either line colour.
        gl.SetupOrtho(-kHalfWidth, kHalfWidth, -kHalfWidth, kHalfWidth);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        tool->Draw();
        glFinish();
    };
    // Whether some pixel around the world point has the colour.
    const auto colourNear = [&](const CORVAPt& p, int r, int g, int b) {
        // Maps -6..6 mm to 0..400 pixels: x = 3 gives 9 / 12 * 400 = 300. No flip in y is needed,
        // as OpenGL counts rows from the bottom.
        const int cx = static_cast<int>((p.x + kHalfWidth) / (2 * kHalfWidth) * kSize);
        const int cy = static_cast<int>((p.y + kHalfWidth) / (2 * kHalfWidth) * kSize);
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const auto c = gl.ReadPixel(cx + dx, cy + dy);
                // The 40 levels of slack allow for blending at the line's edges. Orange and pink
                // differ by 128 in both green and blue, so no pixel can match both.
                if (std::abs(c[0] - r) < 40 && std::abs(c[1] - g) < 40 && std::abs(c[2] - b) < 40)
                    return true;
            }
        return false;
    };
    // Evaluated at each call, since the preview is replaced when Ctrl goes down.
    const auto middle = [&] { return tool->m_Preview.m_vPoints[tool->m_Preview.m_vPoints.size() / 2]; };
    draw();
    EXPECT_TRUE(colourNear(middle(), 255, 128, 0));

    // No mouse move follows, so the key alone must make the tool search the preview again.
    main().OnKeyDown(CSemiAutoPLDlg::KeyControl, 1, 0);
    EXPECT_EQ(tool->m_bUseCurvature, 0);
    const std::vector<int> plain = Tags(tool->m_Preview);
    EXPECT_EQ(plain, referencePath(0));
    // Without a real difference between the two paths, the comparisons with the references could
    // not show that Ctrl has an effect.
    EXPECT_NE(plain, weighted);
    draw();
    EXPECT_TRUE(colourNear(middle(), 255, 0, 128));
    EXPECT_FALSE(colourNear(middle(), 255, 128, 0));

    main().OnKeyUp(CSemiAutoPLDlg::KeyControl, 1, 0);
    EXPECT_EQ(tool->m_bUseCurvature, 1);
    EXPECT_EQ(Tags(tool->m_Preview), weighted);
    tool->OnCancel();
}

// ---- closing -------------------------------------------------------------------------------

TEST_F(SemiAutoFixture, EndingNearTheFirstPointClosesTheLoopThroughABridgeOnTheStump)
{
    Open();
    for (double a : {0.0, 60.0, 120.0, 180.0, 240.0, 300.0})
        Click(At(a));
    // Ending away from the first point: the drawing goes on.
    Move(At(330.0));
    // The same right click that closes the loop further down leaves the tool drawing here, because
    // the mouse is 30 degrees short of the first point.
    RightClick(At(330.0));
    EXPECT_EQ(tool->m_nState, CSemiAutoPLDlg::StateDrawing);
    EXPECT_EQ(main().GetInteractionMode(), 1);
    // Enter before the loop is closed does nothing.
    Key(CSemiAutoPLDlg::KeyEnter);
    EXPECT_FALSE(Ended());
    EXPECT_EQ(Names(), std::vector<std::string>{"Stump/"});

    Move(At(358.0));
    Move(At(0.5));
    // Half a degree on a radius below 5.5 mm is less than 0.05 mm, so the mouse is well inside the
    // distance required here.
    ASSERT_LE(Distance(tool->m_fMousePoint, tool->m_fFirstPoint), 0.2f);
    const int committed = tool->m_PrepLine.GetNumPoints();
    RightClick(At(0.5));
    EXPECT_EQ(tool->m_nState, CSemiAutoPLDlg::StateClosed);
    EXPECT_EQ(td.services.status.Texts(1).back(), CSemiAutoPLDlg::ClosedGuidanceText);
    EXPECT_NE(tool->m_PrepLine.m_cDrawFlags & CObjPtCloud::drawClosed, 0);
    EXPECT_EQ(tool->m_Preview.GetNumPoints(), 0);
    ASSERT_GT(tool->m_PrepLine.GetNumPoints(), committed);
    // The whole loop lies on the shoulder's edge and on the stump, and its
    // last point is within a spacing of the first.
    CORVAPtCloudFunc func;
    // Mean distance between neighbouring points, used below to scale the gap allowed at the seam.
    const float spacing = func.GetPolylineLength(tool->m_PrepLine, false) / tool->m_PrepLine.GetNumPoints();
    for (const CORVAPt& p : tool->m_PrepLine.m_vPoints) {
        EXPECT_NEAR(std::hypot(p.x, p.y), StumpShape::ShoulderRadius, 0.15f);
        EXPECT_LT(DistanceToStump(p), 0.01f);
    }
    const CORVAPt& first = tool->m_PrepLine.m_vPoints.front();
    EXPECT_LT(Distance(tool->m_PrepLine.m_vPoints.back(), &first.x), std::max(2.0f * spacing, 0.25f));
    // Measured as closed this time, so the seam counts too, and compared with the full circle of
    // the shoulder. The slack covers a path that follows mesh edges rather than the exact circle.
    EXPECT_NEAR(func.GetPolylineLength(tool->m_PrepLine, true), 2.0 * std::numbers::pi * StumpShape::ShoulderRadius,
                0.6);

    // A click on the closed loop draws on from the clicked point.
    const int closed = tool->m_PrepLine.GetNumPoints();
    Click(At(90.0));
    EXPECT_EQ(tool->m_nState, CSemiAutoPLDlg::StateDrawing);
    EXPECT_EQ(tool->m_PrepLine.m_cDrawFlags & CObjPtCloud::drawClosed, 0);
    // Drawing on keeps the points already in the line; reopening takes away the closed flag.
    EXPECT_EQ(tool->m_PrepLine.GetNumPoints(), closed);
    EXPECT_EQ(tool->m_Preview.GetNumPoints(), 0);
    EXPECT_LT(Distance(tool->m_fSegmentStart, tool->m_fMousePoint), 1e-6f);
    EXPECT_EQ(main().GetInteractionMode(), 1);
    // and the right button closes the loop again.
    Move(At(45.0));
    Move(At(0.5));
    RightClick(At(0.5));
    EXPECT_EQ(tool->m_nState, CSemiAutoPLDlg::StateClosed);
    tool->OnCancel();
}

TEST_F(SemiAutoFixture, AnEmptyPreviewAtTheEndClosesWithTheMousePoint)
{
    Open();
    for (double a : {0.0, 90.0, 180.0, 270.0})
        Click(At(a));
    // Clicks at the first point until the preview is committed whole.
    const Pixel home = At(0.3);
    // The last quarter click leaves a preview, so the loop is entered. A click on a longer preview
    // stops 0.5 mm short, and the next one takes the short rest whole, which empties the preview.
    // The limit of 6 keeps a tool that never empties it from hanging the test.
    for (int k = 0; k < 6 && tool->m_Preview.GetNumPoints() > 0; ++k)
        Click(home);
    ASSERT_EQ(tool->m_Preview.GetNumPoints(), 0);
    ASSERT_LE(Distance(tool->m_fMousePoint, tool->m_fFirstPoint), 0.2f);
    const int committed = tool->m_PrepLine.GetNumPoints();
    RightClick(home);
    EXPECT_EQ(tool->m_nState, CSemiAutoPLDlg::StateClosed);
    // Equality is allowed: with no preview left, closing need not lengthen the line.
    EXPECT_GE(tool->m_PrepLine.GetNumPoints(), committed);
    EXPECT_LT(Distance(tool->m_PrepLine.m_vPoints.back(), tool->m_fFirstPoint), 0.25f);
    tool->OnCancel();
}

// ---- Enter ---------------------------------------------------------------------------------

// Drawn either way round, the cap is the part above the line.
TEST_F(SemiAutoFixture, EnterClipsTheStumpIntoCapAndJawUnderOneUndoStep)
{
    // The second pass reuses the same document, so it depends on the undo at the end of the first
    // to bring the stump back.
    for (const double turn : {1.0, -1.0}) {
        SCOPED_TRACE(turn > 0 ? "counter-clockwise" : "clockwise");
        Open();
        for (double a : {0.0, 60.0, 120.0, 180.0, 240.0, 300.0})
            Click(At(turn * a));
        Move(At(turn * 2.0));
        Move(At(turn * 0.5));
        RightClick(At(turn * 0.5));
        ASSERT_EQ(tool->m_nState, CSemiAutoPLDlg::StateClosed);
        // Read before Enter, because the jaw's colour is derived from the darkened stump and not
        // from its initial colour.
        const uint32_t darkened = stump->GetColor();
        Key(CSemiAutoPLDlg::KeyEnter);
        ASSERT_TRUE(Ended());
        // The order matters below, where cap, jaw and line are reached by walking from the first
        // object.
        EXPECT_EQ(Names(), (std::vector<std::string>{"Cap/Clipped", "Jaw/Clipped", "Stump/Prepline"}));
        std::string label;
        td.doc.m_Undo.GetLabel(label);
        EXPECT_EQ(label, "Semiautomated Prepline");

        auto* cap = dynamic_cast<CObjTriMesh*>(td.doc.GetObjects().GetFirst());
        ASSERT_NE(cap, nullptr);
        auto* jaw = dynamic_cast<CObjTriMesh*>(cap->GetNext());
        ASSERT_NE(jaw, nullptr);
        auto* line = dynamic_cast<CObjPtCloud*>(jaw->GetNext());
        ASSERT_NE(line, nullptr);
        // The cap is the prepared part above the line, the jaw the root below.
        ASSERT_GT(cap->GetNumTriangles(), 100);
        ASSERT_GT(jaw->GetNumTriangles(), 100);
        // One corner per triangle is compared, with 0.2 mm of slack because the cut follows a
        // drawn line that may stray from the exact shoulder height.
        for (const CORVAMeshTri& t : cap->m_vTriangles)
            ASSERT_GT(cap->m_vPoints[static_cast<size_t>(t.i0)].z, StumpShape::ShoulderHeight - 0.2f);
        for (const CORVAMeshTri& t : jaw->m_vTriangles)
            ASSERT_LT(jaw->m_vPoints[static_cast<size_t>(t.i0)].z, StumpShape::ShoulderHeight + 0.2f);
        // Each colour byte is divided on its own, so no remainder spills into its neighbour: 150,
        // 112 and 75 become 50, 37 and 25.
        const uint32_t third = (((darkened >> 16) & 0xFF) / 3 << 16) | (((darkened >> 8) & 0xFF) / 3 << 8) |
                               ((darkened & 0xFF) / 3);
        EXPECT_EQ(jaw->GetColor(), third);
        EXPECT_EQ(line->GetColor(), 0xFFFFu);
        EXPECT_EQ(line->GetDisplayMode(), 5);
        EXPECT_EQ(line->GetPointSize(), 3.0f);
        EXPECT_EQ(line->m_cDrawFlags, CObjPtCloud::drawClosed | CObjPtCloud::drawSpheres);
        EXPECT_GT(line->GetNumPoints(), 50);

        // A single undo takes away all three results and returns the very same mesh object, with
        // its colour from before the tool darkened it.
        td.doc.m_Undo.Undo();
        EXPECT_EQ(Names(), std::vector<std::string>{"Stump/"});
        EXPECT_EQ(td.doc.GetObjects().GetFirst(), stump);
        EXPECT_EQ(stump->GetColor(), kStumpColour);
    }
}

TEST_F(SemiAutoFixture, AFailedClipAddsOnlyTheLine)
{
    Open();
    DrawAround();
    RightClick(At(0.5));
    ASSERT_EQ(tool->m_nState, CSemiAutoPLDlg::StateClosed);
    // A line far above the stump finds no foot points: the clip fails.
    for (CORVAPt& p : tool->m_PrepLine.m_vPoints)
        p.z += 100.0f;
    // The shifted points are what Enter works on, as the test changes the tool's line in place.
    Key(CSemiAutoPLDlg::KeyEnter);
    ASSERT_TRUE(Ended());
    EXPECT_EQ(Names(), (std::vector<std::string>{"Stump/", "Stump/Prepline"}));
    // The stump stays in the document, and the line comes directly after it.
    const auto* line = dynamic_cast<const CObjPtCloud*>(stump->GetNext());
    ASSERT_NE(line, nullptr);
    // The count shows that the line added to the document has been resampled to the fixed number
    // of points, even though the clip failed.
    EXPECT_EQ(line->GetNumPoints(), CSemiAutoPLDlg::ClipPoints);
    EXPECT_EQ(line->GetColor(), 0xFFFFu);
    EXPECT_EQ(line->m_cDrawFlags, CObjPtCloud::drawClosed | CObjPtCloud::drawSpheres);
    EXPECT_EQ(stump->GetColor(), kStumpColour);
    td.doc.m_Undo.Undo();
    EXPECT_EQ(Names(), std::vector<std::string>{"Stump/"});
}

// ---- the command ---------------------------------------------------------------------------

TEST_F(SemiAutoFixture, TheCommandOpensTheToolOnTheSelectedStumpAndItsResultUndoes)
{
    // Dispatching needs the command's handler registered; it is taken out again at the end so that
    // it does not remain for other tests.
    orvena::analysis::RegisterSemiAutoPLDispatch();
    // A cloud first: nothing opens.
    auto* cloud = new CObjPtCloud;
    const float p[3] = {0.0f, 0.0f, 0.0f};
    cloud->AddPoint(CORVAPt::At(p));
    td.doc.AddObject(nullptr, cloud, 0);
    td.doc.m_Selection1 = {cloud};
    td.doc.m_nCommandId = orvena::analysis::SemiAutomatedPrepLine;
    // Taken after the setup, so that updates caused by adding the cloud do not count.
    int updates = td.views.updates;
    DispatchCommand(&td.doc);
    EXPECT_EQ(td.views.Current(), nullptr);
    // A tool case: it returns without the view update.
    EXPECT_EQ(td.views.updates, updates);

    td.doc.m_Selection1 = {stump};
    td.doc.m_nCommandId = orvena::analysis::SemiAutomatedPrepLine;
    updates = td.views.updates;
    DispatchCommand(&td.doc);
    EXPECT_EQ(td.views.updates, updates + 1) << "the tool's own, as it darkens the stump";
    // The command creates the tool itself, without Open(). Storing it here lets Ended() and the
    // destructor work as in the other tests.
    tool = dynamic_cast<CSemiAutoPLDlg*>(td.views.Current());
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->GetTemplateId(), CInteractionDlg::EmptyTemplate);
    EXPECT_EQ(tool->m_pStump, stump);
    DrawAround();
    RightClick(At(0.5));
    Key(CSemiAutoPLDlg::KeyEnter);
    ASSERT_TRUE(Ended());
    EXPECT_TRUE(td.services.ui.Done());
    // The leading "/" is the unnamed cloud. It stays untouched in first place, both here and after
    // the undo.
    EXPECT_EQ(Names(), (std::vector<std::string>{"/", "Cap/Clipped", "Jaw/Clipped", "Stump/Prepline"}));
    td.doc.m_Undo.Undo();
    EXPECT_EQ(Names(), (std::vector<std::string>{"/", "Stump/"}));
    CORVADispatcher::Unregister(orvena::analysis::SemiAutomatedPrepLine);
}

}   // namespace
