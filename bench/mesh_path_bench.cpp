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
#include <limits>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "CgalSupport.h"
#include "analysis/CORVACalcAStar.h"
#include "analysis/CSliderPLFunc.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "pointcloud/CORVAPtCloudFunc.h"

#if ORVENA_HAVE_CGAL
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/Surface_mesh_shortest_path.h>
#include <CGAL/boost/graph/graph_traits_Surface_mesh.h>

#include <boost/graph/astar_search.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>
#include <boost/property_map/property_map.hpp>
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

constexpr int kPairs = 100;
constexpr int kRuns = 3;
// The exact geodesics take minutes and gigabytes on large parts of the jaw:
// pairs whose part has more triangles are skipped, and the pairs done within
// the seconds given per jaw size are reported.
constexpr double kGeodesicBudget = 60.0;
constexpr int kMaxGeodesicTriangles = 40000;
constexpr double kPi = 3.14159265358979323846;
// The jaw generator's frame: tilted 12 degrees about x, arch centreline
// x = 25 sin(phi), y = 38 cos(phi) for |phi| <= 100 degrees.
constexpr double kTilt = 12.0 * kPi / 180.0;
constexpr double kArchA = 25.0, kArchB = 38.0, kPhiMax = 100.0 * kPi / 180.0;
// The fold line: 12 mm above the lower edge, 6.66 mm out from the centreline.
constexpr double kFoldHeight = 12.0, kFoldOffset = 6.66;
// The closed contour: fold lines from kPhiStart to kPhiEnd, crossing the
// ridge at both ends; about 150 mm long.
constexpr double kPhiStart = -kPhiMax + 0.1, kPhiEnd = -0.30;
constexpr uint32_t kDark = 0x202020u, kPlaster = 0xD0D0C0u;

// Progress on stderr, so that a long run shows where it is.
void Progress(const char* what) { std::fprintf(stderr, "[%.0f MB] %s\n", orvena::bench::PeakMb(), what); }

double Best(const std::function<void()>& run)
{
    double best = 1e30;
    for (int i = 0; i < kRuns; ++i) {
        const auto start = Clock::now();
        run();
        best = std::min(best, Seconds(start));
    }
    return best;
}

// Untilted model frame: (x, y', z') with z' the height above the lower edge.
void Untilt(const CORVAPt& p, double* q)
{
    q[0] = p.x;
    q[1] = std::cos(kTilt) * p.y + std::sin(kTilt) * p.z;
    q[2] = -std::sin(kTilt) * p.y + std::cos(kTilt) * p.z;
}

void Tilt(const double* q, float* p)
{
    p[0] = static_cast<float>(q[0]);
    p[1] = static_cast<float>(std::cos(kTilt) * q[1] - std::sin(kTilt) * q[2]);
    p[2] = static_cast<float>(std::sin(kTilt) * q[1] + std::cos(kTilt) * q[2]);
}

// Centreline point, unit tangent and outward unit normal at phi.
void Arch(double phi, double* c, double* t, double* o)
{
    c[0] = kArchA * std::sin(phi);
    c[1] = kArchB * std::cos(phi);
    t[0] = kArchA * std::cos(phi);
    t[1] = -kArchB * std::sin(phi);
    const double l = std::hypot(t[0], t[1]);
    t[0] /= l;
    t[1] /= l;
    o[0] = -t[1];
    o[1] = t[0];
}

// Plaster grey with a 1 mm dark line: the fold on both walls along the whole
// arch and two crossings of the ridge that close the contour.
void PaintContour(CObjTriMesh& jaw)
{
    double c0[2], t0[2], o0[2], c1[2], t1[2], o1[2];
    Arch(kPhiStart, c0, t0, o0);
    Arch(kPhiEnd, c1, t1, o1);
    const auto crossing = [](const double* q, const double* c, const double* t, const double* o) {
        const double dx = q[0] - c[0], dy = q[1] - c[1];
        return std::fabs(dx * t[0] + dy * t[1]) < 0.5 && std::fabs(dx * o[0] + dy * o[1]) < 8.0 &&
               q[2] > kFoldHeight - 0.5;
    };
    for (CORVAPt& p : jaw.m_vPoints) {
        double q[3];
        Untilt(p, q);
        const bool dark = std::fabs(q[2] - kFoldHeight) < 0.5 || crossing(q, c0, t0, o0) || crossing(q, c1, t1, o1);
        p.colour = dark ? kDark : kPlaster;
    }
    jaw.m_bVertexColors = 1;
}

struct Pick {
    int triangle;
    float point[3];
};

struct Pair {
    Pick from, to;
};

// Triangle centroids 5 to 40 mm apart, from a fixed linear congruential
// sequence.
std::vector<Pair> MakePairs(const CObjTriMesh& jaw)
{
    uint32_t state = 2718281u;
    const auto next = [&state](int n) {
        state = state * 1664525u + 1013904223u;
        return static_cast<int>((static_cast<uint64_t>(state >> 4) * static_cast<uint64_t>(n)) >> 28);
    };
    std::vector<Pair> pairs;
    const int triangles = jaw.GetNumTriangles();
    while (static_cast<int>(pairs.size()) < kPairs) {
        Pair pair;
        pair.from.triangle = next(triangles);
        pair.to.triangle = next(triangles);
        jaw.GetTriangleCenter(pair.from.triangle, pair.from.point);
        jaw.GetTriangleCenter(pair.to.triangle, pair.to.point);
        const float d = std::sqrt(std::pow(pair.from.point[0] - pair.to.point[0], 2.0f) +
                                  std::pow(pair.from.point[1] - pair.to.point[1], 2.0f) +
                                  std::pow(pair.from.point[2] - pair.to.point[2], 2.0f));
        if (d >= 5.0f && d <= 40.0f)
            pairs.push_back(pair);
    }
    return pairs;
}

double PolylineLength(const CObjPtCloud& curve, bool closed)
{
    double length = 0.0;
    const auto& p = curve.m_vPoints;
    for (size_t i = 1; i < p.size() + (closed ? 1 : 0); ++i) {
        const CORVAPt &a = p[i - 1], &b = p[i % p.size()];
        length += std::sqrt(double(b.x - a.x) * (b.x - a.x) + double(b.y - a.y) * (b.y - a.y) +
                            double(b.z - a.z) * (b.z - a.z));
    }
    return length;
}

// The nearest dark vertex to a point of the untilted frame, and a triangle
// that uses it.
Pick DarkPick(const CObjTriMesh& jaw, const std::vector<int>& firstTriangle, const double* q)
{
    float target[3];
    Tilt(q, target);
    int best = -1;
    float bestDistance = 1e30f;
    for (size_t v = 0; v < jaw.m_vPoints.size(); ++v) {
        const CORVAPt& p = jaw.m_vPoints[v];
        if (p.colour != kDark || firstTriangle[v] < 0)
            continue;
        const float d = (p.x - target[0]) * (p.x - target[0]) + (p.y - target[1]) * (p.y - target[1]) +
                        (p.z - target[2]) * (p.z - target[2]);
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(v);
        }
    }
    Pick pick;
    pick.triangle = firstTriangle[static_cast<size_t>(best)];
    jaw.m_vPoints[static_cast<size_t>(best)].GetCoords(pick.point[0], pick.point[1], pick.point[2]);
    return pick;
}

// The closed contour as the curve tool draws it: picks along the dark line,
// joined by weighted A* paths, resampled every 0.5 mm, a control point every
// 10 mm.
CObjPtCloud DrawContour(CObjTriMesh& jaw, CORVACalcAStar& astar)
{
    std::vector<int> firstTriangle(jaw.m_vPoints.size(), -1);
    for (int t = 0; t < jaw.GetNumTriangles(); ++t)
        for (int k = 0; k < 3; ++k) {
            int& f = firstTriangle[static_cast<size_t>(jaw.m_vTriangles[static_cast<size_t>(t)].Corner(k))];
            if (f < 0)
                f = t;
        }
    std::vector<Pick> picks;
    constexpr int kAlong = 6;
    for (int side = 0; side < 2; ++side)
        for (int k = 0; k <= kAlong; ++k) {
            const double u = static_cast<double>(k) / kAlong;
            const double phi = side == 0 ? kPhiStart + (kPhiEnd - kPhiStart) * u : kPhiEnd + (kPhiStart - kPhiEnd) * u;
            double c[2], t[2], o[2];
            Arch(phi, c, t, o);
            const double offset = side == 0 ? kFoldOffset : -kFoldOffset;
            const double q[3] = {c[0] + o[0] * offset, c[1] + o[1] * offset, kFoldHeight};
            picks.push_back(DarkPick(jaw, firstTriangle, q));
        }
    CObjPtCloud raw, piece;
    for (size_t i = 0; i < picks.size(); ++i) {
        const Pick &a = picks[i], &b = picks[(i + 1) % picks.size()];
        piece.Clear();
        astar.SelectCurvatureSign(a.triangle);
        astar.FindPath(a.triangle, a.point, b.triangle, b.point, piece, 1);
        astar.ResetSearch();
        for (size_t k = (raw.GetNumPoints() > 0 ? 1 : 0); k + 1 < piece.m_vPoints.size(); ++k)
            raw.AddPoint(piece.m_vPoints[k]);
    }
    raw.ComputeBoundingBox();
    CObjPtCloud contour;
    CORVAPtCloudFunc func;
    func.ResampleClosedPolylineBySpacing(raw, contour, 0.5f, -1);
    for (size_t i = 0; i < contour.m_vPoints.size(); ++i)
        contour.m_vPoints[i].tag = i % 20 == 0 ? static_cast<int32_t>(i / 20) : -1;
    contour.ComputeBoundingBox();
    return contour;
}

struct PathFigures {
    double ours = 0.0, boostAStar = 0.0, boostDijkstra = 0.0;
    double oursLength = 0.0, boostLength = 0.0, dijkstraLength = 0.0;
    std::vector<double> pairLengths;   // our path of each pair
    bool peer = false;
};

#if ORVENA_HAVE_CGAL
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using SurfaceMesh = CGAL::Surface_mesh<Kernel::Point_3>;
using Graph = boost::graph_traits<SurfaceMesh>;
using VertexDescriptor = Graph::vertex_descriptor;
using EdgeDescriptor = Graph::edge_descriptor;

// The edge weights of FindPath, from our single-precision positions: the
// length, or with the cost the length weighted by the vertex entered.
struct WeightMap {
    using key_type = EdgeDescriptor;
    using value_type = float;
    using reference = float;
    using category = boost::readable_property_map_tag;
    const SurfaceMesh* sm;
    const CORVAPt* points;
    const float* costs;
    bool weighted;
};

float get(const WeightMap& map, const EdgeDescriptor& e)
{
    const uint32_t a = source(e, *map.sm).idx(), b = target(e, *map.sm).idx();
    const CORVAPt &p = map.points[a], &q = map.points[b];
    const float dx = q.x - p.x, dy = q.y - p.y, dz = q.z - p.z;
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (!map.weighted)
        return length;
    double factor = std::min(1.0 - static_cast<double>(map.costs[b]), 1.0);
    if (factor < 0.0)
        factor = 0.0;
    return static_cast<float>(factor * 0.9 * length + length * (1.0 - 0.9));
}

struct Heuristic : boost::astar_heuristic<SurfaceMesh, float> {
    const CORVAPt* points;
    float goal[3];
    bool weighted;
    float operator()(VertexDescriptor v) const
    {
        const CORVAPt& p = points[v.idx()];
        const float dx = goal[0] - p.x, dy = goal[1] - p.y, dz = goal[2] - p.z;
        const float h = std::sqrt(dx * dx + dy * dy + dz * dz);
        return weighted ? static_cast<float>(h * (1.0 - 0.9)) : h;
    }
};

struct GoalReached {
    VertexDescriptor vertex;
};

struct AStarGoalVisitor : boost::default_astar_visitor {
    const std::vector<uint8_t>* goal;
    void examine_vertex(VertexDescriptor v, const SurfaceMesh&) const
    {
        if ((*goal)[v.idx()])
            throw GoalReached{v};
    }
};

struct DijkstraGoalVisitor : boost::default_dijkstra_visitor {
    const std::vector<uint8_t>* goal;
    void examine_vertex(VertexDescriptor v, const SurfaceMesh&) const
    {
        if ((*goal)[v.idx()])
            throw GoalReached{v};
    }
};

// Length of the found vertex path from the to point to the goal corner and
// on to the from point, as our curves run.
double PeerPathLength(const std::vector<VertexDescriptor>& predecessor, VertexDescriptor goal, const CObjTriMesh& jaw,
                      const Pair& pair)
{
    const auto dist = [](const float* a, const CORVAPt& b) {
        return std::sqrt(double(b.x - a[0]) * (b.x - a[0]) + double(b.y - a[1]) * (b.y - a[1]) +
                         double(b.z - a[2]) * (b.z - a[2]));
    };
    double length = dist(pair.from.point, jaw.m_vPoints[goal.idx()]);
    VertexDescriptor v = goal;
    while (predecessor[v.idx()] != v) {
        const VertexDescriptor u = predecessor[v.idx()];
        const CORVAPt& p = jaw.m_vPoints[u.idx()];
        const float a[3] = {p.x, p.y, p.z};
        length += dist(a, jaw.m_vPoints[v.idx()]);
        v = u;
    }
    return length + dist(pair.to.point, jaw.m_vPoints[v.idx()]);
}

// The to triangle's corner nearest to the to point: the single source of the
// peers (our search starts at the point itself, through all three corners).
VertexDescriptor PeerStart(const CObjTriMesh& jaw, const Pair& pair)
{
    const CORVAMeshTri& t = jaw.m_vTriangles[static_cast<size_t>(pair.to.triangle)];
    int best = t.i0;
    float bestDistance = 1e30f;
    for (int k = 0; k < 3; ++k) {
        const CORVAPt& p = jaw.m_vPoints[static_cast<size_t>(t.Corner(k))];
        const float d = (p.x - pair.to.point[0]) * (p.x - pair.to.point[0]) +
                        (p.y - pair.to.point[1]) * (p.y - pair.to.point[1]) +
                        (p.z - pair.to.point[2]) * (p.z - pair.to.point[2]);
        if (d < bestDistance) {
            bestDistance = d;
            best = t.Corner(k);
        }
    }
    return VertexDescriptor(static_cast<uint32_t>(best));
}

// The exact geodesic between the two picks (triangle centroids) by CGAL's
// Surface_mesh_shortest_path, on the part of the jaw that can hold it: every
// point of a path of length L from a to b has |p - a| + |p - b| <= L, so with
// our vertex path as L the triangles with a corner inside that ellipsoid
// (widened by 1 mm for the triangle size) contain the geodesic.
double ExactGeodesic(const CObjTriMesh& jaw, const Pair& pair, double bound)
{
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
    int cropped = 0;
    for (const CORVAMeshTri& tri : jaw.m_vTriangles)
        cropped += inside[static_cast<size_t>(tri.i0)] || inside[static_cast<size_t>(tri.i1)] ||
                           inside[static_cast<size_t>(tri.i2)]
                       ? 1
                       : 0;
    if (cropped > kMaxGeodesicTriangles)
        return -1.0;
    SurfaceMesh part;
    std::vector<int> map(jaw.m_vPoints.size(), -1);
    SurfaceMesh::Face_index from, to;
    for (int t = 0; t < jaw.GetNumTriangles(); ++t) {
        const CORVAMeshTri& tri = jaw.m_vTriangles[static_cast<size_t>(t)];
        if (!inside[static_cast<size_t>(tri.i0)] && !inside[static_cast<size_t>(tri.i1)] &&
            !inside[static_cast<size_t>(tri.i2)] && t != pair.from.triangle && t != pair.to.triangle)
            continue;
        SurfaceMesh::Vertex_index corners[3];
        for (int k = 0; k < 3; ++k) {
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
    ShortestPath shortest(part);
    const Traits::Barycentric_coordinates centre = {{1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0}};
    shortest.add_source_point(to, centre);
    return shortest.shortest_distance_to_source_points(from, centre).first;
}
#endif

PathFigures RunPaths(CObjTriMesh& jaw, CORVACalcAStar& astar, const std::vector<Pair>& pairs, uint8_t useCost
#if ORVENA_HAVE_CGAL
                     ,
                     const SurfaceMesh* sm
#endif
)
{
    PathFigures figures;
    CObjPtCloud curve;
    astar.m_cCurvatureSign = 1;
    figures.ours = Best([&] {
        figures.oursLength = 0.0;
        figures.pairLengths.clear();
        for (const Pair& pair : pairs) {
            curve.Clear();
            astar.FindPath(pair.from.triangle, pair.from.point, pair.to.triangle, pair.to.point, curve, useCost);
            astar.ResetSearch();
            figures.pairLengths.push_back(PolylineLength(curve, false));
            figures.oursLength += figures.pairLengths.back();
        }
    });
#if ORVENA_HAVE_CGAL
    if (sm) {
        figures.peer = true;
        const size_t n = jaw.m_vPoints.size();
        std::vector<VertexDescriptor> predecessor(n);
        std::vector<float> distance(n), rank(n);
        std::vector<boost::default_color_type> colour(n);
        std::vector<uint8_t> goal(n, 0);
        const auto index = get(boost::vertex_index, *sm);
        const WeightMap weights{sm, jaw.m_vPoints.data(), astar.m_vCosts.data(), useCost == 1};
        const auto pred = boost::make_iterator_property_map(predecessor.begin(), index);
        const auto dist = boost::make_iterator_property_map(distance.begin(), index);
        const auto cost = boost::make_iterator_property_map(rank.begin(), index);
        const auto col = boost::make_iterator_property_map(colour.begin(), index);
        const auto markGoal = [&](const Pair& pair, uint8_t value) {
            const CORVAMeshTri& t = jaw.m_vTriangles[static_cast<size_t>(pair.from.triangle)];
            goal[static_cast<size_t>(t.i0)] = goal[static_cast<size_t>(t.i1)] = goal[static_cast<size_t>(t.i2)] = value;
        };
        double length = 0.0;
        figures.boostAStar = Best([&] {
            length = 0.0;
            for (const Pair& pair : pairs) {
                markGoal(pair, 1);
                Heuristic heuristic;
                heuristic.points = jaw.m_vPoints.data();
                std::copy(pair.from.point, pair.from.point + 3, heuristic.goal);
                heuristic.weighted = useCost == 1;
                AStarGoalVisitor visitor;
                visitor.goal = &goal;
                try {
                    boost::astar_search(*sm, PeerStart(jaw, pair), heuristic,
                                        boost::weight_map(weights)
                                            .vertex_index_map(index)
                                            .predecessor_map(pred)
                                            .distance_map(dist)
                                            .rank_map(cost)
                                            .color_map(col)
                                            .visitor(visitor)
                                            .distance_compare(std::less<float>())
                                            .distance_combine(std::plus<float>())
                                            .distance_inf(std::numeric_limits<float>::max())
                                            .distance_zero(0.0f));
                } catch (const GoalReached& reached) {
                    length += PeerPathLength(predecessor, reached.vertex, jaw, pair);
                }
                markGoal(pair, 0);
            }
        });
        figures.boostLength = length;
        figures.boostDijkstra = Best([&] {
            length = 0.0;
            for (const Pair& pair : pairs) {
                markGoal(pair, 1);
                DijkstraGoalVisitor visitor;
                visitor.goal = &goal;
                try {
                    boost::dijkstra_shortest_paths(*sm, PeerStart(jaw, pair),
                                                   boost::weight_map(weights)
                                                       .vertex_index_map(index)
                                                       .predecessor_map(pred)
                                                       .distance_map(dist)
                                                       .color_map(col)
                                                       .visitor(visitor));
                } catch (const GoalReached& reached) {
                    length += PeerPathLength(predecessor, reached.vertex, jaw, pair);
                }
                markGoal(pair, 0);
            }
        });
        figures.dijkstraLength = length;
    }
#endif
    return figures;
}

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
    PaintContour(jaw);
    f.triangles = jaw.GetNumTriangles();
    const std::vector<Pair> pairs = MakePairs(jaw);

    CORVACalcAStar astar;
    astar.Initialize(&jaw, CORVACalcAStar::costColour, 0);
#if ORVENA_HAVE_CGAL
    int failedFaces = 0;
    const SurfaceMesh sm = orvena::bench::ToSurfaceMesh<SurfaceMesh>(jaw, &failedFaces);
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
        for (int i = 0; i < kPairs && Seconds(start) < kGeodesicBudget; ++i) {
            const Pair& pair = pairs[static_cast<size_t>(i)];
            const double geodesic = ExactGeodesic(jaw, pair, f.plain.pairLengths[static_cast<size_t>(i)]);
            if (geodesic < 0.0) {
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
    for (const CORVAPt& p : contour.m_vPoints)
        f.contourControls += p.tag >= 0 ? 1 : 0;

    CSliderPLFunc slider;
    f.setMesh = Best([&] {
        jaw.DeleteMeshGrid();
        slider.SetMesh(&jaw, 1.0f);
    });
    CObjPtCloud working = contour;
    f.setCurve = Best([&] {
        working = contour;
        slider.SetCurve(&working, 1);
    });
    // A slider drag: 41 positions from +1 to -1 mm.
    constexpr int kSteps = 41;
    double sum = 0.0, worst = 0.0;
    for (int run = 0; run < kRuns; ++run)
        for (int s = 0; s < kSteps; ++s) {
            const float offset = 1.0f - 2.0f * static_cast<float>(s) / (kSteps - 1);
            const auto start = Clock::now();
            slider.Move(offset);
            const double t = Seconds(start);
            sum += t;
            worst = std::max(worst, t);
        }
    f.moveMean = sum / (kRuns * kSteps);
    f.moveMax = worst;
    slider.Move(0.5f);
    f.movedLengthIn = PolylineLength(working, true);
    for (const CORVAPt& p : working.m_vPoints)
        f.movedControls += p.tag >= 0 ? 1 : 0;
    slider.Move(-0.5f);
    f.movedLengthOut = PolylineLength(working, true);
    f.peakMb = orvena::bench::PeakMb();
    return f;
}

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
    ScopedLoggingOff quiet(GetMonitor());
    std::vector<SizeFigures> all;
    for (int size : {orvena::bench::kJawTriangles, orvena::bench::kLargeJawTriangles}) {
        const SizeFigures f = RunSize(size);
        std::printf("jaw %d triangles, %d pick pairs 5-40 mm apart\n", f.triangles, kPairs);
        PrintPaths("use cost 0", f.plain);
        PrintPaths("use cost 1", f.weighted);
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
        for (const auto& [label, p] : {std::pair{"use cost 0", &f.plain}, std::pair{"use cost 1", &f.weighted}})
            if (p->peer)
                std::printf("  %d triangles, %s: %.3f of Boost A*, %.3f of Boost Dijkstra\n", f.triangles, label,
                            p->ours / p->boostAStar, p->ours / p->boostDijkstra);
        std::printf("  %d triangles: Move %.3f of 16 ms (max %.3f)\n", f.triangles, f.moveMean / 0.016,
                    f.moveMax / 0.016);
    }
    return 0;
}
