// The edit function operations on indexed and triangle clouds: planar
// sections, merging, grid and random samples.

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "core/CORVAPoint.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjTriangCloud.h"
#include "objects/CSTLDuplexPoint.h"
#include "objects/CSTLDuplexTriangle.h"
#include "objects/grids/CObjPointCloudGrid.h"
#include "objects/grids/CObjPointCloudHashGrid.h"
#include "pointcloud/CORVAEditFunc.h"
#include "pointcloud/CORVARandom.h"

namespace {

// Appending makes a cloud's grids and cached spacings stale.
void DropCaches(CObjPointCloud& cloud)
{
    cloud.DeleteGrids();
    cloud.m_fAvgPointDistance = -1.0f;
    cloud.m_fSpacingEstimate = -1.0f;
}

// (P - X) . N
template <class Point>
float SignedDistance(const float P[3], const float N[3], const Point& x)
{
    // Positive for a point behind the plane as seen along N, negative for one in front. The value
    // is scaled by the length of N, which cancels out where two of these are divided.
    return (P[0] - x.x) * N[0] + (P[1] - x.y) * N[1] + (P[2] - x.z) * N[2];
}

// The crossing of the plane on the segment from `from` to `to`, whose
// corners lie strictly on opposite sides.
template <class Point>
void AppendCrossing(CObjPointCloud& output, const Point& from, const Point& to, const float P[3], const float N[3])
{
    // With signed distances 2 at from and -1 at to, the divisor is 3 and t is 2/3. Opposite sides
    // are required because they keep the divisor from being 0.
    const float dx = to.x - from.x, dy = to.y - from.y, dz = to.z - from.z;
    const float t = SignedDistance(P, N, from) / (dx * N[0] + dy * N[1] + dz * N[2]);
    output.AddNewPoint(from.x + t * dx, from.y + t * dy, from.z + t * dz);
}

// One of a random draw's indices: two 15-bit draws, high first, mod m.
int DrawIndex(int count)
{
    // Two separate statements fix which draw becomes the high part; inside one expression the
    // order of the calls would be open.
    const int first = CORVARandom::NextRaw();
    const int second = CORVARandom::NextRaw();
    // Draws of 2 and 5 with count 1000 give 65541, hence index 541. The largest value, 32767 *
    // 32768 + 32767, still fits an int. The count must be above zero.
    return (first * 32768 + second) % count;
}

}   // namespace

// Finds the nearest point across the plane, using marks as FindCrossingPartner uses tags. Returns
// 1 and fills position, or returns 255 and leaves position unset, so the caller must check before
// reading it.
int CORVAEditFunc::FindCrossingPartnerIndexed(CObjPointCloud& scratch, CObjPointCloudGrid& grid, int index,
                                              float radius, float position[3])
{
    const CORVAPoint* p = scratch.GetPoint(index);
    if (!p || (p->mark != 1 && p->mark != -1))
        return 255;
    CObjPointCloud near(0, 0);   // borrowing
    grid.CollectNeighbours(p, &near, radius);
    const bool positive = p->mark > 0;
    CORVAPoint* best = nullptr;
    float bestDistance2 = std::numeric_limits<float>::infinity();
    for (CORVAPoint* q : near.m_vPoints) {
        // Skips points on the same side, including p itself. The sign alone counts, so a point
        // marked 2 or -2 can serve as partner again.
        if (positive ? q->mark >= 0 : q->mark <= 0)
            continue;
        const float dx = q->x - p->x, dy = q->y - p->y, dz = q->z - p->z;
        const float distance2 = dx * dx + dy * dy + dz * dz;
        if (distance2 < bestDistance2) {
            bestDistance2 = distance2;
            best = q;
        }
    }
    // The list borrowed its points from scratch, so it is emptied before it goes out of scope;
    // best stays valid because scratch owns the point.
    near.RemoveAllPoints();
    if (!best)
        return 255;
    // The chosen point will not search on its own turn, so the pair gives one crossing and not
    // two.
    best->mark = best->mark > 0 ? 2 : -2;
    position[0] = best->x;
    position[1] = best->y;
    position[2] = best->z;
    return 1;
}

// Works like SectionCloudByPlane, but on point objects: points on the plane are copied, points
// nearer than halfWidth are paired across it and interpolated. Returns 1 if the output holds any
// point at the end, earlier ones included.
int CORVAEditFunc::SectionIndexedCloudByPlane(const CObjPointCloud& cloud, CObjPointCloud& output, const float P[3],
                                              const float N[3], float halfWidth)
{
    const size_t before = output.m_vPoints.size();
    CObjPointCloud scratch(0, 1);   // owns its points
    for (const CORVAPoint* p : cloud.m_vPoints) {
        if (!p)
            continue;
        const float s = SignedDistance(P, N, *p);
        // Written so that a NaN distance (a NaN point or plane) passes over too.
        if (!(std::fabs(s) < halfWidth))
            continue;
        if (s == 0.0f) {
            output.AddNewPoint(p->x, p->y, p->z);
            continue;
        }
        scratch.AddNewPoint(p->x, p->y, p->z);
        // Relies on AddNewPoint having just put the new point at the end. The mark goes on the
        // copy, so the input cloud keeps its own marks.
        scratch.m_vPoints.back()->mark = s > 0.0f ? 1 : -1;
    }
    if (scratch.m_vPoints.empty() && output.m_vPoints.empty())
        return 0;

    // A crossing needs one point on each side, so fewer than two cannot give any.
    if (scratch.GetNumPoints() >= 2) {
        scratch.ComputeBoundingBox();
        CObjPointCloudGrid* grid = scratch.GetGrid(0.0f);
        const int count = scratch.GetNumPoints();
        for (int i = 0; i < count; ++i) {
            float q[3];
            if (FindCrossingPartnerIndexed(scratch, *grid, i, 2.0f * halfWidth, q) != 1)
                continue;
            const CORVAPoint& p = *scratch.GetPoint(i);
            const float num = SignedDistance(P, N, p);
            // The signed distance of p minus that of its partner, which is larger in size than
            // num; t therefore falls between 0 and 1 and the new point lies between the two.
            const float den = (q[0] - p.x) * N[0] + (q[1] - p.y) * N[1] + (q[2] - p.z) * N[2];
            // The sides differ, so num and den have one sign and den is not 0.
            const float t = num / den;
            output.AddNewPoint(p.x + t * (q[0] - p.x), p.y + t * (q[1] - p.y), p.z + t * (q[2] - p.z));
        }
    }
    if (output.m_vPoints.size() != before)
        DropCaches(output);
    output.ComputeBoundingBox();
    return output.m_vPoints.empty() ? 0 : 1;
}

// Cuts each triangle's edges with the plane and appends the crossings as loose points. An edge
// shared by two triangles is handled once for each, so its crossing appears twice.
int CORVAEditFunc::SectionTriangCloudByPlane(const CObjTriangCloud& cloud, CObjPointCloud& output, const float P[3],
                                             const float N[3])
{
    const size_t before = output.m_vPoints.size();
    const int count = cloud.GetNumTriangles();
    for (int i = 0; i < count; ++i) {
        const CSTLDuplexTriangle* triangle = cloud.GetTriangle(i);
        if (!triangle)
            continue;
        CSTLDuplexPoint *a = nullptr, *b = nullptr, *c = nullptr;
        triangle->GetPoints(a, b, c);
        if (!a || !b || !c)
            continue;
        const float sa = SignedDistance(P, N, *a), sb = SignedDistance(P, N, *b), sc = SignedDistance(P, N, *c);
        // A negative product means the corners lie strictly on opposite sides. Distances of 1, -1
        // and 2 for a, b and c give crossings on ab and bc but not on ac. A corner exactly on the
        // plane makes the product 0, so its edges add nothing.
        if (sb * sa < 0.0f)
            AppendCrossing(output, *b, *a, P, N);
        if (sa * sc < 0.0f)
            AppendCrossing(output, *c, *a, P, N);
        if (sb * sc < 0.0f)
            AppendCrossing(output, *c, *b, P, N);
    }
    if (output.m_vPoints.size() != before)
        DropCaches(output);
    output.ComputeBoundingBox();
    return output.m_vPoints.empty() ? 0 : 1;
}

// Appends one point per grid cell, the cell's mean. If no grid is returned, there are no cells and
// nothing is added.
void CORVAEditFunc::SampleIndexedCloudByGrid(CObjPointCloud& source, CObjPointCloud& output, float cellSize)
{
    CObjPointCloudHashGrid* grid = source.GetHashGrid(cellSize);
    const size_t before = output.m_vPoints.size();
    float lo[3] = {0.0f, 0.0f, 0.0f}, hi[3] = {0.0f, 0.0f, 0.0f};
    bool any = false;
    const int cells = grid ? grid->GetCellCount() : 0;
    for (int i = 0; i < cells; ++i) {
        // The first call starts the walk and the later ones continue it, so exactly one call per
        // round is needed to stay in step. The returned point belongs to this function and is
        // freed at the end of the round.
        std::unique_ptr<CORVAPoint> mean(i == 0 ? grid->GetFirstCellMean() : grid->GetNextCellMean());
        if (!mean)
            continue;
        output.AddNewPoint(mean->x, mean->y, mean->z);
        const float c[3] = {mean->x, mean->y, mean->z};
        for (int k = 0; k < 3; ++k) {
            // The first mean sets the box outright. Comparing with the initial zeros would stretch
            // it to the origin: means from 5 to 9 would give 0 to 9.
            lo[k] = any ? std::min(lo[k], c[k]) : c[k];
            hi[k] = any ? std::max(hi[k], c[k]) : c[k];
        }
        any = true;
    }
    if (output.m_vPoints.size() != before)
        DropCaches(output);
    output.SetBoundingBox(lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
}

// Appends positions of randomly drawn points, with or without repeats. A sample size of zero or
// below adds nothing, unless the source holds no points, where the copying branch runs and finds
// nothing either.
void CORVAEditFunc::SampleIndexedCloudRandomly(CObjPointCloud& source, CObjPointCloud& output, int sampleSize,
                                               bool repetition)
{
    const size_t before = output.m_vPoints.size();
    const int count = source.GetNumPoints();
    auto append = [&output](const CORVAPoint* p) {
        if (p)
            output.AddNewPoint(p->x, p->y, p->z);
    };
    // Empty slots of a borrowing cloud cannot be drawn: with no more points
    // than the sample asks for, every point is copied.
    const auto present =
        static_cast<int>(std::count_if(source.m_vPoints.begin(), source.m_vPoints.end(), [](auto* p) { return p; }));
    if (sampleSize >= present || sampleSize >= CopyAllSampleSize) {
        output.m_vPoints.reserve(before + static_cast<size_t>(count));
        for (const CORVAPoint* p : source.m_vPoints)
            append(p);
    } else if (sampleSize > 0) {
        // Has to come before the first DrawIndex. The seed is the number of slots, so clouds of
        // equal size start the generator alike.
        CORVARandom::SeedGenerator(static_cast<unsigned int>(count));
        output.m_vPoints.reserve(before + static_cast<size_t>(sampleSize));
        if (repetition) {
            // A point may be drawn several times, and an empty slot is skipped by append, so fewer
            // than sampleSize points can result.
            for (int i = 0; i < sampleSize; ++i)
                append(source.GetPoint(DrawIndex(count)));
        } else {
            // The source's own marks serve as the "taken" flags here: -1 is free, 1 is drawn.
            // Earlier marks are lost, and these stay behind after the call.
            for (CORVAPoint* p : source.m_vPoints)
                if (p)
                    p->mark = -1;
            // Fewer draws than points, so a free point is always left.
            for (int i = 0; i < sampleSize; ++i) {
                // Draws again until it hits a free point. Retries grow as the sample nears the
                // whole: taking 9 of 10 points, the last pick has 2 free ones and needs about five
                // tries.
                CORVAPoint* p = nullptr;
                do
                    p = source.GetPoint(DrawIndex(count));
                while (!p || p->mark != -1);
                p->mark = 1;
                append(p);
            }
        }
    }
    if (output.m_vPoints.size() != before)
        DropCaches(output);
    output.ComputeBoundingBox();
}

// Appends the positions of the listed clouds in list order, passing over null entries and the
// output itself, whose points are already in place.
void CORVAEditFunc::MergeIndexedClouds(CObjPointCloud& output, const std::vector<CObjPointCloud*>& clouds)
{
    float box[6];
    output.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    size_t total = output.m_vPoints.size();
    for (const CObjPointCloud* cloud : clouds)
        if (cloud && cloud != &output)
            total += cloud->m_vPoints.size();
    output.m_vPoints.reserve(total);
    bool first = true;
    for (const CObjPointCloud* cloud : clouds) {
        if (!cloud || cloud == &output)
            continue;
        for (const CORVAPoint* p : cloud->m_vPoints)
            if (p)
                output.AddNewPoint(p->x, p->y, p->z);
        // The box is put together from the clouds' stored boxes, which saves another pass over the
        // points but relies on those boxes being up to date.
        float b[6];
        cloud->GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
        for (int k = 0; k < 3; ++k) {
            // Even slots hold the minima and odd ones the maxima. The first merged cloud's box
            // replaces the starting one and later clouds widen it; with nothing merged, the
            // output's own box is written back unchanged.
            box[2 * k] = first ? b[2 * k] : std::min(box[2 * k], b[2 * k]);
            box[2 * k + 1] = first ? b[2 * k + 1] : std::max(box[2 * k + 1], b[2 * k + 1]);
        }
        first = false;
    }
    DropCaches(output);
    output.SetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
}
