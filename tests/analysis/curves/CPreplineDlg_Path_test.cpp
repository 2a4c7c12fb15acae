// Path mode of the curve tool on the synthetic jaw with its dark border line:
// strokes along the colour-weighted shortest paths, commits before each pick,
// closing near the start, Ctrl for the plain path, corrections, taking
// segments back, control points by arc length and picks that add nothing.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "analysis/curves/CPreplineDlg.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVAView.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "support/GLContext.h"
#include "support/KeptFrameCheck.h"
#include "support/SyntheticJaw.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::test::MakeJawContour;
using orvena::test::MakeSyntheticJaw;
using orvena::test::PaintJawBorderLine;
using orvena::test::RecordingView;
using orvena::test::ToolDocument;

constexpr uint32_t kMarking = 0x202020u;
constexpr uint32_t kPlaster = 0xD0D0C0u;
constexpr int kContourPoints = 2000;

// The tool with its path-mode steps in reach.
class PathTool : public CPreplineDlg {
public:
    using CPreplineDlg::AppendPickListToStroke;
    using CPreplineDlg::FindPathCutPoint;
    using CPreplineDlg::GetPickRay;
    using CPreplineDlg::PathStepBack;
    using CPreplineDlg::PointBeforeCurveEnd;
    using CPreplineDlg::RayPick;
    using CPreplineDlg::RecomputeLivePath;
    using CPreplineDlg::SetControlPointsByArcLength;
};

// The tray wizard as the curve tool sees it: it hears the end and leaves the
// colour marking on.
class StubWizard : public CInteractionDlg {
public:
    StubWizard() : CInteractionDlg(EmptyTemplate) {}
    void OnChildToolEnded(int code, int result) override { ended.push_back({code, result}); }
    int GetIgnoreColorMarking() const override { return 0; }
    std::vector<std::array<int, 2>> ended;
};

float Distance(const float* a, const float* b)
{
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

float Distance(const CORVAPt& a, const float* b)
{
    const float p[3] = {a.x, a.y, a.z};
    return Distance(p, b);
}

float Distance(const CORVAPt& a, const CORVAPt& b)
{
    const float q[3] = {b.x, b.y, b.z};
    return Distance(a, q);
}

// Mean distance of the points of a polyline, made dense, from the contour.
float MeanDistanceTo(const CObjPtCloud& polyline, const CObjPtCloud& contour, bool closed)
{
    CORVAPtCloudFunc func;
    CObjPtCloud dense, open = polyline;
    if (closed && polyline.GetNumPoints() > 1)
        open.AddPoint(polyline.m_vPoints.front());
    func.DensifyPolyline(open, dense, 0.2f);
    double sum = 0.0;
    for (const CORVAPt& p : dense.m_vPoints) {
        const float q[3] = {p.x, p.y, p.z};
        sum += func.GetDistanceToPolyline(q, contour, true);
    }
    return dense.GetNumPoints() ? static_cast<float>(sum / dense.GetNumPoints()) : -1.0f;
}

// Distance from the point to the mesh (-1 beyond 5 mm).
float DistanceToMesh(CObjTriMesh& mesh, const CORVAPt& p)
{
    const CORVAMeshGrid* grid = mesh.GetMeshGrid(3.0f * mesh.GetAverageEdgeLength());
    const float q[3] = {p.x, p.y, p.z};
    float s, t, d = -1.0f;
    int location;
    return grid->FindNearestTriangle(q, 5.0f, s, t, d, location, false) ? d : -1.0f;
}

// A jaw of the fast fixtures with the scanner's floating fragment (a
// separate piece no path reaches) and the dark line along the contour, seen
// from above at 0.05 mm per pixel.
struct PathFixture : ::testing::Test {
    PathFixture() : jaw(MakeSyntheticJaw(24000)), contour(MakeJawContour(kContourPoints))
    {
        orvena::test::AddScanDefects(jaw, 0);
        // The line is wider than the vertex spacing, so that it has no gaps.
        PaintJawBorderLine(jaw, contour, 0.7f);
        jaw.SetName("WorkModel");
        main().LookDownZ(0.0f, 18.0f, 40.0f, 1600, 1600);
        previousDelete = CInteractionDlg::SetDeleteHook([this](CInteractionDlg* t) { finished.push_back(t); });
    }
    ~PathFixture() override
    {
        CInteractionDlg::SetDeleteHook(previousDelete);
        for (CInteractionDlg* t : finished)
            delete t;
        if (tool && !toolFinished())
            delete tool;
    }

    RecordingView& main() { return tools.views.Main(); }
    bool toolFinished() const { return std::find(finished.begin(), finished.end(), tool) != finished.end(); }

    PathTool* Open(int type, CInteractionDlg* parent = nullptr)
    {
        tool = new PathTool;
        tool->SetCurveType(type);
        tool->parentTool = parent;
        tool->SetObjectList({&jaw});
        EXPECT_TRUE(tool->Create(CPreplineDlg::TemplateId));
        return tool;
    }

    // The client pixel of a contour point whose pick hits the front of the
    // mesh within 0.5 mm of it; false for points seen from behind.
    bool PixelOf(int index, std::array<int, 2>& pixel)
    {
        const CORVAPt& p = contour.m_vPoints[static_cast<size_t>(index % kContourPoints)];
        if (!main().GetOpenGL().WorldToClient(p.x, p.y, p.z, pixel[0], pixel[1]))
            return false;
        float hit[3];
        int triangle = -1;
        return tool->RayPick(pixel[0], pixel[1], hit, triangle) && Distance(p, hit) < 0.5f;
    }
    // A visible contour point just before the first pick (index 0) along
    // the contour, or else just after it.
    bool NearStartPixel(std::array<int, 2>& pixel)
    {
        for (int index = kContourPoints - 5; index > kContourPoints - 40; --index)
            if (PixelOf(index, pixel))
                return true;
        for (int index = 5; index < 15; ++index)
            if (PixelOf(index, pixel))
                return true;
        return false;
    }
    // Visible contour points near each of the wanted indices.
    std::vector<std::pair<int, std::array<int, 2>>> Picks(const std::vector<int>& wanted)
    {
        std::vector<std::pair<int, std::array<int, 2>>> picks;
        for (int w : wanted)
            for (int d = 0; d < 60; ++d) {
                std::array<int, 2> pixel{};
                if (PixelOf(w + d, pixel)) {
                    picks.push_back({(w + d) % kContourPoints, pixel});
                    break;
                }
            }
        return picks;
    }

    // A freehand stroke of eight picks along the line, closed. Free curves
    // may stay open, so the start never turns green: the end of the view's
    // interaction closes the stroke with a bridge to the start.
    void DrawAlongTheLine()
    {
        tool->OnFreehand();
        const auto picks = Picks({0, 250, 500, 760, 900, 1050, 1700, 1850});
        ASSERT_EQ(picks.size(), 8u);
        for (const auto& p : picks)
            Click(p.second);
        std::array<int, 2> nearStart{};
        ASSERT_TRUE(NearStartPixel(nearStart));
        Move(nearStart);
        EXPECT_EQ(tool->m_bNearStart, 0);
        main().EndInteractionMode(true);
    }

    void Move(const std::array<int, 2>& p) { main().OnMouseMove(p[0], p[1], 0); }
    void Click(const std::array<int, 2>& p, unsigned flags = MouseKeyLeft)
    {
        main().OnMouseMove(p[0], p[1], 0);
        main().OnLButtonDown(p[0], p[1], flags);
        main().OnLButtonUp(p[0], p[1], flags & ~static_cast<unsigned>(MouseKeyLeft));
    }
    // The mesh point under a pixel.
    std::array<float, 3> HitAt(const std::array<int, 2>& p)
    {
        std::array<float, 3> hit{};
        int triangle = -1;
        EXPECT_TRUE(tool->RayPick(p[0], p[1], hit.data(), triangle));
        return hit;
    }

    ToolDocument tools;
    CObjTriMesh jaw;
    CObjPtCloud contour;
    PathTool* tool = nullptr;
    std::vector<CInteractionDlg*> finished;
    CInteractionDlg::DeleteHook previousDelete;
};

// ---- the marking ------------------------------------------------------------------------------

TEST(JawBorderLine, MarksExactlyTheVerticesWithinTheHalfWidthOfTheClosedContour)
{
    CObjTriMesh jaw = MakeSyntheticJaw(6000);
    // A coarse contour: its chords, the closing one included, are what counts.
    const CObjPtCloud contour = MakeJawContour(40);
    PaintJawBorderLine(jaw, contour, 0.8f);
    EXPECT_EQ(jaw.m_bVertexColors, 1);
    CORVAPtCloudFunc func;
    int marked = 0;
    for (const CORVAPt& p : jaw.m_vPoints) {
        const float q[3] = {p.x, p.y, p.z};
        const float d = func.GetDistanceToPolyline(q, contour, true);
        if (std::fabs(d - 0.8f) < 1e-4f)
            continue;
        EXPECT_EQ(p.colour, d < 0.8f ? kMarking : kPlaster) << d;
        marked += p.colour == kMarking;
    }
    EXPECT_GT(marked, 100);
    // No width marks nothing; every vertex is plaster again.
    PaintJawBorderLine(jaw, contour, 0.0f);
    EXPECT_TRUE(
        std::all_of(jaw.m_vPoints.begin(), jaw.m_vPoints.end(), [](const CORVAPt& p) { return p.colour == kPlaster; }));
}

// ---- a tray boundary along the line -----------------------------------------------------------

TEST_F(PathFixture, ATrayBoundaryAlongTheMarkingCommitsBeforeEachPickAndClosesOnTheLine)
{
    StubWizard wizard;
    Open(15, &wizard);
    ASSERT_TRUE(tool->GetWindow()->GetCheck(CPreplineDlg::IdColored) == 1) << "a marked model starts in path mode";
    ASSERT_EQ(tool->m_nStrokeState, CPreplineDlg::StateFreehandArmed);
    const auto picks = Picks({0, 250, 500, 760, 900, 1050, 1700, 1850});
    ASSERT_EQ(picks.size(), 8u);

    Click(picks[0].second);
    EXPECT_EQ(tool->m_nStrokeState, CPreplineDlg::StatePathFreehand);
    EXPECT_EQ(tool->m_bStrokeStarted, 1);
    EXPECT_EQ(tool->m_ProjectedStroke.GetNumPoints(), 0);
    const std::array<float, 3> start = HitAt(picks[0].second);
    EXPECT_LT(Distance(tool->m_fCurveStart, start.data()), 1e-5f);

    for (size_t i = 1; i < picks.size(); ++i) {
        const auto& pixel = picks[i].second;
        Move(pixel);
        ASSERT_GT(tool->m_LivePath.GetNumPoints(), 1) << i;
        const std::array<float, 3> hit = HitAt(pixel);
        EXPECT_LT(Distance(tool->m_LivePath.m_vPoints.back(), hit.data()), 1e-4f)
            << "the live path ends at the pointer";
        const size_t moves = main().cursorMoves.size();
        main().OnLButtonDown(pixel[0], pixel[1], MouseKeyLeft);
        EXPECT_EQ(tool->m_nStrokeState, CPreplineDlg::StatePathFreehandPick);
        EXPECT_EQ(tool->m_bPickInProgress, 1);
        ASSERT_EQ(tool->m_PathSegmentStarts.size(), i);
        // The stroke ends half a millimetre before the pick, along the path.
        const CORVAPt& end = tool->m_ProjectedStroke.m_vPoints.back();
        const float gap = Distance(end, hit.data());
        EXPECT_LE(gap, 0.5f + 1e-4f) << i;
        EXPECT_GT(gap, 0.35f) << i;
        EXPECT_LT(Distance(tool->m_fPathStart, &end.x), 1e-6f) << "the next segment starts there";
        main().OnLButtonUp(pixel[0], pixel[1], 0);
        EXPECT_EQ(tool->m_nStrokeState, CPreplineDlg::StatePathFreehand);
        EXPECT_EQ(tool->m_bPickInProgress, 0);
        ASSERT_EQ(main().cursorMoves.size(), moves + 1) << "the pointer goes onto the pick";
        EXPECT_LE(std::abs(main().cursorMoves.back()[0] - pixel[0]), 1);
        EXPECT_LE(std::abs(main().cursorMoves.back()[1] - pixel[1]), 1);
    }
    // Back near the start the marker turns green, and the press closes.
    std::array<int, 2> nearStart{};
    ASSERT_TRUE(NearStartPixel(nearStart));
    Move(nearStart);
    EXPECT_EQ(tool->m_bNearStart, 1);
    CObjPtCloud chords;
    for (const auto& p : picks) {
        const std::array<float, 3> hit = HitAt(p.second);
        CORVAPt q;
        q.x = hit[0];
        q.y = hit[1];
        q.z = hit[2];
        chords.AddPoint(q);
    }
    main().OnLButtonDown(nearStart[0], nearStart[1], MouseKeyLeft);

    ASSERT_TRUE(toolFinished()) << "a tray boundary accepts its first stroke";
    ASSERT_EQ(wizard.ended.size(), 1u);
    EXPECT_EQ(wizard.ended[0], (std::array<int, 2>{15, 1}));
    CORVAObject* object = tools.doc.GetObjects().FindByName("TrayBoundaryCurve");
    ASSERT_NE(object, nullptr);
    auto* curve = dynamic_cast<CObjPtCloud*>(object);
    ASSERT_NE(curve, nullptr);
    ASSERT_GT(curve->GetNumPoints(), 300);
    EXPECT_NE(curve->m_cDrawFlags & CObjPtCloud::drawClosed, 0);
    CORVAPtCloudFunc func;
    EXPECT_TRUE(func.IsCounterClockwiseByArea(*curve));
    // On the surface, along the line, and far nearer to it than the chords
    // between the picks.
    float worst = 0.0f, sum = 0.0f;
    for (const CORVAPt& p : curve->m_vPoints) {
        const float d = DistanceToMesh(jaw, p);
        ASSERT_GE(d, 0.0f);
        worst = std::max(worst, d);
        sum += d;
    }
    // The smoothing cuts the corners over the ridge a little.
    EXPECT_LT(worst, 0.3f);
    EXPECT_LT(sum / static_cast<float>(curve->GetNumPoints()), 0.05f);
    const float along = MeanDistanceTo(*curve, contour, true);
    const float straight = MeanDistanceTo(chords, contour, true);
    EXPECT_LT(along, 0.4f);
    EXPECT_LT(along, 0.2f * straight) << along << " " << straight;
    const float length = func.GetPolylineLength(*curve, true);
    EXPECT_NEAR(length, func.GetPolylineLength(contour, true), 0.05f * length);
    // One control point per 10 mm, numbered along the curve.
    std::vector<int> tags;
    for (const CORVAPt& p : curve->m_vPoints)
        if (p.tag >= 0)
            tags.push_back(p.tag);
    ASSERT_EQ(static_cast<int>(tags.size()), static_cast<int>(length / 10.0f) + 1);
    for (size_t i = 0; i < tags.size(); ++i)
        EXPECT_EQ(tags[i], static_cast<int>(i));
}

// The start's dot on the model's outline: a click beside it, off the surface,
// still closes the stroke, the dot being within a few pixels on the screen;
// and that click is judged where it lands, with no move just before it.
TEST_F(PathFixture, AClickBesideTheStartsDotOffTheSurfaceClosesTheStroke)
{
    StubWizard wizard;
    Open(15, &wizard);
    // A start on the outline: a contour point with a pixel beside it, within
    // six pixels, whose ray misses the mesh.
    int first = -1;
    std::array<int, 2> beside{};
    for (int index = 0; index < kContourPoints && first < 0; index += 5) {
        std::array<int, 2> pixel{};
        if (!PixelOf(index, pixel))
            continue;
        for (int dx = -6; dx <= 6 && first < 0; ++dx)
            for (int dy = -6; dy <= 6 && first < 0; ++dy) {
                float hit[3];
                int triangle = -1;
                if (dx * dx + dy * dy <= 36 && !tool->RayPick(pixel[0] + dx, pixel[1] + dy, hit, triangle)) {
                    first = index;
                    beside = {pixel[0] + dx, pixel[1] + dy};
                }
            }
    }
    ASSERT_GE(first, 0) << "no contour point on the outline";
    std::vector<int> wanted;
    for (int k = 0; k < 1900; k += 200)
        wanted.push_back(first + k);
    const auto picks = Picks(wanted);
    ASSERT_GE(picks.size(), 6u);
    ASSERT_EQ(picks[0].first, first);
    for (const auto& p : picks)
        Click(p.second);
    ASSERT_FALSE(toolFinished());
    EXPECT_EQ(tool->m_bNearStart, 0);
    main().OnLButtonDown(beside[0], beside[1], MouseKeyLeft);
    ASSERT_TRUE(toolFinished()) << "the click beside the start's dot closes";
    auto* curve = dynamic_cast<CObjPtCloud*>(tools.doc.GetObjects().FindByName("TrayBoundaryCurve"));
    ASSERT_NE(curve, nullptr);
    EXPECT_NE(curve->m_cDrawFlags & CObjPtCloud::drawClosed, 0);
}

// ---- Ctrl, the plain shortest path -----------------------------------------------------------

TEST_F(PathFixture, CtrlTurnsTheColourWeightingOffAtOnceAndReleasingItBringsThePathBack)
{
    Open(15);
    // Over the ridge at the left end the shortest way leaves the line.
    const auto picks = Picks({700, 900});
    ASSERT_EQ(picks.size(), 2u);
    Click(picks[0].second);
    Move(picks[1].second);
    const CObjPtCloud weighted = tool->m_LivePath;
    ASSERT_GT(weighted.GetNumPoints(), 10);
    EXPECT_LT(MeanDistanceTo(weighted, contour, false), 0.4f);
    const int redraws = main().redraws;

    tool->OnKeyDown(CPreplineDlg::KeyControl, 1, 0);
    EXPECT_EQ(tool->m_bUseCost, 0);
    EXPECT_GT(main().redraws, redraws);
    const CObjPtCloud plain = tool->m_LivePath;
    CORVAPtCloudFunc func;
    EXPECT_LT(func.GetPolylineLength(plain, false), func.GetPolylineLength(weighted, false) - 1.0f);
    EXPECT_GT(MeanDistanceTo(plain, contour, false), 1.0f) << "the plain path cuts across";
    // A repeated key-down changes nothing.
    tool->OnKeyDown(CPreplineDlg::KeyControl, 2, 0);
    EXPECT_EQ(tool->m_LivePath.GetNumPoints(), plain.GetNumPoints());

    tool->OnKeyUp(CPreplineDlg::KeyControl, 1, 0);
    EXPECT_EQ(tool->m_bUseCost, 1);
    ASSERT_EQ(tool->m_LivePath.GetNumPoints(), weighted.GetNumPoints());
    for (int i = 0; i < weighted.GetNumPoints(); ++i)
        EXPECT_EQ(Distance(tool->m_LivePath.m_vPoints[static_cast<size_t>(i)],
                           weighted.m_vPoints[static_cast<size_t>(i)]),
                  0.0f);
}

// ---- overlays -------------------------------------------------------------------------------

TEST_F(PathFixture, TheLivePathIsOrangeWithTheWeightingPinkWithoutAndTheStartMarkerTurnsGreen)
{
    // A camera of 0.2 mm per pixel and a frame of the same size.
    constexpr int kSize = 400;
    orvena::test::GLContext gl(kSize, kSize);
    ASSERT_TRUE(gl.IsValid()) << gl.Error();
    gl.MakeCurrent();
    main().LookDownZ(0.0f, 18.0f, 40.0f, kSize, kSize);
    Open(15);
    const auto picks = Picks({700, 900});
    ASSERT_EQ(picks.size(), 2u);
    Click(picks[0].second);
    Move(picks[1].second);
    ASSERT_GT(tool->m_LivePath.GetNumPoints(), 10);

    // The colour class around a world point: 'o' orange, 'p' pink, 'g'
    // green, 'b' blue, '-' none of them.
    const auto classAt = [&](const CORVAPt& p) {
        const int cx = static_cast<int>((p.x + 40.0f) / 80.0f * kSize);
        const int cy = static_cast<int>((p.y + 22.0f) / 80.0f * kSize);
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const auto c = gl.ReadPixel(cx + dx, cy + dy);
                if (c[0] > 200 && c[1] > 90 && c[1] < 170 && c[2] < 60)
                    return 'o';
                if (c[0] > 200 && c[1] < 60 && c[2] > 90 && c[2] < 170)
                    return 'p';
                if (c[1] > 100 && c[1] > 3 * c[2] && c[1] > 3 * c[0])
                    return 'g';
                if (c[2] > 100 && c[2] > 3 * c[1] && c[2] > 3 * c[0])
                    return 'b';
            }
        return '-';
    };
    const auto draw = [&] {
        gl.SetupOrtho(-40.0, 40.0, -22.0, 58.0);
        tool->Draw();
        glFinish();
    };
    const CORVAPt middle = tool->m_LivePath.m_vPoints[static_cast<size_t>(tool->m_LivePath.GetNumPoints() / 2)];
    CORVAPt start;
    start.x = tool->m_fCurveStart[0];
    start.y = tool->m_fCurveStart[1];
    start.z = tool->m_fCurveStart[2];
    draw();
    EXPECT_EQ(classAt(middle), 'o');
    EXPECT_EQ(classAt(start), 'b');

    tool->OnKeyDown(CPreplineDlg::KeyControl, 1, 0);
    const CORVAPt plain = tool->m_LivePath.m_vPoints[static_cast<size_t>(tool->m_LivePath.GetNumPoints() / 2)];
    draw();
    EXPECT_EQ(classAt(plain), 'p');
    tool->OnKeyUp(CPreplineDlg::KeyControl, 1, 0);

    // While the view turns the live path is not drawn.
    tool->m_bOverlaysHidden = 1;
    draw();
    EXPECT_EQ(classAt(middle), '-');
    tool->m_bOverlaysHidden = 0;

    // After a commit, back near the start.
    Click(picks[1].second);
    std::array<int, 2> back{};
    int near = picks[0].first + 3;
    while (near < picks[0].first + 15 && !PixelOf(near, back))
        ++near;
    ASSERT_LT(near, picks[0].first + 15);
    Move(back);
    ASSERT_EQ(tool->m_bNearStart, 1);
    draw();
    EXPECT_EQ(classAt(start), 'g');
}

// The jaw shown in a view of its own that keeps its frame, the tool's: each
// move of a stroke paints the live path and the start's marker over the
// frame, pixel for pixel (colour and depth) as a full render of the state.
TEST_F(PathFixture, EachMoveOfAStrokePaintsOverTheKeptFrameAsAFullRenderWould)
{
    constexpr int kSize = 200;
    orvena::test::GLContext gl(kSize, kSize);
    ASSERT_TRUE(gl.IsValid()) << gl.Error();
    glViewport(0, 0, kSize, kSize);
    tools.app.m_bAxesTriad = 0;
    tools.doc.AddObject(nullptr, new CObjTriMesh(jaw), 0);
    // One camera for all three views: down -z onto 80 mm around (0, 18).
    CORVAView paint(&tools.doc, &tools.app), reference(&tools.doc, &tools.app);
    const float centre[3] = {0.0f, 18.0f, 0.0f};
    for (CORVAView* v : {static_cast<CORVAView*>(&main()), &paint, &reference}) {
        v->GetOpenGL().Resize(kSize, kSize);
        v->GetOpenGL().SetCentreAndRadius(centre, centre, 80.0f, 1.0f);
    }
    paint.SetKeepSceneFrame(true);
    CORVAAfxObject::ScopedOverride record(&tools.doc, &paint, &tools.app);
    // The tool keeps the view it opened in: it goes before that view does,
    // however the test ends.
    struct CloseTheToolFirst {
        PathFixture& f;
        ~CloseTheToolFirst()
        {
            if (f.tool && !f.toolFinished())
                delete f.tool;
            f.tool = nullptr;
        }
    } closeTheToolFirst{*this};
    Open(15);
    paint.SetInteractionElement(tool);
    reference.SetInteractionElement(tool);
    const auto picks = Picks({600, 700, 760, 820, 880});
    ASSERT_EQ(picks.size(), 5u);
    const auto click = [&](const std::array<int, 2>& p) {
        paint.OnMouseMove(p[0], p[1], 0);
        paint.OnLButtonDown(p[0], p[1], MouseKeyLeft);
        paint.OnLButtonUp(p[0], p[1], 0);
    };
    click(picks[0].second);
    paint.OnDraw();
    paint.OnMouseMove(picks[1].second[0], picks[1].second[1], 0);
    const uint64_t first = paint.GetRenderCount();
    paint.OnDraw();
    EXPECT_EQ(paint.GetRenderCount(), first + 1) << "the first move after the pick renders";
    ASSERT_TRUE(paint.HasKeptSceneFrame()) << "and keeps the frame for the moves that follow";
    orvena::test::GLFrame before = gl.ReadFrame();
    for (size_t i = 2; i < picks.size(); ++i) {
        SCOPED_TRACE(i);
        paint.OnMouseMove(picks[i].second[0], picks[i].second[1], 0);
        ASSERT_GT(tool->m_LivePath.GetNumPoints(), 2);
        orvena::test::ExpectOverlayPaintAsFullRender(paint, reference, gl, before);
    }
    // A pick commits the segment: the frame is drawn anew.
    const uint64_t renders = paint.GetRenderCount();
    click(picks.back().second);
    paint.OnDraw();
    EXPECT_EQ(paint.GetRenderCount(), renders + 1);
    paint.SetInteractionElement(nullptr);
    reference.SetInteractionElement(nullptr);
}

// ---- taking segments back --------------------------------------------------------------------

TEST_F(PathFixture, StepBackShowsTheRemovedSegmentAgainAsTheLivePath)
{
    Open(15);
    const auto picks = Picks({0, 120, 240});
    ASSERT_EQ(picks.size(), 3u);
    Click(picks[0].second);
    Click(picks[1].second);
    const int before = tool->m_ProjectedStroke.GetNumPoints();
    const CORVAPt anchor = tool->m_ProjectedStroke.m_vPoints.back();
    Click(picks[2].second);
    ASSERT_EQ(tool->m_PathSegmentStarts.size(), 2u);
    const CObjPtCloud committed = tool->m_ProjectedStroke;
    const CORVAPt end = committed.m_vPoints.back();
    ASSERT_GT(committed.GetNumPoints(), before + 5);

    const size_t moves = main().cursorMoves.size();
    const auto& p = picks[2].second;
    main().OnLButtonDown(p[0], p[1], MouseKeyLeft | MouseKeyShift);
    EXPECT_EQ(tool->m_PathSegmentStarts.size(), 1u);
    EXPECT_EQ(tool->m_StartTriangles.size(), 1u);
    EXPECT_EQ(tool->m_ProjectedStroke.GetNumPoints(), before);
    EXPECT_EQ(tool->m_nStrokeState, CPreplineDlg::StatePathFreehand);
    // The live path runs again from the stroke's end to where the removed part ended.
    ASSERT_GT(tool->m_LivePath.GetNumPoints(), 5);
    EXPECT_LT(Distance(tool->m_LivePath.m_vPoints.front(), tool->m_ProjectedStroke.m_vPoints[before - 1]), 0.05f);
    EXPECT_LT(Distance(tool->m_LivePath.m_vPoints.back(), end), 0.05f);
    EXPECT_LT(Distance(anchor, tool->m_fPathStart), 1e-6f);
    CObjPtCloud removed;
    for (int i = before - 1; i < committed.GetNumPoints(); ++i)
        removed.AddPoint(committed.m_vPoints[static_cast<size_t>(i)]);
    EXPECT_LT(MeanDistanceTo(tool->m_LivePath, removed, false), 0.1f);
    ASSERT_EQ(main().cursorMoves.size(), moves + 1) << "the pointer goes onto the removed part's end";
    int ex = 0, ey = 0;
    main().GetOpenGL().WorldToClient(end.x, end.y, end.z, ex, ey);
    EXPECT_EQ(main().cursorMoves.back(), (std::array<int, 2>{ex, ey}));
    main().OnLButtonUp(p[0], p[1], 0);

    // A double click takes back the remaining segment and then finds none.
    tool->OnLButtonDblClk(MouseKeyLeft, p[0], p[1]);
    EXPECT_TRUE(tool->m_PathSegmentStarts.empty());
    EXPECT_EQ(tool->m_ProjectedStroke.GetNumPoints(), 0);
    EXPECT_EQ(tool->m_nStrokeState, CPreplineDlg::StatePathFreehand);
}

// ---- corrections -----------------------------------------------------------------------------

TEST_F(PathFixture, ACorrectionInAFreeCurveReplacesTheStretchBetweenItsEnds)
{
    Open(-2);
    ASSERT_TRUE(tool->GetWindow()->GetCheck(CPreplineDlg::IdColored) == 1);
    // A closed curve along the whole line first.
    ASSERT_NO_FATAL_FAILURE(DrawAlongTheLine());
    ASSERT_EQ(tool->m_nStrokeState, CPreplineDlg::StateIdle);
    ASSERT_EQ(tool->m_Versions.size(), 2u);
    const CObjPtCloud drawn = *tool->m_pWorkingCurve;
    ASSERT_GT(drawn.GetNumPoints(), 300);

    // Along the outer wall at the front the correction bulges 3 mm down
    // towards the lower edge between two points of the curve.
    tool->OnCorrect();
    EXPECT_EQ(tool->m_bFreehand, 0);
    CORVAPtCloudFunc func;
    const auto onCurve = [&](int index, std::array<int, 2>& pixel) {
        const CORVAPt& c = contour.m_vPoints[static_cast<size_t>(index)];
        const float q[3] = {c.x, c.y, c.z};
        float foot[3];
        func.GetDistanceToPolyline(q, drawn, true, foot);
        main().GetOpenGL().WorldToClient(foot[0], foot[1], foot[2], pixel[0], pixel[1]);
    };
    std::array<int, 2> from{}, to{};
    onCurve(330, from);
    onCurve(470, to);
    Click(from);
    ASSERT_EQ(tool->m_nStrokeState, CPreplineDlg::StatePathCorrection);
    ASSERT_GE(tool->m_nCorrectionStart, 0);
    // Ctrl held: plain shortest paths over two picks 60 pixels (3 mm) inwards
    // from the line, up on the crowns, so that the stroke leaves the line.
    tool->OnKeyDown(CPreplineDlg::KeyControl, 1, 0);
    const std::array<int, 2> low1{(2 * from[0] + to[0]) / 3, (2 * from[1] + to[1]) / 3 + 60};
    const std::array<int, 2> low2{(from[0] + 2 * to[0]) / 3, (from[1] + 2 * to[1]) / 3 + 60};
    const std::array<float, 3> hit1 = HitAt(low1), hit2 = HitAt(low2);
    Click(low1);
    Click(low2);
    EXPECT_EQ(tool->m_nStrokeState, CPreplineDlg::StatePathCorrection);
    EXPECT_EQ(tool->m_PathSegmentStarts.size(), 2u);
    Move(to);
    ASSERT_GT(tool->m_LivePath.GetNumPoints(), 2);
    main().EndInteractionMode(true);
    tool->OnKeyUp(CPreplineDlg::KeyControl, 1, 0);
    ASSERT_EQ(tool->m_nStrokeState, CPreplineDlg::StateIdle);
    ASSERT_EQ(tool->m_Versions.size(), 3u);
    const CObjPtCloud& corrected = *tool->m_pWorkingCurve;
    // The curve now passes by the picks; away from the corrected stretch it
    // is the curve it was.
    const auto nearestTo = [](const CObjPtCloud& c, const std::array<float, 3>& q) {
        float nearest = 1e9f;
        for (const CORVAPt& p : c.m_vPoints)
            nearest = std::min(nearest, Distance(p, q.data()));
        return nearest;
    };
    for (const auto& hit : {hit1, hit2}) {
        EXPECT_LT(nearestTo(corrected, hit), 0.6f);
        EXPECT_GT(nearestTo(drawn, hit), 2.0f);
    }
    for (int index : {0, 1000, 1500}) {
        const CORVAPt& c = contour.m_vPoints[static_cast<size_t>(index)];
        const float q[3] = {c.x, c.y, c.z};
        EXPECT_NEAR(func.GetDistanceToPolyline(q, corrected, true), func.GetDistanceToPolyline(q, drawn, true), 0.3f)
            << index;
    }
    // Up over the crowns and down again: longer, not the short rest of the curve.
    const float longer = func.GetPolylineLength(corrected, true) - func.GetPolylineLength(drawn, true);
    EXPECT_GT(longer, 5.0f);
    EXPECT_LT(longer, 25.0f);
    for (const CORVAPt& p : corrected.m_vPoints)
        ASSERT_GE(DistanceToMesh(jaw, p), 0.0f);
}

TEST_F(PathFixture, ACorrectionEndingOffTheCurveStaysOpenAndEscapeDropsIt)
{
    Open(-2);
    ASSERT_NO_FATAL_FAILURE(DrawAlongTheLine());
    ASSERT_EQ(tool->m_Versions.size(), 2u);
    const CObjPtCloud drawn = *tool->m_pWorkingCurve;

    tool->OnCorrect();
    const auto picks = Picks({250});
    ASSERT_EQ(picks.size(), 1u);
    Click(picks[0].second);
    ASSERT_EQ(tool->m_nStrokeState, CPreplineDlg::StatePathCorrection);
    const std::array<int, 2> off{picks[0].second[0], picks[0].second[1] + 80};
    Click(off);
    Move({off[0] + 40, off[1]});
    const int stroke = tool->m_ProjectedStroke.GetNumPoints();
    ASSERT_GT(stroke, 0);
    tool->OnEnd(true);
    EXPECT_EQ(tool->m_nStrokeState, CPreplineDlg::StatePathCorrection);
    EXPECT_EQ(tool->m_ProjectedStroke.GetNumPoints(), stroke);
    EXPECT_EQ(tool->m_Versions.size(), 2u);
    EXPECT_EQ(main().GetInteractionMode(), 1);

    tool->OnKeyDown(CPreplineDlg::KeyEscape, 1, 0);
    EXPECT_EQ(tool->m_nStrokeState, CPreplineDlg::StateIdle);
    EXPECT_EQ(tool->m_bCorrectionLook, 0);
    EXPECT_EQ(tool->m_ProjectedStroke.GetNumPoints(), 0);
    EXPECT_EQ(tool->m_Versions.size(), 2u);
    ASSERT_EQ(tool->m_pWorkingCurve->GetNumPoints(), drawn.GetNumPoints());
    for (int i = 0; i < drawn.GetNumPoints(); ++i)
        ASSERT_EQ(Distance(tool->m_pWorkingCurve->m_vPoints[static_cast<size_t>(i)],
                           drawn.m_vPoints[static_cast<size_t>(i)]),
                  0.0f);
}

TEST_F(PathFixture, ACorrectionEndedWhereItStartedKeepsTheCurve)
{
    Open(-2);
    ASSERT_NO_FATAL_FAILURE(DrawAlongTheLine());
    const CObjPtCloud drawn = *tool->m_pWorkingCurve;
    tool->OnCorrect();
    const auto picks = Picks({250});
    ASSERT_EQ(picks.size(), 1u);
    Click(picks[0].second);
    ASSERT_EQ(tool->m_nStrokeState, CPreplineDlg::StatePathCorrection);
    EXPECT_EQ(tool->m_ProjectedStroke.GetNumPoints(), 0);
    main().EndInteractionMode(true);
    ASSERT_EQ(tool->m_nStrokeState, CPreplineDlg::StateIdle);
    CORVAPtCloudFunc func;
    EXPECT_NEAR(func.GetPolylineLength(*tool->m_pWorkingCurve, true), func.GetPolylineLength(drawn, true), 1.0f);
    for (int index : {0, 250, 1000}) {
        const CORVAPt& c = contour.m_vPoints[static_cast<size_t>(index)];
        const float q[3] = {c.x, c.y, c.z};
        EXPECT_NEAR(func.GetDistanceToPolyline(q, *tool->m_pWorkingCurve, true),
                    func.GetDistanceToPolyline(q, drawn, true), 0.3f)
            << index;
    }
}

TEST_F(PathFixture, ClosingWithoutALivePathBridgesFromTheLastCommittedPoint)
{
    Open(-2);
    tool->OnFreehand();
    const auto picks = Picks({0, 150, 300});
    ASSERT_EQ(picks.size(), 3u);
    for (const auto& p : picks)
        Click(p.second);
    const CObjPtCloud committed = tool->m_ProjectedStroke;
    // Over the floating fragment no path leads: the live path is empty.
    const float centre[3] = {0.5f * (jaw.m_fBBox[0] + jaw.m_fBBox[1]) + 0.5f,
                             0.5f * (jaw.m_fBBox[2] + jaw.m_fBBox[3]) + 0.5f, jaw.m_fBBox[5]};
    std::array<int, 2> fragment{};
    ASSERT_TRUE(main().GetOpenGL().WorldToClient(centre[0], centre[1], centre[2], fragment[0], fragment[1]));
    Move(fragment);
    ASSERT_EQ(tool->m_LivePath.GetNumPoints(), 0);
    main().EndInteractionMode(true);

    ASSERT_EQ(tool->m_Versions.size(), 2u);
    const CObjPtCloud& curve = *tool->m_pWorkingCurve;
    EXPECT_NE(curve.m_cDrawFlags & CObjPtCloud::drawClosed, 0);
    // The bridge runs straight from the last committed point to the start,
    // at the stroke's spacing.
    const CORVAPt& a = committed.m_vPoints.back();
    const float* b = tool->m_fCurveStart;
    CORVAPtCloudFunc func;
    const float chord = Distance(a, b);
    ASSERT_GT(chord, 20.0f);
    const float spacing = func.GetPolylineLength(committed, false) / static_cast<float>(committed.GetNumPoints());
    EXPECT_GT(curve.GetNumPoints(), committed.GetNumPoints() + static_cast<int>(0.8f * chord / spacing));
    const float mid[3] = {0.5f * (a.x + b[0]), 0.5f * (a.y + b[1]), 0.5f * (a.z + b[2])};
    float nearest = 1e9f;
    for (const CORVAPt& p : curve.m_vPoints)
        nearest = std::min(nearest, Distance(p, mid));
    EXPECT_LT(nearest, spacing);
}

// ---- control points by arc length --------------------------------------------------------------

TEST_F(PathFixture, A45MillimetreCurveGetsControlPointsZeroToFourClosedAndZeroToFiveOpen)
{
    Open(-2);
    // A circle 45 mm round and a straight line 45 mm long, 0.1 mm steps.
    CObjPtCloud circle, line;
    const double radius = 45.0 / (2.0 * 3.14159265358979323846);
    for (int i = 0; i < 450; ++i) {
        CORVAPt p;
        p.x = static_cast<float>(radius * std::cos(i * 2.0 * 3.14159265358979323846 / 450));
        p.y = static_cast<float>(radius * std::sin(i * 2.0 * 3.14159265358979323846 / 450));
        p.tag = 7;
        circle.AddPoint(p);
    }
    for (int i = 0; i <= 450; ++i) {
        CORVAPt p;
        p.x = 0.1f * static_cast<float>(i);
        p.tag = 7;
        line.AddPoint(p);
    }
    const auto tagsOf = [](const CObjPtCloud& c) {
        std::vector<std::pair<int, int>> tags;
        for (int i = 0; i < c.GetNumPoints(); ++i)
            if (c.m_vPoints[static_cast<size_t>(i)].tag >= 0)
                tags.push_back({i, c.m_vPoints[static_cast<size_t>(i)].tag});
        return tags;
    };
    tool->SetControlPointsByArcLength(circle, true);
    const auto closed = tagsOf(circle);
    ASSERT_EQ(closed.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(closed[static_cast<size_t>(i)].second, i);
    EXPECT_EQ(closed[0].first, 1) << "point 1 is the first past arc length 0";
    tool->SetControlPointsByArcLength(line, false);
    const auto open = tagsOf(line);
    ASSERT_EQ(open.size(), 6u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(open[static_cast<size_t>(i)].second, i);
    EXPECT_EQ(open.back().first, 450) << "the last number on the end point";
}

// ---- picks that add nothing ------------------------------------------------------------------

TEST_F(PathFixture, APickBesideTheMeshOrOnABackFaceAddsNothing)
{
    Open(15);
    // Beside the model and on the inside of the front wall, which faces away
    // from the view.
    std::array<int, 2> back{-1, -1};
    const CORVAMeshGrid* grid = jaw.GetMeshGrid(3.0f * jaw.GetAverageEdgeLength());
    for (int y = 0; y < 1600 && back[0] < 0; y += 4)
        for (int x = 700; x < 900 && back[0] < 0; x += 4) {
            float origin[3], direction[3], hit[3];
            int triangle = -1;
            ASSERT_TRUE(tool->GetPickRay(x, y, origin, direction));
            if (grid->IntersectRay(origin, direction, triangle, hit, nullptr) < 0.0f || triangle < 0)
                continue;
            const CORVAMeshTri& t = jaw.m_vTriangles[static_cast<size_t>(triangle)];
            if (t.nx * direction[0] + t.ny * direction[1] + t.nz * direction[2] > 0.1f)
                back = {x, y};
        }
    ASSERT_GE(back[0], 0) << "the front wall's inside is seen from above";
    for (const std::array<int, 2>& pixel : {std::array<int, 2>{5, 5}, back}) {
        float hit[3];
        int triangle = 0;
        EXPECT_FALSE(tool->RayPick(pixel[0], pixel[1], hit, triangle));
        EXPECT_EQ(triangle, -1);
        Click(pixel);
        EXPECT_EQ(tool->m_nStrokeState, CPreplineDlg::StateFreehandArmed);
        EXPECT_EQ(tool->m_bStrokeStarted, 0);
        EXPECT_EQ(tool->m_bPickInProgress, 0);
    }
    // In a stroke, moving there keeps the live path; a click there commits nothing.
    const auto picks = Picks({0, 200});
    ASSERT_EQ(picks.size(), 2u);
    Click(picks[0].second);
    Move(picks[1].second);
    const int live = tool->m_LivePath.GetNumPoints();
    ASSERT_GT(live, 2);
    Move(back);
    EXPECT_EQ(tool->m_LivePath.GetNumPoints(), live);
    Click(back);
    EXPECT_TRUE(tool->m_PathSegmentStarts.empty());
    EXPECT_EQ(tool->m_ProjectedStroke.GetNumPoints(), 0);
}

TEST_F(PathFixture, WithoutAPathToThePointerThePickCommitsNothingAndRestartsThere)
{
    Open(15);
    const auto picks = Picks({0, 150});
    ASSERT_EQ(picks.size(), 2u);
    Click(picks[0].second);
    Click(picks[1].second);
    const int committed = tool->m_ProjectedStroke.GetNumPoints();
    ASSERT_GT(committed, 5);
    // The scanner's fragment floats over the middle of the arch, unconnected.
    const float top = jaw.m_fBBox[5];
    float centre[3] = {0.5f * (jaw.m_fBBox[0] + jaw.m_fBBox[1]) + 0.5f, 0.5f * (jaw.m_fBBox[2] + jaw.m_fBBox[3]) + 0.5f,
                       top};
    std::array<int, 2> fragment{};
    ASSERT_TRUE(main().GetOpenGL().WorldToClient(centre[0], centre[1], centre[2], fragment[0], fragment[1]));
    const std::array<float, 3> hit = HitAt(fragment);
    ASSERT_GT(hit[2], top - 0.01f) << "the pick lands on the fragment";
    Move(fragment);
    EXPECT_EQ(tool->m_LivePath.GetNumPoints(), 0);
    Click(fragment);
    EXPECT_EQ(tool->m_PathSegmentStarts.size(), 2u);
    EXPECT_EQ(tool->m_ProjectedStroke.GetNumPoints(), committed);
    EXPECT_LT(Distance(tool->m_fPathStart, hit.data()), 1e-6f);
    EXPECT_LT(Distance(tool->m_fPathTarget, hit.data()), 1e-6f);
    EXPECT_EQ(tool->m_nStartTriangle, tool->m_nTargetTriangle);
    EXPECT_EQ(tool->m_nStrokeState, CPreplineDlg::StatePathFreehand);
}

TEST_F(PathFixture, StepBackOverSegmentsThatCommittedNothingKeepsThePathEnds)
{
    Open(15);
    const auto picks = Picks({0});
    ASSERT_EQ(picks.size(), 1u);
    Click(picks[0].second);
    // Picks on the unconnected fragment commit no points.
    const float centre[3] = {0.5f * (jaw.m_fBBox[0] + jaw.m_fBBox[1]) + 0.5f,
                             0.5f * (jaw.m_fBBox[2] + jaw.m_fBBox[3]) + 0.5f, jaw.m_fBBox[5]};
    std::array<int, 2> fragment{};
    ASSERT_TRUE(main().GetOpenGL().WorldToClient(centre[0], centre[1], centre[2], fragment[0], fragment[1]));
    Click(fragment);
    ASSERT_EQ(tool->m_PathSegmentStarts.size(), 1u);
    ASSERT_EQ(tool->m_ProjectedStroke.GetNumPoints(), 0);
    float start[3], target[3];
    std::copy(tool->m_fPathStart, tool->m_fPathStart + 3, start);
    std::copy(tool->m_fPathTarget, tool->m_fPathTarget + 3, target);
    main().OnLButtonDown(fragment[0], fragment[1], MouseKeyLeft | MouseKeyShift);
    EXPECT_TRUE(tool->m_PathSegmentStarts.empty());
    EXPECT_TRUE(tool->m_StartTriangles.empty());
    EXPECT_EQ(tool->m_ProjectedStroke.GetNumPoints(), 0);
    EXPECT_EQ(tool->m_nStrokeState, CPreplineDlg::StatePathFreehand);
    EXPECT_EQ(Distance(start, tool->m_fPathStart), 0.0f);
    EXPECT_EQ(Distance(target, tool->m_fPathTarget), 0.0f);
}

// ---- the uncalled steps ------------------------------------------------------------------------

TEST_F(PathFixture, ThePointBeforeTheEndWalksBackAlongTheCurve)
{
    CObjPtCloud curve;
    for (float x : {0.0f, 1.0f, 1.2f, 1.3f}) {
        CORVAPt p;
        p.x = x;
        curve.AddPoint(p);
    }
    float point[3];
    int segment = -2;
    // Row: length, segment, x; -1 beyond the curve's length.
    const struct {
        float length;
        int result, segment;
        float x;
    } rows[] = {{0.05f, 0, 2, 1.25f},
                {0.5f, 0, 0, 0.8f},
                {0.25f, 0, 1, 1.05f},
                {1.3f, -1, -1, 0.0f},
                {2.0f, -1, -1, 0.0f}};
    for (const auto& row : rows) {
        EXPECT_EQ(PathTool::PointBeforeCurveEnd(curve, row.length, point, segment), row.result) << row.length;
        EXPECT_EQ(segment, row.segment) << row.length;
        if (row.result == 0) {
            EXPECT_NEAR(point[0], row.x, 1e-5f) << row.length;
        }
    }

    Open(15);
    int triangle = 0;
    tool->m_LivePath.Clear();
    EXPECT_EQ(tool->FindPathCutPoint(segment, point, triangle), -1) << "no live path";
    EXPECT_EQ(triangle, -1);
    const auto picks = Picks({0, 60});
    ASSERT_EQ(picks.size(), 2u);
    Click(picks[0].second);
    Move(picks[1].second);
    ASSERT_EQ(tool->FindPathCutPoint(segment, point, triangle), 0);
    EXPECT_GE(triangle, 0);
    EXPECT_GE(segment, 0);
    EXPECT_LT(segment, tool->m_LivePath.GetNumPoints() - 1);
    EXPECT_LE(Distance(tool->m_LivePath.m_vPoints.back(), point), 0.5f + 1e-4f);

    // The pick list as one segment: its first point repeats the stroke's end.
    tool->m_ProjectedStroke.Clear();
    tool->m_PathSegmentStarts.clear();
    tool->m_PickList = curve;
    tool->AppendPickListToStroke();
    EXPECT_EQ(tool->m_ProjectedStroke.GetNumPoints(), 4);
    EXPECT_EQ(tool->m_PickList.GetNumPoints(), 0);
    tool->m_PickList = curve;
    tool->AppendPickListToStroke();
    EXPECT_EQ(tool->m_ProjectedStroke.GetNumPoints(), 7);
    EXPECT_EQ(tool->m_PathSegmentStarts, (std::vector<int32_t>{0, 3, 4, 6}));
}

}   // namespace
