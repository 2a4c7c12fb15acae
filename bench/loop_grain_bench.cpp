// Where a parallel mesh loop starts to pay: each loop family of the import
// and the normals timed on synthetic jaws of 5k to 300k triangles with 1, 2,
// 4, 8 and 16 threads forced (medians), with the program's OpenMP wait
// policy (idle threads sleep, so every region pays their wake-up). For each
// size the fastest thread count and the triangles per thread it gives; the
// grain to set in src/objects/LoopGrain.h is about the median of those
// among the sizes where fewer threads than the most won. Last lines: the
// suggested grains.
//
//   loop_grain_bench [--repeat R]

#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/CORVAQTrafo.h"
#include "document/CORVAExportData.h"
#include "document/MeshFileSupport.h"
#include "document/MeshReadSupport.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "support/SyntheticJaw.h"

namespace {

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

struct Family {
    const char* name;
    // Prepares the mesh (outside the timing) and returns the timed work.
    std::function<void(CObjTriMesh&, const std::string&)> prepare;
    std::function<void(CObjTriMesh&, const std::string&)> run;
};

}   // namespace

int main(int argc, char** argv)
{
    int repeat = 15;
    for (int i = 1; i + 1 < argc; i += 2)
        if (!std::strcmp(argv[i], "--repeat"))
            repeat = std::max(1, std::atoi(argv[i + 1]));
    const std::vector<int> sizes = {5000, 10000, 25000, 50000, 100000, 300000};
    const std::vector<int> threads = {1, 2, 4, 8, 16};
    const std::filesystem::path folder = "/tmp/orvena_loop_grain_bench";
    std::filesystem::create_directories(folder);

    CORVAQTrafo turn;
    turn.SetRotationAboutAxis(0.0, 0.0, 0.0, 0.3, 0.2, 0.9, 0.2);
    const std::vector<Family> families = {
        {"STLWeld (welding read)", [](CObjTriMesh&, const std::string&) {},
         [](CObjTriMesh&, const std::string& path) {
             orvena::document::InputFile file;
             file.Open(path);
             CObjTriMesh mesh;
             std::string error;
             orvena::document::ReadWeldedBinarySTL(file, orvena::document::ReadSTLCount(file), mesh, nullptr, error);
         }},
        {"Adjacency", [](CObjTriMesh&, const std::string&) {},
         [](CObjTriMesh& m, const std::string&) { m.RebuildMeshEdges(); }},
        {"TriangleNormals", [](CObjTriMesh&, const std::string&) {},
         [](CObjTriMesh& m, const std::string&) { m.ComputeTriangleNormals(); }},
        {"VertexNormals", [](CObjTriMesh&, const std::string&) {},
         [](CObjTriMesh& m, const std::string&) { m.ComputeVertexNormals(); }},
        {"CreaseNormals", [](CObjTriMesh& m, const std::string&) { m.EnsureMeshEdges(); },
         [](CObjTriMesh& m, const std::string&) { m.ComputeCreaseNormals(); }},
        {"Transform", [](CObjTriMesh&, const std::string&) {},
         [&turn](CObjTriMesh& m, const std::string&) { m.Transform(turn); }},
    };

    std::printf("medians of %d runs, ms; OpenMP wait policy %s\n", repeat,
                std::getenv("OMP_WAIT_POLICY") ? std::getenv("OMP_WAIT_POLICY") : "passive (the program's)");
    std::vector<std::string> suggestions;
    for (const Family& f : families) {
        std::printf("\n%-24s", f.name);
        for (int t : threads)
            std::printf(" %8d", t);
        std::printf("   best  tri/thread\n");
        std::vector<size_t> candidates;
        for (int size : sizes) {
            CObjTriMesh mesh = orvena::test::MakeSyntheticJaw(size);
            const std::string path = (folder / ("jaw_" + std::to_string(size) + ".stl")).string();
            CORVAExportData exporter;
            exporter.WriteBinarySTL(path, mesh);
            f.prepare(mesh, path);
            std::printf("%-24d", mesh.GetNumTriangles());
            double bestTime = 1e30;
            int best = 1;
            for (int t : threads) {
                orvena::objects::SetMeshLoopThreadOverride(t);
                std::vector<double> times;
                for (int k = 0; k < repeat; ++k) {
                    const double t0 = Now();
                    f.run(mesh, path);
                    times.push_back(Now() - t0);
                }
                std::sort(times.begin(), times.end());
                const double median = times[times.size() / 2];
                std::printf(" %8.3f", 1e3 * median);
                if (median < bestTime) {
                    bestTime = median;
                    best = t;
                }
            }
            orvena::objects::SetMeshLoopThreadOverride(0);
            const size_t perThread = static_cast<size_t>(mesh.GetNumTriangles()) / static_cast<size_t>(best);
            std::printf("   %4d  %9zu\n", best, perThread);
            if (best < threads.back())
                candidates.push_back(perThread);
        }
        std::sort(candidates.begin(), candidates.end());
        const size_t grain = candidates.empty()
                                 ? static_cast<size_t>(sizes.front()) / static_cast<size_t>(threads.back())
                                 : candidates[candidates.size() / 2];
        suggestions.push_back(std::string(f.name) + " " + std::to_string(grain));
    }
    std::printf(
        "\nsuggested grains (triangles per thread at the best count, median over the sizes where fewer "
        "than %d threads won):\n",
        threads.back());
    for (const std::string& s : suggestions)
        std::printf("  %s\n", s.c_str());
    return 0;
}
