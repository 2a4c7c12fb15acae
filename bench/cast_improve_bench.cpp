// The cast model improvement on the 300 k crowned jaw:
//
// - CCastImproveModel::MatchCrownsToModel with three pick pairs on a crown
//   scan of about 100 k triangles (three crowns cut from a denser jaw, moved
//   by 35 degrees and 10 mm) onto the jaw with those crowns' tops missing,
//   against Open3D's point-to-plane ICP (python3-open3d in /usr/bin/python3,
//   a subprocess on temporary files; the script times only the ICP) of the
//   same first cut from the same start (our fixed-point pre-registration)
//   onto the model's vertices and normals. The picks miss by about 0.5 mm.
//   "The same RMS" is taken against the known motion: the RMS of the
//   distance between where a result puts the scan's points and where they
//   came from (ours over the matched crowns, each registered on its own;
//   Open3D's over the cut under its one transform); Open3D gets the fewest
//   iterations (of 1, 2, 3, 5, 10, 20, 30, 50, 100, 200) that bring it to ours.
// - MergeCrownsIntoModel on the matched crowns and MergeGingivaMask (a ring
//   around a crown's neck on the closed jaw), with their stage times; goal
//   at most 1 s each.
// - SegmentCrownAtPosition at the 14 crowns; goal at most 1 s in all.
//
// Ours and the peer alternate, A B A B A B; the median ratio (ours / Open3D,
// goal at most 0.5) is on the last line, the load average before it.
//
// Usage: cast_improve_bench [jaw triangles (default 300000)]

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "objects/grids/CORVACloudGrid.h"
#include "restorations/cast/CCastImproveModel.h"
#include "restorations/cast/CCastImproveModel_Fixtures.h"
#include "support/SyntheticJaw.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;
using orvena::test::CrownSite;

const std::vector<int> kCrowns{3, 7, 11};
constexpr float kAxis[3] = {0.09950372f, 0.04975186f, 0.99380799f};
constexpr float kAngle = 35.0f;
constexpr float kShift[3] = {8.0f, -5.0f, 3.0f};
constexpr int kScanTriangles = 100000;

const char* kScript = R"(import sys, time
import numpy as np
import open3d as o3d
src = np.fromfile(sys.argv[1], dtype=np.float32).reshape(-1, 3).astype(np.float64)
tgt = np.fromfile(sys.argv[2], dtype=np.float32).reshape(-1, 6).astype(np.float64)
truth = np.fromfile(sys.argv[3], dtype=np.float32).reshape(-1, 3).astype(np.float64)
goal = float(sys.argv[4])
source = o3d.geometry.PointCloud()
source.points = o3d.utility.Vector3dVector(src)
target = o3d.geometry.PointCloud()
target.points = o3d.utility.Vector3dVector(tgt[:, :3])
target.normals = o3d.utility.Vector3dVector(tgt[:, 3:])
est = o3d.pipelines.registration.TransformationEstimationPointToPlane()
for n in [1, 2, 3, 5, 10, 20, 30, 50, 100, 200]:
    crit = o3d.pipelines.registration.ICPConvergenceCriteria(1e-12, 1e-12, n)
    t = time.perf_counter()
    r = o3d.pipelines.registration.registration_icp(source, target, 1.0, np.eye(4), est, crit)
    s = time.perf_counter() - t
    T = r.transformation
    moved = src @ T[:3, :3].T + T[:3, 3]
    rms = float(np.sqrt(np.mean(np.sum((moved - truth) ** 2, axis=1))))
    if rms <= goal or n == 200:
        print(s, n, rms)
        break
)";

struct Peer {
    bool ok = false;
    double seconds = 0.0;
    int iterations = 0;
    double rms = 0.0;
};

template <class T>
void WriteFloats(const std::filesystem::path& path, const std::vector<T>& values)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(values.data()), static_cast<std::streamsize>(values.size() * sizeof(T)));
}

// source: the start positions; truth: where they belong; target: the
// model's vertices with normals.
Peer RunOpen3D(const std::vector<float>& source, const std::vector<float>& truth, const std::vector<float>& target,
               double goal)
{
    Peer peer;
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("cast_improve_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    WriteFloats(dir / "source.bin", source);
    WriteFloats(dir / "target.bin", target);
    WriteFloats(dir / "truth.bin", truth);
    std::ofstream(dir / "icp.py") << kScript;
    const std::string command = "/usr/bin/python3 " + (dir / "icp.py").string() + " " + (dir / "source.bin").string() +
                                " " + (dir / "target.bin").string() + " " + (dir / "truth.bin").string() + " " +
                                std::to_string(goal) + " 2>/dev/null";
    if (FILE* pipe = popen(command.c_str(), "r")) {
        peer.ok = std::fscanf(pipe, "%lf %d %lf", &peer.seconds, &peer.iterations, &peer.rms) == 3;
        peer.ok = pclose(pipe) == 0 && peer.ok;
    }
    std::filesystem::remove_all(dir);
    return peer;
}

void Apply(const float* R, const float* t, const float* p, float* out)
{
    for (int r = 0; r < 3; ++r)
        out[r] = R[3 * r] * p[0] + R[3 * r + 1] * p[1] + R[3 * r + 2] * p[2] + t[r];
}

// The best of three runs of a merge, with the stage times of that run.
struct Staged {
    bool ok = true;
    double seconds = 1e30;
    CCastImproveModel::StageTimes stages;
};
template <class F>
Staged BestStaged(const CCastImproveModel& improve, F run)
{
    Staged best;
    for (int round = 0; round < 3; ++round) {
        const auto start = Clock::now();
        if (run() != 0) {
            best.ok = false;
            return best;
        }
        const double seconds = Seconds(start);
        if (seconds < best.seconds) {
            best.seconds = seconds;
            best.stages = improve.m_StageTimes;
        }
    }
    return best;
}

CORVAPt Pick(const float* p)
{
    CORVAPt pick = CORVAPt::At(p, 0);
    pick.nz = 1.0f;
    return pick;
}

}   // namespace

int main(int argc, char** argv)
{
    const int triangles = argc > 1 ? std::atoi(argv[1]) : orvena::bench::kJawTriangles;
    CORVAApp app;
    app.m_fCrownExtensionDiameter = 12.0f;
    app.m_fCrownExtensionAngle = 70.0f;
    GetMonitor()->m_bLogging = false;

    const CObjTriMesh jaw = orvena::test::MakeSyntheticJaw(triangles, 1u);
    const std::vector<CrownSite> sites = orvena::test::FindCrownSites(jaw);
    if (sites.size() != 14) {
        std::printf("the jaw shows %zu crowns, not 14\n", sites.size());
        return 1;
    }
    const std::array<float, 9> R = orvena::test::AxisRotation(kAxis, kAngle);
    const CObjTriMesh workModel = orvena::test::RemoveCrownTops(jaw, sites, kCrowns);
    // The scan from a denser jaw of the same surface, about 100 k triangles.
    const int probe = orvena::test::CutCrownScan(jaw, sites, kCrowns, R.data(), kShift, 5.5f, 0.0f).GetNumTriangles();
    const int dense = static_cast<int>(static_cast<double>(triangles) * kScanTriangles / std::max(1, probe));
    const CObjTriMesh second = orvena::test::MakeSyntheticJaw(dense, 2u);
    const CObjTriMesh scan = orvena::test::CutCrownScan(second, sites, kCrowns, R.data(), kShift, 5.5f, 0.0f);
    std::printf("jaw %d triangles, work model %d, crown scan %d (from a jaw of %d)\n", jaw.GetNumTriangles(),
                workModel.GetNumTriangles(), scan.GetNumTriangles(), dense);

    // Picks: on the model the highest vertex 3.3-4 mm off each crown's axis,
    // on the scan the same point moved and missed by about half a millimetre,
    // as a hand does.
    const float misses[3][3] = {{0.4f, -0.3f, 0.1f}, {-0.35f, 0.2f, -0.25f}, {0.1f, 0.45f, 0.2f}};
    CObjPtCloud modelPicks, crownPicks;
    for (size_t k = 0; k < kCrowns.size(); ++k) {
        const int c = kCrowns[k];
        const CrownSite& site = sites[static_cast<size_t>(c)];
        const CORVAPt* best = nullptr;
        for (const CORVAPt& p : jaw.m_vPoints) {
            const float d = orvena::test::DistanceFromCrownAxis(p, site);
            if (d > 3.3f && d < 4.0f && (!best || orvena::test::ToUpright(p)[2] > orvena::test::ToUpright(*best)[2]))
                best = &p;
        }
        const float m[3] = {best->x, best->y, best->z};
        const float missed[3] = {m[0] + misses[k][0], m[1] + misses[k][1], m[2] + misses[k][2]};
        float moved[3];
        Apply(R.data(), kShift, missed, moved);
        modelPicks.m_vPoints.push_back(Pick(m));
        crownPicks.m_vPoints.push_back(Pick(moved));
    }

    // The peer's data: the first cut at the pre-registered start, where its
    // points belong, and the model's vertices with normals.
    CCastImproveModel prep;
    prep.m_pApp = &app;
    CObjTriMesh scanCopy(scan), cut(scan), model(workModel);
    prep.CutAlongAxes(scanCopy, crownPicks, CCastImproveModel::FirstCutHalfLength, cut);
    CObjTriMesh truthCut(cut);
    {
        CObjPtCloud cp(crownPicks), mp(modelPicks);
        if (prep.PreRegisterByPicks(model, cp, mp, cut) != 0) {
            std::printf("pre-registration failed\n");
            return 1;
        }
    }
    // The known inverse motion: p = Rᵀ (q - t).
    std::vector<float> source, truth, target;
    for (size_t i = 0; i < cut.m_vPoints.size(); ++i) {
        const CORVAPt& s = cut.m_vPoints[i];
        const CORVAPt& q = truthCut.m_vPoints[i];
        source.insert(source.end(), {s.x, s.y, s.z});
        const float d[3] = {q.x - kShift[0], q.y - kShift[1], q.z - kShift[2]};
        for (int k = 0; k < 3; ++k)
            truth.push_back(R[k] * d[0] + R[3 + k] * d[1] + R[6 + k] * d[2]);
    }
    model.UpdateNormals(false);
    for (const CORVAPt& p : model.m_vPoints)
        target.insert(target.end(), {p.x, p.y, p.z, p.nx, p.ny, p.nz});

    CObjPtCloud originCloud;
    second.CopyVerticesToCloud(originCloud);
    originCloud.ComputeBoundingBox();
    const CORVACloudGrid* origin = originCloud.GetCloudGrid(0.5f);
    std::vector<double> ratios;
    double matchSeconds = 0.0, rms = 0.0;
    CObjTriMesh matched;
    for (int round = 0; round < 3; ++round) {
        CObjTriMesh crowns(scan), m(workModel);
        CObjPtCloud cp(crownPicks), mp(modelPicks);
        CCastImproveModel improve;
        improve.m_pApp = &app;
        const auto start = Clock::now();
        const int rc = improve.MatchCrownsToModel(crowns, m, cp, mp);
        const double seconds = Seconds(start);
        if (rc != 0) {
            std::printf("matching failed\n");
            return 1;
        }
        // Our RMS: every matched vertex is a moved vertex of the dense jaw;
        // where it came from is that vertex (the nearest one, as the errors
        // are far below the vertex spacing).
        double sum = 0.0;
        for (const CORVAPt& v : crowns.m_vPoints) {
            const CORVAPt* home = origin->FindNearestPoint(v.x, v.y, v.z, 0.5f);
            const double d = home ? std::hypot(std::hypot(v.x - home->x, v.y - home->y), v.z - home->z) : 0.5;
            sum += d * d;
        }
        rms = std::sqrt(sum / static_cast<double>(std::max(1, crowns.GetNumPoints())));
        const Peer peer = RunOpen3D(source, truth, target, std::max(rms, 1e-4));
        std::printf(
            "round %d: MatchCrownsToModel %.3f s (RMS %.4f mm); Open3D ICP %s %.3f s, %d iterations, RMS %.4f\n", round,
            seconds, rms, peer.ok ? "" : "(failed)", peer.seconds, peer.iterations, peer.rms);
        if (peer.ok && peer.seconds > 0.0)
            ratios.push_back(seconds / peer.seconds);
        matchSeconds = round == 0 ? seconds : std::min(matchSeconds, seconds);
        if (round == 0)
            matched = crowns;
    }

    // Merge of the matched crowns.
    CCastImproveModel improve;
    improve.m_pApp = &app;
    const Staged crownMerge = BestStaged(improve, [&] {
        CObjTriMesh m(workModel), crowns(matched), out;
        return improve.MergeCrownsIntoModel(m, crowns, modelPicks, out);
    });
    if (!crownMerge.ok) {
        std::printf("merging failed\n");
        return 1;
    }
    std::printf(
        "MergeCrownsIntoModel %.3f s (goal <= 1): border and trim %.3f, samples %.3f, re-meshing %.3f, "
        "seam and largest part %.3f\n",
        crownMerge.seconds, crownMerge.stages.border, crownMerge.stages.sampling, crownMerge.stages.remesh,
        crownMerge.stages.finish);

    // Gingiva on the closed jaw.
    const CObjTriMesh closed = orvena::test::MakeClosedSyntheticJaw(triangles, 1u);
    const CObjTriMesh mask = orvena::test::CutGingivaRing(closed, sites[3], 3.5f, 6.0f, 17.0f, 0.3f);
    const Staged gingiva = BestStaged(improve, [&] {
        CObjTriMesh m(closed), g(mask), out;
        return improve.MergeGingivaMask(m, g, out);
    });
    if (!gingiva.ok) {
        std::printf("gingiva merging failed\n");
        return 1;
    }
    std::printf(
        "MergeGingivaMask %.3f s (goal <= 1, mask %d triangles): borders and outer clip %.3f, collapses and "
        "outer stitch %.3f, smoothing, inner clip and stitch %.3f, holes and tags %.3f\n",
        gingiva.seconds, mask.GetNumTriangles(), gingiva.stages.border, gingiva.stages.sampling, gingiva.stages.remesh,
        gingiva.stages.finish);

    // Segmentation at the 14 crowns.
    {
        app.m_fCrownExtensionDiameter = 8.0f;
        const double seconds = orvena::bench::BestSeconds(3, [&] {
            CObjTriMesh m(jaw);
            for (const CrownSite& site : sites) {
                CORVAPt p = CORVAPt::At(site.top.data(), 0);
                p.nz = 1.0f;
                CObjTriMesh out;
                improve.SegmentCrownAtPosition(m, p, out);
            }
        });
        std::printf("SegmentCrownAtPosition at 14 positions %.3f s (goal <= 1)\n", seconds);
    }

    orvena::bench::PrintLoad("at the end");
    if (ratios.empty()) {
        std::printf("ratio MatchCrownsToModel / Open3D ICP: no peer\n");
        return 0;
    }
    std::printf("ratio MatchCrownsToModel / Open3D ICP (median of %zu): %.3f (goal <= 0.5)\n", ratios.size(),
                orvena::bench::Median(ratios));
    return 0;
}
