// The voxel-grid steps of a tray's work-model merge on two crossing bumpy
// spheres of 25 mm radius (327,680 triangles each, about a jaw's surface),
// the second shifted 20 mm along x, at the cell sizes 0.2183 and 0.1187 mm,
// on one CPU and on 16 threads.
//
// Ours, each stage timed: the scan conversion of each sphere, the grid union,
// dual marching cubes with subdivision and marching cubes on the united grid,
// and the remeshing of one sphere. Per stage: seconds, box voxels per second,
// stored voxels, crossed edges or surface cubes, triangles and the stage's
// peak resident memory.
//
// VTK in the same run: flying edges and marching cubes on a dense image of
// the united grid's box and cell, filled before timing from the grid's node
// states (a node without a voxel takes the side of the voxel before it), with
// a signed distance from the edge values so that VTK's surface sits where
// ours does; and VTK's own way from meshes to a contoured union: each mesh
// to an image stencil, the stencils to images, their OR, flying edges.
//
// The work model's grid beside them: the tray's work-model merge on the
// block-out of the family's partial upper jaw with an implant post (steps 2
// and 3 through the tests' step driver, the cylinders united with the wax
// model, both models scan-converted at the work model's cell and united, as
// CORVAKerbixCore::MergeWorkModel does), untimed; then marching cubes and
// dual marching cubes on it on 16 threads and on one, and flying edges on
// its dense image.
//
// Every mesh made by the two meshers is hashed (points with normals,
// colours and tags, triangles with normals and tags); the hashes of 1 and 16
// threads must agree.
//
// The ratios come last, each as our time / VTK's time with its goal:
// marching cubes against flying edges (16 threads), marching cubes on one
// thread against VTK's marching cubes, dual marching cubes against flying
// edges, and the whole merge (two scan conversions, union, dual marching
// cubes) against the stencil pipeline.
//
// On 16 threads, per grid, the meshers and flying edges also run alternated
// (our MC, flying edges, our DMC, flying edges) for a number of rounds: each
// round's ratios, their medians and the load average before and after.
//
// Usage: volume_bench [repeats [cell size | spheres | jaw | alt [rounds]]]
// (best of `repeats` runs per stage, default 3; both cell sizes and the work
// model's grid unless one is given: a cell size runs the spheres at that
// cell only, "spheres" the spheres only, "jaw" the work model's grid only,
// "alt" only the alternated rounds on the spheres' finer grid and the work
// model's grid; `rounds` alternated rounds, default 7). With
// VOLUME_BENCH_STAGES set, the meshers' stage clocks go to the log file
// (Logfile.txt beside the program). With VOLUME_BENCH_LOOP=mc or dmc (for
// profiles and old-against-new runs), only that mesher on the work model's
// grid, `repeats` times on VOLUME_BENCH_THREADS threads (default 16): the
// fastest and median wall and processor seconds and the mesh's hash.

#include <omp.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <dirent.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "BumpySphere.h"
#include "CtBenchSupport.h"
#include "core/CORVAAfxObject.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/CORVADoc.h"
#include "support/SyntheticJawFamily.h"
#include "tray/TrayStepDriver.h"
#include "tray/core/CORVAKerbixCore.h"
#include "volume/grids/CORVADualContour.h"
#include "volume/grids/CORVAExtMCGrid.h"

#ifdef ORVENA_HAVE_VTK
#include <vtkCellArray.h>
#include <vtkFloatArray.h>
#include <vtkFlyingEdges3D.h>
#include <vtkImageData.h>
#include <vtkImageLogic.h>
#include <vtkImageStencilToImage.h>
#include <vtkMarchingCubes.h>
#include <vtkMassProperties.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkPolyDataToImageStencil.h>
#include <vtkSmartPointer.h>

#include "VtkMesh.h"
#include "VtkThreads.h"
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

constexpr int kSubdivisions = 7;
constexpr double kRadiusMm = 25.0;
constexpr float kShiftMm = 20.0f;
constexpr float kCellSizes[] = {0.2183f, 0.1187f};
constexpr int kThreadCounts[] = {1, 16};

constexpr double kGoalMcGvoxels = 1.5;          // Gvoxel/s of box, 16 threads
constexpr double kGoalMcVsFlyingEdges = 1.0;    // our time / flying edges' time at most
constexpr double kGoalMc1VsVtkMc = 0.5;         // our time / vtkMarchingCubes' time at most (2x its rate)
constexpr double kGoalDmcVsFlyingEdges = 2.0;   // our time / flying edges' time at most
constexpr double kGoalMergeVsStencil = 0.5;     // our time / stencil pipeline's time at most

// ---- threads and memory ---------------------------------------------------------------------------------------

// The process, OpenMP and the mesh loops on `threads` CPUs, and VTK's
// threads held to as many.
void UseThreads(int threads)
{
    orvena::bench::UseThreads(threads);
#ifdef ORVENA_HAVE_VTK
    orvena::bench::UseVtkThreads(threads);
#endif
}

using orvena::bench::ResetPeakMemory;

// The stage's peak (VmHWM since the last reset), else the process's peak.
double StagePeakMb() { return orvena::bench::StagePeakMb(orvena::bench::PeakMb()); }

// ---- data -----------------------------------------------------------------------------------------------------

struct Spheres {
    CObjTriMesh a;
    CObjTriMesh b;
};

Spheres MakeSpheres()
{
    Spheres s;
    s.a = orvena::bench::MakeBumpySphere(kSubdivisions, kRadiusMm);
    s.b = s.a;
    for (CORVAPt& p : s.b.m_vPoints)
        p.x += kShiftMm;
    s.b.UpdateNormals(false);
    s.b.ComputeBoundingBox();
    return s;
}

// An index box and its cell size.
struct GridBox {
    float cellSize = 1.0f;
    int32_t min[3] = {0, 0, 0};
    int32_t count[3] = {0, 0, 0};
    double Voxels() const { return double(count[0]) * double(count[1]) * double(count[2]); }
};

// The smallest box that holds both grids' index boxes: the box of their union.
GridBox CoveringBox(const CORVAExtMCGrid& a, const CORVAExtMCGrid& b)
{
    GridBox box;
    box.cellSize = a.cellSize;
    const int32_t amin[3] = {a.minX, a.minY, a.minZ}, acount[3] = {a.countX, a.countY, a.countZ};
    const int32_t bmin[3] = {b.minX, b.minY, b.minZ}, bcount[3] = {b.countX, b.countY, b.countZ};
    for (int k = 0; k < 3; ++k) {
        box.min[k] = std::min(amin[k], bmin[k]);
        box.count[k] = std::max(amin[k] + acount[k], bmin[k] + bcount[k]) - box.min[k];
    }
    return box;
}

double BoxVoxels(const CORVAExtMCGrid& grid)
{
    return static_cast<double>(grid.countX) * static_cast<double>(grid.countY) * static_cast<double>(grid.countZ);
}

// Grid edges whose two voxels exist on different sides.
int64_t CrossedEdges(const CORVAExtMCGrid& grid)
{
    int64_t crossed = 0;
    const int32_t n = grid.GetNumVoxels();
#pragma omp parallel for schedule(static) reduction(+ : crossed)
    for (int32_t p = 0; p < n; ++p) {
        const CExtMCVoxel& v = grid.voxels[static_cast<size_t>(p)];
        const bool out = v.ex > 0.0f;
        const CExtMCVoxel* next[3] = {grid.FindVoxel(v.x + 1, v.y, v.z), grid.FindVoxel(v.x, v.y + 1, v.z),
                                      grid.FindVoxel(v.x, v.y, v.z + 1)};
        for (const CExtMCVoxel* w : next)
            if (w && (w->ex > 0.0f) != out)
                ++crossed;
    }
    return crossed;
}

int64_t SurfaceCubes(CORVAExtMCGrid& grid)
{
    std::vector<int32_t> lists[3];
    const int32_t n = grid.GetNumVoxels();
    for (int32_t p = 0; p < n; ++p) {
        const CExtMCVoxel& v = grid.voxels[static_cast<size_t>(p)];
        const bool out = v.ex > 0.0f;
        const CExtMCVoxel* next[3] = {grid.FindVoxel(v.x + 1, v.y, v.z), grid.FindVoxel(v.x, v.y + 1, v.z),
                                      grid.FindVoxel(v.x, v.y, v.z + 1)};
        for (int a = 0; a < 3; ++a)
            if (next[a] && (next[a]->ex > 0.0f) != out && grid.edgePoints[static_cast<size_t>(3 * p + a)] >= 0)
                lists[a].push_back(p);
    }
    std::vector<int32_t> cubes;
    grid.CollectSurfaceCubes(lists[0], lists[1], lists[2], cubes);
    return static_cast<int64_t>(cubes.size() / 3);
}

// ---- results --------------------------------------------------------------------------------------------------

struct Stage {
    std::string name;
    double seconds = std::numeric_limits<double>::infinity();
    double boxVoxels = 0.0;
    int64_t voxels = -1;    // stored voxels (ours) or image points (VTK)
    int64_t surface = -1;   // crossed edges or surface cubes
    const char* surfaceWhat = "";
    int64_t triangles = -1;
    double peakMb = 0.0;
    double volume = -1.0;   // mm³ of the mesh made, where there is one
    int status = 0;
    bool hashed = false;   // hash: the mesh made, where there is one
    uint64_t hash = 0;
};

uint64_t HashMesh(const CObjTriMesh& mesh)
{
    using orvena::bench::MeshFingerprint;
    return MeshFingerprint::Of(mesh, MeshFingerprint::AllPointValues | MeshFingerprint::TriangleTag |
                                         MeshFingerprint::TriangleNormal);
}

void PrintStage(const Stage& s)
{
    std::printf("  %-40s %8.3f s  %7.3f Gvox/s  ", s.name.c_str(), s.seconds, s.boxVoxels / s.seconds / 1e9);
    if (s.voxels >= 0)
        std::printf("%11lld vox  ", static_cast<long long>(s.voxels));
    else
        std::printf("%17s", "");
    if (s.surface >= 0)
        std::printf("%10lld %-14s ", static_cast<long long>(s.surface), s.surfaceWhat);
    else
        std::printf("%26s", "");
    if (s.triangles >= 0)
        std::printf("%9lld tris  ", static_cast<long long>(s.triangles));
    else
        std::printf("%16s", "");
    std::printf("peak %6.0f MB", s.peakMb);
    if (s.volume >= 0.0)
        std::printf("  vol %9.1f mm3", s.volume);
    if (s.hashed)
        std::printf("  hash %016llx", static_cast<unsigned long long>(s.hash));
    if (s.status != 0)
        std::printf("  status %d", s.status);
    std::printf("\n");
    std::fflush(stdout);
}

// Best of `repeats` runs of `run`, which prepares its input untimed through
// `prepare` and returns its time; the peak is that of the best run's stage.
template <typename Prepare, typename Run>
void TimeStage(Stage& stage, int repeats, Prepare prepare, Run run)
{
    for (int r = 0; r < repeats; ++r) {
        prepare();
        ResetPeakMemory();
        const double t = run();
        const double peak = StagePeakMb();
        if (t < stage.seconds) {
            stage.seconds = t;
            stage.peakMb = peak;
        }
    }
}

// ---- our side -------------------------------------------------------------------------------------------------

struct OursResult {
    Stage scanA, scanB, unite, merge, dmc, mc, remesh;
    std::unique_ptr<CORVAExtMCGrid> united;   // for the dense image of the peers
    GridBox operandBox;                       // both operands' boxes: that of a correct union
};

double TimeScan(const CObjTriMesh& mesh, float cell, CORVAExtMCGrid& grid)
{
    CObjTriMesh input(mesh);   // no cached mesh grid: the scan conversion builds its own
    const auto start = Clock::now();
    grid.ScanConvertObject(&input, cell);
    return Seconds(start);
}

// Dual marching cubes (with subdivision) and marching cubes on the grid,
// each mesh hashed.
void TimeMeshers(CORVAExtMCGrid& grid, int repeats, Stage& dmc, Stage& mc)
{
    dmc.name = "MeshDualMarchingCubes (subdivide)";
    mc.name = "MeshMarchingCubes";
    CObjTriMesh mesh;
    TimeStage(
        dmc, repeats, [&] { mesh.ClearAndFree(); },
        [&] {
            const auto start = Clock::now();
            dmc.status = grid.MeshDualMarchingCubes(mesh, true);
            return Seconds(start);
        });
    dmc.boxVoxels = BoxVoxels(grid);
    dmc.voxels = grid.GetNumVoxels();
    dmc.triangles = mesh.GetNumTriangles();
    dmc.volume = orvena::objects::ComputeVolume(mesh);
    dmc.hashed = true;
    dmc.hash = HashMesh(mesh);

    TimeStage(
        mc, repeats, [&] { mesh.ClearAndFree(); },
        [&] {
            const auto start = Clock::now();
            mc.status = grid.MeshMarchingCubes(mesh);
            return Seconds(start);
        });
    mc.boxVoxels = BoxVoxels(grid);
    mc.voxels = grid.GetNumVoxels();
    mc.surface = SurfaceCubes(grid);
    mc.surfaceWhat = "surface cubes";
    mc.triangles = mesh.GetNumTriangles();
    mc.volume = orvena::objects::ComputeVolume(mesh);
    mc.hashed = true;
    mc.hash = HashMesh(mesh);
    dmc.surface = mc.surface;
    dmc.surfaceWhat = "surface cubes";
}

OursResult RunOurs(const Spheres& spheres, float cell, int repeats)
{
    OursResult out;
    out.scanA.name = "ScanConvertObject (sphere 1)";
    out.scanB.name = "ScanConvertObject (sphere 2)";
    out.unite.name = "UniteGrid";
    out.merge.name = "merge: 2 scans + union + DMC";
    out.remesh.name = "RemeshClosedMesh (sphere 1)";

    auto gridA = std::make_unique<CORVAExtMCGrid>();
    auto gridB = std::make_unique<CORVAExtMCGrid>();
    TimeStage(
        out.scanA, repeats, [] {}, [&] { return TimeScan(spheres.a, cell, *gridA); });
    TimeStage(
        out.scanB, repeats, [] {}, [&] { return TimeScan(spheres.b, cell, *gridB); });
    out.scanA.boxVoxels = BoxVoxels(*gridA);
    out.scanA.voxels = gridA->GetNumVoxels();
    out.scanA.surface = CrossedEdges(*gridA);
    out.scanA.surfaceWhat = "crossed edges";
    out.scanB.boxVoxels = BoxVoxels(*gridB);
    out.scanB.voxels = gridB->GetNumVoxels();
    out.scanB.surface = CrossedEdges(*gridB);
    out.scanB.surfaceWhat = "crossed edges";
    out.operandBox = CoveringBox(*gridA, *gridB);

    // The union works in place: each run starts from a copy of the first grid.
    auto united = std::make_unique<CORVAExtMCGrid>();
    TimeStage(
        out.unite, repeats, [&] { *united = *gridA; },
        [&] {
            const auto start = Clock::now();
            out.unite.status = united->UniteGrid(0, 0, 0, *gridB);
            return Seconds(start);
        });
    out.unite.boxVoxels = BoxVoxels(*united);
    out.unite.voxels = united->GetNumVoxels();
    out.unite.surface = CrossedEdges(*united);
    out.unite.surfaceWhat = "crossed edges";

    TimeMeshers(*united, repeats, out.dmc, out.mc);
    CObjTriMesh mesh;

    out.merge.seconds = out.scanA.seconds + out.scanB.seconds + out.unite.seconds + out.dmc.seconds;
    out.merge.boxVoxels = BoxVoxels(*united);
    out.merge.triangles = out.dmc.triangles;
    out.merge.peakMb = std::max({out.scanA.peakMb, out.scanB.peakMb, out.unite.peakMb, out.dmc.peakMb});

    TimeStage(
        out.remesh, repeats, [&] { mesh.ClearAndFree(); },
        [&] {
            CObjTriMesh input(spheres.a);
            const auto start = Clock::now();
            CORVADualContour contour;
            out.remesh.status = contour.RemeshClosedMesh(input, cell, mesh);
            return Seconds(start);
        });
    out.remesh.boxVoxels = out.scanA.boxVoxels;
    out.remesh.triangles = mesh.GetNumTriangles();
    out.remesh.volume = orvena::objects::ComputeVolume(mesh);

    out.united = std::move(united);
    return out;
}

// ---- the work model's grid ------------------------------------------------------------------------------------

// The grid the work-model merge meshes, on the block-out of the partial jaw
// with an implant post (the work model bench's input): the material model
// and the wax model united with the implant cylinders, scan-converted at the
// work model's cell and united. Null when a step fails.
std::unique_ptr<CORVAExtMCGrid> WorkModelGrid()
{
    orvena::test::ScopedTraySettings settings;
    CORVADoc doc;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    orvena::test::TrayStepDriver driver(doc);
    driver.spacerField = "0.5";
    driver.thicknessField = "2";
    driver.edgeThickness = 1.5f;
    driver.AddImportedScan(orvena::test::MakeJaw(orvena::test::LargePartialJaw(), 600).mesh);
    if (!driver.RunTo(4))
        return nullptr;
    const auto* materialModel = dynamic_cast<CObjTriMesh*>(doc.GetObjects().FindByName("MatModel"));
    const auto* waxModel = dynamic_cast<CObjTriMesh*>(doc.GetObjects().FindByName("WaxModel"));
    if (!materialModel || !waxModel)
        return nullptr;
    CObjTriMesh material = *materialModel, wax = *waxModel;
    std::vector<CORVAObject*> cylinders;
    doc.GetObjects().CollectByName("ImpCyl", cylinders);
    CORVAKerbixCore core;
    core.m_pDoc = &doc;
    CObjTriMesh withCylinders;
    CObjTriMesh* waxInput = &wax;
    if (!cylinders.empty()) {
        if (core.AddImplantCylinders(wax, cylinders, withCylinders) != 0)
            return nullptr;
        waxInput = &withCylinders;
    }
    auto grid = std::make_unique<CORVAExtMCGrid>();
    CORVAExtMCGrid second;
    grid->ScanConvertBeside(&material, second, waxInput, CORVAKerbixCore::WorkModelCellSize);
    if (grid->UniteGrid(0, 0, 0, second) != 0)
        return nullptr;
    return grid;
}

// ---- VTK ------------------------------------------------------------------------------------------------------

#ifdef ORVENA_HAVE_VTK

// A dense float image of the grid's index box (points at the grid nodes):
// each node's signed distance to the surface as its voxel's edge values give
// it (the smallest magnitude, signed by the voxel's side), ±cellSize for a
// node without a voxel, which takes the side of the voxel before it in
// (x, y, z) order (outside before the first). Filled by walking the order
// chain slab by slab, one slab of constant x per thread.
vtkSmartPointer<vtkImageData> DenseImage(const CORVAExtMCGrid& grid)
{
    const int64_t nx = grid.countX, ny = grid.countY, nz = grid.countZ;
    const float s = grid.cellSize;
    auto image = vtkSmartPointer<vtkImageData>::New();
    image->SetDimensions(static_cast<int>(nx), static_cast<int>(ny), static_cast<int>(nz));
    image->SetOrigin(grid.minX * static_cast<double>(s), grid.minY * static_cast<double>(s),
                     grid.minZ * static_cast<double>(s));
    image->SetSpacing(s, s, s);
    image->AllocateScalars(VTK_FLOAT, 1);
    float* values = static_cast<float*>(image->GetScalarPointer());

    // The voxels in chain order.
    std::vector<int32_t> order;
    order.reserve(static_cast<size_t>(grid.GetNumVoxels()));
    const CExtMCVoxel* head = grid.FindVoxel(grid.headX, grid.headY, grid.headZ);
    for (int32_t p = head ? static_cast<int32_t>(head - grid.voxels.data()) : -1;
         p >= 0 && order.size() < grid.voxels.size(); p = grid.voxels[static_cast<size_t>(p)].orderNext)
        order.push_back(p);
    if (order.size() != grid.voxels.size())
        std::printf("  (order chain holds %zu of %zu voxels)\n", order.size(), grid.voxels.size());

    // First chain index of every x slab.
    std::vector<size_t> slabStart(static_cast<size_t>(nx) + 1, order.size());
    int64_t slab = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        const int64_t x = grid.voxels[static_cast<size_t>(order[i])].x - grid.minX;
        for (; slab <= x && slab <= nx; ++slab)
            slabStart[static_cast<size_t>(slab)] = i;
    }

    const auto value = [s](const CExtMCVoxel& v) {
        const float d = std::min({std::fabs(v.ex), std::fabs(v.ey), std::fabs(v.ez), s});
        const float magnitude = std::max(d, 1e-3f * s);
        return v.ex > 0.0f ? magnitude : -magnitude;
    };
#pragma omp parallel for schedule(static)
    for (int64_t x = 0; x < nx; ++x) {
        size_t i = slabStart[static_cast<size_t>(x)];
        float side = i > 0 && grid.voxels[static_cast<size_t>(order[i - 1])].ex <= 0.0f ? -s : s;
        const int32_t gx = grid.minX + static_cast<int32_t>(x);
        for (int64_t y = 0; y < ny; ++y) {
            const int32_t gy = grid.minY + static_cast<int32_t>(y);
            float* column = values + x + nx * y;
            for (int64_t z = 0; z < nz; ++z) {
                const int32_t gz = grid.minZ + static_cast<int32_t>(z);
                float node = side;
                while (i < order.size()) {
                    const CExtMCVoxel& v = grid.voxels[static_cast<size_t>(order[i])];
                    if (v.x != gx || v.y > gy || (v.y == gy && v.z > gz))
                        break;
                    ++i;
                    side = v.ex > 0.0f ? s : -s;
                    node = (v.y == gy && v.z == gz) ? value(v) : side;
                }
                column[nx * ny * z] = node;
            }
        }
    }
    return image;
}

using orvena::bench::ToPolyData;

double VolumeOf(vtkPolyData* poly)
{
    if (poly->GetNumberOfPolys() == 0)
        return 0.0;
    vtkNew<vtkMassProperties> mass;
    mass->SetInputData(poly);
    mass->Update();
    return mass->GetVolume();
}

void FinishVtkStage(Stage& stage, vtkPolyData* output, double boxVoxels)
{
    stage.boxVoxels = boxVoxels;
    stage.voxels = static_cast<int64_t>(boxVoxels);
    stage.triangles = output->GetNumberOfPolys();
    stage.volume = VolumeOf(output);
}

Stage RunFlyingEdges(vtkImageData* image, int repeats)
{
    Stage stage;
    stage.name = "vtkFlyingEdges3D";
    vtkSmartPointer<vtkPolyData> output;
    TimeStage(
        stage, repeats, [&] { output = nullptr; },
        [&] {
            vtkNew<vtkFlyingEdges3D> fe;
            fe->SetInputData(image);
            fe->SetValue(0, 0.0);
            const auto start = Clock::now();
            fe->Update();
            const double t = Seconds(start);
            output = fe->GetOutput();
            return t;
        });
    FinishVtkStage(stage, output, static_cast<double>(image->GetNumberOfPoints()));
    return stage;
}

Stage RunMarchingCubes(vtkImageData* image, int repeats)
{
    Stage stage;
    stage.name = "vtkMarchingCubes";
    vtkSmartPointer<vtkPolyData> output;
    TimeStage(
        stage, repeats, [&] { output = nullptr; },
        [&] {
            vtkNew<vtkMarchingCubes> mc;
            mc->SetInputData(image);
            mc->SetValue(0, 0.0);
            const auto start = Clock::now();
            mc->Update();
            const double t = Seconds(start);
            output = mc->GetOutput();
            return t;
        });
    FinishVtkStage(stage, output, static_cast<double>(image->GetNumberOfPoints()));
    return stage;
}

// Mesh -> stencil -> image for both meshes, OR, flying edges; on the box of
// the two scan-converted grids and their cell.
Stage RunStencilPipeline(vtkPolyData* a, vtkPolyData* b, const GridBox& box, int threads, int repeats)
{
    Stage stage;
    stage.name = "stencil x2 + OR + vtkFlyingEdges3D";
    const double s = box.cellSize;
    vtkSmartPointer<vtkPolyData> output;
    TimeStage(
        stage, repeats, [&] { output = nullptr; },
        [&] {
            vtkSmartPointer<vtkImageStencilToImage> images[2];
            vtkPolyData* inputs[2] = {a, b};
            std::vector<vtkSmartPointer<vtkPolyDataToImageStencil>> stencils;
            for (int m = 0; m < 2; ++m) {
                auto stencil = vtkSmartPointer<vtkPolyDataToImageStencil>::New();
                stencil->SetInputData(inputs[m]);
                stencil->SetOutputOrigin(box.min[0] * s, box.min[1] * s, box.min[2] * s);
                stencil->SetOutputSpacing(s, s, s);
                stencil->SetOutputWholeExtent(0, box.count[0] - 1, 0, box.count[1] - 1, 0, box.count[2] - 1);
                images[m] = vtkSmartPointer<vtkImageStencilToImage>::New();
                images[m]->SetInputConnection(stencil->GetOutputPort());
                images[m]->SetInsideValue(1.0);
                images[m]->SetOutsideValue(0.0);
                images[m]->SetOutputScalarTypeToUnsignedChar();
                stencils.push_back(stencil);
            }
            vtkNew<vtkImageLogic> logic;
            logic->SetInputConnection(0, images[0]->GetOutputPort());
            logic->SetInputConnection(1, images[1]->GetOutputPort());
            logic->SetOperationToOr();
            logic->SetOutputTrueValue(1.0);
            logic->SetNumberOfThreads(threads);
            vtkNew<vtkFlyingEdges3D> fe;
            fe->SetInputConnection(logic->GetOutputPort());
            fe->SetValue(0, 0.5);
            const auto start = Clock::now();
            fe->Update();
            const double t = Seconds(start);
            output = fe->GetOutput();
            return t;
        });
    FinishVtkStage(stage, output, box.Voxels());
    return stage;
}

#endif   // ORVENA_HAVE_VTK

// The meshes' hashes of the thread counts of one grid: all runs must give
// the same.
struct HashCheck {
    std::vector<uint64_t> mc, dmc;
    void Add(const Stage& mcStage, const Stage& dmcStage)
    {
        mc.push_back(mcStage.hash);
        dmc.push_back(dmcStage.hash);
    }
    static const char* Verdict(const std::vector<uint64_t>& hashes)
    {
        return std::all_of(hashes.begin(), hashes.end(), [&](uint64_t h) { return h == hashes.front(); }) ? "equal"
                                                                                                          : "DIFFER";
    }
    void Print() const
    {
        if (!mc.empty())
            std::printf("  hashes of 1 and 16 threads: MC %s, DMC %s\n", Verdict(mc), Verdict(dmc));
    }
};

struct Ratio {
    std::string name;
    double value = 0.0;   // our time / peer time, or a rate
    double goal = 0.0;
    bool atMost = true;
    const char* unit = "";
};

#ifdef ORVENA_HAVE_VTK
// Our marching cubes, flying edges, our dual marching cubes, flying edges,
// alternated for `rounds` rounds on the same grid and its dense image: each
// round's ratios of our time to the flying edges run beside it, their
// medians (added to the ratios) and the load average before and after.
// Every round's meshes must hash as the first round's.
void AlternateMeshers(CORVAExtMCGrid& grid, vtkImageData* image, int threads, int rounds, const char* what,
                      std::vector<Ratio>& ratios)
{
    double before[3] = {-1, -1, -1}, after[3] = {-1, -1, -1};
    if (getloadavg(before, 3) < 0)
        before[0] = -1.0;
    std::printf("\n%s, %d %s: MC, flying edges, DMC, flying edges alternated, %d rounds\n", what, threads,
                threads == 1 ? "CPU" : "threads", rounds);
    std::vector<double> mcRatios, dmcRatios, mcProcessor, dmcProcessor;
    // The process's processor seconds over a mesher's call (all threads,
    // user and system; VTK's idle workers too, if they still spin): on a
    // loaded machine the work of the mesher's team, its waits and wake-ups
    // included, where the wall time mostly tells how long others held the
    // processors.
    const auto processorSeconds = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    };
    uint64_t mcHash = 0, dmcHash = 0;
    bool same = true;
    const auto flyingEdges = [&] {
        vtkNew<vtkFlyingEdges3D> fe;
        fe->SetInputData(image);
        fe->SetValue(0, 0.0);
        const auto start = Clock::now();
        fe->Update();
        return Seconds(start);
    };
    for (int r = 0; r < rounds; ++r) {
        CObjTriMesh mesh;
        double processor = processorSeconds();
        auto start = Clock::now();
        grid.MeshMarchingCubes(mesh);
        const double mc = Seconds(start);
        mcProcessor.push_back(processorSeconds() - processor);
        const uint64_t mcNow = HashMesh(mesh);
        mesh.ClearAndFree();
        const double fe1 = flyingEdges();
        processor = processorSeconds();
        start = Clock::now();
        grid.MeshDualMarchingCubes(mesh, true);
        const double dmc = Seconds(start);
        dmcProcessor.push_back(processorSeconds() - processor);
        const uint64_t dmcNow = HashMesh(mesh);
        mesh.ClearAndFree();
        const double fe2 = flyingEdges();
        if (r == 0) {
            mcHash = mcNow;
            dmcHash = dmcNow;
        }
        same = same && mcNow == mcHash && dmcNow == dmcHash;
        mcRatios.push_back(mc / fe1);
        dmcRatios.push_back(dmc / fe2);
        std::printf(
            "  round %d: MC %.4f s (processor %.4f s), FE %.4f s, ratio %.3f; DMC %.4f s (processor %.4f s), FE %.4f "
            "s, "
            "ratio %.3f\n",
            r + 1, mc, mcProcessor.back(), fe1, mc / fe1, dmc, dmcProcessor.back(), fe2, dmc / fe2);
    }
    if (getloadavg(after, 3) < 0)
        after[0] = -1.0;
    std::printf("  hashes MC %016llx, DMC %016llx, %s in every round\n", static_cast<unsigned long long>(mcHash),
                static_cast<unsigned long long>(dmcHash), same ? "the same" : "NOT the same");
    const double mcMedian = orvena::bench::Median(mcRatios), dmcMedian = orvena::bench::Median(dmcRatios);
    std::printf("  median processor seconds MC %.4f, DMC %.4f\n", orvena::bench::Median(mcProcessor),
                orvena::bench::Median(dmcProcessor));
    std::printf(
        "  median ratio MC / flying edges %.3f, DMC / flying edges %.3f; load average before %.2f, after %.2f\n",
        mcMedian, dmcMedian, before[0], after[0]);
    char label[160];
    std::snprintf(label, sizeof label, "MC / vtkFlyingEdges3D alternated, %s, %d thr", what, threads);
    ratios.push_back({label, mcMedian, kGoalMcVsFlyingEdges, true, ""});
    std::snprintf(label, sizeof label, "DMC (subdivide) / vtkFlyingEdges3D alternated, %s, %d thr", what, threads);
    ratios.push_back({label, dmcMedian, kGoalDmcVsFlyingEdges, true, ""});
}
#endif   // ORVENA_HAVE_VTK

}   // namespace

int main(int argc, char** argv)
{
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    // A second argument runs one cell size of the spheres, the spheres or
    // the work model's grid only.
    std::vector<float> cells(std::begin(kCellSizes), std::end(kCellSizes));
    bool withJaw = true;
    // "alt": only the alternated rounds of the meshers and flying edges, on
    // the spheres' finer grid and the work model's grid, on 16 threads.
    bool alternatedOnly = false;
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 7;
    if (argc > 2) {
        if (std::strcmp(argv[2], "alt") == 0) {
            alternatedOnly = true;
            cells = {kCellSizes[1]};
        } else if (std::strcmp(argv[2], "jaw") == 0) {
            cells.clear();
        } else if (std::strcmp(argv[2], "spheres") == 0) {
            withJaw = false;
        } else if (std::atof(argv[2]) > 0.0) {
            cells = {static_cast<float>(std::atof(argv[2]))};
            withJaw = false;
        }
    }
    GetMonitor()->m_bLogging = std::getenv("VOLUME_BENCH_STAGES") != nullptr;

    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) < 0)
        load[0] = load[1] = load[2] = -1.0;
    std::printf("volume_bench: two bumpy spheres, %lld triangles each, radius %.0f mm, shifted %.0f mm in x\n",
                static_cast<long long>(orvena::bench::BumpySphereTriangles(kSubdivisions)), kRadiusMm,
                static_cast<double>(kShiftMm));
    std::printf("load average at start: %.2f %.2f %.2f; best of %d runs per stage\n", load[0], load[1], load[2],
                repeats);
    // The OpenMP runtime read its wait policy before main: say which one the
    // figures were taken with.
    // The program asks the OpenMP runtime for passive waiting before the
    // runtime starts; the request does not stay in the environment main()
    // sees, so only a policy the user set shows here
    // (OMP_DISPLAY_ENV=true prints the one in force).
    const char* policy = std::getenv("OMP_WAIT_POLICY");
    std::printf("OMP_WAIT_POLICY: %s\n", policy ? policy : "passive (the program's request)");
#ifdef ORVENA_HAVE_VTK
    orvena::bench::StartVtkThreads(static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)));
    std::printf("VTK SMP backend: %s\n", orvena::bench::VtkSmpBackend());
#else
    std::printf("VTK not found: no peer\n");
#endif

    const Spheres spheres = cells.empty() ? Spheres{} : MakeSpheres();
#ifdef ORVENA_HAVE_VTK
    const vtkSmartPointer<vtkPolyData> polyA = ToPolyData(spheres.a);
    const vtkSmartPointer<vtkPolyData> polyB = ToPolyData(spheres.b);
#endif
    std::vector<Ratio> ratios;

#ifdef ORVENA_HAVE_VTK
    if (alternatedOnly) {
        UseThreads(static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)));
        CORVAExtMCGrid gridA, gridB;
        TimeScan(spheres.a, cells[0], gridA);
        TimeScan(spheres.b, cells[0], gridB);
        gridA.UniteGrid(0, 0, 0, gridB);
        const vtkSmartPointer<vtkImageData> image = DenseImage(gridA);
        char what[64];
        std::snprintf(what, sizeof what, "spheres, cell %.4f mm", static_cast<double>(cells[0]));
        AlternateMeshers(gridA, image, 16, rounds, what, ratios);
        cells.clear();
    }
#endif
    for (const float cell : cells) {
#ifdef ORVENA_HAVE_VTK
        vtkSmartPointer<vtkImageData> image;
#endif
        HashCheck hashes;
        for (const int threads : kThreadCounts) {
            UseThreads(threads);
            std::printf("\ncell %.4f mm, %d %s\n", static_cast<double>(cell), threads,
                        threads == 1 ? "CPU" : "threads");
#ifdef ORVENA_HAVE_VTK
            std::printf("  (VTK SMP threads %d)\n", orvena::bench::VtkSmpThreads());
#endif
            OursResult ours = RunOurs(spheres, cell, repeats);
            std::printf("  box %d x %d x %d = %.1f M voxels (united grid; both operands' box %d x %d x %d)\n",
                        ours.united->countX, ours.united->countY, ours.united->countZ, BoxVoxels(*ours.united) / 1e6,
                        ours.operandBox.count[0], ours.operandBox.count[1], ours.operandBox.count[2]);
            for (const Stage* s :
                 {&ours.scanA, &ours.scanB, &ours.unite, &ours.dmc, &ours.mc, &ours.merge, &ours.remesh})
                PrintStage(*s);
            hashes.Add(ours.mc, ours.dmc);
            char label[160];
            if (threads > 1) {
                std::snprintf(label, sizeof label, "MC on the sparse grid, box rate, %.4f mm, %d threads",
                              static_cast<double>(cell), threads);
                ratios.push_back({label, ours.mc.boxVoxels / ours.mc.seconds / 1e9, kGoalMcGvoxels, false, " Gvox/s"});
            }
#ifdef ORVENA_HAVE_VTK
            if (!image) {
                // Filled once per cell size, outside any timing; the grids of
                // both thread counts are the same.
                const auto start = Clock::now();
                image = DenseImage(*ours.united);
                std::printf("  (dense image filled in %.3f s, not timed)\n", Seconds(start));
            }
            const Stage fe = RunFlyingEdges(image, repeats);
            PrintStage(fe);
            if (threads == 1) {
                const Stage mc = RunMarchingCubes(image, repeats);
                PrintStage(mc);
                std::snprintf(label, sizeof label, "MC, 1 CPU / vtkMarchingCubes, %.4f mm", static_cast<double>(cell));
                ratios.push_back({label, ours.mc.seconds / mc.seconds, kGoalMc1VsVtkMc, true, ""});
            }
            const Stage stencil = RunStencilPipeline(polyA, polyB, ours.operandBox, threads, repeats);
            PrintStage(stencil);
            // The stencil pipeline makes the union from the meshes themselves:
            // a check of our union, and through the dense image of the
            // comparisons above, which read our grid.
            const double difference = 100.0 * (ours.dmc.volume - stencil.volume) / stencil.volume;
            std::printf("  union volume: ours (DMC) %.1f mm3, stencil pipeline %.1f mm3, %+.2f %%%s\n", ours.dmc.volume,
                        stencil.volume, difference,
                        std::fabs(difference) > 1.0 ? "\n  WRONG UNION: the merge ratio of this cell size is void (the "
                                                      "meshers and VTK still read the same grid)"
                                                    : "");
            std::snprintf(label, sizeof label, "MC / vtkFlyingEdges3D, %.4f mm, %d thr", static_cast<double>(cell),
                          threads);
            ratios.push_back({label, ours.mc.seconds / fe.seconds, kGoalMcVsFlyingEdges, true, ""});
            std::snprintf(label, sizeof label, "DMC (subdivide) / vtkFlyingEdges3D, %.4f mm, %d thr",
                          static_cast<double>(cell), threads);
            ratios.push_back({label, ours.dmc.seconds / fe.seconds, kGoalDmcVsFlyingEdges, true, ""});
            std::snprintf(label, sizeof label, "merge / stencil pipeline, %.4f mm, %d thr", static_cast<double>(cell),
                          threads);
            ratios.push_back({label, ours.merge.seconds / stencil.seconds, kGoalMergeVsStencil, true, ""});
            if (threads > 1) {
                std::snprintf(label, sizeof label, "spheres, cell %.4f mm", static_cast<double>(cell));
                AlternateMeshers(*ours.united, image, threads, rounds, label, ratios);
            }
#endif
        }
        hashes.Print();
    }

    if (const char* loop = std::getenv("VOLUME_BENCH_LOOP")) {
        // Profiling aid: the work model's grid meshed `repeats` times by one
        // mesher ("mc" or "dmc") on VOLUME_BENCH_THREADS threads.
        UseThreads(static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)));
        const std::unique_ptr<CORVAExtMCGrid> grid = WorkModelGrid();
        const char* t = std::getenv("VOLUME_BENCH_THREADS");
        UseThreads(t ? std::max(1, std::atoi(t)) : 16);
        std::vector<double> times, processor;
        const auto processorSeconds = [] {
            rusage usage{};
            getrusage(RUSAGE_SELF, &usage);
            return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
        };
        uint64_t hash = 0;
        for (int r = 0; r < repeats && grid; ++r) {
            CObjTriMesh mesh;
            const double used = processorSeconds();
            const auto start = Clock::now();
            if (std::strcmp(loop, "mc") == 0)
                grid->MeshMarchingCubes(mesh);
            else
                grid->MeshDualMarchingCubes(mesh, true);
            times.push_back(Seconds(start));
            processor.push_back(processorSeconds() - used);
            hash = HashMesh(mesh);
        }
        std::sort(times.begin(), times.end());
        std::sort(processor.begin(), processor.end());
        if (!times.empty())
            std::printf("loop %s: min %.4f median %.4f s, processor min %.4f median %.4f s, hash %016llx\n", loop,
                        times.front(), times[times.size() / 2], processor.front(), processor[processor.size() / 2],
                        static_cast<unsigned long long>(hash));
        return 0;
    }
    if (withJaw) {
        UseThreads(static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)));
        const auto start = Clock::now();
        const std::unique_ptr<CORVAExtMCGrid> grid = WorkModelGrid();
        if (!grid) {
            std::printf("\nwork model's grid: the block-out or the merge failed, no figures\n");
        } else {
            std::printf(
                "\nwork model's grid (partial jaw with a post, cell %.4f mm): box %d x %d x %d = %.1f M voxels, "
                "%d stored; made in %.1f s, not timed\n",
                static_cast<double>(grid->cellSize), grid->countX, grid->countY, grid->countZ, BoxVoxels(*grid) / 1e6,
                grid->GetNumVoxels(), Seconds(start));
#ifdef ORVENA_HAVE_VTK
            const vtkSmartPointer<vtkImageData> image = DenseImage(*grid);
#endif
            HashCheck hashes;
            for (const int threads : kThreadCounts) {
#ifdef ORVENA_HAVE_VTK
                if (alternatedOnly) {
                    if (threads > 1) {
                        UseThreads(threads);
                        AlternateMeshers(*grid, image, threads, rounds, "work model's grid", ratios);
                    }
                    continue;
                }
#endif
                UseThreads(threads);
                std::printf("\nwork model's grid, %d %s\n", threads, threads == 1 ? "CPU" : "threads");
                Stage dmc, mc;
                TimeMeshers(*grid, repeats, dmc, mc);
                PrintStage(dmc);
                PrintStage(mc);
                hashes.Add(mc, dmc);
#ifdef ORVENA_HAVE_VTK
                const Stage fe = RunFlyingEdges(image, repeats);
                PrintStage(fe);
                char label[160];
                std::snprintf(label, sizeof label, "MC / vtkFlyingEdges3D, work model's grid, %d thr", threads);
                ratios.push_back({label, mc.seconds / fe.seconds, kGoalMcVsFlyingEdges, true, ""});
                std::snprintf(label, sizeof label, "DMC (subdivide) / vtkFlyingEdges3D, work model's grid, %d thr",
                              threads);
                ratios.push_back({label, dmc.seconds / fe.seconds, kGoalDmcVsFlyingEdges, true, ""});
                if (threads > 1)
                    AlternateMeshers(*grid, image, threads, rounds, "work model's grid", ratios);
#endif
            }
            hashes.Print();
        }
    }
    UseThreads(static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)));

    std::printf("\nprocess peak memory %.0f MB\n", orvena::bench::PeakMb());
    std::printf("\nratios (time ours / time VTK, goals on 16 threads; the 1-thread rows for reference):\n");
    for (const Ratio& r : ratios) {
        const bool met = r.atMost ? r.value <= r.goal : r.value >= r.goal;
        std::printf("  %-64s %7.3f%s  goal %s %.2f%s  %s\n", r.name.c_str(), r.value, r.unit,
                    r.atMost ? "<=" : ">=", r.goal, r.unit, met ? "met" : "MISSED");
    }
    return 0;
}
