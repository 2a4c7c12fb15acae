// The tracked line made usable: tracked points that fold back between two
// earlier slices are deleted, normals leaning along the line limited, and the
// kept points smoothed as a closed loop and laid back onto the cloud.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/CORVAMonitor.h"
#include "core/CORVAString.h"
#include "mesh/resolution/CORVASmoother.h"
#include "objects/CObjPtCloud.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "prepline/detection/CORVAPLDetectionInlay.h"
#include "prepline/detection/CORVAPLTrackingInlay.h"

namespace {

constexpr float TiltLimit = 0.17453292f;      // 10 degrees
constexpr float TanTiltLimit = 0.17632698f;   // tan(10 degrees)
constexpr unsigned SmoothingWindowHalf = 2;
constexpr int MeanIterations = 10;
constexpr float SmoothingLargestMove = 0.06f;
constexpr float ProjectionSearchFactor = 10.0f;
constexpr float ProjectionNormalFactor = 3.5f;
constexpr float ProjectionOffsetFactor = 2.0f;

// Applies the matrix row by row, taking a direction from the cloud's frame into the slice's.
void Rotate(const float* R, const float* v, float* out)
{
    for (int r = 0; r < 3; ++r)
        out[r] = R[3 * r] * v[0] + R[3 * r + 1] * v[1] + R[3 * r + 2] * v[2];
}

// Applies the transpose, which for a rotation is the inverse, so a direction returns to the
// cloud's frame without inverting a matrix.
void RotateBack(const float* R, const float* v, float* out)
{
    for (int c = 0; c < 3; ++c)
        out[c] = R[c] * v[0] + R[3 + c] * v[1] + R[6 + c] * v[2];
}

}   // namespace

int CORVAPLDetectionInlay::TrackPrepLine(CObjPtCloud& cloud, std::vector<CORVAPLInlaySlice>& slices, CObjPtCloud& line)
{
    CORVAPLTrackingInlay tracker;
    static_cast<CORVABase&>(tracker) = *this;
    SetStatus("Tracking prepline...");
    ScopedStopwatch stopwatch(m_pMonitor, "Tracking slices");
    if (tracker.TrackPrepLine(slices) != 0) {
        stopwatch.Cancel();
        return -1;
    }
    if (AssemblePrepLine(cloud, slices, line) != 0) {
        stopwatch.Cancel();
        return -1;
    }
    line.ComputeBoundingBox();
    stopwatch.Stop();
    SetStatus("Ready");
    return 0;
}

// The order matters: the deletion sets the tags by which the smoothing leaves points out, the
// normals are limited on the tracked points before these are copied for smoothing, and the line is
// then gathered from the smoothed points. Points with a nonzero tag are not added.
int CORVAPLDetectionInlay::AssemblePrepLine(CObjPtCloud& cloud, std::vector<CORVAPLInlaySlice>& slices,
                                            CObjPtCloud& line)
{
    RemoveSelfIntersections(slices);
    LimitNormalTilt(slices);
    SmoothPrepLine(cloud, slices);
    line.ReservePoints(line.GetNumPoints() + static_cast<int>(slices.size()));
    for (const CORVAPLInlaySlice& slice : slices)
        if (slice.SmoothPoint.tag == 0)
            line.AddPoint(slice.SmoothPoint);
    return 0;
}

// Tests each tracked point against the pairs of neighbouring earlier slices, the nearest pair
// first: slice 5 is tested against (4, 3), (3, 2), (2, 1) and (1, 0). The first pair that encloses
// the point deletes it by setting its tag to -1. The points of slices 0 and 1 have no earlier pair
// and stay.
void CORVAPLDetectionInlay::RemoveSelfIntersections(std::vector<CORVAPLInlaySlice>& slices)
{
    ScopedStopwatch stopwatch(m_pMonitor, "Check self-intersection");
    std::string text;
    const int n = static_cast<int>(slices.size());
    for (int s = 0; s < n; ++s) {
        CORVAPt& q = slices[static_cast<size_t>(s)].TrackPoint;
        // From here on a tag of 0 means kept. Going upwards through the slices, the points
        // compared against have already had their tags settled.
        q.tag = 0;
        for (int k = s - 1; k >= 1; --k) {
            if (IsBetweenSlices(q, slices[static_cast<size_t>(k)], slices[static_cast<size_t>(k - 1)])) {
                q.tag = -1;
                text += StrPrintf("Slice %d: PL point deleted by slices %2d -> %2d\n", s, k - 1, k);
                break;
            }
        }
    }
    stopwatch.Stop();
    Log(text);
}

// Slice a is the later of the two. As z points against the direction of the line, a positive z in
// a's frame means q lies before a, and a negative z in b's frame means it lies after b. With b at
// 3 and a at 4 along a straight line, q at 3.4 has z = 0.6 in a and -0.4 in b. It must also be
// near both tracked points, measured within the slice planes. A deleted neighbour deletes nothing
// itself.
bool CORVAPLDetectionInlay::IsBetweenSlices(const CORVAPt& q, const CORVAPLInlaySlice& a, const CORVAPLInlaySlice& b)
{
    if (a.TrackPoint.tag != 0 || b.TrackPoint.tag != 0)
        return false;
    CORVAPtCloudFunc cloudFunc;
    CORVAPt qa, pa, qb, pb;
    cloudFunc.TransformPoint(q, qa, a.Rotation, a.Translation);
    cloudFunc.TransformPoint(a.TrackPoint, pa, a.Rotation, a.Translation);
    cloudFunc.TransformPoint(q, qb, b.Rotation, b.Translation);
    cloudFunc.TransformPoint(b.TrackPoint, pb, b.Rotation, b.Translation);
    const float da = std::hypot(qa.x - pa.x, qa.y - pa.y);
    const float db = std::hypot(qb.x - pb.x, qb.y - pb.y);
    return qa.z > 0.0f && da < FoldBackDistance && qb.z < 0.0f && db < FoldBackDistance;
}

void CORVAPLDetectionInlay::LimitNormalTilt(std::vector<CORVAPLInlaySlice>& slices)
{
    for (CORVAPLInlaySlice& slice : slices) {
        CORVAPt& p = slice.TrackPoint;
        const float normal[3] = {p.nx, p.ny, p.nz};
        float local[3];
        Rotate(slice.Rotation, normal, local);
        if (!(std::asin(std::clamp(local[2], -1.0f, 1.0f)) > TiltLimit))
            continue;
        const float planar = std::hypot(local[0], local[1]);
        // A normal along the line itself has no direction to keep.
        if (!(planar > 0.0f))
            continue;
        // Only the z part is replaced, so the normal keeps its direction within the slice plane.
        // Local (0, 0.8, 0.6) leans by about 37 degrees; z becomes 0.141, and scaling to unit
        // length gives about (0, 0.985, 0.174), a lean of 10 degrees.
        local[2] = TanTiltLimit * planar;
        const float length = std::sqrt(planar * planar + local[2] * local[2]);
        for (float& c : local)
            c /= length;
        float world[3];
        RotateBack(slice.Rotation, local, world);
        p.nx = world[0];
        p.ny = world[1];
        p.nz = world[2];
    }
}

// Packs the kept points into one polyline, smooths it in two passes and moves the result back onto
// the surface of the cloud. Without a positive point distance or a grid the projection is left
// out, and the points stay where the smoothing put them.
void CORVAPLDetectionInlay::SmoothPrepLine(CObjPtCloud& cloud, std::vector<CORVAPLInlaySlice>& slices)
{
    CObjPtCloud work;
    work.ReservePoints(static_cast<int>(slices.size()));
    for (const CORVAPLInlaySlice& slice : slices)
        if (slice.TrackPoint.tag == 0)
            work.AddPoint(slice.TrackPoint);
    CORVASmoother smoother;
    static_cast<CORVABase&>(smoother) = *this;
    CObjPtCloud median = work;
    smoother.SmoothPolyline(work, 0, SmoothingWindowHalf, 1, median, 1, -1.0f);
    CObjPtCloud mean = median;
    smoother.SmoothPolyline(median, 1, SmoothingWindowHalf, 1, mean, MeanIterations, SmoothingLargestMove);
    std::vector<CORVAPt>& w = mean.m_vPoints;

    const float d = cloud.GetAveragePointDistance();
    if (d > 0.0f && cloud.GetCloudGrid(GridFactor * d)) {
        // The bound is handed over squared: a point distance of 0.05 gives a limit of 0.1 and
        // passes 0.01.
        const float limit = ProjectionOffsetFactor * d;
        for (size_t i = 0; i < w.size(); ++i) {
            const float position[3] = {w[i].x, w[i].y, w[i].z};
            float projected[3], distance = 0.0f;
            if (cloud.ProjectOntoLocalPlane(position, ProjectionSearchFactor * d, ProjectionNormalFactor * d,
                                            limit * limit, projected, &distance) == 0) {
                w[i].x = projected[0];
                w[i].y = projected[1];
                w[i].z = projected[2];
            } else {
                // The point keeps its smoothed position. The index counts the kept points, so it
                // differs from the slice number once a point before it was deleted.
                Log(StrPrintf("Smoothing: projection of point %d failed!\n", static_cast<int>(i)));
            }
        }
    }
    // Walks the packed points in step with the kept slices: with slice 1 deleted, slices 0 and 2
    // take entries 0 and 1. A deleted slice copies its tracked point with the nonzero tag, by
    // which AssemblePrepLine drops it.
    size_t next = 0;
    for (CORVAPLInlaySlice& slice : slices) {
        if (slice.TrackPoint.tag != 0 || next >= w.size())
            slice.SmoothPoint = slice.TrackPoint;
        else
            slice.SmoothPoint = w[next++];
    }
}
