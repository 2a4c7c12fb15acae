// Paths and the sideways slider on the lab-size jaw (about 300 k and 1.3 M
// triangles) with a dark contour painted into its vertex colours.
//
// FindPath for 100 pick pairs 5 to 40 mm apart, without (use cost 0) and with
// the colour cost (use cost 1), each search followed by ResetSearch, against
// Boost's astar_search and dijkstra_shortest_paths (stopped by a visitor at
// the first goal corner) on CGAL's Surface_mesh with the same edge weights
// and heuristic. CGAL's Surface_mesh_shortest_path gives the exact geodesic
// lengths of the same pairs for reference. Then CSliderPLFunc::SetCurve and
// Move on a closed 150 mm boundary drawn along the dark line. Every timing is
// the best of a few runs; the ratios close the output.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "CgalSupport.h"
#include "JawMarking.h"
#include "analysis/curves/CORVACalcAStar.h"
#include "analysis/curves/CSliderPLFunc.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "pointcloud/CORVAPtCloudFunc.h"

#if ORVENA_HAVE_CGAL
#include <CGAL/Surface_mesh_shortest_path.h>

#include "BoostAStar.h"
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;
using Pick = orvena::bench::MeshPick;
using Pair = orvena::bench::PickPair;

// Also the divisor of the mean lengths and of the time per path.
constexpr int kPairs = 100;
constexpr int kRuns = 3;
// The exact geodesics take minutes and gigabytes on large parts of the jaw:
// pairs whose part has more triangles are skipped, and the pairs done within
// the seconds given per jaw size are reported.
constexpr double kGeodesicBudget = 60.0;
// Compared with the triangles left after cropping to the pair's surroundings, not with the size of
// the whole jaw.
constexpr int kMaxGeodesicTriangles = 40000;

// Progress on stderr, so that a long run shows where it is.
void Progress(const char* what) { std::fprintf(stderr, "[%.0f MB] %s\n", orvena::bench::PeakMb(), what); }

// `run` is called several times, so a lambda that adds up lengths has to set its sums to zero at
// its start.
double Best(const std::function<void()>& run) { return orvena::bench::BestSeconds(kRuns, run); }

// The picks lie at triangle centroids, which ExactGeodesic depends on when it places its end
// points.
std::vector<Pair> MakePairs(const CObjTriMesh& jaw) { return orvena::bench::CentroidPairs(jaw, kPairs); }

double PolylineLength(const CObjPtCloud& curve, bool closed)
{
    double length = 0.0;
    const auto& p = curve.m_vPoints;
    // A closed curve gets one more segment, from the last point back to the first: four points
    // give three segments open and four closed, the last with i = 4 and index 4 % 4 = 0. An empty
    // closed curve never enters the loop, so there is no modulo by zero.
    for (size_t i = 1; i < p.size() + (closed ? 1 : 0); ++i) {
        const CORVAPt &a = p[i - 1], &b = p[i % p.size()];
        length += std::sqrt(double(b.x - a.x) * (b.x - a.x) + double(b.y - a.y) * (b.y - a.y) +
                            double(b.z - a.z) * (b.z - a.z));
    }
    return length;
}

// The closed contour as the curve tool draws it: picks along the dark line,
// joined by weighted A* paths, resampled every 0.5 mm, a control point every
// 10 mm.
CObjPtCloud DrawContour(CObjTriMesh& jaw, CORVACalcAStar& astar)
{
    // Made once and shared by all picks along the contour.
    const std::vector<int> firstTriangle = orvena::bench::FirstTriangles(jaw);
    std::vector<Pick> picks;
    for (const orvena::bench::ContourStop& stop : orvena::bench::ContourStops(6)) {
        double q[3];
        orvena::bench::FoldPoint(stop.phi, stop.outer, q);
        picks.push_back(orvena::bench::DarkPick(jaw, firstTriangle, q));
    }
    CObjPtCloud raw, piece;
    for (size_t i = 0; i < picks.size(); ++i) {
        // The modulo joins the last pick to the first, which closes the contour.
        const Pick &a = picks[i], &b = picks[(i + 1) % picks.size()];
        piece.Clear();
        // Chosen anew for each leg from its start triangle, before the search that uses it.
        astar.SelectCurvatureSign(a.triangle);
        // Use cost 1 brings in the colour cost, so the leg is drawn towards the painted line
        // instead of taking the shortest way.
        astar.FindPath(a.triangle, a.point, b.triangle, b.point, piece, 1);
        // Every FindPath here is followed by a reset, so that the next leg starts with a clean
        // search state.
        astar.ResetSearch();
        // Written as k + 1 < size because the size is unsigned: size - 1 would wrap round for an
        // empty piece, while this form adds nothing.
        for (size_t k = (raw.GetNumPoints() > 0 ? 1 : 0); k + 1 < piece.m_vPoints.size(); ++k)
            raw.AddPoint(piece.m_vPoints[k]);
    }
    raw.ComputeBoundingBox();
    CObjPtCloud contour;
    CORVAPtCloudFunc func;
    func.ResampleClosedPolylineBySpacing(raw, contour, 0.5f, -1);
    // Every 20th point becomes a control point, numbered from 0, and the others get -1. At 0.5 mm
    // spacing that is one every 10 mm: point 40 gets tag 2, point 41 gets -1, and a contour of 300
    // points has 15 controls.
    for (size_t i = 0; i < contour.m_vPoints.size(); ++i)
        contour.m_vPoints[i].tag = i % 20 == 0 ? static_cast<int32_t>(i / 20) : -1;
    contour.ComputeBoundingBox();
    return contour;
}

// Times are seconds for all pairs together and lengths are sums over the pairs; PrintPaths divides
// both by kPairs. The peer fields have a meaning only when `peer` is true.
struct PathFigures {
    double ours = 0.0, boostAStar = 0.0, boostDijkstra = 0.0;
    double oursLength = 0.0, boostLength = 0.0, dijkstraLength = 0.0;
    std::vector<double> pairLengths;   // our path of each pair
    bool peer = false;
};

#if ORVENA_HAVE_CGAL
using orvena::bench::Kernel;
using orvena::bench::SurfaceMesh;

// The exact geodesic between the two picks (triangle centroids) by CGAL's
// Surface_mesh_shortest_path, on the part of the jaw that can hold it: every
// point of a path of length L from a to b has |p - a| + |p - b| <= L, so with
// our vertex path as L the triangles with a corner inside that ellipsoid
// (widened by 1 mm for the triangle size) contain the geodesic.
double ExactGeodesic(const CObjTriMesh& jaw, const Pair& pair, double bound)
{
    // Sum of the distances from a point to the two picks, the quantity that the ellipsoid limits.
    const auto sum = [&pair](const CORVAPt& p) {
        const auto d = [&p](const float* a) {
            return std::sqrt(double(p.x - a[0]) * (p.x - a[0]) + double(p.y - a[1]) * (p.y - a[1]) +
                             double(p.z - a[2]) * (p.z - a[2]));
        };
        return d(pair.from.point) + d(pair.to.point);
    };
    std::vector<uint8_t> inside(jaw.m_vPoints.size());
    for (size_t v = 0; v < jaw.m_vPoints.size(); ++v)
        inside[v] = sum(jaw.m_vPoints[v]) <= bound + 1.0 ? 1 : 0;
    // Counted before anything is built, so that a pair with too large a part costs just two passes
    // over the jaw. The -1 tells the caller that the pair was skipped.
    int cropped = 0;
    for (const CORVAMeshTri& tri : jaw.m_vTriangles)
        cropped += inside[static_cast<size_t>(tri.i0)] || inside[static_cast<size_t>(tri.i1)] ||
                           inside[static_cast<size_t>(tri.i2)]
                       ? 1
                       : 0;
    if (cropped > kMaxGeodesicTriangles)
        return -1.0;
    SurfaceMesh part;
    // Index of each jaw vertex in the cropped mesh, or -1 while it has not been added.
    std::vector<int> map(jaw.m_vPoints.size(), -1);
    SurfaceMesh::Face_index from, to;
    for (int t = 0; t < jaw.GetNumTriangles(); ++t) {
        const CORVAMeshTri& tri = jaw.m_vTriangles[static_cast<size_t>(t)];
        // The triangles of the two picks are kept even when no corner lies inside, since `from`
        // and `to` would otherwise stay unset.
        if (!inside[static_cast<size_t>(tri.i0)] && !inside[static_cast<size_t>(tri.i1)] &&
            !inside[static_cast<size_t>(tri.i2)] && t != pair.from.triangle && t != pair.to.triangle)
            continue;
        SurfaceMesh::Vertex_index corners[3];
        for (int k = 0; k < 3; ++k) {
            // A reference into the map, so assigning m below also records the new vertex for later
            // triangles that share it.
            int& m = map[static_cast<size_t>(tri.Corner(k))];
            if (m < 0) {
                const CORVAPt& p = jaw.m_vPoints[static_cast<size_t>(tri.Corner(k))];
                m = static_cast<int>(part.add_vertex(Kernel::Point_3(p.x, p.y, p.z)).idx());
            }
            corners[k] = SurfaceMesh::Vertex_index(static_cast<uint32_t>(m));
        }
        const SurfaceMesh::Face_index face = part.add_face(corners[0], corners[1], corners[2]);
        if (t == pair.from.triangle)
            from = face;
        if (t == pair.to.triangle)
            to = face;
    }
    using Traits = CGAL::Surface_mesh_shortest_path_traits<Kernel, SurfaceMesh>;
    using ShortestPath = CGAL::Surface_mesh_shortest_path<Traits>;
    // Created once all faces are in, because it works on the mesh it is given and does not take a
    // copy.
    ShortestPath shortest(part);
    // Equal weights place the end points at the triangle centroids, where the picks are.
    const Traits::Barycentric_coordinates centre = {{1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0}};
    // The source is put at `to` and the distance asked from `from`. The length is the same in both
    // directions, so the choice does not change the result.
    shortest.add_source_point(to, centre);
    return shortest.shortest_distance_to_source_points(from, centre).first;
}
#endif

// Runs all pairs with one cost setting, first with our search and then, if `sm` is given, with the
// two Boost searches on the same pairs. It leaves the curvature sign of `astar` at 1.
PathFigures RunPaths(CObjTriMesh& jaw, CORVACalcAStar& astar, const std::vector<Pair>& pairs, uint8_t useCost
#if ORVENA_HAVE_CGAL
                     ,
                     const SurfaceMesh* sm
#endif
)
{
    PathFigures figures;
    CObjPtCloud curve;
    // One fixed sign for all pairs, unlike DrawContour, which selects it for each leg.
    astar.m_cCurvatureSign = 1;
    // The sums start again in each repetition, so after Best they hold the lengths of the last run
    // and not three times the total.
    figures.ours = Best([&] {
        figures.oursLength = 0.0;
        figures.pairLengths.clear();
        for (const Pair& pair : pairs) {
            curve.Clear();
            astar.FindPath(pair.from.triangle, pair.from.point, pair.to.triangle, pair.to.point, curve, useCost);
            // Part of the timed work, since no further search can be made without it.
            astar.ResetSearch();
            figures.pairLengths.push_back(PolylineLength(curve, false));
            figures.oursLength += figures.pairLengths.back();
        }
    });
#if ORVENA_HAVE_CGAL
    // A null mesh means that the jaw could not be carried over to CGAL whole; the peer figures
    // then stay 0.
    if (sm) {
        figures.peer = true;
        // Takes our cost table, so that both sides weigh the edges by the same values. It is set
        // up outside Best and therefore not timed.
        orvena::bench::BoostMeshPaths peer(jaw, *sm, astar.m_vCosts.data());
        double length = 0.0;
        figures.boostAStar = Best([&] {
            length = 0.0;
            for (const Pair& pair : pairs) {
                // A negative length stands for a pair without a path and is left out of the sum.
                const double found = peer.AStar(pair, useCost == 1);
                if (found >= 0.0)
                    length += found;
            }
        });
        // Copied before the Dijkstra runs, which use the same variable for their own sum.
        figures.boostLength = length;
        figures.boostDijkstra = Best([&] {
            length = 0.0;
            for (const Pair& pair : pairs) {
                const double found = peer.Dijkstra(pair, useCost == 1);
                if (found >= 0.0)
                    length += found;
            }
        });
        figures.dijkstraLength = length;
    }
#endif
    return figures;
}

// Times are in seconds and lengths in millimetres. geodesicOurs adds up our lengths over just
// those pairs that have an exact geodesic, so that it can be set against geodesicLength.
struct SizeFigures {
    int triangles = 0;
    PathFigures plain, weighted;
    double geodesicLength = -1.0, geodesicSeconds = 0.0, geodesicOurs = 0.0;
    int geodesicPairs = 0, geodesicSkipped = 0;
    double contourLength = 0.0;
    int contourPoints = 0, contourControls = 0, movedControls = 0;
    double setMesh = 0.0, setCurve = 0.0, moveMean = 0.0, moveMax = 0.0;
    double movedLengthIn = 0.0, movedLengthOut = 0.0;
    double peakMb = 0.0;
};

SizeFigures RunSize(int triangles)
{
    SizeFigures f;
    CObjTriMesh jaw = orvena::bench::MakeJaw(triangles);
    // Must come before astar.Initialize, which is asked for costs from the vertex colours.
    orvena::bench::PaintContour(jaw);
    f.triangles = jaw.GetNumTriangles();
    const std::vector<Pair> pairs = MakePairs(jaw);

    CORVACalcAStar astar;
    astar.Initialize(&jaw, CORVACalcAStar::costColour, 0);
#if ORVENA_HAVE_CGAL
    int failedFaces = 0;
    const SurfaceMesh sm = orvena::bench::ToSurfaceMesh<SurfaceMesh>(jaw, &failedFaces);
    // With even one face rejected the two graphs would differ and the lengths could not be
    // compared, so the peer is dropped altogether.
    const SurfaceMesh* peer = failedFaces == 0 ? &sm : nullptr;
    if (failedFaces)
        std::printf("  CGAL Surface_mesh rejected %d faces: no peer\n", failedFaces);
    Progress("paths, use cost 0");
    f.plain = RunPaths(jaw, astar, pairs, 0, peer);
    Progress("paths, use cost 1");
    f.weighted = RunPaths(jaw, astar, pairs, 1, peer);
    Progress("geodesics");
    if (peer) {
        const auto start = Clock::now();
        double total = 0.0, ours = 0.0;
        // The budget is looked at before a pair is started, so the last pair may run past it.
        for (int i = 0; i < kPairs && Seconds(start) < kGeodesicBudget; ++i) {
            const Pair& pair = pairs[static_cast<size_t>(i)];
            // The unweighted path is the right bound: it runs over the surface between the same
            // two picks, so the geodesic cannot be longer. pairLengths has the same order as
            // `pairs`, which lets one index serve both.
            const double geodesic = ExactGeodesic(jaw, pair, f.plain.pairLengths[static_cast<size_t>(i)]);
            if (geodesic < 0.0) {
                // Skipped pairs enter neither of the two sums.
                ++f.geodesicSkipped;
                continue;
            }
            total += geodesic;
            ours += f.plain.pairLengths[static_cast<size_t>(i)];
            ++f.geodesicPairs;
            Progress("geodesic pair done");
        }
        f.geodesicOurs = ours;
        f.geodesicSeconds = Seconds(start);
        f.geodesicLength = total;
    }
#else
    f.plain = RunPaths(jaw, astar, pairs, 0);
    f.weighted = RunPaths(jaw, astar, pairs, 1);
#endif

    Progress("contour");
    CObjPtCloud contour = DrawContour(jaw, astar);
    Progress("slider");
    f.contourLength = PolylineLength(contour, true);
    f.contourPoints = contour.GetNumPoints();
    // A tag of 0 or more marks a control point, as set in DrawContour.
    for (const CORVAPt& p : contour.m_vPoints)
        f.contourControls += p.tag >= 0 ? 1 : 0;

    CSliderPLFunc slider;
    // The grid is deleted before each SetMesh, so that no run finds the one left by the run
    // before.
    f.setMesh = Best([&] {
        jaw.DeleteMeshGrid();
        slider.SetMesh(&jaw, 1.0f);
    });
    // The slider is given a pointer to this curve and moves its points in place, so it has to
    // outlive all the Move calls below.
    CObjPtCloud working = contour;
    f.setCurve = Best([&] {
        // Puts the untouched contour back, so that each SetCurve starts from the same points.
        working = contour;
        slider.SetCurve(&working, 1);
    });
    // A slider drag: 41 positions from +1 to -1 mm.
    constexpr int kSteps = 41;
    double sum = 0.0, worst = 0.0;
    for (int run = 0; run < kRuns; ++run)
        for (int s = 0; s < kSteps; ++s) {
            // Step 0 gives +1 mm, step 20 gives 0 and step 40 gives -1 mm, 0.05 mm apart.
            const float offset = 1.0f - 2.0f * static_cast<float>(s) / (kSteps - 1);
            const auto start = Clock::now();
            slider.Move(offset);
            const double t = Seconds(start);
            sum += t;
            worst = std::max(worst, t);
        }
    // The mean over all 3 x 41 = 123 moves, and the maximum is the slowest single one among them;
    // neither is a best of runs.
    f.moveMean = sum / (kRuns * kSteps);
    f.moveMax = worst;
    // The lengths at +0.5 and -0.5 mm are read from `working` after each move. The control points
    // are counted at +0.5 mm, before the second move changes the curve again, and can be compared
    // with contourControls.
    slider.Move(0.5f);
    f.movedLengthIn = PolylineLength(working, true);
    for (const CORVAPt& p : working.m_vPoints)
        f.movedControls += p.tag >= 0 ? 1 : 0;
    slider.Move(-0.5f);
    f.movedLengthOut = PolylineLength(working, true);
    f.peakMb = orvena::bench::PeakMb();
    return f;
}

// With 100 pairs done in 0.25 s this prints 400.0 paths/s and 2.500 ms each.
void PrintPaths(const char* label, const PathFigures& p)
{
    std::printf("  %s: FindPath+ResetSearch %.1f paths/s (%.3f ms each), mean length %.2f mm\n", label, kPairs / p.ours,
                1e3 * p.ours / kPairs, p.oursLength / kPairs);
    if (p.peer) {
        std::printf("  %s: Boost astar_search %.1f paths/s, mean length %.2f mm\n", label, kPairs / p.boostAStar,
                    p.boostLength / kPairs);
        std::printf("  %s: Boost dijkstra_shortest_paths (early exit) %.1f paths/s, mean length %.2f mm\n", label,
                    kPairs / p.boostDijkstra, p.dijkstraLength / kPairs);
    }
}

}   // namespace

int main()
{
    // Has to be a named object: it works until main ends, while an unnamed temporary would be gone
    // after this line.
    ScopedLoggingOff quiet(GetMonitor());
    std::vector<SizeFigures> all;
    for (int size : {orvena::bench::kJawTriangles, orvena::bench::kLargeJawTriangles}) {
        const SizeFigures f = RunSize(size);
        std::printf("jaw %d triangles, %d pick pairs 5-40 mm apart\n", f.triangles, kPairs);
        PrintPaths("use cost 0", f.plain);
        PrintPaths("use cost 1", f.weighted);
        // Guards the divisions by the pair count, which is 0 without CGAL, without a peer mesh, or
        // when every pair tried was skipped. The ratio is at best 1, since a path along the edges
        // cannot be shorter than the geodesic.
        if (f.geodesicPairs > 0)
            std::printf(
                "  CGAL Surface_mesh_shortest_path: exact geodesics of %d pairs (%.1f s; %d pairs skipped, "
                "part above %d triangles): mean %.2f mm, our vertex paths %.2f mm, ratio %.3f\n",
                f.geodesicPairs, f.geodesicSeconds, f.geodesicSkipped, kMaxGeodesicTriangles,
                f.geodesicLength / f.geodesicPairs, f.geodesicOurs / f.geodesicPairs,
                f.geodesicOurs / f.geodesicLength);
        std::printf("  contour along the dark line: %.1f mm, %d points, %d control points\n", f.contourLength,
                    f.contourPoints, f.contourControls);
        std::printf(
            "  CSliderPLFunc: SetMesh %.1f ms, SetCurve %.2f ms, Move mean %.2f ms, max %.2f ms; "
            "+0.5 mm length %.1f mm, -0.5 mm length %.1f mm, %d control points kept\n",
            1e3 * f.setMesh, 1e3 * f.setCurve, 1e3 * f.moveMean, 1e3 * f.moveMax, f.movedLengthIn, f.movedLengthOut,
            f.movedControls);
        std::printf("  peak memory %.0f MB\n", f.peakMb);
        all.push_back(f);
    }
    std::printf(
        "ratios (ours / peer; goals: <= 0.67 against Boost A*, <= 0.33 against Boost Dijkstra, "
        "Move <= 1.0 of 16 ms):\n");
    for (const SizeFigures& f : all) {
        // Pointers to the figures, so that the lists of pair lengths are not copied.
        for (const auto& [label, p] : {std::pair{"use cost 0", &f.plain}, std::pair{"use cost 1", &f.weighted}})
            if (p->peer)
                std::printf("  %d triangles, %s: %.3f of Boost A*, %.3f of Boost Dijkstra\n", f.triangles, label,
                            p->ours / p->boostAStar, p->ours / p->boostDijkstra);
        // The times are in seconds, so a mean of 4 ms prints as 0.250.
        std::printf("  %d triangles: Move %.3f of 16 ms (max %.3f)\n", f.triangles, f.moveMean / 0.016,
                    f.moveMax / 0.016);
    }
    return 0;
}
