// The vertex-removal decimator on the shared bumpy sphere (1,310,720
// triangles, radius 30 mm ± 4 %) against meshoptimizer's meshopt_simplify in
// the same run:
// - Decimate at tolerance 0.01 mm (free border, 3 passes, no edge limit);
// - Decimate with the tray export's arguments (0.005 mm, free border, 3
//   passes, edges up to 2 mm);
// each on 16 threads and on one. meshopt_simplify reduces the same mesh to
// the triangle count of our 16-thread result (its error bound left open, so
// that the count decides).
//
// For every result: best-of-repeats time, triangle count, the distance of
// the input's vertices from the result and of the result's vertices and
// triangle centroids from the input (both through the triangle grid; the
// larger is the sampled Hausdorff distance), and the peak resident memory so
// far. The closed export result is
// checked to stay closed, oriented and within 0.005 mm of the input. Last line:
// our 16-thread time / meshoptimizer's time per case (goal <= 0.5 at an equal
// or smaller Hausdorff distance).
//
// The open 300 k jaw (BenchSupport's MakeJaw) and the same jaw closed
// (MakeClosedJaw) reduced at a tolerance of 0.02 mm, free border (about a
// tenth of the open jaw's triangles stay, a fifth of the closed one's): ours
// on 16 threads, meshopt_simplify to our count and ours on one thread, taken
// in turn round after round (ours, the peer, ours, the peer, ...), every
// round's two ratios printed; then the fingerprints of the 16- and 1-thread
// results (which must be equal) and the Hausdorff distances; ours is checked
// to stay edge- and vertex-manifold.
//
// Multi-threaded times depend on what else runs: the load average is printed
// at the start and, with the median ratios, at the end.
//
// Usage: decimation_bench [repeats, for the jaws rounds (default and at least
// 3) [jaw: the jaws alone | profile T [open | closed]: the jaws alone (or
// the one named), ours only, on T threads, each reduced `repeats` times, with
// each reduction's wall and processor time and fingerprint, for a profiler
// and for comparing builds on a busy machine]]

#include <omp.h>

#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "BumpySphere.h"
#include "objects/CORVAMeshDecimation.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "objects/grids/CORVAMeshGrid.h"

#ifdef ORVENA_HAVE_MESHOPTIMIZER
#include <meshoptimizer.h>
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::Median;
using orvena::bench::Seconds;

// The jaws' tolerance (mm): about a tenth of the open jaw's triangles stay.
constexpr float kJawTolerance = 0.02f;

// Largest distance of the samples of `from` (its used vertices and, with
// centroids, the centroids of its triangles) from the surface of `to`,
// through a triangle grid over `to`.
double SampleDistance(const CObjTriMesh& from, CObjTriMesh& to, bool centroids)
{
    to.ComputeBoundingBox();
    CORVAMeshGrid grid(&to, std::max(0.05f, 2.0f * to.GetAverageEdgeLength()));
    std::vector<float> samples;
    std::vector<uint8_t> used(from.m_vPoints.size(), 0);
    for (const CORVAMeshTri& t : from.m_vTriangles) {
        used[t.i0] = used[t.i1] = used[t.i2] = 1;
        if (centroids) {
            const CORVAPt &a = from.m_vPoints[t.i0], &b = from.m_vPoints[t.i1], &c = from.m_vPoints[t.i2];
            samples.insert(samples.end(),
                           {(a.x + b.x + c.x) / 3.0f, (a.y + b.y + c.y) / 3.0f, (a.z + b.z + c.z) / 3.0f});
        }
    }
    for (size_t i = 0; i < from.m_vPoints.size(); ++i)
        if (used[i])
            samples.insert(samples.end(), {from.m_vPoints[i].x, from.m_vPoints[i].y, from.m_vPoints[i].z});
    const int64_t n = static_cast<int64_t>(samples.size() / 3);
    const float limit = 5.0f;
    double worst = 0.0;
#pragma omp parallel for schedule(dynamic, 4096) reduction(max : worst)
    for (int64_t i = 0; i < n; ++i) {
        float s, t, d;
        int location;
        const CORVAMeshTri* tri = grid.FindNearestTriangle(&samples[3 * i], limit, s, t, d, location, false);
        worst = std::max(worst, tri ? static_cast<double>(std::fabs(d)) : static_cast<double>(limit));
    }
    return worst;
}

// Closed and consistently oriented: every directed edge appears once and its
// reverse once.
bool ClosedAndOriented(const CObjTriMesh& mesh)
{
    std::vector<uint64_t> directed;
    directed.reserve(3 * mesh.m_vTriangles.size());
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        for (int k = 0; k < 3; ++k)
            directed.push_back((uint64_t(uint32_t(t.Corner(k))) << 32) | uint32_t(t.Corner((k + 1) % 3)));
    std::sort(directed.begin(), directed.end());
    if (std::adjacent_find(directed.begin(), directed.end()) != directed.end())
        return false;
    for (uint64_t e : directed) {
        const uint64_t reverse = (e << 32) | (e >> 32);
        if (!std::binary_search(directed.begin(), directed.end(), reverse))
            return false;
    }
    return true;
}

// No edge with more than two triangles, no vertex whose triangles form more
// than one fan: the triangles around each vertex, linked through the edges
// they share at it, form one connected chain.
bool EdgeAndVertexManifold(const CObjTriMesh& mesh)
{
    std::vector<uint64_t> edges;
    edges.reserve(3 * mesh.m_vTriangles.size());
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        for (int k = 0; k < 3; ++k) {
            const uint32_t a = uint32_t(t.Corner(k)), b = uint32_t(t.Corner((k + 1) % 3));
            edges.push_back((uint64_t(std::min(a, b)) << 32) | std::max(a, b));
        }
    std::sort(edges.begin(), edges.end());
    for (size_t i = 0; i + 2 < edges.size(); ++i)
        if (edges[i] == edges[i + 2])
            return false;
    // Per vertex: its triangles' other two corners as links; one fan when
    // the links form one chain or one cycle.
    std::vector<std::vector<std::pair<int32_t, int32_t>>> fans(mesh.m_vPoints.size());
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        for (int k = 0; k < 3; ++k)
            fans[static_cast<size_t>(t.Corner(k))].emplace_back(t.Corner((k + 1) % 3), t.Corner((k + 2) % 3));
    for (const auto& fan : fans) {
        if (fan.size() < 2)
            continue;
        std::vector<char> reached(fan.size(), 0);
        std::vector<size_t> stack{0};
        reached[0] = 1;
        size_t count = 1;
        while (!stack.empty()) {
            const size_t f = stack.back();
            stack.pop_back();
            for (size_t g = 0; g < fan.size(); ++g)
                if (!reached[g] && (fan[g].first == fan[f].first || fan[g].first == fan[f].second ||
                                    fan[g].second == fan[f].first || fan[g].second == fan[f].second)) {
                    reached[g] = 1;
                    ++count;
                    stack.push_back(g);
                }
        }
        if (count != fan.size())
            return false;
    }
    return true;
}

struct Run {
    double seconds = 1e30;
    double cpuSeconds = 1e30;   // the least processor time of the process
    CObjTriMesh result;
};

double ProcessCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

Run RunDecimate(const CObjTriMesh& sphere, int threads, float tolerance, float maxEdge, int repeats)
{
    Run run;
    orvena::objects::SetMeshLoopThreadOverride(threads);
    for (int r = 0; r < repeats; ++r) {
        CObjTriMesh out;
        CORVAMeshDecimation reducer;
        reducer.m_nThreads = threads;
        reducer.m_bShowProgress = false;
        const Clock::time_point start = Clock::now();
        const double cpuStart = ProcessCpuSeconds();
        const int code = reducer.Decimate(sphere, tolerance, 0, 3, maxEdge, 0, out);
        const double s = Seconds(start);
        const double cpu = ProcessCpuSeconds() - cpuStart;
        if (code != 0) {
            std::printf("Decimate failed with %d\n", code);
            std::exit(1);
        }
        run.cpuSeconds = std::min(run.cpuSeconds, cpu);
        run.seconds = std::min(run.seconds, s);
        run.result = out;
    }
    orvena::objects::SetMeshLoopThreadOverride(0);
    return run;
}

void Report(const char* name, double seconds, const CObjTriMesh& input, CObjTriMesh& result)
{
    CObjTriMesh in = input;
    const double inToResult = SampleDistance(in, result, false);
    const double resultToIn = SampleDistance(result, in, true);
    std::printf("%-44s %8.3f s  %8d tris  in->out %.5f mm  out->in %.5f mm  Hausdorff %.5f mm  peak %.0f MB\n", name,
                seconds, result.GetNumTriangles(), inToResult, resultToIn, std::max(inToResult, resultToIn),
                orvena::bench::PeakMb());
}

#ifdef ORVENA_HAVE_MESHOPTIMIZER
// meshopt_simplify of a mesh to a triangle count (its error bound left open,
// so that the count decides), its input arrays made once.
class Meshopt {
public:
    explicit Meshopt(const CObjTriMesh& mesh) : m_mesh(mesh)
    {
        m_indices.reserve(3 * mesh.m_vTriangles.size());
        for (const CORVAMeshTri& t : mesh.m_vTriangles) {
            m_indices.push_back(static_cast<unsigned int>(t.i0));
            m_indices.push_back(static_cast<unsigned int>(t.i1));
            m_indices.push_back(static_cast<unsigned int>(t.i2));
        }
        m_positions.reserve(3 * mesh.m_vPoints.size());
        for (const CORVAPt& p : mesh.m_vPoints) {
            m_positions.push_back(p.x);
            m_positions.push_back(p.y);
            m_positions.push_back(p.z);
        }
        m_out.resize(m_indices.size());
    }
    // One run's seconds.
    double Time(int triangles)
    {
        const Clock::time_point start = Clock::now();
        m_count = meshopt_simplify(m_out.data(), m_indices.data(), m_indices.size(), m_positions.data(),
                                   m_mesh.m_vPoints.size(), 3 * sizeof(float), 3 * static_cast<size_t>(triangles), 1.0f,
                                   0, nullptr);
        const double s = Seconds(start);
        m_best = std::min(m_best, s);
        return s;
    }
    double Best() const { return m_best; }
    // The best time so far and the result of a run to `triangles`.
    void Report(int triangles)
    {
        if (m_best > 1e29)
            Time(triangles);
        CObjTriMesh simplified;
        simplified.m_vPoints = m_mesh.m_vPoints;
        for (size_t i = 0; i + 2 < m_count; i += 3)
            simplified.m_vTriangles.emplace_back(m_out[i], m_out[i + 1], m_out[i + 2]);
        ::Report("meshopt_simplify to the same count (best)", m_best, m_mesh, simplified);
    }

private:
    const CObjTriMesh& m_mesh;
    std::vector<unsigned int> m_indices;
    std::vector<float> m_positions;
    std::vector<unsigned int> m_out;
    size_t m_count = 0;
    double m_best = 1e30;
};

// meshopt_simplify of `mesh` to `triangles` triangles: best of the repeats,
// reported.
double RunMeshopt(const CObjTriMesh& mesh, int triangles, int repeats)
{
    Meshopt peer(mesh);
    for (int r = 0; r < repeats; ++r)
        peer.Time(triangles);
    peer.Report(triangles);
    return peer.Best();
}
#endif

// The bumpy sphere's two cases, their ratio lines appended to `ratios`.
void RunSphere(int repeats, std::vector<std::string>& ratios)
{
    const CObjTriMesh sphere = orvena::bench::MakeBumpySphere();
    std::printf("bumpy sphere: %d triangles, %d vertices, processors %d, repeats %d\n", sphere.GetNumTriangles(),
                sphere.GetNumPoints(), omp_get_num_procs(), repeats);

    struct Case {
        const char* name;
        float tolerance;
        float maxEdge;
    };
    const Case cases[] = {{"tolerance 0.01", 0.01f, 0.0f}, {"export (0.005, free border, edges <= 2)", 0.005f, 2.0f}};
    for (const Case& c : cases) {
        std::printf("\n-- %s\n", c.name);
        Run many = RunDecimate(sphere, 16, c.tolerance, c.maxEdge, repeats);
        Report("Decimate, 16 threads", many.seconds, sphere, many.result);
        Run one = RunDecimate(sphere, 1, c.tolerance, c.maxEdge, std::min(repeats, 2));
        Report("Decimate, 1 thread", one.seconds, sphere, one.result);
        if (c.maxEdge > 0.0f) {
            CObjTriMesh in = sphere;
            const double worst = SampleDistance(in, many.result, false);
            std::printf("export result: %s, input within %.5f mm of it (limit 0.005): %s\n",
                        ClosedAndOriented(many.result) ? "closed and oriented" : "NOT closed", worst,
                        worst <= 0.005 + 1e-6 ? "yes" : "NO");
        }
#ifdef ORVENA_HAVE_MESHOPTIMIZER
        const double peer = RunMeshopt(sphere, many.result.GetNumTriangles(), repeats);
        char line[200];
        std::snprintf(line, sizeof line, "%s: %.2f (16 threads / meshoptimizer), 1 thread / meshoptimizer %.2f", c.name,
                      many.seconds / peer, one.seconds / peer);
        ratios.push_back(line);
#else
        std::printf("meshoptimizer not installed: no peer\n");
#endif
    }
}

}   // namespace

int main(int argc, char** argv)
{
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    if (argc > 3 && std::string(argv[2]) == "profile") {
        const int threads = std::max(1, std::atoi(argv[3]));
        const std::string only = argc > 4 ? argv[4] : "";
        if (!only.empty() && only != "open" && only != "closed") {
            std::fprintf(stderr, "profile: the jaw is open or closed, not %s\n", only.c_str());
            return 1;
        }
        std::vector<CObjTriMesh> chosen;
        if (only != "closed")
            chosen.push_back(orvena::bench::MakeJaw());
        if (only != "open")
            chosen.push_back(orvena::bench::MakeClosedJaw());
        for (const CObjTriMesh& jaw : chosen) {
            for (int r = 0; r < repeats; ++r) {
                const Run run = RunDecimate(jaw, threads, kJawTolerance, 0.0f, 1);
                std::printf(
                    "%d triangles, %d threads: %.4f s (processor time %.4f s), %d triangles, fingerprint %016llx\n",
                    jaw.GetNumTriangles(), threads, run.seconds, run.cpuSeconds, run.result.GetNumTriangles(),
                    static_cast<unsigned long long>(orvena::bench::MeshFingerprint::Of(run.result)));
            }
        }
        return 0;
    }
    const bool sphereCases = !(argc > 2 && std::string(argv[2]) == "jaw");
    double load[3] = {0.0, 0.0, 0.0};
    if (getloadavg(load, 3) > 0)
        std::printf("load average at start: %.2f (1 min), %.2f (5 min)\n", load[0], load[1]);
    std::vector<std::string> ratios;
    if (sphereCases)
        RunSphere(repeats, ratios);

    // The jaws, open and closed, to about a tenth.
    const struct {
        const char* name;
        CObjTriMesh mesh;
    } jaws[] = {{"open jaw", orvena::bench::MakeJaw()}, {"closed jaw", orvena::bench::MakeClosedJaw()}};
    const int rounds = std::max(3, repeats);
    for (const auto& jaw : jaws) {
        std::printf("\n-- %s: %d triangles, tolerance %.2f mm, free border, %d rounds\n", jaw.name,
                    jaw.mesh.GetNumTriangles(), static_cast<double>(kJawTolerance), rounds);
        Run many, one;
#ifdef ORVENA_HAVE_MESHOPTIMIZER
        Meshopt peer(jaw.mesh);
        std::vector<double> ratio16, ratio1;
#endif
        for (int r = 0; r < rounds; ++r) {
            const Run a = RunDecimate(jaw.mesh, 16, kJawTolerance, 0.0f, 1);
            if (a.seconds < many.seconds)
                many = a;
#ifdef ORVENA_HAVE_MESHOPTIMIZER
            const double b = peer.Time(a.result.GetNumTriangles());
#endif
            const Run c = RunDecimate(jaw.mesh, 1, kJawTolerance, 0.0f, 1);
            if (c.seconds < one.seconds)
                one = c;
#ifdef ORVENA_HAVE_MESHOPTIMIZER
            ratio16.push_back(a.seconds / b);
            ratio1.push_back(c.seconds / b);
            std::printf("round %d: ours 16 threads %.4f s, meshopt %.4f s, ours 1 thread %.4f s: ratios %.2f, %.2f\n",
                        r + 1, a.seconds, b, c.seconds, ratio16.back(), ratio1.back());
#else
            std::printf("round %d: ours 16 threads %.4f s, 1 thread %.4f s\n", r + 1, a.seconds, c.seconds);
#endif
        }
        Report("Decimate, 16 threads (best)", many.seconds, jaw.mesh, many.result);
        Report("Decimate, 1 thread (best)", one.seconds, jaw.mesh, one.result);
        const uint64_t print16 = orvena::bench::MeshFingerprint::Of(many.result);
        const uint64_t print1 = orvena::bench::MeshFingerprint::Of(one.result);
        std::printf("fingerprints: 16 threads %016llx, 1 thread %016llx: %s; result %s, %.1f %% of the triangles\n",
                    static_cast<unsigned long long>(print16), static_cast<unsigned long long>(print1),
                    print16 == print1 ? "equal" : "DIFFERENT",
                    EdgeAndVertexManifold(many.result) ? "manifold" : "NOT manifold",
                    100.0 * many.result.GetNumTriangles() / std::max(1, jaw.mesh.GetNumTriangles()));
#ifdef ORVENA_HAVE_MESHOPTIMIZER
        peer.Report(many.result.GetNumTriangles());
        char line[240];
        std::snprintf(line, sizeof line,
                      "%s: median %.2f (16 threads / meshoptimizer, goal <= 0.5: %s), 1 thread / meshoptimizer %.2f "
                      "(goal <= 2: %s)",
                      jaw.name, Median(ratio16), Median(ratio16) <= 0.5 ? "met" : "MISSED", Median(ratio1),
                      Median(ratio1) <= 2.0 ? "met" : "MISSED");
        ratios.push_back(line);
#else
        std::printf("meshoptimizer not installed: no peer\n");
#endif
    }
    double loadEnd[3] = {0.0, 0.0, 0.0};
    if (getloadavg(loadEnd, 3) <= 0)
        loadEnd[0] = loadEnd[1] = 0.0;
    std::printf("\nratio our time / peer time:\n");
    for (const std::string& r : ratios)
        std::printf("  %s\n", r.c_str());
    std::printf("load average: %.2f at the start, %.2f at the end (1 min); a goal counts at a load below 4%s\n",
                load[0], loadEnd[0], std::max(load[0], loadEnd[0]) < 4.0 ? "" : ": this run was under load");
    return 0;
}
