// Universal Matching of five overlapping scans of the 300 k jaw: the jaw's
// vertices (with their normals) in five windows along x, each window 28 mm
// wide and overlapping its neighbours by 16 mm, scans 2 to 5 turned by up to
// 1.5 degrees and shifted by up to 0.4 mm; scan 1 held fixed.
//
// Ours: CORVAMultiMatching::UniversalMatching with the match tool's defaults
// (search radius 10 spacings, normals estimated within 3.5 spacings, 500
// samples, precision 1, 10 pairs, multiple projections), on fresh copies of
// the scans each round so that the search grids are built inside the timed
// call; best of three. The run's error: the RMS distance of every moved
// scan's points from where they belong.
//
// Floor: the least the run must do with a k-d tree (nanoflann, leaf 10): a
// tree per scan and, per iteration of our run, one nearest-point query per
// sample and projection (10 projections of 500 samples) for the samples
// within the search radius (5 mm) of the other scan's window.
//
// Prints iterations, error and times; the figure against the goal last.
//
// Usage: multi_matching_bench [rounds]

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAQTrafo.h"
#include "objects/CObjPtCloud.h"
#include "registration/matching/CORVAMultiMatching.h"

#ifdef ORVENA_HAVE_NANOFLANN
#include "NanoflannCloud.h"
#endif

using namespace orvena::bench;

namespace {

constexpr int kScans = 5;
constexpr int kSamples = 500;

struct Scan {
    std::vector<CORVAPt> truth;
    CORVAQTrafo move;
};

#ifdef ORVENA_HAVE_NANOFLANN
using orvena::bench::KdTree;
using orvena::bench::PackedCloud;
#endif

std::vector<std::unique_ptr<CObjPtCloud>> MakeCopies(const std::vector<Scan>& scans)
{
    std::vector<std::unique_ptr<CObjPtCloud>> clouds;
    for (const Scan& s : scans) {
        auto cloud = std::make_unique<CObjPtCloud>();
        cloud->m_vPoints = s.truth;
        cloud->m_bHasNormals = 1;
        cloud->ComputeBoundingBox();
        cloud->Transform(s.move);
        cloud->m_nScanGridSize = 0;
        clouds.push_back(std::move(cloud));
    }
    return clouds;
}

double Error(const std::vector<Scan>& scans, const std::vector<std::unique_ptr<CObjPtCloud>>& clouds,
             const std::vector<float>& T, int k)
{
    const float* t = T.data() + 12 * k;
    const auto& moved = clouds[static_cast<size_t>(k)]->m_vPoints;
    const auto& truth = scans[static_cast<size_t>(k)].truth;
    double sum = 0.0;
    for (size_t i = 0; i < moved.size(); ++i) {
        const CORVAPt& p = moved[i];
        const double q[3] = {t[0] * p.x + t[3] * p.y + t[6] * p.z + t[9], t[1] * p.x + t[4] * p.y + t[7] * p.z + t[10],
                             t[2] * p.x + t[5] * p.y + t[8] * p.z + t[11]};
        const double d[3] = {q[0] - truth[i].x, q[1] - truth[i].y, q[2] - truth[i].z};
        sum += d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    }
    return moved.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(moved.size()));
}

}   // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const CObjTriMesh jaw = MakeJaw();
    std::vector<Scan> scans(kScans);
    const double turns[kScans] = {0.0, 1.0, -1.5, 0.8, 1.2};
    const double shifts[kScans][3] = {{0, 0, 0},
                                      {0.3, -0.2, 0.1},
                                      {-0.4, 0.1, 0.2},
                                      {0.2, 0.3, -0.2},
                                      {-0.1, -0.3, 0.3}};
    for (int k = 0; k < kScans; ++k) {
        const float from = -38.0f + 12.0f * static_cast<float>(k), to = from + 28.0f;
        for (const CORVAPt& p : jaw.m_vPoints)
            if (p.x >= from && p.x <= to)
                scans[static_cast<size_t>(k)].truth.push_back(p);
        CORVAQTrafo& m = scans[static_cast<size_t>(k)].move;
        m.SetRotationAboutAxis(from + 14.0, 0, 0, 0.2, 0.3, 0.93, turns[k] * M_PI / 180.0);
        m.m_dTx += shifts[k][0];
        m.m_dTy += shifts[k][1];
        m.m_dTz += shifts[k][2];
    }
    std::printf("Five scans of the %d-triangle jaw:", jaw.GetNumTriangles());
    for (const Scan& s : scans)
        std::printf(" %zu", s.truth.size());
    std::printf(" points\n");

    // Iterations of the run, from its log (untimed run).
    int iterations = 0;
    {
        auto clouds = MakeCopies(scans);
        std::vector<CORVAObject*> list;
        for (auto& c : clouds)
            list.push_back(c.get());
        CORVAMultiMatching matcher;
        std::vector<float> T(12 * kScans);
        float distance = 0.0f;
        int32_t pairs = 0;
        const LoggedCall run = TimeLogged([&] {
            return matcher.UniversalMatching(list, 10.0f, 3.5f, kSamples, 1, 10, false, true, T.data(), distance,
                                             pairs);
        });
        for (const std::string& line : LogLines(run.log))
            if (line.rfind("*** Iteration ", 0) == 0)
                ++iterations;
        std::printf("Logged run: result %d, %d iterations, last average distance %.5f mm, %d pairs per projection\n",
                    run.result, iterations, static_cast<double>(distance), pairs);
    }

    double best = 1e30;
    std::vector<float> T(12 * kScans);
    double worstError = 0.0;
    for (int r = 0; r < rounds; ++r) {
        auto clouds = MakeCopies(scans);
        std::vector<CORVAObject*> list;
        for (auto& c : clouds)
            list.push_back(c.get());
        CORVAMultiMatching matcher;
        float distance = 0.0f;
        int32_t pairs = 0;
        const Clock::time_point start = Clock::now();
        const int rc = matcher.UniversalMatching(list, 10.0f, 3.5f, kSamples, 1, 10, false, false, T.data(), distance,
                                                 pairs);
        const double s = Seconds(start);
        best = std::min(best, s);
        if (rc != 0)
            std::printf("round %d: result %d\n", r, rc);
        worstError = 0.0;
        for (int k = 0; k < kScans; ++k)
            worstError = std::max(worstError, Error(scans, clouds, T, k));
    }
    std::printf("Ours: best of %d %.3f s; largest scan error %.4f mm\n", rounds, best, worstError);

    double floor = 0.0;
#ifdef ORVENA_HAVE_NANOFLANN
    {
        std::vector<std::vector<float>> xyz(kScans);
        for (int k = 0; k < kScans; ++k)
            for (const CORVAPt& p : scans[static_cast<size_t>(k)].truth)
                xyz[static_cast<size_t>(k)].insert(xyz[static_cast<size_t>(k)].end(), {p.x, p.y, p.z});
        const Clock::time_point start = Clock::now();
        std::vector<PackedCloud> packed;
        std::vector<std::unique_ptr<KdTree>> trees;
        for (int k = 0; k < kScans; ++k)
            packed.push_back({&xyz[static_cast<size_t>(k)]});
        for (int k = 0; k < kScans; ++k) {
            trees.push_back(std::make_unique<KdTree>(3, packed[static_cast<size_t>(k)],
                                                     nanoflann::KDTreeSingleIndexAdaptorParams(10)));
            trees.back()->buildIndex();
        }
        double sum = 0.0;
        for (int it = 0; it < iterations; ++it)
            for (int row = 1; row < kScans; ++row)
                for (int col = 0; col < row; ++col) {
                    const std::vector<float>& from = xyz[static_cast<size_t>(row)];
                    const size_t n = from.size() / 3;
                    // Only samples within the search radius of the column
                    // scan's window can pair; the others cost ours no search.
                    const float lo = -38.0f + 12.0f * static_cast<float>(col) - 5.0f, hi = lo + 38.0f;
                    for (int i = 0; i < kSamples; ++i) {
                        const size_t at = (static_cast<size_t>(i) * 7919u + static_cast<size_t>(it)) % n;
                        if (from[3 * at] < lo || from[3 * at] > hi)
                            continue;
                        uint32_t index = 0;
                        float d2 = 0.0f;
                        trees[static_cast<size_t>(col)]->knnSearch(&from[3 * at], 1, &index, &d2);
                        sum += d2;
                    }
                }
        floor = Seconds(start);
        std::printf(
            "Floor (nanoflann): %.3f s for %d trees and the nearest queries of %d x 10 x %d samples near the other "
            "scan (checksum %.3f)\n",
            floor, kScans, iterations, kSamples, sum);
    }
#endif
    if (floor > 0.0)
        std::printf("UniversalMatching of 5 scans, precision 1: %.3f s, %.2fx the floor (goal < 1 s: %s)\n", best,
                    best / floor, best < 1.0 ? "met" : "missed");
    else
        std::printf("UniversalMatching of 5 scans, precision 1: %.3f s (goal < 1 s: %s)\n", best,
                    best < 1.0 ? "met" : "missed");
    return 0;
}
