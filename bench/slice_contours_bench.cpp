// Slice-contour triangulation of a stump as "Mesh Slices" and its
// point-moving tool run it: 200 circular slices of about 150 points each.
// Timed: the first triangulation of all strips, and the rebuild after a
// correction, which moves one slice's prep-line entry (the two strips beside
// it are rebuilt, the rest of the cloud stays). Goal: a correction in at most
// 5 ms, so that the tool follows the mouse. No packaged library rebuilds part
// of such a strip mesh, so the goal is absolute.
//
// Corrections go to slices spread round the stump, up and down by a few
// points, each timed on its own; the median and the maximum are printed, and
// a correction's triangles are checked against a full build at the same
// entries. Ratio median correction / goal last.

#include <algorithm>
#include <array>
#include <cstdio>
#include <set>
#include <vector>

#include "BenchSupport.h"
#include "mesh/meshing/CStructuredTriangulation.h"
#include "objects/CObjTriangCloud.h"
#include "objects/CSTLDuplexPoint.h"
#include "objects/CSTLDuplexTriangle.h"
#include "support/StumpSlices.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::PeakMb;
using orvena::bench::Seconds;

constexpr int kSlices = 200;
constexpr int kPointsPerSlice = 149;   // 149 to 151 by slice
constexpr int kBuildRounds = 5;
constexpr int kCorrections = 400;
constexpr double kGoalMs = 5.0;
constexpr float kAxisPoint[3] = {0.0f, 0.0f, 0.0f};
constexpr float kAxisZ[3] = {0.0f, 0.0f, 1.0f};

using Key = std::array<float, 9>;

std::multiset<Key> Keys(const CObjTriangCloud& cloud)
{
    std::multiset<Key> keys;
    for (int t = 0; t < cloud.GetNumTriangles(); ++t) {
        const CSTLDuplexTriangle* tri = cloud.GetTriangle(t);
        keys.insert({tri->pA->x, tri->pA->y, tri->pA->z, tri->pB->x, tri->pB->y, tri->pB->z, tri->pC->x, tri->pC->y,
                     tri->pC->z});
    }
    return keys;
}

}   // namespace

int main()
{
    const orvena::test::StumpSlices stump = orvena::test::MakeStumpSlices(kSlices, kPointsPerSlice);

    double bestBuild = 1e30;
    int triangles = 0, points = 0;
    for (int round = 0; round < kBuildRounds; ++round) {
        CStructuredTriangulation st;
        CObjTriangCloud cloud(0, true);
        st.SetSlices(stump.contours, stump.prepLine, kAxisPoint, kAxisZ);
        const Clock::time_point start = Clock::now();
        if (st.TriangulateSlices(cloud, st.prepLine) != 0) {
            std::printf("The first triangulation failed\n");
            return 1;
        }
        bestBuild = std::min(bestBuild, Seconds(start));
        triangles = cloud.GetNumTriangles();
        points = cloud.GetNumPoints();
    }
    std::printf("Stump: %d slices of %d to %d points; %d triangles, %d points\n", kSlices, kPointsPerSlice,
                kPointsPerSlice + 2, triangles, points);
    std::printf("First triangulation: best %.3f ms\n", bestBuild * 1e3);

    CStructuredTriangulation st;
    CObjTriangCloud cloud(0, true);
    st.SetSlices(stump.contours, stump.prepLine, kAxisPoint, kAxisZ);
    st.TriangulateSlices(cloud, st.prepLine);
    std::vector<double> ms;
    ms.reserve(kCorrections);
    for (int k = 0; k < kCorrections; ++k) {
        const size_t slice = static_cast<size_t>((k * 37) % kSlices);
        const int32_t last = static_cast<int32_t>(stump.contours[slice].size()) - 1;
        const int32_t step = (k % 2 == 0 ? -1 : 1) * (1 + k % 5);
        st.prepLine[slice] = std::clamp(st.prepLine[slice] + step, 1, last);
        const Clock::time_point start = Clock::now();
        if (st.TriangulateContours(cloud, st.prepLine) != 0) {
            std::printf("Correction %d failed\n", k);
            return 1;
        }
        ms.push_back(Seconds(start) * 1e3);
    }
    // The corrected cloud holds the triangles of a full build at its entries.
    CStructuredTriangulation fresh;
    CObjTriangCloud freshCloud(0, true);
    fresh.SetSlices(stump.contours, st.prepLine, kAxisPoint, kAxisZ);
    fresh.TriangulateSlices(freshCloud, fresh.prepLine);
    const bool same = Keys(cloud) == Keys(freshCloud);

    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    std::printf("Correction (one slice, two strips): median %.3f ms, 95th %.3f ms, max %.3f ms over %d\n", median,
                sorted[sorted.size() * 95 / 100], sorted.back(), kCorrections);
    std::printf("After the corrections: %d triangles, %d points; same triangles as a full build: %s\n",
                cloud.GetNumTriangles(), cloud.GetNumPoints(), same ? "yes" : "NO");
    std::printf("Peak memory: %.1f MB\n", PeakMb());
    std::printf("Ratio median correction / goal %.1f ms: %.3f\n", kGoalMs, median / kGoalMs);
    return same ? 0 : 1;
}
