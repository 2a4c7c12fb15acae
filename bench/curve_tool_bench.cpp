// The curve tool's handlers on the lab-size jaw (about 300 k and 1.3 M
// triangles) with the dark contour of the path benchmarks painted into its
// vertex colours.
//
// The path search alone first: CORVACalcAStar::FindPath + ResetSearch with
// the colour cost for 100 pick pairs 5 to 20 mm apart along the dark line,
// against Boost's astar_search on CGAL's Surface_mesh with the same weights
// and heuristic on the same pairs (best of three runs per pair). Figures are
// milliseconds, median and 95th percentile over the pairs.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "BenchSupport.h"
#include "CgalSupport.h"
#include "JawMarking.h"
#include "analysis/CORVACalcAStar.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"

#if ORVENA_HAVE_CGAL
#include "BoostAStar.h"
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

constexpr int kPairs = 100;
constexpr int kRuns = 3;
// The handlers' goal: one frame at 60 Hz.
constexpr double kFrameMs = 16.0;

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

// Picks on the outer fold line 5 to 20 mm apart along it: from = where the
// live path starts, to = the pointer.
std::vector<orvena::bench::PickPair> MakeLinePairs(const CObjTriMesh& jaw)
{
    const std::vector<int> firstTriangle = orvena::bench::FirstTriangles(jaw);
    std::vector<orvena::bench::PickPair> pairs;
    for (const orvena::bench::FoldSpan& span : orvena::bench::FoldSpans(kPairs, 5.0, 20.0)) {
        double a[3], b[3];
        orvena::bench::FoldPoint(span.phiFrom, true, a);
        orvena::bench::FoldPoint(span.phiTo, true, b);
        pairs.push_back(
            {orvena::bench::DarkPick(jaw, firstTriangle, a), orvena::bench::DarkPick(jaw, firstTriangle, b)});
    }
    return pairs;
}

double PolylineLength(const CObjPtCloud& curve)
{
    double length = 0.0;
    const auto& p = curve.m_vPoints;
    for (size_t i = 1; i < p.size(); ++i)
        length += std::sqrt(double(p[i].x - p[i - 1].x) * (p[i].x - p[i - 1].x) +
                            double(p[i].y - p[i - 1].y) * (p[i].y - p[i - 1].y) +
                            double(p[i].z - p[i - 1].z) * (p[i].z - p[i - 1].z));
    return length;
}

struct SearchFigures {
    Spread ours, boost;
    double oursLength = 0.0, boostLength = 0.0;
    bool peer = false;
};

SearchFigures RunSearches(CObjTriMesh& jaw, const std::vector<orvena::bench::PickPair>& pairs)
{
    SearchFigures f;
    CORVACalcAStar astar;
    astar.Initialize(&jaw, CORVACalcAStar::costColour, 0);
    std::vector<double> ours, peer;
    CObjPtCloud path;
    for (const orvena::bench::PickPair& pair : pairs) {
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
    for (const orvena::bench::PickPair& pair : pairs) {
        double length = -1.0;
        peer.push_back(BestMs([&] { length = boost.AStar(pair, true); }));
        f.boostLength += std::max(length, 0.0);
    }
    f.boost = Summarise(peer);
    f.peer = true;
#endif
    return f;
}

void PrintSpread(const char* label, const Spread& s)
{
    if (s.count == 0)
        std::printf("  %-44s not measured\n", label);
    else
        std::printf("  %-44s median %7.3f ms, p95 %7.3f ms (%d samples)\n", label, s.median, s.p95, s.count);
}

struct SizeFigures {
    int triangles = 0;
    SearchFigures search;
    double peakMb = 0.0;
};

SizeFigures RunSize(int triangles)
{
    SizeFigures f;
    CObjTriMesh jaw = orvena::bench::MakeJaw(triangles);
    orvena::bench::PaintContour(jaw);
    f.triangles = jaw.GetNumTriangles();
    const std::vector<orvena::bench::PickPair> pairs = MakeLinePairs(jaw);
    f.search = RunSearches(jaw, pairs);
    f.peakMb = orvena::bench::PeakMb();
    return f;
}

}   // namespace

int main()
{
    ScopedLoggingOff quiet(GetMonitor());
    std::vector<SizeFigures> all;
    for (int size : {orvena::bench::kJawTriangles, orvena::bench::kLargeJawTriangles}) {
        const SizeFigures f = RunSize(size);
        std::printf("jaw %d triangles, %d pick pairs 5-20 mm apart along the dark line\n", f.triangles, kPairs);
        PrintSpread("CORVACalcAStar FindPath+ResetSearch (cost 1)", f.search.ours);
        std::printf("  %-44s mean length %.2f mm\n", "", f.search.oursLength / kPairs);
        if (f.search.peer) {
            PrintSpread("Boost astar_search (same weights)", f.search.boost);
            std::printf("  %-44s mean length %.2f mm\n", "", f.search.boostLength / kPairs);
        }
        std::printf("  peak memory %.0f MB\n", f.peakMb);
        std::fflush(stdout);
        all.push_back(f);
    }
    std::printf("ratios (goal: <= 1.0 of Boost's A* on the same pairs, total time):\n");
    for (const SizeFigures& f : all)
        if (f.search.peer)
            std::printf("  %d triangles: FindPath alone %.3f of Boost A*\n", f.triangles,
                        f.search.ours.total / f.search.boost.total);
    (void)kFrameMs;
    return 0;
}
