// The guide curve resampled into slices across it: sections of the cloud
// near each sample, the samples moved onto the surface with consistent
// normals, the slice frames and the dip types.

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAMonitor.h"
#include "mesh/resolution/CORVASmoother.h"
#include "objects/CObjPtCloud.h"
#include "objects/grids/CORVACloudGrid.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "pointcloud/PtCloudFuncSupport.h"
#include "prepline/detection/CORVAPLDetectionInlay.h"
#include "prepline/detection/PLPlaneSections.h"

namespace {

using orvena::prepline::CutPlaneSection;
using orvena::prepline::SectionScratch;

// Half-width of the tangent smoothing window.
constexpr unsigned TangentWindowHalf = 10;
// Bound for folding the tilt angles in ClassifySliceTypes into 0 to 90 degrees.
constexpr float HalfPi = 1.5707964f;

float Length3(float x, float y, float z) { return std::sqrt(x * x + y * y + z * z); }

// Scales the vector to unit length; a zero vector stays zero.
void NormalizeOrZero(float& x, float& y, float& z)
{
    const float length = Length3(x, y, z);
    if (length > 0.0f) {
        x /= length;
        y /= length;
        z /= length;
    }
}

void NormalizeTangents(CObjPtCloud& tangents)
{
    for (CORVAPt& t : tangents.m_vPoints)
        NormalizeOrZero(t.x, t.y, t.z);
}

// Below this many slices the sections are cut serially.
constexpr int ParallelSliceCount = 16;

}   // namespace

// Works in two passes because the slice frames need finished normals. The first moves each sample
// onto the surface, then the normals are made consistent round the loop, and the second builds the
// frames and takes the sections into them. The dip types come last, since they are read from the
// frames. On failure the result is -1 and the slices may be only partly filled.
int CORVAPLDetectionInlay::SliceAlongGuideCurve(CObjPtCloud& cloud, CObjPtCloud& guide, int sliceCount, float bandWidth,
                                                std::vector<CORVAPLInlaySlice>& slices)
{
    SetStatus("Slicing cloud...");
    ScopedStopwatch stopwatch(m_pMonitor, "Slicing cloud");
    // Each early exit goes through here, so that progress and status are reset and the cancelled
    // stopwatch is not left running.
    const auto fail = [&] {
        stopwatch.Cancel();
        SetProgress(0);
        SetStatus("Ready");
        return -1;
    };
    if (sliceCount < 1)
        return fail();
    // Records of an earlier run must not lend their types or clouds.
    slices.clear();
    slices.resize(static_cast<size_t>(sliceCount));
    const float d = cloud.GetAveragePointDistance();
    // The grid is made before the threads start; inside the parallel loop it is only read through
    // the cached pointer.
    if (d > 0.0f)
        cloud.GetCloudGrid(GridFactor * d);
    CObjPtCloud samples, tangents;
    if (ResampleGuideCurve(cloud, guide, sliceCount, samples, tangents) != 0)
        return fail();
    for (CORVAPt& p : cloud.m_vPoints)
        p.tag = 0;

    CORVAPtCloudFunc cloudFunc;
    static_cast<CORVABase&>(cloudFunc) = *this;
    // The sections are cut at once (each with marks of its own), then
    // checked and the samples adjusted in slice order.
    std::vector<std::unique_ptr<CObjPtCloud>> sections(static_cast<size_t>(sliceCount));
    const CORVACloudGrid* grid = cloud.GetCachedCloudGrid();
#pragma omp parallel if (sliceCount >= ParallelSliceCount)
    {
        // One scratch per thread, reused for all the slices that thread cuts, so the threads share
        // no marks.
        SectionScratch scratch;
#pragma omp for schedule(dynamic, 4)
        for (int i = 0; i < sliceCount; ++i) {
            const CORVAPt& sample = samples.m_vPoints[static_cast<size_t>(i)];
            const CORVAPt& tangent = tangents.m_vPoints[static_cast<size_t>(i)];
            const float point[3] = {sample.x, sample.y, sample.z};
            const float normal[3] = {tangent.x, tangent.y, tangent.z};
            auto section = std::make_unique<CObjPtCloud>();
            section->ReservePoints(1000);
            // Without a grid the sections stay empty, and the check for three points below then
            // ends the run with -1.
            if (grid)
                CutPlaneSection(m_MathCore, cloud, *grid, point, normal, bandWidth, SectionRadius, scratch, *section);
            // Each iteration writes only the element of its own index, so the threads need no
            // lock.
            sections[static_cast<size_t>(i)] = std::move(section);
        }
    }
    for (int i = 0; i < sliceCount; ++i) {
        // Progress runs in thousandths: slice 50 of 200 sets 250.
        SetProgress(1000 * i / sliceCount);
        CORVAPt& sample = samples.m_vPoints[static_cast<size_t>(i)];
        const CORVAPt& tangent = tangents.m_vPoints[static_cast<size_t>(i)];
        const float normal[3] = {tangent.x, tangent.y, tangent.z};
        std::unique_ptr<CObjPtCloud> section = std::move(sections[static_cast<size_t>(i)]);
        if (section->GetNumPoints() < 3)
            return fail();
        // This has to happen while the section is still in the cloud's frame, because the sample
        // is compared with the section points directly.
        AdjustSamplePoint(cloud, *section, normal, NormalRadiusFactor * d, sample);
        slices[static_cast<size_t>(i)].Section = std::move(section);
    }
    // Needs the adjusted normals of all samples, as it compares neighbours round the whole loop.
    // It has to come before the frames, because a flipped normal turns the x and y axes of its
    // slice.
    OrientSampleNormals(samples);
    for (int i = 0; i < sliceCount; ++i) {
        CORVAPLInlaySlice& slice = slices[static_cast<size_t>(i)];
        const CORVAPt& s = samples.m_vPoints[static_cast<size_t>(i)];
        const CORVAPt& t = tangents.m_vPoints[static_cast<size_t>(i)];
        const float point[3] = {s.x, s.y, s.z};
        const float normal[3] = {s.nx, s.ny, s.nz};
        const float tangent[3] = {t.x, t.y, t.z};
        SetSliceFrame(point, normal, tangent, slice.Rotation, slice.Translation);
        // Source and target are the same cloud. From here on the section is held in the slice's
        // own frame, with the sample at the origin.
        cloudFunc.TransformCloud(*slice.Section, *slice.Section, slice.Rotation, slice.Translation);
    }
    ClassifySliceTypes(slices);
    stopwatch.Stop();
    SetProgress(0);
    SetStatus("Ready");
    return 0;
}

// Treats the guide as a closed loop and places the samples at equal arc lengths along it. The last
// sample lies one step before the start, so the first is not repeated: a loop of length 40 with 80
// slices has a step of 0.5 and ends at 39.5. The guide itself is changed, as its first point is
// appended to close it. Fewer than two points or a loop of no length gives -1.
int CORVAPLDetectionInlay::ResampleGuideCurve(CObjPtCloud& cloud, CObjPtCloud& guide, int sliceCount,
                                              CObjPtCloud& samples, CObjPtCloud& tangents)
{
    (void)cloud;
    std::vector<CORVAPt>& g = guide.m_vPoints;
    if (sliceCount < 1 || g.size() < 2)
        return -1;
    // Entry k is the length of the curve up to point k. The modulo in the loop adds the closing
    // segment, so the last entry is the length of the whole loop.
    std::vector<float> lengths(g.size() + 1, 0.0f);
    for (size_t k = 1; k <= g.size(); ++k) {
        const CORVAPt& a = g[k - 1];
        const CORVAPt& b = g[k % g.size()];
        lengths[k] = lengths[k - 1] + Length3(b.x - a.x, b.y - a.y, b.z - a.z);
    }
    if (!(lengths.back() > 0.0f))
        return -1;
    // The point is copied first, because appending can move the storage that a reference to the
    // front would point into.
    const CORVAPt first = g.front();
    guide.AddPoint(first);
    const int segments = static_cast<int>(g.size()) - 1;
    samples.ReservePoints(samples.GetNumPoints() + sliceCount);
    tangents.ReservePoints(tangents.GetNumPoints() + sliceCount);
    const float step = lengths.back() / static_cast<float>(sliceCount);
    int i = 0;
    for (int k = 0; k < sliceCount; ++k) {
        const float a = static_cast<float>(k) * step;
        const auto segmentLength = [&](int j) {
            const CORVAPt& p = g[static_cast<size_t>(j)];
            const CORVAPt& q = g[static_cast<size_t>(j + 1)];
            return Length3(q.x - p.x, q.y - p.y, q.z - p.z);
        };
        // The arc length a only grows, so the search goes on from the segment of the previous
        // sample. Segments of no length are passed over, and the last segment is the stop even if
        // rounding puts a slightly beyond its end.
        while (i < segments - 1 && (a < lengths[static_cast<size_t>(i)] || a > lengths[static_cast<size_t>(i + 1)] ||
                                    segmentLength(i) == 0.0f))
            ++i;
        // A curve that repeats its first point ends in a segment of no length.
        int j = i;
        // The total length is positive, so stepping back ends at a segment with a length, and the
        // divisions by it below are defined.
        while (j > 0 && segmentLength(j) == 0.0f)
            --j;
        const CORVAPt& p = g[static_cast<size_t>(j)];
        const CORVAPt& q = g[static_cast<size_t>(j + 1)];
        const float length = segmentLength(j);
        // After a step back a lies at or beyond the end of segment j, and the clamp then puts the
        // sample on that end.
        const float f = std::clamp((a - lengths[static_cast<size_t>(j)]) / length, 0.0f, 1.0f);
        CORVAPt sample;
        sample.x = p.x + f * (q.x - p.x);
        sample.y = p.y + f * (q.y - p.y);
        sample.z = p.z + f * (q.z - p.z);
        // The normal is taken from the nearer end rather than interpolated, and its sign is
        // turned: f = 0.3 uses p, f = 0.5 already uses q.
        const CORVAPt& end = f < 0.5f ? p : q;
        sample.nx = -end.nx;
        sample.ny = -end.ny;
        sample.nz = -end.nz;
        sample.tag = 0;
        samples.AddPoint(sample);
        CORVAPt tangent;
        // The unit direction is stored as the coordinates of a point, so that the polyline
        // smoother can work on directions as it does on positions.
        tangent.x = (q.x - p.x) / length;
        tangent.y = (q.y - p.y) / length;
        tangent.z = (q.z - p.z) / length;
        tangent.nz = 1.0f;
        tangent.tag = 0;
        tangents.AddPoint(tangent);
    }
    samples.ComputeBoundingBox();
    tangents.ComputeBoundingBox();

    // Two smoothing passes run over the directions, the second on the result of the first.
    // Smoothed components need not form a unit vector any more, so the length is restored after
    // each pass; the slice frames rely on unit tangents.
    CORVASmoother smoother;
    static_cast<CORVABase&>(smoother) = *this;
    CObjPtCloud median = tangents;
    smoother.SmoothPolyline(tangents, 0, TangentWindowHalf, 1, median, 1, -1.0f);
    NormalizeTangents(median);
    CObjPtCloud mean = median;
    smoother.SmoothPolyline(median, 1, TangentWindowHalf, 1, mean, 1, -1.0f);
    NormalizeTangents(mean);
    tangents.m_vPoints = std::move(mean.m_vPoints);
    tangents.ComputeBoundingBox();
    return 0;
}

// Moves the sample to the nearest point of its section and gives it a normal estimated from the
// cloud around that place. If there is no cached grid or the estimate fails, the normal from the
// guide is kept. In both cases the normal ends up perpendicular to the tangent.
void CORVAPLDetectionInlay::AdjustSamplePoint(CObjPtCloud& cloud, const CObjPtCloud& section, const float* tangent,
                                              float radius, CORVAPt& sample)
{
    const CORVAPt* nearest = nullptr;
    float best = 0.0f;
    for (const CORVAPt& p : section.m_vPoints) {
        const float dx = p.x - sample.x, dy = p.y - sample.y, dz = p.z - sample.z;
        const float d2 = dx * dx + dy * dy + dz * dz;
        if (nearest == nullptr || d2 < best) {
            nearest = &p;
            best = d2;
        }
    }
    if (nearest) {
        sample.x = nearest->x;
        sample.y = nearest->y;
        sample.z = nearest->z;
    }
    const float position[3] = {sample.x, sample.y, sample.z};
    float normal[3];
    if (cloud.GetCachedCloudGrid() && cloud.EstimateNormalAtPosition(position, radius, normal) == 0) {
        // A fitted normal has no sign of its own, so it is turned to the side of the normal taken
        // from the guide.
        if (normal[0] * sample.nx + normal[1] * sample.ny + normal[2] * sample.nz <= 0.0f)
            for (float& c : normal)
                c = -c;
        sample.nx = normal[0];
        sample.ny = normal[1];
        sample.nz = normal[2];
    }
    // Taking out the part along the tangent lets SetSliceFrame use normal and tangent as
    // perpendicular axes. With normal (0, 0.6, 0.8) and tangent (0, 0, 1), along is 0.8, the rest
    // is (0, 0.6, 0) and the result (0, 1, 0). A normal parallel to the tangent becomes zero and
    // stays so.
    const float along = sample.nx * tangent[0] + sample.ny * tangent[1] + sample.nz * tangent[2];
    sample.nx -= along * tangent[0];
    sample.ny -= along * tangent[1];
    sample.nz -= along * tangent[2];
    NormalizeOrZero(sample.nx, sample.ny, sample.nz);
}

// Gives the normals one common side round the closed loop. Link i joins sample i to the next one,
// the last link leading back to sample 0. A negative dot product marks a link where the side
// changes. The changes are taken in pairs, and the normals between the two links of a pair are
// inverted.
void CORVAPLDetectionInlay::OrientSampleNormals(CObjPtCloud& samples)
{
    std::vector<CORVAPt>& s = samples.m_vPoints;
    const int n = static_cast<int>(s.size());
    if (n < 2)
        return;
    std::vector<int> flips;
    // Unit normals have a dot product of at most 1, so the first link without a change replaces
    // this start value.
    float weakest = 2.0f;
    int weakLink = -1;
    size_t weakPlace = 0;
    for (int i = 0; i < n; ++i) {
        const CORVAPt& a = s[static_cast<size_t>(i)];
        const CORVAPt& b = s[static_cast<size_t>((i + 1) % n)];
        const float c = a.nx * b.nx + a.ny * b.ny + a.nz * b.nz;
        if (c < 0.0f) {
            flips.push_back(i);
        } else if (std::fabs(c) < weakest) {
            weakest = std::fabs(c);
            weakLink = i;
            weakPlace = flips.size();
        }
    }
    // Going once round a closed loop must meet an even number of side changes. With an odd number,
    // the link whose normals are closest to perpendicular is counted as the missing one. It is
    // inserted at its own place, so the list stays in ascending order.
    if (flips.size() % 2 == 1 && weakLink >= 0)
        flips.insert(flips.begin() + static_cast<std::ptrdiff_t>(weakPlace), weakLink);
    if (flips.size() < 2)
        return;
    int span = 0;
    for (size_t j = 0; j + 1 < flips.size(); j += 2)
        span += flips[j + 1] - flips[j];
    size_t from = 0;
    // If the pairs cover more than half the loop, the pairing is shifted by one so that the
    // smaller part is inverted. With n = 10 and flips 1 and 8 the span is 7, so the list becomes
    // 1, 8, 1 and the pair used is (8, 1).
    if (static_cast<float>(span) > static_cast<float>(n) * 0.5f) {
        flips.push_back(flips.front());
        from = 1;
    }
    std::vector<int> inverted;
    for (size_t j = from; j + 1 < flips.size(); j += 2) {
        const int u = flips[j], v = flips[j + 1];
        // The modulo carries a pair across the end of the loop. For the pair (8, 1) with n = 10, k
        // is 3 and samples 9, 0 and 1 are inverted. Sample u itself stays, because link u changes
        // side only behind it.
        const int k = (n + v - u) % n;
        for (int m = 1; m <= k; ++m) {
            const size_t at = static_cast<size_t>((u + m) % n);
            CORVAPt& p = s[at];
            p.nx = -p.nx;
            p.ny = -p.ny;
            p.nz = -p.nz;
            inverted.push_back(static_cast<int>(at));
        }
    }
    if (inverted.empty())
        return;
    std::string text = std::to_string(inverted.size()) + " nrvs inverted: ";
    for (const int i : inverted)
        text += std::to_string(i) + "  ";
    Log(text + "\n");
}

// Builds a right-handed frame whose rows are the axes: y is the normal, z points against the
// tangent and x is y cross z. The translation is -R times the point, which puts the sample at the
// origin. Normal (0, 1, 0) and tangent (0, 0, -1) give the identity, and point (5, 2, 1) then
// gives the translation (-5, -2, -1). Normal and tangent have to be perpendicular unit vectors.
void CORVAPLDetectionInlay::SetSliceFrame(const float* point, const float* normal, const float* tangent,
                                          float* rotation, float* translation)
{
    const float y[3] = {normal[0], normal[1], normal[2]};
    const float z[3] = {-tangent[0], -tangent[1], -tangent[2]};
    const float x[3] = {y[1] * z[2] - y[2] * z[1], y[2] * z[0] - y[0] * z[2], y[0] * z[1] - y[1] * z[0]};
    for (int k = 0; k < 3; ++k) {
        rotation[k] = x[k];
        rotation[3 + k] = y[k];
        rotation[6 + k] = z[k];
    }
    for (int r = 0; r < 3; ++r)
        translation[r] =
            -(rotation[3 * r] * point[0] + rotation[3 * r + 1] * point[1] + rotation[3 * r + 2] * point[2]);
}

// Looks for places where the closed line dips: it descends through a height threshold, runs flat
// at the bottom and has a steeper part on either side. Height is the z of the slice origin in the
// cloud's frame, and steepness is the angle between the line and the cloud's z axis. A large angle
// therefore means a flat course. Slices outside an accepted dip keep the State they came with.
void CORVAPLDetectionInlay::ClassifySliceTypes(std::vector<CORVAPLInlaySlice>& slices)
{
    const int n = static_cast<int>(slices.size());
    if (n < 2)
        return;
    std::vector<float> h(static_cast<size_t>(n)), g(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const CORVAPLInlaySlice& slice = slices[static_cast<size_t>(i)];
        const float* R = slice.Rotation;
        const float* t = slice.Translation;
        // The slice origin in the cloud's frame is -Rᵀ t.
        h[static_cast<size_t>(i)] = -(R[2] * t[0] + R[5] * t[1] + R[8] * t[2]);
        // A line running up and one running down at the same slope give the same angle: R[8] of 1
        // and of -1 both end at 0, and a level line at 90 degrees.
        float angle = std::acos(std::clamp(R[8], -1.0f, 1.0f));
        if (angle > HalfPi)
            angle = 3.1415927f - angle;
        g[static_cast<size_t>(i)] = angle;
    }
    const auto H = [&](int k) { return h[static_cast<size_t>(k % n)]; };
    const auto G = [&](int k) { return g[static_cast<size_t>(k % n)]; };
    const float low = *std::min_element(h.begin(), h.end());
    const float high = *std::max_element(h.begin(), h.end());
    // The threshold lies 30 percent of the way up from the lowest to the highest slice: heights
    // from -2 to 8 give 1.
    const float T = 0.7f * low + 0.3f * high;
    // Upper and lower bound for the number of slices in each part of a dip. With 200 slices they
    // are 50 and 5.
    const float q = static_cast<float>(n) * 0.25f;
    const float r = static_cast<float>(n) * 0.025f;
    const auto in = [](float value, float lo, float hi) { return lo <= value && value <= hi; };

    // Indices run on past n and are wrapped when used. Starting at n keeps the backward walks
    // below from reaching negative indices, for which the modulo would give no valid position.
    int k = n;
    int s0 = -1;
    // Every descent through T is met within one turn; the bound only guards
    // against values that compare with nothing.
    const int limit = 4 * n;
    while (k < limit) {
        while (k < limit && !(H(k) >= T && H(k + 1) <= T))
            ++k;
        if (k >= limit)
            break;
        const int s = k + 1;
        // The first descent found is remembered, and the search ends when a descent lies a full
        // turn or more behind it.
        if (s0 < 0)
            s0 = s;
        else if (s >= s0 + n)
            break;
        int e = s;
        // The candidate stretch ends where the line is back at the threshold, or after a quarter
        // of the slices.
        while (H(e) < T && static_cast<float>(e - s) < q)
            ++e;
        // m becomes the slice with the flattest course in the stretch, the first of them if
        // several are equal.
        int m = s;
        for (int j = s; j <= e; ++j)
            if (G(j) > G(m))
                m = j;
        float lowAfter = G(m);
        for (int j = m; j <= e; ++j)
            lowAfter = std::min(lowAfter, G(j));
        // The bottom reaches from m as far as the angle stays above the middle between its peak
        // and the lowest value after it: 1.4 and 0.6 give 1.0.
        const float c1 = 0.5f * (G(m) + lowAfter);
        int a = m;
        while (a + 1 <= e && G(a + 1) > c1 && G(m) > c1)
            ++a;
        // The far side follows the bottom while the angle stays below the same middle value. It
        // may run past e, but not further than a quarter of the slices from a.
        int f = a + 1;
        for (int j = a + 1; static_cast<float>(j) < static_cast<float>(a) + q && G(j) < c1; ++j)
            f = j;
        // The same search mirrored towards the start, with a middle value of its own, so a dip
        // need not be symmetric.
        float lowBefore = G(m);
        for (int j = s; j <= m; ++j)
            lowBefore = std::min(lowBefore, G(j));
        const float c2 = 0.5f * (G(m) + lowBefore);
        int b = m;
        while (b - 1 >= s && G(b - 1) > c2 && G(m) > c2)
            --b;
        int f0 = b - 1;
        for (int j = b - 1; static_cast<float>(j) >= static_cast<float>(b) - q && G(j) < c2; --j)
            f0 = j;
        // All three parts have to be neither too short nor too long, or nothing is marked. The
        // bottom counts b to a, the sides f0 to b - 1 and a + 1 to f.
        if (in(static_cast<float>(a - b + 1), r, q) && in(static_cast<float>(b - f0), r, q) &&
            in(static_cast<float>(f - a), r, q)) {
            for (int j = f0; j < b; ++j)
                slices[static_cast<size_t>(j % n)].State = SliceDipSide;
            for (int j = b; j <= a; ++j)
                slices[static_cast<size_t>(j % n)].State = SliceDipBottom;
            for (int j = a + 1; j <= f; ++j)
                slices[static_cast<size_t>(j % n)].State = SliceDipSide;
        }
        // The search goes on behind the far side. As f is greater than the old k, the loop
        // advances even when the dip was rejected.
        k = f + 1;
    }
}
