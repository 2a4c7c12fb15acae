// Marching-cube meshing of a merged range-scan cloud (CQRXMeshing::Mesh)
// against VTK's surface reconstruction (vtkSurfaceReconstructionFilter, a
// signed distance on a dense image) contoured by vtkFlyingEdges3D, at the
// same cube size. The cloud: eight scans of the synthetic jaw by the
// synthetic range scanner at its standard positions, prepared as the module
// prepares them (border weights, raster normals turned towards the scanner),
// moved onto the model by their true poses and merged with the matching
// command's default merge radius (0.24 / 1.1 mm). The cube size is 1.2 and the projection
// radius 2.5 average point distances of the merged cloud, as the meshing
// command presets them.
//
// The two run alternately, A B A B A B (ours on one thread and on all, with
// the hole enlargement of the EnlargeHoles default); per run the seconds, the triangle
// count and the mean distance of the mesh vertices to the cloud; of our
// mesh also its border loops and topology (support/MeshShapes.h). Last the
// median ratio of our time to VTK's against the goal of 0.2, and the load.
//
//   rangescan_mesh_bench [raster width, default 1200] [raster height, default 900]
//                        [rounds, default 3] [peer: 1 runs VTK (default), 0 ours only]

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVACloudGrid.h"
#include "scanners/range/CQRXMeshing.h"
#include "scanners/range/CQRXTools.h"
#include "support/MeshShapes.h"
#include "support/RangeScanner.h"

#ifdef ORVENA_HAVE_VTK
#include <vtkCellArray.h>
#include <vtkFlyingEdges3D.h>
#include <vtkImageData.h>
#include <vtkNew.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>
#include <vtkSurfaceReconstructionFilter.h>

#include "VtkThreads.h"
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

// Border half-width of the scans' weight filter, raster cells.
constexpr int BorderHalfWidth = 2;
// The merge radius of the matching command's default setting (0.24 mm),
// divided by 1.1 as the command does.
constexpr float MergeRadius = 0.24f / 1.1f;

// One scan prepared as the module prepares it (border weights, raster
// normals), its normals turned towards the scanner, and moved into the
// common frame by its true pose.
std::unique_ptr<CObjPtCloud> PrepareScan(const orvena::test::RangeScan& scan)
{
    CObjPtCloud input = scan.cloud;
    CObjPtCloud weighted;
    auto prepared = std::make_unique<CObjPtCloud>();
    CQRXTools tools;
    tools.m_pMonitor = nullptr;
    if (tools.FilterCloudBorder(input, weighted, BorderHalfWidth) != 0 || tools.PrepareCloud(weighted, *prepared) != 0)
        return prepared;
    const float* R = scan.truth.R;
    const float* T = scan.truth.T;
    for (CORVAPt& p : prepared->m_vPoints) {
        // The scanner looks down the cloud's -z axis.
        const float s = p.nz < 0.0f ? -1.0f : 1.0f;
        const float n[3] = {s * p.nx, s * p.ny, s * p.nz};
        const float x[3] = {p.x, p.y, p.z};
        p.x = R[0] * x[0] + R[1] * x[1] + R[2] * x[2] + T[0];
        p.y = R[3] * x[0] + R[4] * x[1] + R[5] * x[2] + T[1];
        p.z = R[6] * x[0] + R[7] * x[1] + R[8] * x[2] + T[2];
        p.nx = R[0] * n[0] + R[1] * n[1] + R[2] * n[2];
        p.ny = R[3] * n[0] + R[4] * n[1] + R[5] * n[2];
        p.nz = R[6] * n[0] + R[7] * n[1] + R[8] * n[2];
    }
    prepared->m_bHasNormals = 1;
    prepared->DeleteSearchGrids();
    prepared->m_fAvgPointDistance = -1.0f;
    prepared->ComputeBoundingBox();
    return prepared;
}

// Mean distance of the mesh's vertices to the cloud (mm), over the vertices
// with a cloud point within `reach`: to the nearest point, and to that point's
// tangent plane (the surface the points sample, free of their spacing).
struct CloudDistance {
    double toPoint = -1.0;
    double toPlane = -1.0;
};
CloudDistance MeanDistanceToCloud(const CObjTriMesh& mesh, CObjPtCloud& cloud, float reach)
{
    CORVACloudGrid* grid = cloud.GetCloudGrid(reach);
    double toPoint = 0.0, toPlane = 0.0;
    int64_t counted = 0;
    const int64_t n = mesh.GetNumPoints();
#pragma omp parallel for reduction(+ : toPoint, toPlane, counted) schedule(static)
    for (int64_t v = 0; v < n; ++v) {
        const CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(v)];
        const CORVAPt* q = grid->FindNearestPoint(p.x, p.y, p.z, reach);
        if (!q)
            continue;
        const double dx = p.x - q->x, dy = p.y - q->y, dz = p.z - q->z;
        toPoint += std::sqrt(dx * dx + dy * dy + dz * dz);
        toPlane += std::fabs(dx * q->nx + dy * q->ny + dz * q->nz);
        ++counted;
    }
    CloudDistance d;
    if (counted) {
        d.toPoint = toPoint / static_cast<double>(counted);
        d.toPlane = toPlane / static_cast<double>(counted);
    }
    return d;
}

struct Run {
    double seconds = 0.0;
    int triangles = 0;
    CloudDistance distance;
};

// The meshing command's hole enlargement once the options are confirmed
// (the EnlargeHoles default, mm).
constexpr float EnlargeHoles = 0.3f;

Run RunOurs(CObjPtCloud& cloud, float cube, float radius, int threads, bool describe)
{
    omp_set_num_threads(threads);
    // A fresh copy: the run builds the cloud's search grid as the command does.
    CObjPtCloud input = cloud;
    CQRXMeshing meshing;
    meshing.m_pMonitor = nullptr;
    CObjTriMesh mesh;
    const auto start = Clock::now();
    const int result = meshing.Mesh(input, mesh, radius, cube, EnlargeHoles, nullptr, false);
    Run run;
    run.seconds = Seconds(start);
    if (result != 0)
        std::printf("CQRXMeshing::Mesh failed\n");
    run.triangles = mesh.GetNumTriangles();
    omp_set_num_threads(omp_get_num_procs());
    run.distance = MeanDistanceToCloud(mesh, cloud, 4.0f * cube);
    if (describe) {
        std::vector<CObjPtCloud*> loops;
        CORVAMeshFunc func;
        func.GetMeshBoundaries(mesh, loops, -1);
        int longest = 0;
        for (CObjPtCloud* loop : loops) {
            longest = std::max(longest, loop->GetNumPoints());
            delete loop;
        }
        std::printf("our mesh: %d vertices, %zu border loops (longest %d points); %s\n", mesh.GetNumPoints(),
                    loops.size(), longest, orvena::test::CheckMesh(mesh).Describe().c_str());
    }
    return run;
}

#ifdef ORVENA_HAVE_VTK
Run RunVtk(CObjPtCloud& cloud, float cube)
{
    vtkNew<vtkPoints> points;
    points->SetDataTypeToFloat();
    points->SetNumberOfPoints(cloud.GetNumPoints());
    for (int i = 0; i < cloud.GetNumPoints(); ++i) {
        const CORVAPt& p = cloud.m_vPoints[static_cast<size_t>(i)];
        points->SetPoint(i, p.x, p.y, p.z);
    }
    vtkNew<vtkPolyData> poly;
    poly->SetPoints(points);
    vtkNew<vtkSurfaceReconstructionFilter> reconstruction;
    reconstruction->SetInputData(poly);
    reconstruction->SetSampleSpacing(cube);
    vtkNew<vtkFlyingEdges3D> contour;
    contour->SetInputConnection(reconstruction->GetOutputPort());
    contour->SetValue(0, 0.0);
    contour->ComputeNormalsOff();
    contour->ComputeGradientsOff();
    contour->ComputeScalarsOff();
    const auto start = Clock::now();
    contour->Update();
    Run run;
    run.seconds = Seconds(start);
    vtkPolyData* out = contour->GetOutput();
    run.triangles = static_cast<int>(out->GetNumberOfPolys());
    // The mesh's vertices as ours for the distance (triangles not needed).
    CObjTriMesh mesh;
    for (vtkIdType i = 0; i < out->GetNumberOfPoints(); ++i) {
        double x[3];
        out->GetPoint(i, x);
        CORVAPt p;
        p.x = static_cast<float>(x[0]);
        p.y = static_cast<float>(x[1]);
        p.z = static_cast<float>(x[2]);
        mesh.m_vPoints.push_back(p);
    }
    run.distance = MeanDistanceToCloud(mesh, cloud, 4.0f * cube);
    return run;
}
#endif

}   // namespace

int main(int argc, char** argv)
{
    const int width = argc > 1 ? std::max(16, std::atoi(argv[1])) : 1200;
    const int height = argc > 2 ? std::max(16, std::atoi(argv[2])) : 900;
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    const bool withPeer = argc > 4 ? std::atoi(argv[4]) != 0 : true;
#ifdef ORVENA_HAVE_VTK
    orvena::bench::StartVtkThreads(omp_get_num_procs());
#endif
    orvena::bench::PrintLoad("at start");

    orvena::test::RangeScannerSetup setup;
    setup.model = orvena::test::RangeModel::Jaw;
    setup.width = width;
    setup.height = height;
    setup.jawTriangles = 300000;
    setup.depthNoise = 0.01f;
    const auto prepStart = Clock::now();
    orvena::test::RangeScanner scanner(setup);
    const std::vector<orvena::test::RangeScan> scans = scanner.ScanAll();
    std::vector<std::unique_ptr<CObjPtCloud>> prepared;
    std::vector<CObjPtCloud*> clouds;
    for (const auto& scan : scans) {
        prepared.push_back(PrepareScan(scan));
        clouds.push_back(prepared.back().get());
        std::printf("scan tilt %3d rotation %3d: %d points\n", scan.tilt, scan.rotation,
                    prepared.back()->GetNumPoints());
    }
    CObjPtCloud merged;
    CQRXTools tools;
    tools.m_pMonitor = nullptr;
    if (tools.MergeClouds(clouds, merged, MergeRadius) != 0) {
        std::printf("merging failed\n");
        return 1;
    }
    prepared.clear();
    merged.ComputeBoundingBox();
    const float spacing = merged.GetAveragePointDistance();
    const float cube = CQRXMeshing::DefaultCubeSizeFactor * spacing;
    const float radius = CQRXMeshing::DefaultProjectionRadiusFactor * spacing;
    std::printf(
        "merged cloud: %d points, average point distance %.4f mm, cube %.4f mm, projection radius %.4f mm "
        "(prepared in %.2f s)\n",
        merged.GetNumPoints(), spacing, cube, radius, Seconds(prepStart));

    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
        const Run ours = RunOurs(merged, cube, radius, 1, round == 0);
        std::printf(
            "round %d  A CQRXMeshing::Mesh  1 thread  %8.3f s  %8d triangles  mean distance to points %.4f mm, "
            "to their planes %.4f mm\n",
            round, ours.seconds, ours.triangles, ours.distance.toPoint, ours.distance.toPlane);
        const Run all = RunOurs(merged, cube, radius, omp_get_num_procs(), false);
        std::printf("round %d  A CQRXMeshing::Mesh %2d threads %8.3f s  %8d triangles\n", round, omp_get_num_procs(),
                    all.seconds, all.triangles);
#ifdef ORVENA_HAVE_VTK
        if (!withPeer)
            continue;
        const Run vtk = RunVtk(merged, cube);
        std::printf(
            "round %d  B VTK reconstruction + FE3D   %8.3f s  %8d triangles  mean distance to points %.4f mm, "
            "to their planes %.4f mm\n",
            round, vtk.seconds, vtk.triangles, vtk.distance.toPoint, vtk.distance.toPlane);
        ratios.push_back(ours.seconds / vtk.seconds);
#endif
        std::fflush(stdout);
    }
#ifdef ORVENA_HAVE_VTK
    if (ratios.empty())
        ratios.push_back(-1.0);
    std::sort(ratios.begin(), ratios.end());
    std::printf("VTK SMP backend %s, %d threads; ours with hole enlargement %.1f mm\n", orvena::bench::VtkSmpBackend(),
                orvena::bench::VtkSmpThreads(), EnlargeHoles);
    std::printf("median ratio CQRXMeshing::Mesh (1 thread) / VTK seconds: %.3f (goal <= 0.2)\n",
                ratios[ratios.size() / 2]);
#else
    std::printf("VTK not built in: no ratio\n");
#endif
    orvena::bench::PrintLoad("at end");
    return 0;
}
