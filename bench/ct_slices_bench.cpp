// Slice-pair marching cubes of a CT image stack: a 512 x 512 x 400 16-bit
// ".rek" of a bumpy partial-volume ball opened as a stack and meshed two
// images at a time (the plain run, normals and adjacency included), against
// VTK's vtkMarchingCubes on the same values in a vtkImageData read from the
// same file. Also: the sequential STL run with its peak memory against the
// bound of its buffer plus two images, and the point-cloud run.
//
//   ct_slices_bench [runs] [size] [slices]      (defaults 3, 512 and 400)

#include <malloc.h>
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
#include "ct/meshing/CORVAMeshCT.h"
#include "ct/stack/CObjCTImageStack.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"

#ifdef ORVENA_HAVE_VTK
#include <vtkImageData.h>
#include <vtkMarchingCubes.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPolyData.h>
#include <vtkUnsignedShortArray.h>
#endif

namespace {

namespace fs = std::filesystem;
using orvena::bench::Clock;
using orvena::bench::ResetPeakMemory;
using orvena::bench::ResidentMb;
using orvena::bench::Seconds;
using orvena::bench::StagePeakMb;

constexpr double kGoalVsMarchingCubes = 0.7;   // our file-to-mesh time / vtkMarchingCubes' at most
constexpr float kThreshold = 0.5f;
constexpr float kPixelUm = 50.0f;
constexpr int kBufferTriangles = 500000;

struct Stack {
    explicit Stack(const fs::path& path)
    {
        ok = stack.LoadVolumeFile(path.string()) == 0;
        stack.SetThreshold(kThreshold);
        stack.GetVolumeGeometry(1, 1, x, y, z, dx, dy, dz);
        stack.GetWorkingSize(columns, rows, slices);
    }
    CObjCTImageStack stack;
    bool ok = false;
    float x = 0, y = 0, z = 0, dx = 0, dy = 0, dz = 0;
    int columns = 0, rows = 0, slices = 0;
};

double MeshOnce(const fs::path& path, CObjTriMesh& mesh)
{
    mesh.Clear();
    const auto start = Clock::now();
    Stack s(path);
    CORVAMeshCT mesher;
    mesher.SetupMesh(&s.stack, &mesh, 0, s.slices - 1, kThreshold, s.x, s.y, s.z, s.dx, s.dy, s.dz, 0, 0);
    mesher.MeshStack();
    return Seconds(start);
}

}   // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int n = argc > 2 ? std::max(8, std::atoi(argv[2])) : 512;
    const int slices = argc > 3 ? std::max(2, std::atoi(argv[3])) : 400;
    GetMonitor()->m_bLogging = false;
    std::printf("ct_slices_bench: %d images of %d x %d, 16 bits, threshold %.2f, best of %d\n", slices, n, n,
                kThreshold, runs);
    const char* tmp = std::getenv("TMPDIR");
    const fs::path dir = fs::path(tmp && *tmp ? tmp : "/tmp") / ("ct_slices_bench_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path path = dir / "ball.rek";
    if (!orvena::bench::WriteBumpyBall(path, n, slices, kPixelUm)) {
        std::printf("cannot write %s\n", path.c_str());
        fs::remove_all(dir);
        return 1;
    }

    CObjTriMesh mesh;
    double ours = 1e30;
    for (int i = 0; i < runs; ++i)
        ours = std::min(ours, MeshOnce(path, mesh));
    std::printf("ours, file to mesh by slice pairs (normals and adjacency included): %.3f s, %d triangles, %d points\n",
                ours, mesh.GetNumTriangles(), mesh.GetNumPoints());
    const int plainTriangles = mesh.GetNumTriangles();
    mesh.ClearAndFree();

    {
        double seconds = 1e30;
        size_t points = 0;
        for (int i = 0; i < runs; ++i) {
            CObjPtCloud cloud;
            const auto start = Clock::now();
            Stack s(path);
            CORVAMeshCT mesher;
            mesher.SetupPointCloud(&s.stack, &cloud, 0, s.slices - 1, kThreshold, s.x, s.y, s.z, s.dx, s.dy, s.dz, 0,
                                   0);
            mesher.BuildPointCloud();
            seconds = std::min(seconds, Seconds(start));
            points = cloud.m_vPoints.size();
        }
        std::printf("ours, point cloud of the crossings: %.3f s, %zu points\n", seconds, points);
    }

    {
        // Memory freed by the runs before goes back first, so that the peak
        // counts what this run holds.
        malloc_trim(0);
        const double base = ResidentMb();
        ResetPeakMemory();
        const auto start = Clock::now();
        Stack s(path);
        CObjTriMesh part;
        CORVAMeshCT mesher;
        mesher.SetupMesh(&s.stack, &part, 0, s.slices - 1, kThreshold, s.x, s.y, s.z, s.dx, s.dy, s.dz, 0, 0);
        const fs::path stl = dir / "ball.stl";
        const int result = mesher.MeshStackToSTLFile(kBufferTriangles, stl.string());
        const double seconds = Seconds(start);
        const double peak = StagePeakMb() - base;
        uint32_t count = 0;
        if (std::FILE* f = std::fopen(stl.c_str(), "rb")) {
            if (std::fseek(f, 80, SEEK_SET) != 0 || std::fread(&count, 4, 1, f) != 1)
                count = 0;
            std::fclose(f);
        }
        // What the run holds at once: one part of the buffer's size plus a
        // slice pair (a triangle record and about half a vertex record each),
        // two images (value and count) and the coherence lists.
        const double image = double(n) * n * 8 / 1048576.0;
        const double buffer = (kBufferTriangles + 2.0 * n * n) * (28 + 20) / 1048576.0;
        const double lists = (n + 1.0) * (n + 1.0) * 16 / 1048576.0;
        std::printf(
            "ours, sequential STL run, buffer %d triangles: %.3f s, result %d, %u triangles in the file (plain run "
            "%d); peak above the start %.0f MB against the buffer's %.0f MB + two images' %.0f MB + lists' %.0f MB\n",
            kBufferTriangles, seconds, result, count, plainTriangles, peak, buffer, 2 * image, lists);
    }

#ifdef ORVENA_HAVE_VTK
    double mcFile = 1e30, mcOnly = 1e30;
    vtkIdType mcTriangles = 0;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        vtkNew<vtkImageData> image;
        image->SetDimensions(n, n, slices);
        image->SetSpacing(kPixelUm * 0.001, kPixelUm * 0.001, kPixelUm * 0.001);
        vtkNew<vtkUnsignedShortArray> scalars;
        const size_t count = size_t(n) * n * slices;
        scalars->SetNumberOfTuples(vtkIdType(count));
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (!f || std::fseek(f, 2048, SEEK_SET) != 0 || std::fread(scalars->GetPointer(0), 2, count, f) != count)
            std::printf("VTK side: reading the file failed\n");
        if (f)
            std::fclose(f);
        image->GetPointData()->SetScalars(scalars);
        const auto meshStart = Clock::now();
        vtkNew<vtkMarchingCubes> mc;
        mc->SetInputData(image);
        mc->SetValue(0, kThreshold * 65535.0);
        mc->ComputeNormalsOn();
        mc->ComputeGradientsOff();
        mc->ComputeScalarsOff();
        mc->Update();
        mcOnly = std::min(mcOnly, Seconds(meshStart));
        mcFile = std::min(mcFile, Seconds(start));
        mcTriangles = mc->GetOutput()->GetNumberOfPolys();
    }
    std::printf("vtkMarchingCubes (normals on), file to mesh: %.3f s (marching cubes alone %.3f s), %lld triangles\n",
                mcFile, mcOnly, static_cast<long long>(mcTriangles));
    std::printf("ratio ours / vtkMarchingCubes, file to mesh: %.2fx (goal <= %.1fx)\n", ours / mcFile,
                kGoalVsMarchingCubes);
#else
    std::printf("VTK not found: no peer\n");
#endif
    fs::remove_all(dir);
    return 0;
}
