// The cast finaliser's merge on the 300 k crowned jaw with six elements
// (about 120 k triangles in all: overlapping spheres and bars along the
// arch): the mesh path (CCastFinalize::MergeByMeshBooleans: repairs, the
// chain of unions, the seam re-meshing) against a chain of CGAL's
// PMP::corefine_and_compute_union of the same elements (its time includes
// copying its inputs), and the volumetric fallback
// (CCastFinalize::MergeVolumetric at 0.1797) against OpenVDB's meshToVolume
// of each element, csgUnion and volumeToMesh at the same cell. Ours and the
// peer alternate A B A B A B in one process; median ratios and the load
// average are printed last.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "BenchSupport.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjTriMesh.h"
#include "restorations/cast/CCastFinalize.h"
#include "support/MeshShapes.h"
#include "support/SyntheticJaw.h"

#ifdef ORVENA_HAVE_CGAL
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Surface_mesh.h>

#include "CgalSupport.h"
#endif

#ifdef ORVENA_HAVE_OPENVDB
#include <openvdb/openvdb.h>
#include <openvdb/tools/Composite.h>
#include <openvdb/tools/MeshToVolume.h>
#include <openvdb/tools/VolumeToMesh.h>
#include <tbb/global_control.h>
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

constexpr int kRounds = 3;
// Both goals are ratios of our seconds to the peer's, so smaller is better: 2 s against 5 s gives
// 0.4 and meets the mesh goal, but 3 s against 5 s gives 0.6 and misses it.
constexpr double kGoalMesh = 0.5;
constexpr double kGoalVolumetric = 0.7;

// Six overlapping elements above the jaw's highest point: four spheres in a
// row and two bars across them.
std::vector<CObjTriMesh> MakeElements(const CObjTriMesh& jaw)
{
    // Needs a jaw with at least one vertex. All elements are placed relative to this highest
    // vertex; on equal heights the first one stays.
    CORVAPt top = jaw.m_vPoints.front();
    for (const CORVAPt& p : jaw.m_vPoints)
        if (p.z > top.z)
            top = p;
    std::vector<CObjTriMesh> elements;
    // The centres lie at x offsets -4.5, -1.5, 1.5 and 4.5. With radius 2 and a spacing of 3,
    // neighbours overlap by about 1, and the lowest sphere point stays 0.5 above the jaw's top.
    for (int i = 0; i < 4; ++i)
        elements.push_back(
            orvena::test::MakeIcosphere(5, 2.0f, top.x - 4.5f + 3.0f * i, top.y + 0.1f * i, top.z + 2.5f));
    for (int i = 0; i < 2; ++i) {
        CObjTriMesh bar = orvena::test::MakeNoisyCube(40, 1.0f, 0.0f);
        // Stretches the cube into a bar: x = 0 lands at top.x - 7 and x = 1 at top.x + 7, past the
        // outer spheres' ends at 6.5. In y the bars span -1.9 to -0.3 and 0.5 to 2.1, so they
        // don't touch each other and are joined only through the spheres. The 0.37 step in z keeps
        // their upper and lower faces off common planes.
        for (CORVAPt& p : bar.m_vPoints) {
            p.x = top.x - 7.0f + 14.0f * p.x;
            p.y = top.y - 0.8f + 1.6f * p.y + (i == 0 ? -1.1f : 1.3f);
            p.z = top.z + 1.3f + 1.7f * p.z + 0.37f * i;
        }
        elements.push_back(bar);
    }
    // The bars' vertices were moved by hand above, so boxes and normals are computed only now,
    // from the final positions.
    for (CObjTriMesh& e : elements) {
        e.ComputeBoundingBox();
        e.UpdateNormals();
    }
    return elements;
}

struct Run {
    double seconds = 0.0;
    // -1 marks a failed merge; Alternate leaves such a round out of the ratios.
    long long triangles = 0;
};

Run RunOurs(const CObjTriMesh& jaw, const std::vector<CObjTriMesh>& elements, bool volumetric)
{
    // Sized once before addresses are taken: growing the vector later would leave the pointers in
    // `add` dangling. Every run gets fresh copies, so nothing a merge does to its inputs reaches
    // the next round, and the copying stays outside the clock.
    std::vector<CObjTriMesh> copies(elements.size());
    std::vector<CObjTriMesh*> add;
    for (size_t i = 0; i < elements.size(); ++i) {
        copies[i] = elements[i];
        add.push_back(&copies[i]);
    }
    CObjTriMesh reference;
    // Only our merges receive the jaw, as their reference; the peers are given the elements alone.
    reference = jaw;
    CObjTriMesh result;
    CCastFinalize finalize;
    const auto start = Clock::now();
    const int status = volumetric ? finalize.MergeVolumetric(&reference, add, {}, result)
                                  : finalize.MergeByMeshBooleans(&reference, add, {}, result);
    Run run;
    run.seconds = Seconds(start);
    run.triangles = status == 0 ? result.GetNumTriangles() : -1;
    return run;
}

#ifdef ORVENA_HAVE_CGAL
Run RunCgal(const std::vector<CObjTriMesh>& elements)
{
    using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
    using Mesh = CGAL::Surface_mesh<Kernel::Point_3>;
    namespace PMP = CGAL::Polygon_mesh_processing;
    // The clock starts before the conversions to Surface_mesh, so they count towards the peer's
    // time.
    const auto start = Clock::now();
    Mesh result = orvena::bench::ToSurfaceMesh<Mesh>(elements.front());
    bool ok = true;
    for (size_t i = 1; i < elements.size() && ok; ++i) {
        Mesh next = orvena::bench::ToSurfaceMesh<Mesh>(elements[i]);
        // The union is written back into its first operand, so `result` grows by one element per
        // step. Corefinement also changes `next`, which is why it is converted anew for each step.
        // A false return ends the chain.
        ok = PMP::corefine_and_compute_union(result, next, result);
    }
    Run run;
    run.seconds = Seconds(start);
    run.triangles = ok ? static_cast<long long>(result.number_of_faces()) : -1;
    return run;
}
#endif

#ifdef ORVENA_HAVE_OPENVDB
Run RunOpenVdb(const std::vector<CObjTriMesh>& elements)
{
    // One transform serves all the grids, as csgUnion combines them voxel by voxel and needs them
    // aligned.
    const openvdb::math::Transform::Ptr xform =
        openvdb::math::Transform::createLinearTransform(CCastFinalize::VoxelCell);
    const auto start = Clock::now();
    openvdb::FloatGrid::Ptr united;
    for (const CObjTriMesh& mesh : elements) {
        std::vector<openvdb::Vec3s> points;
        std::vector<openvdb::Vec3I> triangles;
        points.reserve(mesh.m_vPoints.size());
        triangles.reserve(mesh.m_vTriangles.size());
        // meshToVolume expects points in index space, hence the division by the cell size through
        // worldToIndex.
        for (const CORVAPt& p : mesh.m_vPoints)
            points.push_back(xform->worldToIndex(openvdb::Vec3d(p.x, p.y, p.z)));
        for (const CORVAMeshTri& t : mesh.m_vTriangles)
            triangles.emplace_back(static_cast<uint32_t>(t.i0), static_cast<uint32_t>(t.i1),
                                   static_cast<uint32_t>(t.i2));
        // The adapter only refers to both vectors, so they must outlive the conversion.
        openvdb::tools::QuadAndTriangleDataAdapter<openvdb::Vec3s, openvdb::Vec3I> adapter(points, triangles);
        // The band is 3 voxels wide on either side of the surface, about 0.54 at a cell of 0.1797.
        openvdb::FloatGrid::Ptr grid = openvdb::tools::meshToVolume<openvdb::FloatGrid>(adapter, *xform, 3.0f, 3.0f);
        // The first grid becomes the accumulator; csgUnion then merges each later grid into it and
        // leaves that grid empty.
        if (!united)
            united = grid;
        else
            openvdb::tools::csgUnion(*united, *grid);
    }
    std::vector<openvdb::Vec3s> outPoints;
    std::vector<openvdb::Vec3I> outTriangles;
    std::vector<openvdb::Vec4I> outQuads;
    openvdb::tools::volumeToMesh(*united, outPoints, outTriangles, outQuads, 0.0, 0.0);
    Run run;
    run.seconds = Seconds(start);
    // A quad counts as two triangles, which makes the figure comparable with ours.
    run.triangles = static_cast<long long>(outTriangles.size() + 2 * outQuads.size());
    return run;
}
#endif

// A B A B A B; the median of the ratios, -1 without a peer.
template <class Ours, class Peer>
double Alternate(const char* what, Ours ours, Peer peer)
{
    std::vector<double> ratios;
    for (int r = 0; r < kRounds; ++r) {
        const Run a = ours();
        const Run b = peer();
        std::printf("%s round %d: ours %.3f s (%lld triangles), peer %.3f s (%lld triangles)\n", what, r + 1, a.seconds,
                    a.triangles, b.seconds, b.triangles);
        // Failed or empty results and a zero peer time are dropped, so a merge that gives up early
        // can't pass for a fast one. Each ratio pairs two neighbouring runs, so slow changes in
        // machine load affect both sides alike.
        if (a.triangles > 0 && b.triangles > 0 && b.seconds > 0.0)
            ratios.push_back(a.seconds / b.seconds);
    }
    return ratios.empty() ? -1.0 : orvena::bench::Median(ratios);
}

}   // namespace

int main()
{
    // Line buffering shows each round as it ends, even when the output goes to a pipe or a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    GetMonitor()->m_bLogging = false;
    const CObjTriMesh jaw = orvena::test::MakeSyntheticJaw(orvena::bench::kJawTriangles);
    const std::vector<CObjTriMesh> elements = MakeElements(jaw);
    long long total = 0;
    for (const CObjTriMesh& e : elements)
        total += e.GetNumTriangles();
    std::printf("jaw %d triangles, %zu elements, %lld triangles in all\n", jaw.GetNumTriangles(), elements.size(),
                total);
    // Stays -1 without a peer or a usable round. The tests for >= 0 below keep that value from
    // counting as a goal met.
    double meshRatio = -1.0, volumetricRatio = -1.0;
#ifdef ORVENA_HAVE_CGAL
    meshRatio = Alternate(
        "mesh merge vs CGAL unions", [&] { return RunOurs(jaw, elements, false); }, [&] { return RunCgal(elements); });
#else
    std::printf("CGAL not available: the mesh merge has no peer\n");
#endif
#ifdef ORVENA_HAVE_OPENVDB
    openvdb::initialize();
    // The cap of 16 threads holds only while this object lives, here until main returns, so it
    // covers all the volumetric rounds.
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, 16);
    volumetricRatio = Alternate(
        "volumetric merge vs OpenVDB", [&] { return RunOurs(jaw, elements, true); },
        [&] { return RunOpenVdb(elements); });
#else
    std::printf("OpenVDB not found (libopenvdb-dev): the volumetric merge has no peer\n");
#endif
    std::printf("mesh merge: %.2fx CGAL corefine_and_compute_union chain (goal <= %.1fx: %s)\n", meshRatio, kGoalMesh,
                meshRatio >= 0.0 && meshRatio <= kGoalMesh ? "met" : "missed");
    std::printf("volumetric merge: %.2fx OpenVDB meshToVolume + csgUnion + volumeToMesh (goal <= %.1fx: %s)\n",
                volumetricRatio, kGoalVolumetric,
                volumetricRatio >= 0.0 && volumetricRatio <= kGoalVolumetric ? "met" : "missed");
    orvena::bench::PrintLoad("at the end");
    // Missed goals and failed merges show only in the printed text, not in the exit status.
    return 0;
}
