// Polylines resampled at a spacing, and clouds moved onto the document's
// planes nearby.

#include <cmath>
#include <vector>

#include "core/CORVAMathCore.h"
#include "core/CORVAPoint.h"
#include "objects/CObjPlane.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"
#include "pointcloud/CORVAEditFunc.h"

namespace {

// A plane's centre reaches the points within this distance (mm).
constexpr float kPlaneReach = 20.0f;

// A private copy of each plane, so that the normal can be scaled once without touching the
// document's objects.
struct PlaneRecord {
    float centre[3];
    float normal[3];   // unit length
};

}   // namespace

// Keeps each vertex and puts extra points between them at the given spacing, measured anew from
// the start of each segment. With fewer than two points it returns before clearing, so the target
// keeps its content. The target must be a different cloud from polyline, which is read after the
// clearing.
void CORVAEditFunc::ResamplePolyline(const CObjPointCloud& polyline, CObjPointCloud& target, float spacing)
{
    const int n = polyline.GetNumPoints();
    if (n < 2)
        return;
    target.ClearPoints();
    // With a spacing that is zero, negative or not finite, just the vertices are copied.
    const bool inserts = spacing > 0.0f && std::isfinite(spacing);
    for (int i = 0; i + 1 < n; ++i) {
        const CORVAPoint& a = *polyline.GetPoint(i);
        const CORVAPoint& b = *polyline.GetPoint(i + 1);
        // Each segment adds its start but not its end, so that shared vertices come out once; the
        // very last vertex is added after the loop.
        target.AddNewPoint(a.x, a.y, a.z);
        const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
        const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (!inserts || !(length >= spacing))
            continue;
        const double ux = dx / length, uy = dy / length, uz = dz / length;
        // A length of 10 at spacing 3 gives 4 steps and points at 3, 6 and 9. A length of 9 gives
        // 3 steps and points at 3 and 6, because the one at 9 would repeat the next vertex.
        const auto steps = static_cast<long long>(std::ceil(length / spacing));
        for (long long j = 1; j < steps; ++j) {
            // Multiplying instead of adding up keeps rounding errors from growing along a long
            // segment.
            const double s = static_cast<double>(j) * spacing;
            target.AddNewPoint(static_cast<float>(a.x + s * ux), static_cast<float>(a.y + s * uy),
                               static_cast<float>(a.z + s * uz));
        }
    }
    const CORVAPoint& last = *polyline.GetPoint(n - 1);
    target.AddNewPoint(last.x, last.y, last.z);
    target.ComputeBoundingBox();
}

// Moves a copy of each point onto the nearest plane whose centre is in reach, and returns 0. At
// the first point without such a plane it returns -1; the target then holds the points so far, the
// last one unmoved, and its box is not recomputed. Without a document there are no planes, so any
// point at all leads to -1.
int CORVAEditFunc::ProjectCloudOntoNearestPlanes(const CObjPtCloud& source, CObjPtCloud& target)
{
    std::vector<PlaneRecord> planes;
    if (m_pDoc)
        for (CORVAObject* object = m_pDoc->GetObjects().GetFirst(); object; object = object->GetNext()) {
            const auto* plane = dynamic_cast<const CObjPlane*>(object);
            if (!plane)
                continue;
            PlaneRecord record{};
            plane->GetCenter(record.centre[0], record.centre[1], record.centre[2]);
            plane->GetNormal(record.normal[0], record.normal[1], record.normal[2]);
            const float length = std::sqrt(record.normal[0] * record.normal[0] + record.normal[1] * record.normal[1] +
                                           record.normal[2] * record.normal[2]);
            // A plane without a direction has no side to measure from.
            if (!(length > 0.0f) || !std::isfinite(length))
                continue;
            for (float& c : record.normal)
                c /= length;
            planes.push_back(record);
        }
    const CORVAMathCore math;
    const float reach2 = kPlaneReach * kPlaneReach;
    for (const CORVAPt& point : source.m_vPoints) {
        // The whole record is copied first, so the fields other than the position survive the
        // projection.
        target.m_vPoints.push_back(point);
        CORVAPt& copy = target.m_vPoints.back();
        const float P[3] = {point.x, point.y, point.z};
        const PlaneRecord* best = nullptr;
        float bestDistance = 0.0f;
        for (const PlaneRecord& plane : planes) {
            const float cx = P[0] - plane.centre[0], cy = P[1] - plane.centre[1], cz = P[2] - plane.centre[2];
            // Reach is measured to the centre, not to the plane: a plane passing right through the
            // point is ignored if its centre is 25 away.
            if (cx * cx + cy * cy + cz * cz > reach2)
                continue;
            const float d = std::fabs(math.SignedDistancePointPlane(P, plane.centre, plane.normal));
            // Among the planes in reach the perpendicular distance decides. A plane 1 away with
            // its centre at 15 beats one 4 away with its centre at 5; on a tie the earlier one in
            // the document stays.
            if (!best || d < bestDistance) {
                best = &plane;
                bestDistance = d;
            }
        }
        if (!best)
            return -1;
        float foot[3];
        math.ProjectPointOnPlane(P, best->centre, best->normal, foot);
        copy.x = foot[0];
        copy.y = foot[1];
        copy.z = foot[2];
    }
    target.ComputeBoundingBox();
    return 0;
}
