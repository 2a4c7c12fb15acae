// Removal rate of the needle work piece (3-axis and 4-axis) on a
// crown-finishing raster over a synthetic crown height field, against
// OpenVDB level-set CSG at the same voxel size: the stock a narrow-band level
// set, each batch of path points' cutter (a ball per point, plus spheres up the
// shank) rasterized with ParticlesToLevelSet and subtracted with
// csgDifference. Also the local surface update after 10 points (p95) and
// CreateStockMesh at "High".
//
// Ours and the peer alternate A B A B A B in one process; the median ratio of
// our time to the peer's and the load average come last.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "cam/CAMCompare.h"
#include "cam/CAMStocks.h"
#include "cam/CORVACAMObjGrid.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjTriMesh.h"

#ifdef ORVENA_HAVE_OPENVDB
#include <openvdb/openvdb.h>
#include <openvdb/tools/Composite.h>
#include <openvdb/tools/MeshToVolume.h>
#include <openvdb/tools/ParticlesToLevelSet.h>
#include <openvdb/tools/VolumeToMesh.h>
#include <tbb/global_control.h>
#endif

namespace {

using orvena::test::CAMPrecision;
using orvena::test::kHigh;
using orvena::test::kLow;
using Clock = std::chrono::steady_clock;

// Cutting length above the ball centre (mm): longer than the stock is deep,
// so that no cutter top shapes either surface.
constexpr float kCutter = 12.0f;

// The crown: a dome 14 x 12 mm with four cusps, 4 mm above the stock floor
// at its foot and 10 mm at its top.
float CrownHeight(float x, float y)
{
    const float dome = std::exp(-(x * x / 49.0f + y * y / 36.0f));
    const float cusps = 0.8f * std::cos(0.9f * x) * std::cos(0.8f * y) * std::exp(-(x * x + y * y) / 60.0f);
    return 4.0f + 6.0f * dome + cusps;
}

struct Point {
    float p[3];
    float angle;
    int cut;
};

// Rows along X over [-10, 10]², the ball resting on the crown; `count`
// points in all.
std::vector<Point> CrownRaster(int count, float radius)
{
    const int rows = 100;
    const int perRow = std::max(2, count / rows);
    std::vector<Point> path;
    path.reserve(static_cast<size_t>(rows * perRow + 1));
    path.push_back({{-10.0f, -10.0f, 14.0f}, 0.0f, 0});
    for (int r = 0; r < rows; ++r) {
        const float y = -10.0f + 20.0f * static_cast<float>(r) / static_cast<float>(rows - 1);
        for (int n = 0; n < perRow; ++n) {
            const float f = static_cast<float>(n) / static_cast<float>(perRow - 1);
            const float x = r % 2 == 0 ? -10.0f + 20.0f * f : 10.0f - 20.0f * f;
            path.push_back({{x, y, CrownHeight(x, y) + radius}, 0.0f, 1});
        }
    }
    return path;
}

// 4-axis: the cylinder stock turning under a tool that walks along X, its
// ball 1.5 into the radius-6 cylinder with a wavy depth.
std::vector<Point> TurningRaster(int count, float radius)
{
    std::vector<Point> path;
    path.reserve(static_cast<size_t>(count + 1));
    path.push_back({{-7.0f, 0.0f, 8.0f}, 0.0f, 0});
    for (int n = 0; n < count; ++n) {
        const float f = static_cast<float>(n) / static_cast<float>(count);
        const float angle = 3600.0f * f;   // ten turns
        const float x = -7.0f + 14.0f * f;
        const float depth = 1.0f + 0.5f * std::sin(angle * std::numbers::pi_v<float> / 45.0f);
        path.push_back({{x, 0.0f, 6.0f - depth + radius}, std::fmod(angle, 360.0f), 1});
    }
    return path;
}

double GridMb(const CORVACAMObjGrid& g)
{
    size_t bytes = 0;
    for (const auto* family : {&g.m_vXY, &g.m_vYZ, &g.m_vZX})
        for (const CORVACAMNeedle& n : *family)
            bytes += sizeof(CORVACAMNeedle) + n.segments.capacity() * sizeof(CORVACAMSegment);
    bytes += g.m_VoxelGrid.voxels.capacity() * sizeof(CMCVoxel) + g.m_VoxelGrid.hashHeads.size() * 4;
    return static_cast<double>(bytes) / 1048576.0;
}

struct Stock {
    bool fourAxis;
    int Init(CORVACAMObjGrid& g, const CAMPrecision& p) const
    {
        if (fourAxis)
            return orvena::test::MakeCylinderStock(g, p, kCutter);
        return g.InitGrid(-25.0f, 25.0f, -25.0f, 25.0f, 0.0f, 12.0f, p.resolution, p.sampleDistance,
                          CORVACAMObjGrid::StockDisc, 50.0f, 0.0f, kCutter);
    }
};

double RunOurs(CORVACAMObjGrid& g, const std::vector<Point>& path, float radius, bool fourAxis)
{
    float s = 0.0f, l = 0.0f, u = 0.0f;
    const auto start = Clock::now();
    for (const Point& pt : path) {
        if (fourAxis)
            g.MoveTo4Axis(pt.p, pt.angle, radius, pt.cut, 1.0f, s, l, u);
        else
            g.MoveTo3Axis(pt.p, radius, pt.cut, 1.0f, s, l, u);
    }
    return orvena::bench::Seconds(start);
}

#ifdef ORVENA_HAVE_OPENVDB
struct Spheres {
    using PosType = openvdb::Vec3R;
    std::vector<openvdb::Vec3R> pos;
    std::vector<openvdb::Real> rad;
    size_t size() const { return pos.size(); }
    void getPos(size_t n, openvdb::Vec3R& xyz) const { xyz = pos[n]; }
    void getPosRad(size_t n, openvdb::Vec3R& xyz, openvdb::Real& r) const
    {
        xyz = pos[n];
        r = rad[n];
    }
};

openvdb::FloatGrid::Ptr StockLevelSet(const CObjTriMesh& mesh, float voxel)
{
    std::vector<openvdb::Vec3s> points;
    std::vector<openvdb::Vec3I> tris;
    for (const CORVAPt& p : mesh.m_vPoints)
        points.emplace_back(p.x, p.y, p.z);
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        tris.emplace_back(static_cast<uint32_t>(t.i0), static_cast<uint32_t>(t.i1), static_cast<uint32_t>(t.i2));
    const auto xform = openvdb::math::Transform::createLinearTransform(voxel);
    return openvdb::tools::meshToLevelSet<openvdb::FloatGrid>(*xform, points, tris, 3.0f);
}

// The cutter at a point in the stock's frame: the ball, and spheres up the
// shank every radius (every 4th point: the shank moves far less than its
// width between points).
void AddCutter(Spheres& s, const Point& pt, float radius, bool fourAxis, size_t index)
{
    float y = pt.p[1], z = pt.p[2], ay = 0.0f, az = 1.0f;
    if (fourAxis) {
        const float a = pt.angle * std::numbers::pi_v<float> / 180.0f;
        const float c = std::cos(a), sn = std::sin(a);
        y = c * pt.p[1] + sn * pt.p[2];
        z = c * pt.p[2] - sn * pt.p[1];
        ay = sn;
        az = c;
    }
    s.pos.emplace_back(pt.p[0], y, z);
    s.rad.push_back(radius);
    if (index % 4 != 0)
        return;
    for (float h = radius; h <= kCutter + 1e-4f; h += radius) {
        s.pos.emplace_back(pt.p[0], y + ay * h, z + az * h);
        s.rad.push_back(radius);
    }
}

// The cutter along one move, sampled as the grid samples it: count =
// max(int(d / sample distance), 1) positions from the start, end excluded
// (4-axis: the angle counted in 2-degree steps too).
void AddMove(Spheres& s, const Point& from, const Point& to, float radius, bool fourAxis, float sampleDistance,
             size_t index)
{
    const float d = std::hypot(to.p[0] - from.p[0], to.p[1] - from.p[1], to.p[2] - from.p[2]);
    float turn = to.angle - from.angle;
    if (turn > 180.0f)
        turn -= 360.0f;
    else if (turn <= -180.0f)
        turn += 360.0f;
    int count = std::max(static_cast<int>(d / sampleDistance), 1);
    if (fourAxis)
        count = std::max(
            {static_cast<int>(std::ceil(d / sampleDistance)), static_cast<int>(std::ceil(std::fabs(turn) / 2.0f)), 1});
    for (int i = 0; i < count; ++i) {
        const float f = static_cast<float>(i) / static_cast<float>(count);
        Point at = from;
        for (int a = 0; a < 3; ++a)
            at.p[a] = from.p[a] + (to.p[a] - from.p[a]) * f;
        at.angle = from.angle + turn * f;
        AddCutter(s, at, radius, fourAxis, index * 7 + static_cast<size_t>(i));
    }
}

double RunPeer(openvdb::FloatGrid::Ptr& stock, const std::vector<Point>& path, float radius, bool fourAxis, float voxel,
               float sampleDistance)
{
    const auto start = Clock::now();
    const size_t batch = 1000;
    for (size_t from = 1; from < path.size(); from += batch) {
        Spheres spheres;
        for (size_t n = from; n < std::min(path.size(), from + batch); ++n)
            if (path[n].cut)
                AddMove(spheres, path[n - 1], path[n], radius, fourAxis, sampleDistance, n);
        auto tool = openvdb::createLevelSet<openvdb::FloatGrid>(voxel, 3.0f);
        openvdb::tools::ParticlesToLevelSet<openvdb::FloatGrid> raster(*tool);
        raster.setRmin(0.5);
        raster.rasterizeSpheres(spheres);
        raster.finalize();
        openvdb::tools::csgDifference(*stock, *tool);
    }
    return orvena::bench::Seconds(start);
}

std::vector<orvena::test::Point3> PeerVertices(const openvdb::FloatGrid& grid)
{
    std::vector<openvdb::Vec3s> points;
    std::vector<openvdb::Vec3I> tris;
    std::vector<openvdb::Vec4I> quads;
    openvdb::tools::volumeToMesh(grid, points, tris, quads, 0.0);
    std::vector<orvena::test::Point3> out;
    out.reserve(points.size());
    for (const auto& p : points)
        out.push_back({p.x(), p.y(), p.z()});
    return out;
}
#endif

std::vector<orvena::test::Point3> MeshVertices(const CObjTriMesh& mesh)
{
    std::vector<orvena::test::Point3> out;
    for (const CORVAPt& p : mesh.m_vPoints)
        out.push_back({p.x, p.y, p.z});
    return out;
}

struct Case {
    const CAMPrecision* precision;
    float radius;
    int points;
    bool fourAxis;
};

std::vector<double> g_ratios;

void RunCase(const Case& c)
{
    const CAMPrecision& p = *c.precision;
    const Stock stock{c.fourAxis};
    const std::vector<Point> path = c.fourAxis ? TurningRaster(c.points, c.radius) : CrownRaster(c.points, c.radius);
    std::printf("%s %s r=%.1f, %zu points\n", c.fourAxis ? "4-axis" : "3-axis", p.name, c.radius, path.size());
    std::vector<double> ours, peers, ratios;
    CORVACAMObjGrid final;
    double ourMb = 0.0, peerMb = 0.0, hausdorff = -1.0;
    for (int round = 0; round < 3; ++round) {
        CORVACAMObjGrid g;
        if (stock.Init(g, p) != 0)
            return;
        g.m_pMonitor = nullptr;
        // The cutters are scanned once per radius, before the timed run.
        float s = 0.0f, l = 0.0f, u = 0.0f;
        if (c.fourAxis)
            g.MoveTo4Axis(path[0].p, 0.0f, c.radius, 0, 1.0f, s, l, u);
        const float far[3] = {path[0].p[0], path[0].p[1], path[0].p[2] + 1.0f};
        if (c.fourAxis)
            g.MoveTo4Axis(far, 0.0f, c.radius, 0, 1.0f, s, l, u);
        else {
            g.MoveTo3Axis(path[0].p, c.radius, 0, 1.0f, s, l, u);
            g.MoveTo3Axis(far, c.radius, 0, 1.0f, s, l, u);
        }
        const double a = RunOurs(g, path, c.radius, c.fourAxis);
        ours.push_back(a);
        ourMb = GridMb(g);
#ifdef ORVENA_HAVE_OPENVDB
        CORVACAMObjGrid fresh;
        stock.Init(fresh, p);
        fresh.m_pMonitor = nullptr;
        CObjTriMesh start;
        fresh.CreateStockMesh(start);
        auto vdb = StockLevelSet(start, p.resolution);
        const double b = RunPeer(vdb, path, c.radius, c.fourAxis, p.resolution, p.sampleDistance);
        peers.push_back(b);
        ratios.push_back(a / b);
        peerMb = static_cast<double>(vdb->memUsage()) / 1048576.0;
        if (round == 0) {
            CObjTriMesh milled;
            g.CreateStockMesh(milled);
            const auto mine = MeshVertices(milled);
            const auto theirs = PeerVertices(*vdb);
            const float limit = 4.0f * p.resolution;
            hausdorff = std::max(orvena::test::FarthestMiss(mine, theirs, limit),
                                 orvena::test::FarthestMiss(theirs, mine, limit));
        }
#endif
    }
    const double n = static_cast<double>(path.size());
    std::printf("  ours: %.0f points/s (median %.3f s), grid %.1f MB\n", n / orvena::bench::Median(ours),
                orvena::bench::Median(ours), ourMb);
#ifdef ORVENA_HAVE_OPENVDB
    std::printf("  OpenVDB CSG: %.0f points/s (median %.3f s), level set %.1f MB\n", n / orvena::bench::Median(peers),
                orvena::bench::Median(peers), peerMb);
    std::printf("  Hausdorff (vertices, capped at 4 cells): %.4f mm = %.2f needle spacings\n", hausdorff,
                hausdorff / p.resolution);
    std::printf("  time ratio ours / OpenVDB: %.3f (goal <= 0.33)\n", orvena::bench::Median(ratios));
    g_ratios.push_back(orvena::bench::Median(ratios));
#endif
    std::printf("  process peak %.0f MB\n", orvena::bench::PeakMb());
}

// The local surface update after every 10 points of the raster, and the
// stock mesh at the end.
void RunSurface(const CAMPrecision& p, float radius, int points, double& p95, double& meshSeconds)
{
    CORVACAMObjGrid g;
    Stock{false}.Init(g, p);
    g.m_pMonitor = nullptr;
    const std::vector<Point> path = CrownRaster(points, radius);
    g.UpdateSurface();
    std::vector<double> ms;
    float s = 0.0f, l = 0.0f, u = 0.0f;
    for (size_t n = 0; n < path.size(); ++n) {
        g.MoveTo3Axis(path[n].p, radius, path[n].cut, 1.0f, s, l, u);
        if (n % 10 == 9) {
            const auto start = Clock::now();
            g.UpdateSurface();
            ms.push_back(1000.0 * orvena::bench::Seconds(start));
        }
    }
    p95 = orvena::bench::SummariseEvents(ms).p95;
    meshSeconds = 1e30;
    for (int round = 0; round < 3; ++round) {
        CObjTriMesh mesh;
        const auto start = Clock::now();
        g.CreateStockMesh(mesh);
        meshSeconds = std::min(meshSeconds, orvena::bench::Seconds(start));
        if (round == 0)
            std::printf("  stock mesh at %s: %d triangles, %d points\n", p.name, mesh.GetNumTriangles(),
                        mesh.GetNumPoints());
    }
}

}   // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // --quick: 20 k points; --million: a 1 M point case too; --million-only:
    // that case alone; --surface: the surface figures alone.
    bool million = false, quick = false, surfaceOnly = false, millionOnly = false;
    for (int a = 1; a < argc; ++a) {
        million = million || std::strcmp(argv[a], "--million") == 0;
        quick = quick || std::strcmp(argv[a], "--quick") == 0;
        surfaceOnly = surfaceOnly || std::strcmp(argv[a], "--surface") == 0;
        millionOnly = millionOnly || std::strcmp(argv[a], "--million-only") == 0;
    }
#ifdef ORVENA_HAVE_OPENVDB
    openvdb::initialize();
    // The grid runs on one thread; so does the peer.
    tbb::global_control oneThread(tbb::global_control::max_allowed_parallelism, 1);
    std::printf("OpenVDB peer on 1 thread, a csgDifference per 1000 path points\n");
#endif
    orvena::bench::PrintLoad("at start");
    const int points = quick ? 20000 : 200000;
    std::vector<Case> cases = {{&kLow, 0.5f, points, false},  {&kLow, 1.0f, points, false},
                               {&kHigh, 0.5f, points, false}, {&kHigh, 1.0f, points, false},
                               {&kLow, 0.5f, points, true},   {&kHigh, 1.0f, points, true}};
    if (millionOnly)
        cases.clear();
    if (million || millionOnly)
        cases.push_back({&kLow, 1.0f, 1000000, false});
    if (surfaceOnly)
        cases.clear();
    for (const Case& c : cases)
        RunCase(c);
    if (!millionOnly) {
        double p95Low = 0.0, p95High = 0.0, meshLow = 0.0, meshHigh = 0.0;
        RunSurface(kLow, 1.0f, quick ? 5000 : 20000, p95Low, meshLow);
        RunSurface(kHigh, 1.0f, quick ? 5000 : 20000, p95High, meshHigh);
        std::printf("local update after 10 points, p95: Low %.2f ms, High %.2f ms (goal <= 16 ms)\n", p95Low, p95High);
        std::printf("CreateStockMesh: Low %.3f s, High %.3f s (goal at High <= 1 s)\n", meshLow, meshHigh);
    }
    if (!g_ratios.empty())
        std::printf("median time ratio ours / OpenVDB over the cases: %.3f (goal <= 0.33)\n",
                    orvena::bench::Median(g_ratios));
    orvena::bench::PrintLoad("at end");
    return 0;
}
