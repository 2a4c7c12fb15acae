// The seven mesh check reports, in the order the check runs them, on the
// clean synthetic jaw of 1.3 M triangles and on the same jaw as a doubtful
// scan: 10 % of its triangles removed and 1 % of the rest inverted (a fixed
// pseudo-random choice, normals recomputed), which leaves hundreds of
// thousands of open edges, single vertex connections and inconsistent and
// deviated edges to collect and log. The reports log through the program's
// monitor into its log file, as in the program. The adjacency is built before
// the reports, as the check does, and timed on its own. Best of the repeats
// per report; the ratio defect-heavy / clean of the seven together is printed
// last (goal: within 3).
//
// Usage: mesh_check_bench [repeats (default 3)]

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "core/CORVAMonitor.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::PeakMb;
using orvena::bench::Seconds;

constexpr int Reports = 7;
constexpr const char* ReportNames[Reports] = {"ReportOpenEdges",
                                              "ReportMultiEdges",
                                              "ReportSingleVertexConnections",
                                              "ReportInconsistentNormals",
                                              "ReportRedundantTriangles",
                                              "ReportDegeneratedTriangles",
                                              "ReportDeviatedNormals"};

struct CheckTimes {
    std::array<double, Reports> seconds{};
    std::array<std::string, Reports> summaries;
    double adjacency = 0.0;
    std::uintmax_t logBytes = 0;
};

// One run of the seven reports on fresh marker containers.
void RunReports(CORVAMeshFunc& func, CObjTriMesh& mesh, std::array<double, Reports>& seconds,
                std::array<std::string, Reports>& summaries)
{
    std::string s;
    for (int r = 0; r < Reports; ++r) {
        CObjPtCloud markers;
        std::vector<CORVAMeshTri*> redundant;
        const auto start = Clock::now();
        switch (r) {
        case 0:
            func.ReportOpenEdges(s, markers, mesh);
            break;
        case 1:
            func.ReportMultiEdges(s, markers, mesh);
            break;
        case 2:
            func.ReportSingleVertexConnections(s, markers, mesh);
            break;
        case 3:
            func.ReportInconsistentNormals(s, markers, mesh);
            break;
        case 4:
            func.ReportRedundantTriangles(s, redundant, mesh);
            break;
        case 5:
            func.ReportDegeneratedTriangles(s, markers, mesh);
            break;
        default:
            func.ReportDeviatedNormals(s, markers, mesh);
            break;
        }
        seconds[static_cast<size_t>(r)] = Seconds(start);
        summaries[static_cast<size_t>(r)] = s;
    }
}

CheckTimes TimeCheck(CObjTriMesh& mesh, int repeats)
{
    CheckTimes best;
    best.seconds.fill(1e30);
    best.adjacency = 1e30;
    CORVAMeshFunc func;
    for (int rep = 0; rep < repeats; ++rep) {
        mesh.DeleteMeshEdges();
        const auto start = Clock::now();
        mesh.EnsureMeshEdges();
        best.adjacency = std::min(best.adjacency, Seconds(start));
        const std::uintmax_t logBefore = orvena::bench::MonitorLogSize();
        std::array<double, Reports> seconds{};
        RunReports(func, mesh, seconds, best.summaries);
        best.logBytes = orvena::bench::MonitorLogSize() - logBefore;
        for (int r = 0; r < Reports; ++r)
            best.seconds[static_cast<size_t>(r)] = std::min(best.seconds[static_cast<size_t>(r)],
                                                            seconds[static_cast<size_t>(r)]);
    }
    return best;
}

double Total(const CheckTimes& t)
{
    double sum = 0.0;
    for (double s : t.seconds)
        sum += s;
    return sum;
}

void Print(const char* title, const CObjTriMesh& mesh, const CheckTimes& t)
{
    const double n = static_cast<double>(mesh.GetNumTriangles());
    std::printf("%s: %d triangles, %d vertices; adjacency %.3f s; log %.1f MB per run\n", title, mesh.GetNumTriangles(),
                mesh.GetNumPoints(), t.adjacency, static_cast<double>(t.logBytes) / 1e6);
    for (int r = 0; r < Reports; ++r)
        std::printf("  %-30s %7.3f s  %7.2f M tri/s  %s\n", ReportNames[r], t.seconds[static_cast<size_t>(r)],
                    n / t.seconds[static_cast<size_t>(r)] / 1e6, t.summaries[static_cast<size_t>(r)].c_str());
    std::printf("  %-30s %7.3f s  %7.2f M tri/s  peak %.0f MB\n", "all seven", Total(t), n / Total(t) / 1e6, PeakMb());
}

// The jaw as a doubtful scan: every tenth triangle on average removed, then
// every hundredth of the rest inverted, by a fixed linear congruential
// sequence; normals recomputed so that they follow the new windings.
CObjTriMesh MakeDefectHeavy(const CObjTriMesh& jaw)
{
    CObjTriMesh scan = jaw;
    uint32_t state = 20261219u;
    auto next = [&state]() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    for (CORVAMeshTri& t : scan.m_vTriangles)
        t.tag = next() % 10 == 0 ? -1 : 0;
    scan.PurgeDeletedTriangles();
    for (CORVAMeshTri& t : scan.m_vTriangles)
        if (next() % 100 == 0)
            std::swap(t.i1, t.i2);
    scan.UpdateNormals(false);
    scan.ComputeBoundingBox();
    return scan;
}

}   // namespace

int main(int argc, char** argv)
{
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    std::printf("log file: %s\n", GetMonitor()->GetLogFilePath().string().c_str());
    CObjTriMesh jaw = orvena::bench::MakeJaw(orvena::bench::kLargeJawTriangles);
    CObjTriMesh scan = MakeDefectHeavy(jaw);

    const CheckTimes clean = TimeCheck(jaw, repeats);
    Print("clean jaw", jaw, clean);
    const CheckTimes heavy = TimeCheck(scan, repeats);
    Print("jaw with 10 % removed and 1 % inverted", scan, heavy);

    std::printf("ratio defect-heavy / clean, seven reports (goal <= 3): %.2f\n", Total(heavy) / Total(clean));
    return 0;
}
