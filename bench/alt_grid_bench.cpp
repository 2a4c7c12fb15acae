// The alternative voxel grid against the current one, on one CPU and on all:
// scan conversion of the closed 1.3 M bumpy sphere and of the closed 300 k
// synthetic jaw (rays per second of each generation; the alternative's rays
// always run on one thread), and the difference of the bumpy sphere and a
// smaller one moved into it by BooleanOnAltGrid against BooleanOnGrid
// (seconds, triangles and both volumes). Peak memory, then the ratios last.
//
//   alt_grid_bench [cell size in mm, default 0.2]

#include <omp.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "BumpySphere.h"
#include "objects/CObjTriMesh.h"
#include "support/MeshShapes.h"
#include "volume/grids/CORVADualContour.h"
#include "volume/grids/CORVAExtMCGrid.h"
#include "volume/grids/CORVAExtMCGridAlt.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

// Sums a · (b × c) / 6 over the triangles, the signed volume of the tetrahedron each one spans
// with the origin. The triangle (1,0,0), (0,1,0), (0,0,1) adds 1/6, and the reverse winding adds
// -1/6. The parts outside the body cancel only on a closed, consistently wound mesh; on an open
// one the sum depends on where the mesh lies. An empty mesh gives 0.
double SignedVolumeOf(const CObjTriMesh& mesh)
{
    double v = 0.0;
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        const CORVAPt& a = mesh.m_vPoints[size_t(t.i0)];
        const CORVAPt& b = mesh.m_vPoints[size_t(t.i1)];
        const CORVAPt& c = mesh.m_vPoints[size_t(t.i2)];
        // One factor of each product is cast to double, which lifts the whole product out of float
        // before the large terms cancel.
        v += (double(a.x) * (double(b.y) * c.z - double(b.z) * c.y) -
              double(a.y) * (double(b.x) * c.z - double(b.z) * c.x) +
              double(a.z) * (double(b.x) * c.y - double(b.y) * c.x)) /
             6.0;
    }
    return v;
}

struct ScanRun {
    double seconds = 0.0;
    long long rays = 0;
    int voxels = 0;
    // A run with no measured time gives 0 instead of a division by zero, and the ratio in main
    // tests for that 0.
    double RaysPerSecond() const { return seconds > 0.0 ? rays / seconds : 0.0; }
};

// One ray per grid point on each of three perpendicular faces: a 100 x 80 x 50 grid gives 8000 +
// 4000 + 5000 = 17000. The long long parameters widen the counts before they are multiplied.
long long RayCount(long long x, long long y, long long z) { return x * y + y * z + x * z; }

ScanRun ScanAlt(CObjTriMesh& mesh, float cell)
{
    CORVAExtMCGridAlt grid;
    grid.m_pMonitor = nullptr;
    const auto t0 = Clock::now();
    grid.ScanConvertObject(&mesh, cell);
    ScanRun run;
    // The clock is read before the counts are queried, so only the conversion is timed, not the
    // grid's construction or destruction.
    run.seconds = Seconds(t0);
    run.rays = RayCount(grid.countX, grid.countY, grid.countZ);
    run.voxels = grid.GetNumVoxels();
    return run;
}

// Must keep the same timed span and ray formula as ScanAlt, or the ratio of the two rates means
// nothing.
ScanRun ScanCurrent(CObjTriMesh& mesh, float cell)
{
    CORVAExtMCGrid grid;
    grid.m_pMonitor = nullptr;
    const auto t0 = Clock::now();
    grid.ScanConvertObject(&mesh, cell);
    ScanRun run;
    run.seconds = Seconds(t0);
    run.rays = RayCount(grid.countX, grid.countY, grid.countZ);
    run.voxels = grid.GetNumVoxels();
    return run;
}

struct BooleanRun {
    double seconds = 0.0;
    int triangles = 0;
    double volume = 0.0;
    bool closed = false;
};

// `call` fills the mesh it is given and returns a status, 0 for success. Volume and closedness are
// computed after the time is taken, so they don't count towards it.
template <class Call>
BooleanRun RunBoolean(Call call)
{
    CObjTriMesh result;
    const auto t0 = Clock::now();
    const int status = call(result);
    BooleanRun run;
    run.seconds = Seconds(t0);
    run.triangles = result.GetNumTriangles();
    run.volume = SignedVolumeOf(result);
    // The mesh check runs only after status 0, so a failed call also ends up marked "(open)" in
    // the output.
    run.closed = status == 0 && orvena::test::CheckMesh(result).closed;
    return run;
}

}   // namespace

int main(int argc, char** argv)
{
    const float cell = argc > 1 ? static_cast<float>(std::atof(argv[1])) : 0.2f;
    CObjTriMesh sphere = orvena::bench::MakeBumpySphere();
    CObjTriMesh jaw = orvena::bench::MakeClosedJaw();
    // The second operand: a bumpy sphere of 18 mm moved into the first.
    CObjTriMesh inner = orvena::bench::MakeBumpySphere(7, 18.0);
    // The shift is about 20.1 mm long. A pure translation leaves the normals valid, so only
    // positions change.
    for (CORVAPt& p : inner.m_vPoints) {
        p.x += 17.3f;
        p.y += 9.1f;
        p.z += 4.7f;
    }
    // The points were moved directly in the array, so the box has to be brought up to date before
    // the mesh is used.
    inner.ComputeBoundingBox();
    std::printf("alt_grid_bench: cell %.3f mm, bumpy sphere %d triangles, closed jaw %d triangles, operand %d\n",
                static_cast<double>(cell), sphere.GetNumTriangles(), jaw.GetNumTriangles(), inner.GetNumTriangles());

    struct Shape {
        const char* name;
        CObjTriMesh* mesh;
    };
    const Shape shapes[] = {{"bumpy sphere", &sphere}, {"closed jaw", &jaw}};
    std::vector<std::string> ratios;
    // Each pass adds three ratio lines, one per scanned shape and one for the difference, six in
    // all.
    for (const int cpus : {1, 16}) {
        orvena::bench::UseThreads(cpus);
        for (const Shape& shape : shapes) {
            const ScanRun alt = ScanAlt(*shape.mesh, cell);
            const ScanRun current = ScanCurrent(*shape.mesh, cell);
            std::printf(
                "%2d CPU %-12s scan: alternative %.3f s, %d voxels, %.0f rays/s; current %.3f s, %d voxels, "
                "%.0f rays/s\n",
                cpus, shape.name, alt.seconds, alt.voxels, alt.RaysPerSecond(), current.seconds, current.voxels,
                current.RaysPerSecond());
            char line[200];
            // This ratio compares rates, so above 1 the alternative is faster.
            std::snprintf(line, sizeof line, "ratio %2d CPU %-12s alternative / current scan rays per second: %.3f",
                          cpus, shape.name,
                          current.RaysPerSecond() > 0 ? alt.RaysPerSecond() / current.RaysPerSecond() : 0.0);
            // The line is copied into a std::string, so the local buffer may go out of scope.
            ratios.push_back(line);
        }
        CORVADualContour dc;
        dc.m_pMonitor = nullptr;
        const BooleanRun alt = RunBoolean([&](CObjTriMesh& result) {
            return dc.BooleanOnAltGrid(sphere, inner, result, CORVADualContour::BooleanDifference, cell);
        });
        const BooleanRun current = RunBoolean([&](CObjTriMesh& result) {
            return dc.BooleanOnGrid(sphere, inner, nullptr, result, CORVADualContour::BooleanDifference, cell);
        });
        std::printf(
            "%2d CPU difference: BooleanOnAltGrid %.3f s, %d triangles, volume %.1f mm3%s; BooleanOnGrid "
            "%.3f s, %d triangles, volume %.1f mm3%s\n",
            cpus, alt.seconds, alt.triangles, alt.volume, alt.closed ? "" : " (open)", current.seconds,
            current.triangles, current.volume, current.closed ? "" : " (open)");
        char line[200];
        // This ratio compares times, so here below 1 means the alternative is faster: 2 s against
        // 4 s gives 0.5. The volumes show whether both results agree.
        std::snprintf(line, sizeof line,
                      "ratio %2d CPU BooleanOnAltGrid / BooleanOnGrid seconds: %.3f (volumes %.1f / %.1f mm3)", cpus,
                      current.seconds > 0 ? alt.seconds / current.seconds : 0.0, alt.volume, current.volume);
        ratios.push_back(line);
    }
    // Read once after all runs, so the figure can't be assigned to either grid.
    std::printf("peak memory: %.0f MB\n", orvena::bench::PeakMb());
    for (const std::string& line : ratios)
        std::printf("%s\n", line.c_str());
    return 0;
}
