// Import of scans of the sizes a dental laboratory opens: synthetic jaws
// (tests/support/SyntheticJaw) of 50k, 90k, 100k, 300k and 1.3M triangles
// written as binary STL into a folder (kept, for timing the program's first
// frame from outside), then read in the same run by
// - ours: CORVAImportData::ReadSTL (welded indexed mesh, adjacency, normals,
//   bounding box) on 1 thread, with the program's thread rule (up to one
//   thread per processor, each loop only as many as its size pays for), and
//   with every loop forced onto one thread per processor;
// - admesh's library (stl_open, the exact neighbour check and the shared
//   vertices: an indexed mesh with its neighbours, as ours) on one core;
// - assimp without post-processing (a triangle soup) on one core.
// The import is checked for the same vertex and triangle counts as the
// peers: admesh's shared vertices, and assimp's corners welded by exact
// position (outside the timing). Then everything again while two other
// processes keep two cores busy. Then the crease normals the document import
// adds and the adjacency build alone, on 1 thread and on all. Ratios last.
//
// Times are medians of the repetitions. Peers run in forked children pinned
// to one core; ours in this process. The OpenMP wait policy is the
// program's (passive unless OMP_WAIT_POLICY says otherwise).
//
//   jaw_import_bench [--repeat R] [--folder F] [--sizes 50000,90000,...]

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "document/CORVAExportData.h"
#include "document/CORVAImportData.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "support/SyntheticJaw.h"

#ifdef ORVENA_HAVE_ASSIMP
#include <assimp/scene.h>
#include <assimp/Importer.hpp>
#endif
#ifdef ORVENA_HAVE_ADMESH
#include <admesh/stl.h>
#endif

namespace {

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

double Median(std::vector<double> v)
{
    if (v.empty())
        return -1.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Timing {
    double seconds = -1.0;   // median
    long vertices = -1;
    long triangles = -1;
};

// Runs `work` in a child process pinned to one core and hands its result
// back through a pipe.
Timing OnOneCore(const std::function<Timing()>& work)
{
    int fd[2];
    if (pipe(fd) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fd[0]);
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(sched_getcpu() >= 0 ? sched_getcpu() : 0, &set);
        sched_setaffinity(0, sizeof set, &set);
        Timing t = work();
        ssize_t put = write(fd[1], &t, sizeof t);
        (void)put;
        close(fd[1]);
        _exit(0);
    }
    close(fd[1]);
    Timing t;
    if (read(fd[0], &t, sizeof t) != static_cast<ssize_t>(sizeof t))
        t = {};
    close(fd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return t;
}

// Processes that keep cores busy until stopped.
class BusyCores {
public:
    explicit BusyCores(int n)
    {
        for (int i = 0; i < n; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                volatile unsigned long x = 0;
                for (;;)
                    x = x + 1;
            }
            m_pids.push_back(pid);
        }
    }
    ~BusyCores()
    {
        for (pid_t pid : m_pids) {
            kill(pid, SIGKILL);
            int status = 0;
            waitpid(pid, &status, 0);
        }
    }

private:
    std::vector<pid_t> m_pids;
};

Timing Ours(const std::string& path, int threads, int repeat)
{
    orvena::objects::SetMeshLoopThreadOverride(threads);
    std::vector<double> times;
    Timing t;
    for (int k = 0; k < repeat; ++k) {
        CObjTriMesh mesh;
        CORVAImportData importer(true);
        const double t0 = Now();
        const int rc = importer.ReadSTL(path, mesh);
        times.push_back(Now() - t0);
        if (rc != 0)
            return {};
        t.vertices = mesh.GetNumPoints();
        t.triangles = mesh.GetNumTriangles();
    }
    orvena::objects::SetMeshLoopThreadOverride(0);
    t.seconds = Median(times);
    return t;
}

Timing Admesh(const std::string& path, int repeat)
{
#ifdef ORVENA_HAVE_ADMESH
    return OnOneCore([&]() {
        std::vector<double> times;
        Timing t;
        for (int k = 0; k < repeat; ++k) {
            stl_file stl;
            std::memset(&stl, 0, sizeof stl);
            std::string name = path;
            const double t0 = Now();
            stl_open(&stl, name.data());
            if (stl_get_error(&stl))
                return Timing{};
            stl_check_facets_exact(&stl);
            stl_generate_shared_vertices(&stl);
            times.push_back(Now() - t0);
            t.vertices = stl.stats.shared_vertices;
            t.triangles = stl.stats.number_of_facets;
            stl_close(&stl);
        }
        t.seconds = Median(times);
        return t;
    });
#else
    (void)path;
    (void)repeat;
    return {};
#endif
}

Timing AssimpRaw(const std::string& path, int repeat)
{
#ifdef ORVENA_HAVE_ASSIMP
    return OnOneCore([&]() {
        std::vector<double> times;
        Timing t;
        for (int k = 0; k < repeat; ++k) {
            Assimp::Importer importer;
            const double t0 = Now();
            const aiScene* scene = importer.ReadFile(path, 0);
            times.push_back(Now() - t0);
            if (!scene || scene->mNumMeshes == 0)
                return Timing{};
            // Outside the timing: weld the corners by exact position.
            struct Key {
                float x, y, z;
                bool operator==(const Key& o) const { return x == o.x && y == o.y && z == o.z; }
            };
            struct Hash {
                size_t operator()(const Key& k) const
                {
                    uint32_t b[3];
                    std::memcpy(b, &k, sizeof b);
                    return (static_cast<size_t>(b[0]) * 0x9E3779B97F4A7C15ull) ^ (b[1] * 0xC2B2AE3D27D4EB4Full) ^ b[2];
                }
            };
            std::unordered_set<Key, Hash> positions;
            long faces = 0;
            for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
                const aiMesh* mesh = scene->mMeshes[m];
                faces += mesh->mNumFaces;
                for (unsigned i = 0; i < mesh->mNumVertices; ++i) {
                    const aiVector3D& p = mesh->mVertices[i];
                    positions.insert({p.x + 0.0f, p.y + 0.0f, p.z + 0.0f});   // -0 counts as +0
                }
            }
            t.vertices = static_cast<long>(positions.size());
            t.triangles = faces;
        }
        t.seconds = Median(times);
        return t;
    });
#else
    (void)path;
    (void)repeat;
    return {};
#endif
}

struct Row {
    int size = 0;
    long vertices = 0, triangles = 0;
    Timing one, rule, all, admesh, assimp;
};

const char* CountCheck(const Row& r)
{
    const bool admeshOk = r.admesh.seconds < 0 ||
                          (r.admesh.vertices == r.rule.vertices && r.admesh.triangles == r.rule.triangles);
    const bool assimpOk = r.assimp.seconds < 0 ||
                          (r.assimp.vertices == r.rule.vertices && r.assimp.triangles == r.rule.triangles);
    const bool oursOk = r.one.vertices == r.rule.vertices && r.all.vertices == r.rule.vertices &&
                        r.one.triangles == r.rule.triangles && r.all.triangles == r.rule.triangles;
    return admeshOk && assimpOk && oursOk ? "same" : "DIFFER";
}

void PrintTable(const char* title, const std::vector<Row>& rows)
{
    std::printf("\n%s\n", title);
    std::printf("%9s %9s %9s | %9s %9s %9s | %9s %9s | %7s %7s %7s | %s\n", "triangles", "vertices", "file MB",
                "ours 1 ms", "rule ms", "all ms", "admesh", "assimp", "1/rule", "adm/rl", "asm/rl", "counts");
    for (const Row& r : rows) {
        auto ms = [](const Timing& t) { return t.seconds < 0 ? 0.0 : 1e3 * t.seconds; };
        auto ratio = [](const Timing& a, const Timing& b) {
            return a.seconds > 0 && b.seconds > 0 ? a.seconds / b.seconds : 0.0;
        };
        std::printf(
            "%9ld %9ld %9.1f | %9.2f %9.2f %9.2f | %9.2f %9.2f | %7.2f %7.2f %7.2f | %s (admesh %ld/%ld, assimp "
            "welded %ld/%ld)\n",
            r.triangles, r.vertices, (84.0 + 50.0 * r.triangles) / 1e6, ms(r.one), ms(r.rule), ms(r.all), ms(r.admesh),
            ms(r.assimp), ratio(r.one, r.rule), ratio(r.admesh, r.rule), ratio(r.assimp, r.rule), CountCheck(r),
            r.admesh.vertices, r.admesh.triangles, r.assimp.vertices, r.assimp.triangles);
    }
}

}   // namespace

int main(int argc, char** argv)
{
    int repeat = 9;
    std::filesystem::path folder = "/tmp/orvena_jaw_bench";
    std::vector<int> sizes = {50000, 90000, 100000, 300000, 1300000};
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--repeat")) {
            repeat = std::max(1, std::atoi(argv[i + 1]));
        } else if (!std::strcmp(argv[i], "--folder")) {
            folder = argv[i + 1];
        } else if (!std::strcmp(argv[i], "--sizes")) {
            sizes.clear();
            for (const char* p = argv[i + 1]; *p;) {
                sizes.push_back(std::atoi(p));
                p = std::strchr(p, ',');
                if (!p)
                    break;
                ++p;
            }
        }
    }
    std::filesystem::create_directories(folder);
    const int processors = omp_get_num_procs();
    const char* policy = std::getenv("OMP_WAIT_POLICY");
    std::printf("jaw import: %d processors, OpenMP wait policy %s, medians of %d reads\n", processors,
                policy ? policy : "passive (the program's)", repeat);
    std::printf(
        "ours: ReadSTL on 1 thread / the program's rule / all loops on %d threads; admesh: open + exact "
        "neighbours + shared vertices, one core; assimp: raw read, one core\n",
        processors);

    std::vector<std::string> paths;
    for (int size : sizes) {
        const std::string path = (folder / ("jaw_" + std::to_string(size) + ".stl")).string();
        CObjTriMesh jaw = orvena::test::MakeSyntheticJaw(size);
        CORVAExportData exporter;
        if (exporter.WriteBinarySTL(path, jaw) != 0) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        paths.push_back(path);
    }

    auto measure = [&](std::vector<Row>& rows) {
        for (size_t i = 0; i < sizes.size(); ++i) {
            const int reps = sizes[i] >= 1000000 ? std::max(3, repeat / 3) : repeat;
            Row r;
            r.size = sizes[i];
            r.one = Ours(paths[i], 1, reps);
            r.rule = Ours(paths[i], 0, reps);
            r.all = Ours(paths[i], processors, reps);
            r.admesh = Admesh(paths[i], reps);
            r.assimp = AssimpRaw(paths[i], reps);
            r.vertices = r.rule.vertices;
            r.triangles = r.rule.triangles;
            rows.push_back(r);
        }
    };
    std::vector<Row> quiet, busy;
    measure(quiet);
    PrintTable("machine as it is:", quiet);
    {
        BusyCores spinners(2);
        measure(busy);
    }
    PrintTable("two other cores kept busy:", busy);

    // Crease normals (what the document import adds for the first frame) and
    // the adjacency alone.
    std::printf("\n%9s | %12s %12s %7s | %12s %12s %7s\n", "triangles", "crease 1 ms", "crease ms", "ratio",
                "adjacency 1", "adjacency", "ratio");
    double adjacencyRatioLargest = 0.0;
    for (size_t i = 0; i < sizes.size(); ++i) {
        CObjTriMesh mesh;
        CORVAImportData importer(true);
        importer.ReadSTL(paths[i], mesh);
        const int reps = sizes[i] >= 1000000 ? std::max(3, repeat / 3) : repeat;
        auto time = [&](int threads, const std::function<void()>& f) {
            orvena::objects::SetMeshLoopThreadOverride(threads);
            std::vector<double> t;
            for (int k = 0; k < reps; ++k) {
                const double t0 = Now();
                f();
                t.push_back(Now() - t0);
            }
            orvena::objects::SetMeshLoopThreadOverride(0);
            return Median(t);
        };
        const double crease1 = time(1, [&] { mesh.ComputeCreaseNormals(); });
        const double creaseN = time(0, [&] { mesh.ComputeCreaseNormals(); });
        const double adj1 = time(1, [&] { mesh.RebuildMeshEdges(); });
        const double adjN = time(0, [&] { mesh.RebuildMeshEdges(); });
        std::printf("%9d | %12.2f %12.2f %7.2f | %12.2f %12.2f %7.2f   (%zu crease normals)\n", mesh.GetNumTriangles(),
                    1e3 * crease1, 1e3 * creaseN, crease1 / creaseN, 1e3 * adj1, 1e3 * adjN, adj1 / adjN,
                    mesh.m_vCreaseNormals.size() / 3);
        if (i + 1 == sizes.size())
            adjacencyRatioLargest = adj1 / adjN;
    }

    // Goals, last.
    std::printf("\nratios (above 1 = ours faster): peer time / ours with the program's rule; 1 thread / rule\n");
    for (const auto* set : {&quiet, &busy}) {
        for (const Row& r : *set) {
            if (r.size != 90000 && r.size != 300000)
                continue;
            auto ratio = [](const Timing& a, const Timing& b) {
                return a.seconds > 0 && b.seconds > 0 ? a.seconds / b.seconds : 0.0;
            };
            std::printf(
                "%s %7d: vs admesh %.2f, vs assimp raw %.2f, 1 thread / rule %.2f (goals: > 1, > 1, >= 1); counts %s\n",
                set == &quiet ? "quiet" : "busy ", r.size, ratio(r.admesh, r.rule), ratio(r.assimp, r.rule),
                ratio(r.one, r.rule), CountCheck(r));
        }
    }
    std::printf("adjacency of the largest jaw: 1 thread / all %.2f (goal >= 3)\n", adjacencyRatioLargest);
    return 0;
}
