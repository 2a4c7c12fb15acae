/*
 * Moves points and clouds between coordinate frames, cuts a cloud with a plane, drops a polyline
 * onto a cloud, picks the points on one side of a plane and estimates the area inside a chain. The
 * plane section takes several steps: the grid collects a band of points, a radius may narrow it,
 * and each point left is joined to one across the plane. These steps communicate through the
 * source points' tags and the member list m_vPointRefs, with m_vQueryRefs as scratch, so two
 * sections must not overlap on one object or one source.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/CCalcFitPlane.h"
#include "objects/CObjPtCloud.h"
#include "objects/CloudObjectUtils.h"
#include "objects/grids/CORVACloudGrid.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "pointcloud/CORVARandom.h"
#include "pointcloud/PolygonBands.h"
#include "pointcloud/PtCloudFuncSupport.h"

using orvena::pointcloud::FinishOutput;
using orvena::pointcloud::MakePoint;
using orvena::pointcloud::PrepareCloudGrid;

namespace {

// Used as the translation for normals, which must rotate but not shift, and as the target origin
// of the plane frame in EstimateEnclosedArea.
const float kZero[3] = {0.0f, 0.0f, 0.0f};

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

}   // namespace

// ---- frames --------------------------------------------------------------------------------

void CORVAPtCloudFunc::TransformPoint(const CORVAPt& source, CORVAPt& target, const float* R, const float* t)
{
    // Working on local copies lets source and target be the same point, as the in-place loop of
    // TransformCloudInverse needs for its inverse twin.
    float p[3] = {source.x, source.y, source.z};
    float n[3] = {source.nx, source.ny, source.nz};
    m_MathCore.TransformPoint(p, p, R, t);
    m_MathCore.TransformPoint(n, n, R, kZero);
    target.x = p[0];
    target.y = p[1];
    target.z = p[2];
    target.nx = n[0];
    target.ny = n[1];
    target.nz = n[2];
    target.colour = source.colour;
    target.tag = source.tag;
}

// Undoes TransformPoint when given the same R and t; colour and tag pass through unchanged.
void CORVAPtCloudFunc::TransformPointInverse(const CORVAPt& source, CORVAPt& target, const float* R, const float* t)
{
    float p[3] = {source.x, source.y, source.z};
    float n[3] = {source.nx, source.ny, source.nz};
    m_MathCore.InverseTransformPoint(p, p, R, t);
    m_MathCore.InverseTransformPoint(n, n, R, kZero);
    target.x = p[0];
    target.y = p[1];
    target.z = p[2];
    target.nx = n[0];
    target.ny = n[1];
    target.nz = n[2];
    target.colour = source.colour;
    target.tag = source.tag;
}

void CORVAPtCloudFunc::TransformCloud(CObjPtCloud& source, CObjPtCloud& target, const float* R, const float* t)
{
    orvena::objects::TransformCloud(source, target, R, t);
}

void CORVAPtCloudFunc::TransformCloudInverse(CObjPtCloud& source, CObjPtCloud& target, const float* R, const float* t)
{
    // Clearing the target would wipe the source when both are one object, so that case rewrites
    // the points where they are.
    if (&source == &target) {
        // In place: the average point distance stays valid; grids and centre
        // no longer match the points.
        for (CORVAPt& p : target.m_vPoints)
            TransformPointInverse(p, p, R, t);
        target.DeleteSearchGrids();
        target.m_bCenterValid = 0;
    } else {
        // A rigid motion keeps distances, so the source's average is carried over instead of being
        // measured again on the target.
        const float average = source.GetAveragePointDistance();
        target.Clear();
        target.ReservePoints(source.GetNumPoints());
        CORVAPt q;
        for (const CORVAPt& p : source.m_vPoints) {
            TransformPointInverse(p, q, R, t);
            target.m_vPoints.push_back(q);
        }
        target.m_fAvgPointDistance = average;
    }
    // Both branches have changed the coordinates, so the box is recomputed last, from the final
    // points.
    target.ComputeBoundingBox();
}

// ---- plane section ----------------------------------------------------------------------------

// Side marks in the source tags while the section runs: 0 not in the band,
// +1/-1 a band point by its side, +2/-2 a band point already used as a
// partner.
int CORVAPtCloudFunc::ComputePlaneSection(CObjPtCloud& source, CObjPtCloud& output, const float* planePoint,
                                          const float* planeNormal, float bandWidth, float radius)
{
    if (m_vPointRefs.capacity() < 1000)
        m_vPointRefs.reserve(1000);
    CORVACloudGrid* grid = PrepareCloudGrid(source);
    // The output may already hold points from earlier calls; success is judged by growth, not by
    // the total.
    const int before = output.GetNumPoints();

    m_vPointRefs.clear();
    // Without a grid the list stays empty, both loops below do nothing and the method returns 0.
    if (grid)
        grid->GetPointsNearPlane(planePoint, planeNormal, bandWidth, m_vPointRefs);
    if (radius > 0.0f)
        KeepBandPointsNearPoint(m_vPointRefs, planePoint, radius);

    // Each band point still marked +1 or -1 looks for its nearest partner on the other side, and
    // the line between the two is cut with the plane. A point already taken as a partner is
    // refused when its own turn comes, so a mutual pair gives one crossing and not two.
    for (CORVAPt* q : m_vPointRefs) {
        float partner[3];
        if (FindPartnerAcrossPlane(source, q, 2.0f * bandWidth, partner) != 1)
            continue;
        const float qp[3] = {q->x - partner[0], q->y - partner[1], q->z - partner[2]};
        const float denominator = Dot(qp, planeNormal);
        if (denominator == 0.0f)
            continue;
        const float toPlane[3] = {planePoint[0] - partner[0], planePoint[1] - partner[1], planePoint[2] - partner[2]};
        // Fraction of the way from the partner to q at which the plane is met. For the plane z = 0
        // with normal +z, partner at z = -1 and q at z = 3: m = 1 / 4, and -1 + 0.25 * 4 = 0. The
        // length of planeNormal cancels out.
        const float m = Dot(toPlane, planeNormal) / denominator;
        output.AddPoint(MakePoint(partner[0] + m * qp[0], partner[1] + m * qp[1], partner[2] + m * qp[2]));
    }
    // The marks have to go even when nothing was found: FindPartnerAcrossPlane accepts any nonzero
    // tag of the right sign, so leftovers could be taken for partners in a later section.
    for (CORVAPt* q : m_vPointRefs)
        q->tag = 0;
    if (output.GetNumPoints() == before)
        return 0;
    FinishOutput(output);
    return 1;
}

int CORVAPtCloudFunc::FindPartnerAcrossPlane(CObjPtCloud& source, CORVAPt* q, float radius, float* position)
{
    // Only fresh marks may start a search. This turns away used partners (+2/-2) and points that
    // KeepBandPointsNearPoint reset to 0.
    if (!q || (q->tag != 1 && q->tag != -1))
        return -1;
    // Relies on the grid that ComputePlaneSection prepared; it is only looked up here, not built.
    const CORVACloudGrid* grid = source.GetCachedCloudGrid();
    if (!grid)
        return -1;
    m_vQueryRefs.clear();
    grid->GetPointsInRadius(q->x, q->y, q->z, m_vQueryRefs, radius);
    CORVAPt* best = nullptr;
    float bestD2 = 0.0f;
    for (CORVAPt* c : m_vQueryRefs) {
        // The test is on the sign alone, so a point marked +2 or -2 can serve as a partner again
        // for several points.
        const bool otherSide = q->tag == 1 ? c->tag < 0 : c->tag > 0;
        if (!otherSide)
            continue;
        const float d2 = orvena::pointcloud::SquaredDistance(*c, *q);
        if (!best || d2 < bestD2) {
            best = c;
            bestD2 = d2;
        }
    }
    if (!best)
        return -1;
    // Doubling the mark keeps the side readable by its sign while barring the point from starting
    // its own search.
    best->tag = best->tag < 0 ? -2 : 2;
    position[0] = best->x;
    position[1] = best->y;
    position[2] = best->z;
    return 1;
}

// Limits the band to the surroundings of its point nearest to the given one. The radius is
// measured from that nearest point: with the given point at 0, the nearest at 3 and a radius of 2,
// a band point at 5 still stays. Returns null for an empty band.
CORVAPt* CORVAPtCloudFunc::KeepBandPointsNearPoint(std::vector<CORVAPt*>& band, const float* point, float radius)
{
    CORVAPt* nearest = nullptr;
    float bestD2 = 0.0f;
    const CORVAPt target = MakePoint(point[0], point[1], point[2]);
    for (CORVAPt* q : band) {
        const float d2 = orvena::pointcloud::SquaredDistance(*q, target);
        if (!nearest || d2 < bestD2) {
            nearest = q;
            bestD2 = d2;
        }
    }
    if (!nearest)
        return nullptr;
    const float r2 = radius * radius;
    // Rejected points lose their mark but remain in the list, so the caller's final reset still
    // visits them.
    for (CORVAPt* q : band)
        if (orvena::pointcloud::SquaredDistance(*q, *nearest) > r2)
            q->tag = 0;
    return nearest;
}

// ---- projection and selection --------------------------------------------------------------

void CORVAPtCloudFunc::ProjectPointsOntoCloud(const CObjPtCloud& polyline, CObjPtCloud& target, const float* direction,
                                              float lineLimit, float radius, float spacing, CObjPtCloud& output)
{
    // Each polyline point yields at most one hit.
    CObjPtCloud hits;
    hits.ReservePoints(polyline.GetNumPoints());
    // Rays that miss add nothing, so the hits keep the polyline's order but points on either side
    // of a miss become neighbours.
    for (const CORVAPt& p : polyline.m_vPoints) {
        const float origin[3] = {p.x, p.y, p.z};
        float hit[3];
        if (target.IntersectRayWithLocalPlane(origin, direction, lineLimit, radius, hit))
            hits.AddPoint(MakePoint(hit[0], hit[1], hit[2]));
    }
    hits.ComputeBoundingBox();
    // A negative spacing asks for the bare hits, which replace the output; zero and above go
    // through DensifyPolyline.
    if (spacing < 0.0f)
        output = hits;
    else
        DensifyPolyline(hits, output, spacing);
    FinishOutput(output);
}

int CORVAPtCloudFunc::CopyPointsAbovePlane(const CObjPtCloud& source, CObjPtCloud& output, const float* planePoint,
                                           const float* planeNormal)
{
    std::vector<CORVAPt> copy;
    // AddPoint may reallocate the very vector being looped over when source and output are one
    // cloud, so the loop then reads from a copy.
    if (&source == &output)
        copy = source.m_vPoints;
    const std::vector<CORVAPt>& points = &source == &output ? copy : source.m_vPoints;
    for (const CORVAPt& p : points) {
        const float position[3] = {p.x, p.y, p.z};
        // Strictly greater: points exactly on the plane are left out. The output is appended to,
        // not cleared.
        if (m_MathCore.SignedDistancePointPlane(position, planePoint, planeNormal) > 0.0f)
            output.AddPoint(p);
    }
    FinishOutput(output);
    return 0;
}

// ---- enclosed area ------------------------------------------------------------------------------

float CORVAPtCloudFunc::EstimateEnclosedArea(const CObjPtCloud& chain)
{
    const std::vector<CORVAPt>& points = chain.m_vPoints;
    const int n = chain.GetNumPoints();
    // Fewer than three points enclose nothing; a failed plane fit below gives 0 as well.
    if (n < 3)
        return 0.0f;
    // Summed in double, since a long chain of float coordinates would lose digits in a float
    // total.
    double sum[3] = {0.0, 0.0, 0.0};
    for (const CORVAPt& p : points) {
        sum[0] += p.x;
        sum[1] += p.y;
        sum[2] += p.z;
    }
    const float mean[3] = {static_cast<float>(sum[0] / n), static_cast<float>(sum[1] / n),
                           static_cast<float>(sum[2] / n)};
    CCalcFitPlane fit;
    float centre[3], normal[3];
    if (fit.FitPlane(points, mean, centre, normal) != 0)
        return 0.0f;

    // Plane frame: centroid at the origin, normal along +z.
    const float up[3] = {0.0f, 0.0f, 1.0f};
    float R[9], t[3];
    m_MathCore.ComputeAlignmentTransform(centre, kZero, normal, up, R, t, false);
    std::vector<float> xs(static_cast<size_t>(n)), ys(static_cast<size_t>(n));
    float xMin = 0.0f, xMax = 0.0f, yMin = 0.0f, yMax = 0.0f;
    for (int i = 0; i < n; ++i) {
        const CORVAPt& p = points[static_cast<size_t>(i)];
        float q[3] = {p.x, p.y, p.z};
        m_MathCore.TransformPoint(q, q, R, t);
        xs[static_cast<size_t>(i)] = q[0];
        ys[static_cast<size_t>(i)] = q[1];
        // The first point sets all four limits, so the initial zeros never stretch the box.
        if (i == 0) {
            xMin = xMax = q[0];
            yMin = yMax = q[1];
        } else {
            xMin = std::min(xMin, q[0]);
            xMax = std::max(xMax, q[0]);
            yMin = std::min(yMin, q[1]);
            yMax = std::max(yMax, q[1]);
        }
    }
    // Seeded with the point count, so one chain always gives one estimate.
    CORVARandom random(999, n);
    int inside = 0;
    // The 1000 samples test only the edges at their height (the same answers
    // as IsPointInPolygon2D): a scan's open border has thousands of points.
    const orvena::pointcloud::PolygonBands polygon(xs.data(), ys.data(), n, xMin, xMax, yMin, yMax);
    for (int k = 0; k < 1000; ++k) {
        // Scales the draw to a fraction of the box: u = 0 gives xMin and u = 1 gives xMax. The
        // draws alternate between u and v, so changing their order changes the estimate.
        const float u = static_cast<float>(random.Draw()) / 999.0f;
        const float v = static_cast<float>(random.Draw()) / 999.0f;
        const float x = (1.0f - u) * xMin + u * xMax;
        const float y = (1.0f - v) * yMin + v * yMax;
        if (polygon.Inside(x, y))
            ++inside;
    }
    // Box area times the share of samples inside. A 4 by 2 box with 500 hits gives 4 * 500 * 2 /
    // 1000 = 4; one sample stands for a thousandth of the box.
    return (xMax - xMin) * static_cast<float>(inside) * (yMax - yMin) / 1000.0f;
}

// ---- unreferenced members ----------------------------------------------------------------

float CORVAPtCloudFunc::GetDirection2D(const float* a, const float* b, float* direction)
{
    // Writes the unit direction from a to b and returns the distance: (1, 1) to (4, 5) gives (0.6,
    // 0.8) and 5. Coincident points give (0, 0) and 0, without a division.
    float dx = b[0] - a[0], dy = b[1] - a[1];
    const float length = std::sqrt(std::max(0.0f, dx * dx + dy * dy));
    if (length > 0.0f) {
        dx /= length;
        dy /= length;
    }
    direction[0] = dx;
    direction[1] = dy;
    return length;
}

float CORVAPtCloudFunc::IntersectLineWithPlane(const float* a, const float* planePoint, const float* planeNormal,
                                               float* b)
{
    // Slides b along the line through a and b onto the plane. The line is not limited to the
    // segment: with a at z = 0, b at z = 2 and the plane z = 5, c is 2.5 and b ends at z = 5.
    const float ab[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float denominator = Dot(ab, planeNormal);
    if (denominator != 0.0f) {
        const float toPlane[3] = {planePoint[0] - a[0], planePoint[1] - a[1], planePoint[2] - a[2]};
        const float c = Dot(toPlane, planeNormal) / denominator;
        for (int k = 0; k < 3; ++k)
            b[k] = a[k] + c * ab[k];
    }
    // This is the x of b whether or not it moved; a line parallel to the plane leaves b as it was.
    return b[0];
}
