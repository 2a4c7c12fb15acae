// Block-wise meshing of a voxel model file: a 512^3 16-bit ".rek" of a bumpy
// partial-volume ball, meshed at depth 0 without reduction from the file, on
// all processors, against VTK's flying edges on the same values in a
// vtkImageData read from the same file. Also: the mesher alone (our time
// minus reading the file, flying edges without its read), depths 1 and 2, one
// thread against sixteen (the same mesh), the peak memory and the meshes'
// fingerprints (every point and triangle value; equal on 1 and 16 threads).
//
//   ct_mesh_bench [runs] [size]      (defaults 3 and 512)

#include <omp.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "CtBenchSupport.h"
#include "core/CORVAMonitor.h"
#include "ct/meshing/CORVACTMeshing.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjTriMesh.h"

#ifdef ORVENA_HAVE_VTK
#include <vtkFlyingEdges3D.h>
#include <vtkImageData.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>
#include <vtkUnsignedShortArray.h>

#include "VtkThreads.h"
#endif

namespace {

namespace fs = std::filesystem;
using orvena::bench::Clock;
using orvena::bench::ResetPeakMemory;
using orvena::bench::Seconds;
using orvena::bench::StagePeakMb;

// The goal is only printed beside the measured ratio at the end; missing it changes neither the
// flow nor the exit code.
constexpr double kGoalVsFlyingEdges = 1.0;   // our file-to-mesh time / flying edges' at most
// A fraction of the full 16-bit range. The VTK side works on raw voxel values, so it scales this
// by 65535 to cut at the same level.
constexpr float kThreshold = 0.5f;
constexpr float kPixelUm = 50.0f;

// State of the latest run only: seconds, result and mesh are overwritten by every MeshFile call.
// The result stays -1 until a run has finished.
struct OurRun {
    double seconds = 0;
    int result = -1;
    CObjTriMesh mesh;
};

// Clearing the old mesh and setting up the mesher happen before the clock starts, so the time
// covers the MeshVolumeFile call, which includes reading the file.
void MeshFile(const fs::path& path, int depth, int threads, OurRun& run)
{
    run.mesh.Clear();
    CORVACTMeshing mesher;
    mesher.m_nSubvoxelDepth = depth;
    mesher.m_nDarkCount = mesher.m_nBrightCount = 1;
    // main passes 0 for the runs it reports as using omp_get_max_threads() threads, and 1 for the
    // single-thread run.
    mesher.m_nThreads = threads;
    const auto start = Clock::now();
    run.result = mesher.MeshVolumeFile(path.string(), kThreshold, 0, 0, 0, run.mesh);
    run.seconds = Seconds(start);
}

// Returns the smallest time, while run keeps the mesh, result and time of the last repetition,
// which need not be the fastest. The caller must ask for at least one run, or the 1e30 start value
// comes back; main clamps runs to 1 or more.
double BestOurs(const fs::path& path, int depth, int threads, int runs, OurRun& run)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        MeshFile(path, depth, threads, run);
        best = std::min(best, run.seconds);
    }
    return best;
}

// Reading the file's slices into one buffer, as both sides do.
double ReadFile(const fs::path& path, std::vector<uint16_t>& values, int n)
{
    // The clock starts before the resize, so the first call also pays for allocating and zeroing
    // the buffer. Later calls with the same n find it at full size, and the minimum main takes
    // over several runs then leaves that cost out.
    const auto start = Clock::now();
    values.resize(size_t(n) * n * n);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    // The voxels start after a 2048-byte header. The count is in values of two bytes, 134,217,728
    // of them for n = 512. A failure is reported, but the time is still returned.
    if (!f || std::fseek(f, 2048, SEEK_SET) != 0 || std::fread(values.data(), 2, values.size(), f) != values.size())
        std::printf("reading the file failed\n");
    if (f)
        std::fclose(f);
    return Seconds(start);
}

// Counts the edges used by exactly one triangle, so a closed mesh gives 0. Every triangle puts in
// its three edges, and sorting brings equal ones together to be counted in one pass.
int BoundaryEdges(const CObjTriMesh& mesh)
{
    std::vector<uint64_t> edges;
    edges.reserve(mesh.m_vTriangles.size() * 3);
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        for (int k = 0; k < 3; ++k) {
            // Going through uint32_t keeps each index within 32 bits, so the two halves of the key
            // cannot overlap.
            const uint64_t a = uint32_t(t.Corner(k)), b = uint32_t(t.Corner((k + 1) % 3));
            // The smaller index goes in the high half, so neighbours that run along an edge in
            // opposite directions give the same key: 3 to 7 and 7 to 3 both become 3 << 32 | 7.
            edges.push_back(std::min(a, b) << 32 | std::max(a, b));
        }
    std::sort(edges.begin(), edges.end());
    int single = 0;
    // Each pass handles one group of equal keys, i to j. For sorted keys 5, 5, 8 the first group
    // has length 2 and adds nothing, the second has length 1 and adds one. An edge shared by three
    // or more triangles is not counted either.
    for (size_t i = 0; i < edges.size();) {
        size_t j = i;
        while (j < edges.size() && edges[j] == edges[i])
            ++j;
        single += j - i == 1;
        i = j;
    }
    return single;
}

// Every value of the points and the triangles: runs, thread counts and
// builds compare by it.
uint64_t Fingerprint(const CObjTriMesh& mesh)
{
    // The flags take in the triangles' tags and normals, which SameMesh does not look at, so two
    // meshes can pass there and still differ here.
    orvena::test::MeshFingerprint print(orvena::test::MeshFingerprint::AllPointValues |
                                        orvena::test::MeshFingerprint::TriangleTag |
                                        orvena::test::MeshFingerprint::TriangleNormal);
    print.Add(mesh);
    return print.Value();
}

// Exact and order-dependent: the same surface with its points or triangles numbered differently
// counts as different, and there is no tolerance on coordinates. The sizes are compared first
// because the loops index b with a's counts.
bool SameMesh(const CObjTriMesh& a, const CObjTriMesh& b)
{
    if (a.GetNumPoints() != b.GetNumPoints() || a.GetNumTriangles() != b.GetNumTriangles())
        return false;
    for (int i = 0; i < a.GetNumPoints(); ++i)
        if (a.m_vPoints[i].x != b.m_vPoints[i].x || a.m_vPoints[i].y != b.m_vPoints[i].y ||
            a.m_vPoints[i].z != b.m_vPoints[i].z)
            return false;
    for (int i = 0; i < a.GetNumTriangles(); ++i)
        if (a.m_vTriangles[i].i0 != b.m_vTriangles[i].i0 || a.m_vTriangles[i].i1 != b.m_vTriangles[i].i1 ||
            a.m_vTriangles[i].i2 != b.m_vTriangles[i].i2)
            return false;
    return true;
}

}   // namespace

int main(int argc, char** argv)
{
    // Text that is not a number reads as 0 and is raised to the minimum, so a mistyped argument
    // gives 1 run or size 8, not the defaults.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int n = argc > 2 ? std::max(8, std::atoi(argv[2])) : 512;
    const int procs = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
    // Keeps log output out of the timings. The logged AlignNormals run further down brings its own
    // monitor instead.
    GetMonitor()->m_bLogging = false;
#ifdef ORVENA_HAVE_VTK
    orvena::bench::StartVtkThreads(procs);
    orvena::bench::UseVtkThreads(procs);
    std::printf("VTK SMP backend: %s, %d threads\n", orvena::bench::VtkSmpBackend(), orvena::bench::VtkSmpThreads());
#else
    std::printf("VTK not found: no peer\n");
#endif
    std::printf("ct_mesh_bench: %d^3 16-bit voxel model, threshold %.2f, %d processors, best of %d\n", n, kThreshold,
                procs, runs);

    const char* tmp = std::getenv("TMPDIR");
    // The process id keeps simultaneous benches apart, so removing the folder at the end cannot
    // take another run's file. An empty TMPDIR counts as unset.
    const fs::path dir = fs::path(tmp && *tmp ? tmp : "/tmp") / ("ct_mesh_bench_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path path = dir / "ball.rek";
    if (!orvena::bench::WriteBumpyBall(path, n, n, kPixelUm)) {
        std::printf("cannot write %s\n", path.c_str());
        return 1;
    }

    // The file is read once first so that both sides read it from the page cache.
    std::vector<uint16_t> values;
    double readSeconds = 1e30;
    for (int i = 0; i < runs; ++i)
        readSeconds = std::min(readSeconds, ReadFile(path, values, n));
    std::printf("reading the file: %.3f s\n", readSeconds);

    OurRun ours;
    // Restarted here so that the peak read after BestOurs belongs to this stage, not to writing
    // the volume.
    ResetPeakMemory();
    const double ourSeconds = BestOurs(path, 0, 0, runs, ours);
    const double ourPeak = StagePeakMb();
    std::printf(
        "ours depth 0, file to mesh: %.3f s, %d triangles, %d points, boundary edges %d, result %d, peak "
        "%.0f MB, fingerprint %016llx\n",
        ourSeconds, ours.mesh.GetNumTriangles(), ours.mesh.GetNumPoints(), BoundaryEdges(ours.mesh), ours.result,
        ourPeak, static_cast<unsigned long long>(Fingerprint(ours.mesh)));

    // The final orientation pass alone, on a copy of the result (the same
    // call the mesher ends with), with the bench's quiet monitor and with the
    // log on as in the program (a monitor without a file, so that the parts
    // are counted for their log lines too).
    const auto timeAlign = [&](CORVAMonitor* monitor) {
        double best = 1e30;
        for (int i = 0; i < runs; ++i) {
            // AlignNormals gets the same mesh as input and output, so each repetition needs a
            // fresh copy, made before the clock starts.
            CObjTriMesh copy;
            copy.m_vPoints = ours.mesh.m_vPoints;
            copy.m_vTriangles = ours.mesh.m_vTriangles;
            CORVAMeshFunc meshFunc;
            if (monitor)
                meshFunc.m_pMonitor = monitor;
            const auto start = Clock::now();
            meshFunc.AlignNormals(copy, copy);
            best = std::min(best, Seconds(start));
        }
        return best;
    };
    const double alignSeconds = timeAlign(nullptr);
    std::printf("of which the final AlignNormals on the result: %.3f s\n", alignSeconds);
    CORVAMonitor logged({});
    std::printf("the final AlignNormals with the log on: %.3f s\n", timeAlign(&logged));

    OurRun one;
    MeshFile(path, 0, 1, one);
    const uint64_t onePrint = Fingerprint(one.mesh);
    std::printf("ours depth 0 on 1 thread: %.3f s; the same mesh as on %d: %s (fingerprint %016llx, %s)\n", one.seconds,
                omp_get_max_threads(), SameMesh(one.mesh, ours.mesh) ? "yes" : "NO",
                static_cast<unsigned long long>(onePrint), onePrint == Fingerprint(ours.mesh) ? "equal" : "DIFFERS");
    one.mesh.ClearAndFree();

    double depthSeconds[3] = {ourSeconds, 0, 0};
    for (int depth = 1; depth <= 2; ++depth) {
        // Declared inside the loop so that one depth's mesh is gone before the next depth is
        // meshed.
        OurRun run;
        depthSeconds[depth] = BestOurs(path, depth, 0, runs, run);
        std::printf("ours depth %d: %.3f s, %d triangles, fingerprint %016llx\n", depth, depthSeconds[depth],
                    run.mesh.GetNumTriangles(), static_cast<unsigned long long>(Fingerprint(run.mesh)));
    }

#ifdef ORVENA_HAVE_VTK
    // feFile counts from creating the image, feOnly from after the scalars are attached. Each
    // keeps its own minimum, so the two may come from different runs.
    double feFile = 1e30, feOnly = 1e30;
    vtkIdType feTriangles = 0;
    ResetPeakMemory();
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        vtkNew<vtkImageData> image;
        // VTK stores x fastest, then y, then z, and the file's values are read straight into the
        // array in that order.
        image->SetDimensions(n, n, n);
        image->SetSpacing(kPixelUm * 0.001, kPixelUm * 0.001, kPixelUm * 0.001);
        vtkNew<vtkUnsignedShortArray> scalars;
        scalars->SetNumberOfTuples(vtkIdType(n) * n * n);
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (!f || std::fseek(f, 2048, SEEK_SET) != 0 ||
            std::fread(scalars->GetPointer(0), 2, size_t(n) * n * n, f) != size_t(n) * n * n)
            std::printf("VTK side: reading the file failed\n");
        if (f)
            std::fclose(f);
        image->GetPointData()->SetScalars(scalars);
        const auto meshStart = Clock::now();
        vtkNew<vtkFlyingEdges3D> fe;
        fe->SetInputData(image);
        // 0.5 * 65535 = 32767.5 lies between two integers, so no voxel sits exactly on the surface
        // level.
        fe->SetValue(0, kThreshold * 65535.0);
        fe->ComputeNormalsOff();
        fe->ComputeGradientsOff();
        fe->ComputeScalarsOff();
        fe->Update();
        feOnly = std::min(feOnly, Seconds(meshStart));
        feFile = std::min(feFile, Seconds(start));
        feTriangles = fe->GetOutput()->GetNumberOfPolys();
    }
    const double fePeak = StagePeakMb();
    std::printf("vtkFlyingEdges3D, file to mesh: %.3f s (flying edges alone %.3f s), %lld triangles, peak %.0f MB\n",
                feFile, feOnly, static_cast<long long>(feTriangles), fePeak);
    std::printf("depths 1 and 2 against flying edges (file to mesh): %.2fx, %.2fx\n", depthSeconds[1] / feFile,
                depthSeconds[2] / feFile);
    // The read time was measured separately, so the difference is an estimate, held at 0 in case
    // noise makes it negative. With 1.2 s in all, 0.3 s of reading and 0.6 s for flying edges the
    // ratio is 1.50.
    std::printf("mesher only (ours minus the file read) / flying edges alone: %.2fx\n",
                std::max(0.0, ourSeconds - readSeconds) / feOnly);
    std::printf("ours without the final AlignNormals / vtkFlyingEdges3D, file to mesh: %.2fx\n",
                std::max(0.0, ourSeconds - alignSeconds) / feFile);
    std::printf("ratio ours / vtkFlyingEdges3D, depth 0, file to mesh: %.2fx (goal <= %.1fx)\n", ourSeconds / feFile,
                kGoalVsFlyingEdges);
#endif
    fs::remove_all(dir);
    return 0;
}
