// The matching library's cloud triangulation ("Mesh Points Using Normals")
// on clouds with normals sampled from the synthetic jaw (300 k points by
// default, 1 M for the large case).
//
// Triangulate with the command's defaults (fit-plane radius 4, calc-dist
// radius 3 and cube size 1.2 times the average point distance) against VTK's
// vtkSurfaceReconstructionFilter followed by vtkFlyingEdges3D at the same cell
// size, alternated A B A B A B in this process; and our tangent planes
// (CKP_PointCloud::CalcIsoSurface, radius 4 x spacing) against Open3D's
// EstimateNormals with the same radius, alternated the same way on 16
// threads. Prints the phase times, triangle counts, the mean and largest
// distance of the result's vertices to the input points, the fingerprints
// of our results on 1 and 16 threads, and last the median ratios with their
// goals and the load average.
//
// Usage: kp_triangulate_bench [points (default 300000)] [rounds (default 3)] [planes | ours]
// ("planes": only the tangent planes against Open3D; "ours": our runs without
// the peers, for the fingerprints and times). VTK's reconstruction grows
// faster than the point count (about 12 s at 50 k points, 8 min at 300 k on
// one core), so its rounds are best taken at 100 k.

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "BenchSupport.h"
#include "registration/matchlib/CKP_PointCloud.h"
#include "registration/matchlib/CKP_PointCloudHashGrid.h"
#include "registration/matchlib/CKP_PointNormalCloud.h"
#include "registration/matchlib/CKP_TriangCloud.h"
#include "registration/matchlib/CKP_Triangulation.h"

#ifdef ORVENA_HAVE_VTK
#include <vtkFloatArray.h>
#include <vtkFlyingEdges3D.h>
#include <vtkImageData.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSurfaceReconstructionFilter.h>

#include "VtkThreads.h"
#endif

#ifdef ORVENA_HAVE_OPEN3D
#include <open3d/geometry/KDTreeSearchParam.h>
#include <open3d/geometry/PointCloud.h>
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

// Both goals are upper limits on our seconds divided by the peer's, so 0.2 asks for a fifth of
// VTK's time and 0.5 for half of Open3D's. They are only printed beside the medians; a missed goal
// does not change the exit code.
constexpr double kGoalVsVtk = 0.2;
constexpr double kGoalVsOpen3D = 0.5;

// Flat arrays with three floats per point: entries 3i to 3i + 2 of both vectors belong to point i,
// so the two must stay equally long. Every radius and cell size in the bench is a multiple of
// spacing, which keeps the work per point similar when the point count changes.
struct Input {
    std::vector<float> points;    // x, y, z
    std::vector<float> normals;   // nx, ny, nz
    float spacing = 0.0f;
    int Count() const { return static_cast<int>(points.size() / 3); }
};

// Points and normals travel as two clouds paired by index alone, so both are filled in the same
// pass and order. It appends, so the callers hand in new clouds. The bounding boxes are computed
// last, when all the points are in.
void FillClouds(const Input& input, CKP_PointCloud& points, CKP_PointCloud& normals)
{
    const int n = input.Count();
    for (int i = 0; i < n; ++i) {
        points.AddPoint(input.points[3 * i], input.points[3 * i + 1], input.points[3 * i + 2]);
        normals.AddPoint(input.normals[3 * i], input.normals[3 * i + 1], input.normals[3 * i + 2]);
    }
    points.ComputeBoundingBox();
    normals.ComputeBoundingBox();
}

Input MakeInput(int count)
{
    // A triangle mesh has about half as many vertices as triangles, so twice the count plus 2 %
    // gives a small surplus: 300000 points ask for 606000 triangles, or about 303000 vertices. The
    // minimum below then cuts to the count, or takes what there is if the jaw has fewer.
    CObjTriMesh jaw = orvena::bench::MakeJaw(2 * count + count / 50);
    Input input;
    const int n = std::min(count, jaw.GetNumPoints());
    for (int i = 0; i < n; ++i) {
        const CORVAPt& v = jaw.m_vPoints[static_cast<size_t>(i)];
        input.points.insert(input.points.end(), {v.x, v.y, v.z});
        input.normals.insert(input.normals.end(), {v.nx, v.ny, v.nz});
    }
    // These two clouds serve only to measure the spacing and are dropped on return; each run
    // builds its own.
    CKP_PointCloud points(true);
    CKP_PointCloud normals(true);
    FillClouds(input, points, normals);
    input.spacing = points.GetAverageSpacing();
    return input;
}

// Mean and largest distance of the vertices to the nearest input point
// (searched within 10 spacings; a vertex farther away counts as 10).
struct Distances {
    double mean = 0.0;
    double max = 0.0;
};

// Measures one way only, from the result to the input: it shows vertices that stray from the
// cloud, but not parts of the cloud that the result leaves uncovered.
Distances DistanceToInput(const Input& input, const std::vector<float>& vertices)
{
    CKP_PointCloud points(true);
    CKP_PointCloud normals(true);
    FillClouds(input, points, normals);
    // The same value is the search radius and the distance booked for a vertex with no point in
    // reach. A largest distance equal to it is therefore a lower bound, not a measurement: at a
    // spacing of 0.05 it reads 0.5 however far the vertex lies.
    const float r = 10.0f * input.spacing;
    CKP_PointCloudHashGrid* grid = points.GetHashGrid(2.0f * input.spacing);
    Distances d;
    const size_t n = vertices.size() / 3;
    for (size_t i = 0; i < n; ++i) {
        const float x = vertices[3 * i], y = vertices[3 * i + 1], z = vertices[3 * i + 2];
        const CKP_Point* p = grid->FindNearest(x, y, z, r);
        const double dist =
            p ? std::sqrt(double(p->x - x) * (p->x - x) + double(p->y - y) * (p->y - y) + double(p->z - z) * (p->z - z))
              : double(r);
        d.mean += dist;
        d.max = std::max(d.max, dist);
    }
    // Without vertices both distances stay 0, so a perfect-looking zero has to be read together
    // with the triangle count.
    if (n)
        d.mean /= static_cast<double>(n);
    return d;
}

// Byte-wise FNV-1a: xor first, then multiply. Passing an earlier result as h continues that hash,
// so two chained calls give the same value as one call over the joined bytes. It sees raw bits, so
// floats that differ in the last bit, or 0.0 and -0.0, give different fingerprints.
uint64_t Fnv(const void* data, size_t bytes, uint64_t h = 1469598103934665603ull)
{
    const unsigned char* b = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < bytes; ++i) {
        h ^= b[i];
        h *= 1099511628211ull;
    }
    return h;
}

struct Result {
    double seconds = 0.0;
    int triangles = 0;
    std::vector<float> vertices;
    uint64_t fingerprint = 0;
};

// Clouds and result are built anew for each call, so no round can profit from what an earlier one
// computed. Only the Triangulate call lies between the clock readings; filling, copying and
// hashing stay outside.
Result RunOurs(const Input& input)
{
    CKP_PointCloud* points = new CKP_PointCloud(true);
    CKP_PointCloud* normals = new CKP_PointCloud(true);
    FillClouds(input, *points, *normals);
    points->m_pMonitor = nullptr;
    CKP_TriangCloud result(1);
    CKP_Triangulation triangulation;
    triangulation.m_pMonitor = nullptr;
    const float s = input.spacing;
    const auto start = Clock::now();
    // With a spacing of 0.1 this means a plane radius of 0.4, a distance radius of 0.3 and cubes
    // of 0.12. The factor 1.2 must match the sample spacing in RunVtk, or the two sides would work
    // on different grids.
    triangulation.Triangulate(points, &result, 4.0f * s, 3.0f * s, 1.2f * s, normals);
    Result out;
    out.seconds = Seconds(start);
    out.triangles = result.GetNumTriangles();
    std::vector<int> corners;
    for (int i = 0; i < result.GetNumPoints(); ++i) {
        CKP_Point* p = result.GetPoint(i);
        out.vertices.insert(out.vertices.end(), {p->x, p->y, p->z});
        // The tag turns corner pointers into indices. Addresses differ from run to run and would
        // spoil the fingerprint, so every point needs its tag before the triangle loop reads it.
        p->m_nTag = i;
    }
    for (int t = 0; t < result.GetNumTriangles(); ++t)
        for (CKP_Point* p : result.GetTriangle(t)->m_pPoints)
            corners.push_back(p->m_nTag);
    // The inner call hashes the coordinates first and the outer one continues over the corner
    // indices. The order of points and triangles counts too: the same surface listed in another
    // order gives another fingerprint.
    out.fingerprint = Fnv(corners.data(), corners.size() * sizeof(int),
                          Fnv(out.vertices.data(), out.vertices.size() * sizeof(float)));
    return out;
}

struct IsoResult {
    double seconds = 0.0;
    int planes = 0;
    uint64_t fingerprint = 0;
};

IsoResult RunOurIsoSurface(const Input& input)
{
    CKP_PointCloud points(true);
    CKP_PointCloud normals(true);
    FillClouds(input, points, normals);
    points.m_pMonitor = nullptr;
    CKP_PointNormalCloud planes(1);
    const auto start = Clock::now();
    // The radius must stay equal to the one in RunOpen3D for the ratio to compare like with like.
    points.CalcIsoSurface(&planes, 4.0f * input.spacing, &normals);
    IsoResult out;
    out.seconds = Seconds(start);
    out.planes = planes.GetNumPoints();
    // Starts from the default of Fnv and carries h from plane to plane, so the value equals one
    // hash over all positions and normals in sequence.
    uint64_t h = 1469598103934665603ull;
    for (int i = 0; i < planes.GetNumPoints(); ++i) {
        float v[6];
        planes.GetPointObject(i)->GetPosition(v[0], v[1], v[2]);
        planes.GetPointObject(i)->GetNormal(v[3], v[4], v[5]);
        h = Fnv(v, sizeof v, h);
    }
    out.fingerprint = h;
    return out;
}

#ifdef ORVENA_HAVE_VTK
// The two phases are kept apart for the printout; their sum is the time our single Triangulate
// call is compared with.
struct VtkResult {
    double reconstruction = 0.0;
    double contour = 0.0;
    int triangles = 0;
    std::vector<float> vertices;
};

VtkResult RunVtk(const Input& input)
{
    vtkNew<vtkPoints> points;
    vtkNew<vtkFloatArray> normals;
    // The component count comes before the tuple count, because the array is sized as tuples times
    // components.
    normals->SetNumberOfComponents(3);
    const int n = input.Count();
    points->SetNumberOfPoints(n);
    normals->SetNumberOfTuples(n);
    for (int i = 0; i < n; ++i) {
        points->SetPoint(i, input.points[3 * i], input.points[3 * i + 1], input.points[3 * i + 2]);
        normals->SetTuple3(i, input.normals[3 * i], input.normals[3 * i + 1], input.normals[3 * i + 2]);
    }
    vtkNew<vtkPolyData> cloud;
    cloud->SetPoints(points);
    cloud->GetPointData()->SetNormals(normals);
    VtkResult out;
    const auto start = Clock::now();
    vtkNew<vtkSurfaceReconstructionFilter> surface;
    surface->SetInputData(cloud);
    surface->SetSampleSpacing(1.2 * input.spacing);
    // Updating here runs the reconstruction alone. The contour filter's later Update finds this
    // output current and does not run it again, so the second clock covers only the contouring.
    surface->Update();
    out.reconstruction = Seconds(start);
    const auto contourStart = Clock::now();
    vtkNew<vtkFlyingEdges3D> contour;
    contour->SetInputConnection(surface->GetOutputPort());
    // The reconstruction yields a volume of signed distances, and its zero level is the surface.
    contour->SetValue(0, 0.0);
    contour->ComputeNormalsOff();
    contour->ComputeGradientsOff();
    contour->Update();
    out.contour = Seconds(contourStart);
    vtkPolyData* mesh = contour->GetOutput();
    out.triangles = static_cast<int>(mesh->GetNumberOfPolys());
    for (vtkIdType i = 0; i < mesh->GetNumberOfPoints(); ++i) {
        double p[3];
        mesh->GetPoint(i, p);
        out.vertices.insert(out.vertices.end(), {float(p[0]), float(p[1]), float(p[2])});
    }
    return out;
}
#endif

#ifdef ORVENA_HAVE_OPEN3D
double RunOpen3D(const Input& input)
{
    open3d::geometry::PointCloud cloud;
    const int n = input.Count();
    cloud.points_.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        cloud.points_.emplace_back(input.points[3 * i], input.points[3 * i + 1], input.points[3 * i + 2]);
    const auto start = Clock::now();
    // The cloud carries positions only, so the normals come from the neighbourhoods alone. The
    // search tree is built inside this call and counts towards the time; true selects Open3D's
    // fast normal computation.
    cloud.EstimateNormals(open3d::geometry::KDTreeSearchParamRadius(4.0 * input.spacing), true);
    return Seconds(start);
}
#endif

double MedianOf(std::vector<double> values) { return orvena::bench::Median(std::move(values)); }

// Our triangulation on 1 and 16 threads (fingerprints, distance to the
// input), then alternated with VTK's reconstruction; the median ratio.
void CompareTriangulation(const Input& input, int rounds, bool withPeer, std::vector<double>& ratios)
{
    // The setting holds for the whole process, so the single-thread run comes first and the 16 set
    // next stays in force for all the rounds below.
    omp_set_num_threads(1);
    const Result one = RunOurs(input);
    omp_set_num_threads(16);
    const Result sixteen = RunOurs(input);
    std::printf("ours: %d triangles; fingerprint 1 thread %016llx, 16 threads %016llx (%s)\n", one.triangles,
                static_cast<unsigned long long>(one.fingerprint), static_cast<unsigned long long>(sixteen.fingerprint),
                one.fingerprint == sixteen.fingerprint ? "same" : "DIFFERENT");
    const Distances ourDistance = DistanceToInput(input, sixteen.vertices);
    std::printf("ours: mean distance to the input %.5f, largest %.5f\n", ourDistance.mean, ourDistance.max);
    // Returning here leaves ratios empty, which is how main knows to print no median.
    if (!withPeer) {
        for (int r = 0; r < rounds; ++r)
            std::printf("  round %d: ours %.3f s on 16 threads\n", r + 1, RunOurs(input).seconds);
        return;
    }
#ifdef ORVENA_HAVE_VTK
    // VTK's thread count is set separately from the OpenMP one above.
    orvena::bench::UseVtkThreads(16);
    for (int r = 0; r < rounds; ++r) {
        const Result ours = RunOurs(input);
        const VtkResult peer = RunVtk(input);
        const double peerSeconds = peer.reconstruction + peer.contour;
        // Both runs of a round follow each other directly, so a change in machine load tends to
        // hit both. Ours at 1 s against VTK at 10 s gives 0.1, within the goal.
        ratios.push_back(ours.seconds / peerSeconds);
        std::printf(
            "  round %d: ours %.3f s (%d triangles), VTK %.3f s (reconstruction %.3f s, flying edges %.3f "
            "s, %d triangles), ratio %.3f\n",
            r + 1, ours.seconds, ours.triangles, peerSeconds, peer.reconstruction, peer.contour, peer.triangles,
            ratios.back());
        // One measurement is enough, since each round gives VTK the same input; it falls outside
        // the timed parts.
        if (r == rounds - 1) {
            const Distances d = DistanceToInput(input, peer.vertices);
            std::printf("VTK: mean distance to the input %.5f, largest %.5f\n", d.mean, d.max);
        }
    }
#else
    (void)rounds;
    std::printf("VTK not built in: no triangulation peer\n");
#endif
}

// Our tangent planes on 1 and 16 threads (fingerprints), then alternated
// with Open3D's normal estimation on 16 threads; the median ratio.
void ComparePlanes(const Input& input, int rounds, std::vector<double>& ratios)
{
    // Sets the thread counts itself, because with "planes" CompareTriangulation has not run
    // before.
    omp_set_num_threads(1);
    const IsoResult one = RunOurIsoSurface(input);
    omp_set_num_threads(16);
    const IsoResult sixteen = RunOurIsoSurface(input);
    std::printf(
        "tangent planes: %d; fingerprint 1 thread %016llx, 16 threads %016llx (%s); %.3f s on 1, %.3f s "
        "on 16\n",
        one.planes, static_cast<unsigned long long>(one.fingerprint),
        static_cast<unsigned long long>(sixteen.fingerprint),
        one.fingerprint == sixteen.fingerprint ? "same" : "DIFFERENT", one.seconds, sixteen.seconds);
#ifdef ORVENA_HAVE_OPEN3D
    for (int r = 0; r < rounds; ++r) {
        const IsoResult ours = RunOurIsoSurface(input);
        const double peer = RunOpen3D(input);
        ratios.push_back(ours.seconds / peer);
        std::printf("  round %d: CalcIsoSurface %.3f s (%d planes), Open3D EstimateNormals %.3f s, ratio %.3f\n", r + 1,
                    ours.seconds, ours.planes, peer, ratios.back());
    }
#else
    (void)rounds;
    std::printf("Open3D not built in: no tangent-plane peer\n");
#endif
}

}   // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 300000;
    // At least one round is run: 0, a negative number or text that atoi reads as 0 becomes 1.
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    // The mode is read only as the third argument, so points and rounds must be given before it.
    // Any other word there acts like none, and both comparisons run.
    const bool planesOnly = argc > 3 && std::strcmp(argv[3], "planes") == 0;
    const bool oursOnly = argc > 3 && std::strcmp(argv[3], "ours") == 0;
    orvena::bench::PrintLoad("at start");
#ifdef ORVENA_HAVE_VTK
    orvena::bench::StartVtkThreads(16);
#endif
    const Input input = MakeInput(count);
    std::printf("cloud: %d points with normals from the synthetic jaw, average spacing %.5f\n", input.Count(),
                double(input.spacing));
    std::vector<double> vtkRatios;
    std::vector<double> open3dRatios;
    if (!planesOnly)
        CompareTriangulation(input, rounds, !oursOnly, vtkRatios);
    if (!oursOnly)
        ComparePlanes(input, rounds, open3dRatios);
    // Empty when the mode left out the comparison or the peer is not built in; the median line is
    // then omitted.
    if (!vtkRatios.empty())
        std::printf("ratio Triangulate / VTK reconstruction + flying edges (16 threads): median %.3f (goal <= %.1f)\n",
                    MedianOf(vtkRatios), kGoalVsVtk);
    if (!open3dRatios.empty())
        std::printf("ratio CalcIsoSurface / Open3D EstimateNormals (16 threads): median %.3f (goal <= %.1f)\n",
                    MedianOf(open3dRatios), kGoalVsOpen3D);
    orvena::bench::PrintLoad("at end");
    return 0;
}
