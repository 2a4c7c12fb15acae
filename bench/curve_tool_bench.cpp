// The curve tool's handlers on the lab-size jaw (about 300 k and 1.3 M
// triangles) with the dark contour of the path benchmarks painted into its
// vertex colours, driven headless as the tests drive it: client-pixel events
// into the tool's OnMouseMove, OnLButtonDown and OnLButtonUp through an
// orthographic CPU camera that looks at the wall from outside and above.
//
// - Moves: tray-boundary tools (type 15) draw along the outer fold line in
//   five places of the arch; the pointer moves in 0.5 mm steps along the line
//   and clicks 6 to 20 mm after the last pick. Plane mode ("Colored" off: the
//   wizard's "Ignore Color Marking" on) times the rubber band of each move
//   and the segment each pick projects onto the mesh; path mode times the
//   live path of each move (FindPath, smoothing, feet on the mesh) and the
//   pick that commits a segment. Moves count when the pointer is 5 to 20 mm
//   (path mode: the live path 5 to 20 mm long) from the last pick. A second
//   path-mode stroke per place lets the pointer stray 2 mm below the line.
// - Finished strokes: the closed 150 mm contour (fold lines and the two
//   crossings of the ridge, the view turned with the middle button between
//   picks) drawn ten times per mode; the click near the start closes it
//   and, for type 15, accepts it.
// - Versions and corrections: type -1 (path mode) and type 11 (plane mode)
//   tools draw the contour three times each (the closing click commits a
//   version); on the last curve of type -1 each control point on the outer
//   wall is dragged 15 steps of 3 pixels up the wall, each step timed, and
//   released (a new version); then both correct their curve eight times
//   along the outer wall, the end of each correction timed.
// - Peer: Boost's astar_search on CGAL's Surface_mesh (same weights and
//   heuristic) and CORVACalcAStar alone, on the start and target of every
//   timed path-mode move, best of three each; and on 100 pick pairs 5 to
//   20 mm apart along the line.
//
// Milliseconds, median and 95th percentile. The goals close the output:
// every handler's 95th percentile under 16 ms at 300 k triangles, and a whole
// path-mode move no slower than Boost's A* alone on the same pair (ratio of
// the total times, last line). The program always exits 0.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "BenchSupport.h"
#include "CgalSupport.h"
#include "JawMarking.h"
#include "analysis/curves/CORVACalcAStar.h"
#include "analysis/curves/CPreplineDlg.h"
#include "analysis/curves/CSliderPLFunc.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "support/ToolTestSupport.h"

#if ORVENA_HAVE_CGAL
#include "BoostAStar.h"
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::MeshPick;
using orvena::bench::PickPair;
using orvena::bench::Seconds;

constexpr int kPairs = 100;
constexpr int kRuns = 3;
constexpr int kRegions = 5;
constexpr int kClosedStrokes = 10;
constexpr int kVersionStrokes = 3;
constexpr int kCorrectionsPerPass = 4;
constexpr int kDragSteps = 15;
constexpr int kDragStepPixels = 3;
// The handlers' goal: one frame at 60 Hz.
constexpr double kFrameMs = 16.0;
// The view: 1600 x 1200 pixels over 50 mm, about 0.03 mm per pixel.
constexpr int kWidth = 1600, kHeight = 1200;
constexpr double kHalfWidth = 25.0;
// Pointer steps along the line and the gaps between picks (mm).
constexpr double kMoveStep = 0.5;
// How far below the line the pointer strays in the off-line strokes (mm).
constexpr double kOffLine = 2.0;
constexpr double kPickGaps[] = {20.0, 9.0, 14.0, 6.0, 17.0, 11.0};
constexpr int kGapCount = static_cast<int>(sizeof(kPickGaps) / sizeof(kPickGaps[0]));
// A pick pixel whose ray hits the mesh farther than this from the aimed-at
// point is counted as a miss (mm).
constexpr float kAimTolerance = 0.5f;

// Median and 95th percentile (nearest rank) of samples in milliseconds.
struct Spread {
    double median = -1.0, p95 = -1.0, total = 0.0;
    int count = 0;
};

Spread Summarise(std::vector<double> ms)
{
    Spread s;
    s.count = static_cast<int>(ms.size());
    if (ms.empty())
        return s;
    std::sort(ms.begin(), ms.end());
    s.median = ms[ms.size() / 2];
    s.p95 = ms[static_cast<size_t>(std::ceil(0.95 * static_cast<double>(ms.size()))) - 1];
    for (double v : ms)
        s.total += v;
    return s;
}

// The smallest of kRuns timings of `run`, in milliseconds.
template <class Run>
double BestMs(const Run& run)
{
    double best = 1e30;
    for (int i = 0; i < kRuns; ++i) {
        const auto start = Clock::now();
        run();
        best = std::min(best, 1e3 * Seconds(start));
    }
    return best;
}

template <class Run>
double TimeMs(const Run& run)
{
    const auto start = Clock::now();
    run();
    return 1e3 * Seconds(start);
}

double PolylineLength(const CObjPtCloud& curve, bool closed = false)
{
    CORVAPtCloudFunc func;
    return func.GetPolylineLength(curve, closed);
}

float Distance(const float* a, const float* b)
{
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// ---- the camera ------------------------------------------------------------------------

// An orthographic camera: looking at `centre` from the direction `towardEye`
// with `up` upward on the screen (both in the untilted frame), depth
// -100..100 mm around the centre.
struct Camera {
    double centre[3];
    double towardEye[3];
    double up[3];
};

void Normalise(double* v)
{
    const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int k = 0; k < 3; ++k)
        v[k] /= l;
}

void Look(orvena::test::RecordingView& view, const Camera& camera)
{
    float c[3], e[3], u[3];
    orvena::bench::Tilt(camera.centre, c);
    orvena::bench::Tilt(camera.towardEye, e);
    orvena::bench::Tilt(camera.up, u);
    double z[3] = {e[0], e[1], e[2]}, y[3] = {u[0], u[1], u[2]};
    Normalise(z);
    const double along = y[0] * z[0] + y[1] * z[1] + y[2] * z[2];
    for (int k = 0; k < 3; ++k)
        y[k] -= along * z[k];
    Normalise(y);
    const double x[3] = {y[1] * z[2] - y[2] * z[1], y[2] * z[0] - y[0] * z[2], y[0] * z[1] - y[1] * z[0]};
    const double dot[3] = {x[0] * c[0] + x[1] * c[1] + x[2] * c[2], y[0] * c[0] + y[1] * c[1] + y[2] * c[2],
                           z[0] * c[0] + z[1] * c[1] + z[2] * c[2]};
    const double modelview[16] = {x[0], y[0], z[0], 0, x[1],    y[1],    z[1],    0,
                                  x[2], y[2], z[2], 0, -dot[0], -dot[1], -dot[2], 1};
    const double sx = 1.0 / kHalfWidth, sy = sx * kWidth / kHeight;
    const double projection[16] = {sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, -0.01, 0, 0, 0, 0, 1};
    const int viewport[4] = {0, 0, kWidth, kHeight};
    view.GetOpenGL().SetSceneSize(0.0f, kWidth, kHeight);
    view.SetCamera(modelview, projection, viewport);
}

// The fold line at phi seen from outside the wall (outer) or from inside the
// arch, from 30 or 45 degrees above the horizontal.
Camera WallCamera(double phi, bool outer)
{
    double c[2], t[2], o[2];
    orvena::bench::Arch(phi, c, t, o);
    const double side = outer ? 1.0 : -1.0;
    // From inside the arch the view rises above the other arm.
    const double elevation = (outer ? 30.0 : 45.0) * orvena::bench::kJawPi / 180.0;
    Camera camera{};
    orvena::bench::FoldPoint(phi, outer, camera.centre);
    camera.towardEye[0] = side * o[0] * std::cos(elevation);
    camera.towardEye[1] = side * o[1] * std::cos(elevation);
    camera.towardEye[2] = std::sin(elevation);
    camera.up[2] = 1.0;
    return camera;
}

// From above the ridge, outward on the screen's top.
Camera RidgeCamera(double phi, const float* point)
{
    double c[2], t[2], o[2];
    orvena::bench::Arch(phi, c, t, o);
    Camera camera{};
    CORVAPt p;
    p.x = point[0];
    p.y = point[1];
    p.z = point[2];
    orvena::bench::Untilt(p, camera.centre);
    camera.towardEye[2] = 1.0;
    camera.up[0] = o[0];
    camera.up[1] = o[1];
    return camera;
}

// ---- the marking -------------------------------------------------------------------------

// The outer fold line's point at arc length s (mm from the arch's end), tilted.
void FoldAt(const orvena::bench::FoldArc& arc, double s, float* point)
{
    double q[3];
    orvena::bench::FoldPoint(arc.PhiAt(s), true, q);
    orvena::bench::Tilt(q, point);
}

// The dark vertex of the ridge crossing at phi whose offset from the arch
// centreline is nearest to `offset`, above the fold band.
MeshPick CrossingPick(const CObjTriMesh& jaw, const std::vector<int>& firstTriangle, double phi, double offset)
{
    double c[2], t[2], o[2];
    orvena::bench::Arch(phi, c, t, o);
    int best = -1;
    double bestMiss = 1e30;
    for (size_t v = 0; v < jaw.m_vPoints.size(); ++v) {
        const CORVAPt& p = jaw.m_vPoints[v];
        if (p.colour != orvena::bench::kDark || firstTriangle[v] < 0)
            continue;
        double q[3];
        orvena::bench::Untilt(p, q);
        const double dx = q[0] - c[0], dy = q[1] - c[1];
        if (std::fabs(dx * t[0] + dy * t[1]) > 0.25 || q[2] < orvena::bench::kFoldHeight + 1.0)
            continue;
        const double miss = std::fabs(dx * o[0] + dy * o[1] - offset);
        if (miss < bestMiss) {
            bestMiss = miss;
            best = static_cast<int>(v);
        }
    }
    MeshPick pick{-1, {0.0f, 0.0f, 0.0f}};
    if (best < 0)
        return pick;
    pick.triangle = firstTriangle[static_cast<size_t>(best)];
    jaw.m_vPoints[static_cast<size_t>(best)].GetCoords(pick.point[0], pick.point[1], pick.point[2]);
    return pick;
}

// A point the closed contour's stroke clicks and the camera it is seen with.
struct Stop {
    float point[3];
    Camera camera;
};

// The closed contour as a technician clicks it: the outer fold from
// kPhiStart to kPhiEnd, over the ridge, the inner fold back, over the ridge
// again; the stroke closes at the first stop.
std::vector<Stop> ClickStops(const CObjTriMesh& jaw)
{
    const std::vector<int> firstTriangle = orvena::bench::FirstTriangles(jaw);
    std::vector<Stop> stops;
    const auto fold = [&](const orvena::bench::ContourStop& s) {
        Stop stop{};
        double q[3];
        orvena::bench::FoldPoint(s.phi, s.outer, q);
        const MeshPick pick = orvena::bench::DarkPick(jaw, firstTriangle, q);
        std::copy(pick.point, pick.point + 3, stop.point);
        stop.camera = WallCamera(s.phi, s.outer);
        stops.push_back(stop);
    };
    const auto crossing = [&](double phi, double from) {
        for (double offset : {from * 3.0, 0.0, -from * 3.0}) {
            const MeshPick pick = CrossingPick(jaw, firstTriangle, phi, offset);
            if (pick.triangle < 0)
                continue;
            Stop stop{};
            std::copy(pick.point, pick.point + 3, stop.point);
            stop.camera = RidgeCamera(phi, pick.point);
            stops.push_back(stop);
        }
    };
    const std::vector<orvena::bench::ContourStop> line = orvena::bench::ContourStops(6);
    for (const orvena::bench::ContourStop& s : line)
        if (s.outer)
            fold(s);
    crossing(orvena::bench::kPhiEnd, 1.0);
    for (const orvena::bench::ContourStop& s : line)
        if (!s.outer)
            fold(s);
    crossing(orvena::bench::kPhiStart, -1.0);
    return stops;
}

// ---- the tool ---------------------------------------------------------------------------

// The tool with its ray pick in reach, to aim the clicks.
class BenchTool : public CPreplineDlg {
public:
    using CPreplineDlg::RayPick;
};

// The tray wizard as the tool sees it: the state of "Ignore Color Marking".
class BenchWizard : public CInteractionDlg {
public:
    BenchWizard() : CInteractionDlg(EmptyTemplate) {}
    int GetIgnoreColorMarking() const override { return ignoreColorMarking; }
    int ignoreColorMarking = 0;
};

// What the accepted tray boundaries look like: count, mean length and
// control points, and the largest distance of a point from the mesh.
struct Accepted {
    int curves = 0;
    double length = 0.0, controls = 0.0, offMesh = 0.0, points = 0.0;
    // Two steps of the closing click alone on the accepted curve (best of
    // three): the orientation test CORVAPtCloudFunc::IsCounterClockwiseByArea
    // and CSliderPLFunc::SetCurve, which a version's offset reset runs.
    double orientationMs = 0.0, sliderMs = 0.0;
};

struct Samples {
    std::vector<double> planeMove, planePick, planeUp, planeStroke;
    std::vector<double> pathMove, pathCommit, pathUp, pathStroke;
    std::vector<double> dragStep, dragEnd, planeVersionStroke, pathVersionStroke, planeCorrection, pathCorrection;
    // Start and target of each timed path-mode move.
    std::vector<PickPair> movePairs;
    // The same for the moves with the pointer off the line.
    std::vector<double> pathOffMove;
    std::vector<PickPair> offPairs;
    int misses = 0, closedPlane = 0, closedPath = 0, drags = 0, versions = 0;
    int correctionsTried = 0, correctionsDone = 0;
    Accepted plane, path;
};

// The boundaries the strokes of one mode added to the document, from index
// `first` of the document's "TrayBoundaryCurve" objects on.
Accepted CheckAccepted(CORVADoc& doc, CObjTriMesh& jaw, size_t first)
{
    Accepted a;
    CSliderPLFunc slider;
    slider.SetMesh(&jaw, 1.0f);
    std::vector<CORVAObject*> curves;
    doc.GetObjects().CollectByName("TrayBoundaryCurve", curves);
    const CORVAMeshGrid* grid = jaw.GetMeshGrid(3.0f * jaw.GetAverageEdgeLength());
    for (size_t i = first; i < curves.size(); ++i) {
        const auto* curve = dynamic_cast<const CObjPtCloud*>(curves[i]);
        if (!curve || curve->GetNumPoints() < 2)
            continue;
        ++a.curves;
        a.points += curve->GetNumPoints();
        CORVAPtCloudFunc func;
        a.orientationMs += BestMs([&] { func.IsCounterClockwiseByArea(*curve); });
        CObjPtCloud moved = *curve;
        a.sliderMs += BestMs([&] { slider.SetCurve(&moved, 1); });
        a.length += PolylineLength(*curve, true);
        for (const CORVAPt& p : curve->m_vPoints) {
            a.controls += p.tag >= 0 ? 1 : 0;
            const float q[3] = {p.x, p.y, p.z};
            float u = 0.0f, v = 0.0f, distance = 5.0f;
            int location = 0;
            if (!grid->FindNearestTriangle(q, 5.0f, u, v, distance, location, false))
                distance = 5.0f;
            a.offMesh = std::max(a.offMesh, static_cast<double>(distance));
        }
    }
    if (a.curves > 0) {
        a.length /= a.curves;
        a.controls /= a.curves;
        a.points /= a.curves;
        a.orientationMs /= a.curves;
        a.sliderMs /= a.curves;
    }
    return a;
}

class Driver {
public:
    explicit Driver(CObjTriMesh& jaw) : m_jaw(jaw)
    {
        m_previousDelete = CInteractionDlg::SetDeleteHook([this](CInteractionDlg* t) { m_finished.push_back(t); });
    }
    ~Driver()
    {
        Close();
        DeleteFinished();
        CInteractionDlg::SetDeleteHook(m_previousDelete);
    }
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    orvena::test::RecordingView& View() { return m_tools.views.Main(); }
    CORVADoc& Doc() { return m_tools.doc; }

    BenchTool* Open(int type, bool pathMode)
    {
        Close();
        DeleteFinished();
        m_wizard.ignoreColorMarking = pathMode ? 0 : 1;
        m_tool = new BenchTool;
        m_tool->SetCurveType(type);
        m_tool->m_bFollowRotationCenter = 0;
        m_tool->parentTool = &m_wizard;
        m_tool->SetObjectList({&m_jaw});
        m_tool->Create(CPreplineDlg::TemplateId);
        m_tool->currentView = &View();
        return m_tool;
    }
    bool Ended() const { return std::find(m_finished.begin(), m_finished.end(), m_tool) != m_finished.end(); }
    BenchTool* Tool() { return Ended() ? nullptr : m_tool; }

    // The pixel of a world point; false (a miss) when the pick ray there hits
    // the mesh's front farther than kAimTolerance from it.
    bool Aim(const float* point, std::array<int, 2>& pixel)
    {
        if (!View().GetOpenGL().WorldToClient(point[0], point[1], point[2], pixel[0], pixel[1]) || !Tool())
            return false;
        float hit[3];
        int triangle = -1;
        return m_tool->RayPick(pixel[0], pixel[1], hit, triangle) && Distance(hit, point) < kAimTolerance;
    }

    double Move(const std::array<int, 2>& p, int flags = 0)
    {
        BenchTool* tool = Tool();
        return tool ? TimeMs([&] { tool->OnMouseMove(p[0], p[1], flags); }) : -1.0;
    }
    double Down(const std::array<int, 2>& p)
    {
        BenchTool* tool = Tool();
        return tool ? TimeMs([&] { tool->OnLButtonDown(p[0], p[1], MouseKeyLeft); }) : -1.0;
    }
    double Up(const std::array<int, 2>& p)
    {
        BenchTool* tool = Tool();
        return tool ? TimeMs([&] { tool->OnLButtonUp(p[0], p[1], 0); }) : -1.0;
    }
    // The user turns the view with the middle button held.
    void Turn(const Camera& camera, const float* pointAfter)
    {
        if (!Tool())
            return;
        m_tool->OnMButtonDown(m_last[0], m_last[1], MouseKeyMiddle);
        Look(View(), camera);
        std::array<int, 2> p{};
        View().GetOpenGL().WorldToClient(pointAfter[0], pointAfter[1], pointAfter[2], p[0], p[1]);
        if (Tool())
            m_tool->OnMButtonUp(p[0], p[1], 0);
        m_last = p;
    }
    void Escape()
    {
        if (Tool())
            m_tool->OnKeyDown(CPreplineDlg::KeyEscape, 1, 0);
    }
    void SetLast(const std::array<int, 2>& p) { m_last = p; }
    // Cancel: the tool ends.
    void Close()
    {
        if (Tool())
            m_tool->OnCancel();
    }

private:
    void DeleteFinished()
    {
        for (CInteractionDlg* t : m_finished)
            delete t;
        m_finished.clear();
    }

    CObjTriMesh& m_jaw;
    orvena::test::ToolDocument m_tools;
    BenchWizard m_wizard;
    BenchTool* m_tool = nullptr;
    std::array<int, 2> m_last{0, 0};
    std::vector<CInteractionDlg*> m_finished;
    CInteractionDlg::DeleteHook m_previousDelete;
};

// The start and target of the tool's live path.
PickPair LivePathEnds(const BenchTool& tool)
{
    PickPair pair{};
    pair.from.triangle = tool.m_nStartTriangle;
    std::copy(tool.m_fPathStart, tool.m_fPathStart + 3, pair.from.point);
    pair.to.triangle = tool.m_nTargetTriangle;
    std::copy(tool.m_fPathTarget, tool.m_fPathTarget + 3, pair.to.point);
    return pair;
}

// A type-15 tool looking at the outer wall around arc length `centre`, its
// stroke started with a click on the line at arc length `first`; null (the
// tool ended) when that point cannot be aimed at.
BenchTool* StartWallStroke(Driver& d, const orvena::bench::FoldArc& arc, double centre, double first, bool pathMode,
                           Samples& out)
{
    BenchTool* tool = d.Open(15, pathMode);
    Look(d.View(), WallCamera(arc.PhiAt(centre), true));
    float point[3];
    std::array<int, 2> pixel{};
    FoldAt(arc, first, point);
    if (!d.Aim(point, pixel)) {
        ++out.misses;
        d.Escape();
        return nullptr;
    }
    d.Move(pixel);
    d.Down(pixel);
    d.Up(pixel);
    return tool;
}

// One stroke of type 15 along the outer fold line around arc length
// `centre`, seen from one camera: picks kPickGaps apart, moves every 0.5 mm.
void RegionStroke(Driver& d, const orvena::bench::FoldArc& arc, double centre, bool pathMode, Samples& out)
{
    const double first = centre - 25.0, last = centre + 25.0;
    BenchTool* tool = StartWallStroke(d, arc, centre, first, pathMode, out);
    if (!tool)
        return;
    float point[3];
    std::array<int, 2> pixel{};
    double pick = first;
    for (int gap = 0; pick + kPickGaps[gap % kGapCount] <= last && d.Tool(); ++gap) {
        const double next = pick + kPickGaps[gap % kGapCount];
        for (double s = pick + kMoveStep; s <= next + 1e-9 && d.Tool(); s += kMoveStep) {
            FoldAt(arc, s, point);
            if (!d.Aim(point, pixel)) {
                ++out.misses;
                continue;
            }
            const double ms = d.Move(pixel);
            if (pathMode) {
                const double length = PolylineLength(tool->m_LivePath);
                if (length >= 5.0 && length <= 20.0) {
                    out.pathMove.push_back(ms);
                    out.movePairs.push_back(LivePathEnds(*tool));
                }
            } else if (s - pick >= 5.0 - 1e-9 && s - pick <= 20.0 + 1e-9) {
                out.planeMove.push_back(ms);
            }
        }
        if (!d.Tool())
            break;
        // The click where the pointer stopped.
        (pathMode ? out.pathCommit : out.planePick).push_back(d.Down(pixel));
        (pathMode ? out.pathUp : out.planeUp).push_back(d.Up(pixel));
        pick = next;
    }
    d.Escape();
}

// A path-mode stroke of type 15 whose pointer strays 2 mm below the line
// (towards the lower edge) after a pick on it: the colour weighting then
// pulls the search along the line while the pointer is off it.
void OffLineStroke(Driver& d, const orvena::bench::FoldArc& arc, double centre, Samples& out)
{
    const double first = centre - 10.0;
    BenchTool* tool = StartWallStroke(d, arc, centre, first, true, out);
    if (!tool)
        return;
    float point[3];
    std::array<int, 2> pixel{};
    for (double s = first + 5.0; s <= first + 20.0 + 1e-9 && d.Tool(); s += 1.0) {
        double q[3];
        orvena::bench::FoldPoint(arc.PhiAt(s), true, q);
        q[2] -= kOffLine;
        orvena::bench::Tilt(q, point);
        if (!d.Aim(point, pixel)) {
            ++out.misses;
            continue;
        }
        const double ms = d.Move(pixel);
        const double length = PolylineLength(tool->m_LivePath);
        if (length >= 5.0 && length <= 20.0) {
            out.pathOffMove.push_back(ms);
            out.offPairs.push_back(LivePathEnds(*tool));
        }
    }
    d.Escape();
}

// The closed contour in one stroke: `type` 15 accepts at the closing click,
// type -1 commits a version. Returns whether the stroke closed.
bool ClosedStroke(Driver& d, const std::vector<Stop>& stops, int type, bool pathMode, Samples& out)
{
    BenchTool* tool = d.Open(type, pathMode);
    // The tray boundaries start with "Freehand" pressed; the others idle.
    if (!tool->GetCurveTypeInfo()->acceptsAtStrokeEnd)
        tool->OnFreehand();
    std::array<int, 2> pixel{};
    for (size_t i = 0; i <= stops.size() && d.Tool(); ++i) {
        const Stop& stop = stops[i % stops.size()];
        if (i == 0)
            Look(d.View(), stop.camera);
        else
            d.Turn(stop.camera, stops[i - 1].point);
        // A few moves on the way from the last pick in the new view.
        std::array<int, 2> from{};
        const bool seen = i > 0 && d.View().GetOpenGL().WorldToClient(stops[i - 1].point[0], stops[i - 1].point[1],
                                                                      stops[i - 1].point[2], from[0], from[1]);
        if (!d.Aim(stop.point, pixel)) {
            ++out.misses;
            continue;
        }
        if (seen)
            for (int k = 1; k < 4; ++k)
                d.Move({from[0] + (pixel[0] - from[0]) * k / 4, from[1] + (pixel[1] - from[1]) * k / 4});
        d.Move(pixel);
        d.SetLast(pixel);
        if (i == stops.size()) {
            // Back at the start: this click closes the stroke.
            BenchTool* tool = d.Tool();
            if (!tool || !tool->m_bNearStart)
                break;
            const double ms = d.Down(pixel);
            if (type != 15)
                (pathMode ? out.pathVersionStroke : out.planeVersionStroke).push_back(ms);
            else
                (pathMode ? out.pathStroke : out.planeStroke).push_back(ms);
            d.Up(pixel);
            return true;
        }
        d.Down(pixel);
        d.Up(pixel);
    }
    d.Escape();
    return false;
}

// Drags every control point of the tool's curve that lies on the outer wall.
void DragControlPoints(Driver& d, Samples& out)
{
    BenchTool* tool = d.Tool();
    if (!tool || !tool->m_pWorkingCurve)
        return;
    std::vector<std::array<float, 3>> controls;
    for (const CORVAPt& p : tool->m_pWorkingCurve->m_vPoints) {
        double q[3];
        orvena::bench::Untilt(p, q);
        if (p.tag >= 0 && std::fabs(q[2] - orvena::bench::kFoldHeight) < 1.0 &&
            (q[0] / orvena::bench::kArchA) * (q[0] / orvena::bench::kArchA) +
                    (q[1] / orvena::bench::kArchB) * (q[1] / orvena::bench::kArchB) >
                1.0)
            controls.push_back({p.x, p.y, p.z});
    }
    for (const auto& c : controls) {
        tool = d.Tool();
        if (!tool)
            return;
        CORVAPt p;
        p.x = c[0];
        p.y = c[1];
        p.z = c[2];
        double q[3];
        orvena::bench::Untilt(p, q);
        Look(d.View(), WallCamera(std::atan2(q[0] / orvena::bench::kArchA, q[1] / orvena::bench::kArchB), true));
        std::array<int, 2> pixel{};
        if (!d.Aim(c.data(), pixel)) {
            ++out.misses;
            continue;
        }
        // Hover selects the control point; the press starts the drag.
        d.Move(pixel);
        d.Down(pixel);
        for (int k = 1; k <= kDragSteps; ++k)
            out.dragStep.push_back(d.Move({pixel[0], pixel[1] - k * kDragStepPixels}, MouseKeyLeft));
        out.dragEnd.push_back(d.Up({pixel[0], pixel[1] - kDragSteps * kDragStepPixels}));
        ++out.drags;
    }
    if (d.Tool())
        out.versions = static_cast<int>(d.Tool()->m_Versions.size());
}

// Corrections of the tool's closed curve on the outer wall: from the curve
// 12 mm along it to the curve again, through two picks 1.5 mm below the line
// (path mode with Ctrl held, so that the plain shortest path leaves the
// line); the view's end of the interaction mode finishes each (timed).
void Corrections(Driver& d, const orvena::bench::FoldArc& arc, bool pathMode, std::vector<double>& out,
                 Samples& samples)
{
    const double first = arc.LengthAt(orvena::bench::kPhiStart) + 6.0;
    const double last = arc.LengthAt(orvena::bench::kPhiEnd) - 6.0;
    constexpr double kLength = 12.0, kDrop = 1.5;
    for (int k = 0; k < 2 * kCorrectionsPerPass; ++k) {
        // Two passes over the same stretches.
        const double from = first + (last - kLength - first) * (k % kCorrectionsPerPass) / (kCorrectionsPerPass - 1);
        BenchTool* tool = d.Tool();
        if (!tool || !tool->m_pWorkingCurve || tool->m_pWorkingCurve->GetNumPoints() == 0)
            return;
        ++samples.correctionsTried;
        const size_t versions = tool->m_Versions.size();
        Look(d.View(), WallCamera(arc.PhiAt(from + 0.5 * kLength), true));
        // The curve's points nearest to the line at both ends.
        const auto onCurve = [&](double s, std::array<int, 2>& pixel) {
            float q[3];
            FoldAt(arc, s, q);
            const CORVAPt* best = nullptr;
            float bestDistance = 1e30f;
            for (const CORVAPt& p : tool->m_pWorkingCurve->m_vPoints) {
                const float c[3] = {p.x, p.y, p.z};
                if (Distance(c, q) < bestDistance) {
                    bestDistance = Distance(c, q);
                    best = &p;
                }
            }
            const float c[3] = {best->x, best->y, best->z};
            return d.Aim(c, pixel);
        };
        const auto below = [&](double s, std::array<int, 2>& pixel) {
            double q[3];
            orvena::bench::FoldPoint(arc.PhiAt(s), true, q);
            q[2] -= kDrop;
            float p[3];
            orvena::bench::Tilt(q, p);
            return d.Aim(p, pixel);
        };
        std::array<int, 2> start{}, low1{}, low2{}, end{};
        if (!onCurve(from, start) || !below(from + kLength / 3.0, low1) || !below(from + 2.0 * kLength / 3.0, low2) ||
            !onCurve(from + kLength, end)) {
            ++samples.misses;
            continue;
        }
        tool->OnCorrect();
        if (pathMode)
            tool->OnKeyDown(CPreplineDlg::KeyControl, 1, 0);
        for (const auto& p : {start, low1, low2}) {
            d.Move(p);
            d.Down(p);
            d.Up(p);
        }
        d.Move(end);
        out.push_back(TimeMs([&] { d.View().EndInteractionMode(true); }));
        if (pathMode)
            tool->OnKeyUp(CPreplineDlg::KeyControl, 1, 0);
        if (tool->m_Versions.size() > versions && tool->m_nStrokeState == CPreplineDlg::StateIdle)
            ++samples.correctionsDone;
        else
            d.Escape();
    }
}

// ---- the peers ---------------------------------------------------------------------------

// Picks on the outer fold line 5 to 20 mm apart along it: from = where the
// live path starts, to = the pointer.
std::vector<PickPair> MakeLinePairs(const CObjTriMesh& jaw)
{
    const std::vector<int> firstTriangle = orvena::bench::FirstTriangles(jaw);
    std::vector<PickPair> pairs;
    for (const orvena::bench::FoldSpan& span : orvena::bench::FoldSpans(kPairs, 5.0, 20.0)) {
        double a[3], b[3];
        orvena::bench::FoldPoint(span.phiFrom, true, a);
        orvena::bench::FoldPoint(span.phiTo, true, b);
        pairs.push_back(
            {orvena::bench::DarkPick(jaw, firstTriangle, a), orvena::bench::DarkPick(jaw, firstTriangle, b)});
    }
    return pairs;
}

struct SearchFigures {
    Spread ours, boost;
    double oursLength = 0.0, boostLength = 0.0;
    bool peer = false;
};

// FindPath + ResetSearch with the colour cost and, when CGAL is there,
// Boost's A* on each pair.
SearchFigures RunSearches(CObjTriMesh& jaw, const std::vector<PickPair>& pairs)
{
    SearchFigures f;
    if (pairs.empty())
        return f;
    CORVACalcAStar astar;
    astar.Initialize(&jaw, CORVACalcAStar::costColour, 0);
    std::vector<double> ours, peer;
    CObjPtCloud path;
    for (const PickPair& pair : pairs) {
        astar.SelectCurvatureSign(pair.from.triangle);
        ours.push_back(BestMs([&] {
            path.Clear();
            astar.FindPath(pair.from.triangle, pair.from.point, pair.to.triangle, pair.to.point, path, 1);
            astar.ResetSearch();
        }));
        f.oursLength += PolylineLength(path);
    }
    f.ours = Summarise(ours);
#if ORVENA_HAVE_CGAL
    int refused = 0;
    const orvena::bench::SurfaceMesh sm = orvena::bench::ToSurfaceMesh<orvena::bench::SurfaceMesh>(jaw, &refused);
    if (refused) {
        std::printf("  CGAL Surface_mesh rejected %d faces: no peer\n", refused);
        return f;
    }
    orvena::bench::BoostMeshPaths boost(jaw, sm, astar.m_vCosts.data());
    for (const PickPair& pair : pairs) {
        double length = -1.0;
        peer.push_back(BestMs([&] { length = boost.AStar(pair, true); }));
        f.boostLength += std::max(length, 0.0);
    }
    f.boost = Summarise(peer);
    f.peer = true;
#endif
    return f;
}

// ---- one jaw size --------------------------------------------------------------------------

struct Handler {
    const char* label;
    Spread spread;
};

struct SizeFigures {
    int triangles = 0;
    std::vector<Handler> handlers;
    SearchFigures linePairs, movePairs, offPairs;
    Samples samples;
    double peakMb = 0.0;
};

void Progress(const char* what) { std::fprintf(stderr, "[%.0f MB] %s\n", orvena::bench::PeakMb(), what); }

SizeFigures RunSize(int triangles)
{
    SizeFigures f;
    CObjTriMesh jaw = orvena::bench::MakeJaw(triangles);
    orvena::bench::PaintContour(jaw);
    jaw.SetName("WorkModel");
    f.triangles = jaw.GetNumTriangles();

    Progress("path search on pairs along the line");
    f.linePairs = RunSearches(jaw, MakeLinePairs(jaw));

    Samples& s = f.samples;
    {
        Driver d(jaw);
        const orvena::bench::FoldArc arc;
        for (bool pathMode : {false, true}) {
            Progress(pathMode ? "path-mode moves and commits" : "plane-mode moves and picks");
            for (int r = 0; r < kRegions; ++r) {
                const double centre = 35.0 + (arc.Total() - 70.0) * r / (kRegions - 1);
                RegionStroke(d, arc, centre, pathMode, s);
                if (pathMode)
                    OffLineStroke(d, arc, centre, s);
            }
        }
        const std::vector<Stop> stops = ClickStops(jaw);
        for (bool pathMode : {false, true}) {
            Progress(pathMode ? "closed strokes, path mode" : "closed strokes, plane mode");
            std::vector<CORVAObject*> before;
            d.Doc().GetObjects().CollectByName("TrayBoundaryCurve", before);
            for (int k = 0; k < kClosedStrokes; ++k)
                if (ClosedStroke(d, stops, 15, pathMode, s))
                    ++(pathMode ? s.closedPath : s.closedPlane);
            (pathMode ? s.path : s.plane) = CheckAccepted(d.Doc(), jaw, before.size());
        }
        Progress("control-point drags");
        // Three closed curves per type (each a new tool); the last one is
        // dragged and corrected.
        bool closed = false;
        for (int k = 0; k < kVersionStrokes; ++k)
            closed = ClosedStroke(d, stops, -1, true, s);
        if (closed) {
            DragControlPoints(d, s);
            Progress("path-mode corrections");
            Corrections(d, arc, true, s.pathCorrection, s);
        }
        Progress("plane-mode corrections");
        for (int k = 0; k < kVersionStrokes; ++k)
            closed = ClosedStroke(d, stops, 11, false, s);
        if (closed)
            Corrections(d, arc, false, s.planeCorrection, s);
        d.Close();
    }
    Progress("peers on the moves' pairs");
    f.movePairs = RunSearches(jaw, s.movePairs);
    f.offPairs = RunSearches(jaw, s.offPairs);

    f.handlers = {
        {"plane mode: move (rubber band), 5-20 mm", Summarise(s.planeMove)},
        {"plane mode: pick (segment onto the mesh)", Summarise(s.planePick)},
        {"plane mode: button up (anchor, pointer)", Summarise(s.planeUp)},
        {"plane mode: closing click, type 15 (accept)", Summarise(s.planeStroke)},
        {"plane mode: closing click, type 11 (version)", Summarise(s.planeVersionStroke)},
        {"plane mode: end of a correction (type 11)", Summarise(s.planeCorrection)},
        {"path mode: move (live path 5-20 mm)", Summarise(s.pathMove)},
        {"path mode: move 2 mm below the line (5-20 mm)", Summarise(s.pathOffMove)},
        {"path mode: pick committing a segment", Summarise(s.pathCommit)},
        {"path mode: button up (pointer)", Summarise(s.pathUp)},
        {"path mode: closing click, type 15 (accept)", Summarise(s.pathStroke)},
        {"path mode: closing click, type -1 (version)", Summarise(s.pathVersionStroke)},
        {"path mode: end of a correction (type -1)", Summarise(s.pathCorrection)},
        {"control point: drag step", Summarise(s.dragStep)},
        {"control point: release (new version)", Summarise(s.dragEnd)},
    };
    f.peakMb = orvena::bench::PeakMb();
    return f;
}

void PrintSpread(const char* label, const Spread& s)
{
    if (s.count == 0)
        std::printf("  %-46s not measured\n", label);
    else
        std::printf("  %-46s median %8.3f ms, p95 %8.3f ms (%d samples)\n", label, s.median, s.p95, s.count);
}

void PrintSearches(const char* what, const SearchFigures& f)
{
    if (f.ours.count == 0)
        return;
    std::printf("  %s (%d pairs):\n", what, f.ours.count);
    PrintSpread("  CORVACalcAStar FindPath+ResetSearch", f.ours);
    std::printf("  %-46s mean length %.2f mm\n", "", f.oursLength / f.ours.count);
    if (f.peer) {
        PrintSpread("  Boost astar_search", f.boost);
        std::printf("  %-46s mean length %.2f mm\n", "", f.boostLength / f.boost.count);
    }
}

}   // namespace

int main()
{
    ScopedLoggingOff quiet(GetMonitor());
    std::vector<SizeFigures> all;
    for (int size : {orvena::bench::kJawTriangles, orvena::bench::kLargeJawTriangles}) {
        const SizeFigures f = RunSize(size);
        std::printf("jaw %d triangles, view 0.03 mm per pixel\n", f.triangles);
        for (const Handler& h : f.handlers)
            PrintSpread(h.label, h.spread);
        std::printf(
            "  closed strokes: %d of %d in plane mode, %d of %d in path mode; %d control points dragged "
            "(%d versions); %d of %d corrections replaced their stretch; %d aimed points missed\n",
            f.samples.closedPlane, kClosedStrokes, f.samples.closedPath, kClosedStrokes, f.samples.drags,
            f.samples.versions, f.samples.correctionsDone, f.samples.correctionsTried, f.samples.misses);
        for (const auto& [mode, a] : {std::pair{"plane", &f.samples.plane}, std::pair{"path", &f.samples.path}})
            std::printf(
                "  accepted in %s mode: %d \"TrayBoundaryCurve\", mean %.1f mm, %.0f points, %.1f control "
                "points, all within %.3f mm of the mesh; alone on them: orientation test %.3f ms, "
                "CSliderPLFunc::SetCurve %.3f ms\n",
                mode, a->curves, a->length, a->points, a->controls, a->offMesh, a->orientationMs, a->sliderMs);
        PrintSearches("search alone on the timed path-mode moves' start and target", f.movePairs);
        PrintSearches("the same for the moves 2 mm below the line", f.offPairs);
        PrintSearches("search alone on pick pairs 5-20 mm apart along the line", f.linePairs);
        std::printf("  peak memory %.0f MB\n", f.peakMb);
        std::fflush(stdout);
        all.push_back(f);
    }

    std::printf("goals: every handler's p95 under %.0f ms at %d triangles\n", kFrameMs, all.front().triangles);
    for (const Handler& h : all.front().handlers) {
        if (h.spread.count == 0)
            std::printf("  NOT MEASURED %s\n", h.label);
        else
            std::printf("  %s %s: p95 %.3f ms\n", h.spread.p95 < kFrameMs ? "PASS" : "FAIL", h.label, h.spread.p95);
    }
    std::printf("ratios (whole path-mode move / Boost A* alone on the same pairs, total time; goal <= 1.0):\n");
    const auto ratio = [](const SizeFigures& f, const std::vector<double>& moves, const SearchFigures& peer,
                          const char* what) {
        const Spread move = Summarise(moves);
        if (peer.peer && peer.boost.total > 0.0)
            std::printf("  %d triangles, %s: %.3f (medians %.3f)\n", f.triangles, what, move.total / peer.boost.total,
                        move.median / peer.boost.median);
        else
            std::printf("  %d triangles, %s: no peer\n", f.triangles, what);
    };
    for (const SizeFigures& f : all)
        ratio(f, f.samples.pathOffMove, f.offPairs, "pointer 2 mm below the line");
    for (const SizeFigures& f : all)
        ratio(f, f.samples.pathMove, f.movePairs, "along the line");
    return 0;
}
