// Normals of a scanned cloud: 1,000,000 points, the vertices of the synthetic
// jaw (about 2 M triangles).
//
// Orientation: the jaw's normals with scrambled signs, oriented by the
// spanning tree (CRiemannianGraph over the cloud's grid with radius 2.8 x the
// average point distance, CMinSpanningTree::BuildTree, OrientNormals; the
// grid build is timed) against CGAL's mst_orient_normals with the same
// neighbour radius.
// Estimation: the same points without normals, CORVANbCloud with radius 3 x
// the average point distance plus CORVANbCloud::EstimateNormals (plane fits,
// spanning-tree orientation, outward test) against CGAL's
// pca_estimate_normals with the same radius, and against pca_estimate_normals
// followed by mst_orient_normals (the same work as ours).
//
// Each run is a child process of its own, so that each peak resident memory
// is that run's alone. Ours runs on 1 thread and on 16; CGAL's PCA runs on
// TBB's threads, its MST on one. Prints times, rates, peak memory and how
// many normals agree with the jaw's (up to one sign for the whole cloud),
// and last the ratios.
//
// Usage: cloud_normals_bench [points (default 1000000)]

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "BenchSupport.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "objects/MeshObjectUtils.h"
#include "pointcloud/CMinSpanningTree.h"
#include "pointcloud/CORVANbCloud.h"
#include "pointcloud/CRiemannianGraph.h"

#ifdef ORVENA_HAVE_CGAL
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/mst_orient_normals.h>
#include <CGAL/pca_estimate_normals.h>
#include <CGAL/property_map.h>
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

constexpr float kOrientRadiusFactor = 2.8f;
constexpr float kEstimateRadiusFactor = 3.0f;
// CGAL takes a neighbour limit with its radius; this one never binds here.
constexpr unsigned int kCgalNeighbourLimit = 1000;

struct Input {
    CObjPtCloud cloud;
    std::vector<float> truth;   // the jaw's unit normals
};

Input MakeInput(int count)
{
    CObjTriMesh jaw = orvena::bench::MakeJaw(2 * count + count / 50);
    Input input;
    const int n = std::min(count, jaw.GetNumPoints());
    input.cloud.ReservePoints(n);
    for (int i = 0; i < n; ++i) {
        const CORVAPt& v = jaw.m_vPoints[static_cast<size_t>(i)];
        input.cloud.AddPoint(v);
        input.truth.insert(input.truth.end(), {v.nx, v.ny, v.nz});
    }
    input.cloud.ComputeBoundingBox();
    input.cloud.ComputeAveragePointDistance();
    input.cloud.DeleteSearchGrids();
    return input;
}

// Signs scrambled by a hash of the index.
void ScrambleSigns(CObjPtCloud& cloud)
{
    for (size_t i = 0; i < cloud.m_vPoints.size(); ++i)
        if (((i * 2654435761u) >> 7) & 1u) {
            CORVAPt& p = cloud.m_vPoints[i];
            p.nx = -p.nx;
            p.ny = -p.ny;
            p.nz = -p.nz;
        }
}

// Per cent of the normals on the side of the majority of them (the whole
// cloud may come out turned), and the mean |cos| to the true normals.
std::pair<double, double> Agreement(const std::vector<float>& normals, const std::vector<float>& truth)
{
    size_t same = 0, total = normals.size() / 3;
    double sumCos = 0.0;
    for (size_t i = 0; i < total; ++i) {
        const double d = normals[3 * i] * truth[3 * i] + normals[3 * i + 1] * truth[3 * i + 1] +
                         normals[3 * i + 2] * truth[3 * i + 2];
        same += d > 0.0 ? 1 : 0;
        sumCos += std::fabs(d);
    }
    const size_t majority = std::max(same, total - same);
    return {total ? 100.0 * static_cast<double>(majority) / static_cast<double>(total) : 0.0,
            total ? sumCos / static_cast<double>(total) : 0.0};
}

std::vector<float> NormalsOf(const CObjPtCloud& cloud)
{
    std::vector<float> out;
    out.reserve(3 * cloud.m_vPoints.size());
    for (const CORVAPt& p : cloud.m_vPoints)
        out.insert(out.end(), {p.nx, p.ny, p.nz});
    return out;
}

// FNV-1a over the bits of the values (normals, and for the estimation the
// tags and curvature values too): compares the runs of different child
// processes.
uint64_t Checksum(const std::vector<float>& values, uint64_t h = 1469598103934665603ull)
{
    for (float v : values) {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        h ^= bits;
        h *= 1099511628211ull;
    }
    return h;
}

void Report(const char* mode, double seconds, const std::vector<float>& normals, const std::vector<float>& truth,
            double extra = 0.0, uint64_t checksum = 0)
{
    const auto [agree, meanCos] = Agreement(normals, truth);
    if (checksum == 0)
        checksum = Checksum(normals);
    std::printf("RESULT %s %.6f %.1f %.3f %.5f %.6f %llx\n", mode, seconds, orvena::bench::PeakMb(), agree, meanCos,
                extra, static_cast<unsigned long long>(checksum));
}

void RunOrientOurs(Input& input, int threads, const char* mode)
{
    ScrambleSigns(input.cloud);
    orvena::objects::SetMeshLoopThreadOverride(threads);
    const float radius = kOrientRadiusFactor * input.cloud.m_fAvgPointDistance;
    const auto start = Clock::now();
    double graphSeconds = 0.0;
    {
        CRiemannianGraph graph(input.cloud, radius, false, true);
        graphSeconds = Seconds(start);
        CMinSpanningTree tree;
        tree.BuildTree(graph, true);
        graph.FreeMemory();
        tree.OrientNormals();
    }
    const double seconds = Seconds(start);
    orvena::objects::SetMeshLoopThreadOverride(0);
    Report(mode, seconds, NormalsOf(input.cloud), input.truth, graphSeconds);
}

void RunEstimateOurs(Input& input, int threads, const char* mode)
{
    for (CORVAPt& p : input.cloud.m_vPoints)
        p.nx = p.ny = p.nz = 0.0f;
    orvena::objects::SetMeshLoopThreadOverride(threads);
    const float radius = kEstimateRadiusFactor * input.cloud.m_fAvgPointDistance;
    const auto start = Clock::now();
    double listSeconds = 0.0, seconds = 0.0;
    std::vector<float> curvatures, tags;
    {
        CORVANbCloud nb(input.cloud, radius, -1.0f);
        listSeconds = Seconds(start);
        nb.EstimateNormals(0.25f, 1);
        seconds = Seconds(start);
        // Untimed: the curvature values and the tags join the checksum.
        nb.EstimateCurvatures(curvatures);
    }
    orvena::objects::SetMeshLoopThreadOverride(0);
    for (const CORVAPt& p : input.cloud.m_vPoints)
        tags.push_back(static_cast<float>(p.tag));
    const std::vector<float> normals = NormalsOf(input.cloud);
    Report(mode, seconds, normals, input.truth, listSeconds, Checksum(tags, Checksum(curvatures, Checksum(normals))));
}

#ifdef ORVENA_HAVE_CGAL
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using PointNormal = std::pair<Kernel::Point_3, Kernel::Vector_3>;
#ifdef ORVENA_HAVE_CGAL_TBB
using PcaTag = CGAL::Parallel_tag;
#else
using PcaTag = CGAL::Sequential_tag;
#endif

std::vector<PointNormal> ToCgal(const CObjPtCloud& cloud)
{
    std::vector<PointNormal> points;
    points.reserve(cloud.m_vPoints.size());
    for (const CORVAPt& p : cloud.m_vPoints)
        points.emplace_back(Kernel::Point_3(p.x, p.y, p.z), Kernel::Vector_3(p.nx, p.ny, p.nz));
    return points;
}

// CGAL moves the points it cannot orient to the end: the normals go back by
// position.
std::vector<float> CgalNormals(const std::vector<PointNormal>& points, const CObjPtCloud& cloud,
                               std::vector<float> fallback)
{
    std::map<std::tuple<double, double, double>, size_t> index;
    for (size_t i = 0; i < cloud.m_vPoints.size(); ++i) {
        const CORVAPt& p = cloud.m_vPoints[i];
        index[{p.x, p.y, p.z}] = i;
    }
    for (const PointNormal& pn : points) {
        const auto it = index.find({pn.first.x(), pn.first.y(), pn.first.z()});
        if (it == index.end())
            continue;
        fallback[3 * it->second] = static_cast<float>(pn.second.x());
        fallback[3 * it->second + 1] = static_cast<float>(pn.second.y());
        fallback[3 * it->second + 2] = static_cast<float>(pn.second.z());
    }
    return fallback;
}

void RunOrientCgal(Input& input)
{
    ScrambleSigns(input.cloud);
    std::vector<PointNormal> points = ToCgal(input.cloud);
    const double radius = kOrientRadiusFactor * input.cloud.m_fAvgPointDistance;
    const auto start = Clock::now();
    const auto unoriented =
        CGAL::mst_orient_normals(points, kCgalNeighbourLimit,
                                 CGAL::parameters::point_map(CGAL::First_of_pair_property_map<PointNormal>())
                                     .normal_map(CGAL::Second_of_pair_property_map<PointNormal>())
                                     .neighbor_radius(radius));
    const double seconds = Seconds(start);
    const auto left = static_cast<double>(std::distance(unoriented, points.end()));
    Report("orient-cgal", seconds, CgalNormals(points, input.cloud, NormalsOf(input.cloud)), input.truth, left);
}

void RunEstimateCgal(Input& input, bool orient)
{
    for (CORVAPt& p : input.cloud.m_vPoints)
        p.nx = p.ny = p.nz = 0.0f;
    std::vector<PointNormal> points = ToCgal(input.cloud);
    const double radius = kEstimateRadiusFactor * input.cloud.m_fAvgPointDistance;
    const auto start = Clock::now();
    CGAL::pca_estimate_normals<PcaTag>(points, kCgalNeighbourLimit,
                                       CGAL::parameters::point_map(CGAL::First_of_pair_property_map<PointNormal>())
                                           .normal_map(CGAL::Second_of_pair_property_map<PointNormal>())
                                           .neighbor_radius(radius));
    const double pcaSeconds = Seconds(start);
    if (orient)
        CGAL::mst_orient_normals(points, kCgalNeighbourLimit,
                                 CGAL::parameters::point_map(CGAL::First_of_pair_property_map<PointNormal>())
                                     .normal_map(CGAL::Second_of_pair_property_map<PointNormal>())
                                     .neighbor_radius(kOrientRadiusFactor * input.cloud.m_fAvgPointDistance));
    const double seconds = Seconds(start);
    Report(orient ? "estimate-orient-cgal" : "estimate-cgal", seconds,
           CgalNormals(points, input.cloud, NormalsOf(input.cloud)), input.truth, pcaSeconds);
}
#endif

struct Row {
    double seconds = -1.0, peakMb = 0.0, agree = 0.0, meanCos = 0.0, extra = 0.0;
    unsigned long long checksum = 0;
};

Row RunChild(const std::string& self, const std::string& mode, int count)
{
    const std::string command = self + " " + std::to_string(count) + " " + mode;
    Row row;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return row;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        char name[64];
        if (std::sscanf(line, "RESULT %63s %lf %lf %lf %lf %lf %llx", name, &row.seconds, &row.peakMb, &row.agree,
                        &row.meanCos, &row.extra, &row.checksum) >= 6)
            continue;
        std::fputs(line, stdout);
    }
    pclose(pipe);
    return row;
}

}   // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 1000000;
    GetMonitor()->m_bLogging = false;
    if (argc > 2) {
        const std::string mode = argv[2];
        Input input = MakeInput(count);
        if (mode == "orient-ours-1")
            RunOrientOurs(input, 1, mode.c_str());
        else if (mode == "orient-ours-16")
            RunOrientOurs(input, 16, mode.c_str());
        else if (mode == "estimate-ours-1")
            RunEstimateOurs(input, 1, mode.c_str());
        else if (mode == "estimate-ours-16")
            RunEstimateOurs(input, 16, mode.c_str());
#ifdef ORVENA_HAVE_CGAL
        else if (mode == "orient-cgal")
            RunOrientCgal(input);
        else if (mode == "estimate-cgal")
            RunEstimateCgal(input, false);
        else if (mode == "estimate-orient-cgal")
            RunEstimateCgal(input, true);
#endif
        else if (mode == "input")
            std::printf("RESULT input 0 %.1f 0 0 %.6f\n", orvena::bench::PeakMb(), input.cloud.m_fAvgPointDistance);
        return 0;
    }

    const std::string self = argv[0];
    const Row base = RunChild(self, "input", count);
    std::printf("synthetic jaw cloud: %d points, average distance %.4f mm; input alone %.0f MB\n", count, base.extra,
                base.peakMb);
    auto print = [count](const char* label, const Row& r, const char* extraLabel) {
        std::printf("  %-34s %8.3f s  %6.2f M points/s  peak %6.0f MB  consistent %7.3f %%  mean |cos| %.4f  %s %.3f\n",
                    label, r.seconds, count / r.seconds / 1e6, r.peakMb, r.agree, r.meanCos, extraLabel, r.extra);
    };

    std::printf("orientation (radius %.1f x average distance, signs scrambled):\n", kOrientRadiusFactor);
    const Row o1 = RunChild(self, "orient-ours-1", count);
    print("ours, 1 thread", o1, "graph s");
    const Row o16 = RunChild(self, "orient-ours-16", count);
    print("ours, 16 threads", o16, "graph s");
    std::printf("  ours: the same normals on 1 and 16 threads: %s\n", o1.checksum == o16.checksum ? "yes" : "NO");
#ifdef ORVENA_HAVE_CGAL
    const Row oc = RunChild(self, "orient-cgal", count);
    print("CGAL mst_orient_normals", oc, "left unoriented");
#endif

    std::printf("estimation (radius %.1f x average distance; ours includes orientation and the outward test):\n",
                kEstimateRadiusFactor);
    const Row e1 = RunChild(self, "estimate-ours-1", count);
    print("ours, 1 thread", e1, "lists s");
    const Row e16 = RunChild(self, "estimate-ours-16", count);
    print("ours, 16 threads", e16, "lists s");
    std::printf("  ours: the same normals, tags and curvature values on 1 and 16 threads: %s (checksum %llx)\n",
                e1.checksum == e16.checksum ? "yes" : "NO", e16.checksum);
#ifdef ORVENA_HAVE_CGAL
    const Row ec = RunChild(self, "estimate-cgal", count);
    print("CGAL pca_estimate_normals", ec, "pca s");
    const Row eo = RunChild(self, "estimate-orient-cgal", count);
    print("CGAL pca + mst_orient_normals", eo, "pca s");
    std::printf("ratio orientation ours 16 / CGAL mst_orient_normals (goal <= 0.5): %.3f (1 thread %.3f)\n",
                o16.seconds / oc.seconds, o1.seconds / oc.seconds);
    std::printf("ratio estimation ours 16 / CGAL pca + mst_orient_normals (the same work): %.3f (1 thread %.3f)\n",
                e16.seconds / eo.seconds, e1.seconds / eo.seconds);
    std::printf("ratio estimation ours 16 / CGAL pca_estimate_normals (goal <= 0.5): %.3f (1 thread %.3f)\n",
                e16.seconds / ec.seconds, e1.seconds / ec.seconds);
#else
    std::printf("CGAL not available: no ratio\n");
#endif
    return 0;
}
