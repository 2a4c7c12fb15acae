// Rings of a replacement connector spanned across the gap between two
// elements: lines parallel to the connector's axis are cast from points
// around it, and where a line leaves one element and enters the other, two
// points just inside each element form a gap pair.
//
// The element pair mesh holds element 1's triangles first; its raster word
// is element 1's triangle count, so a line hit's triangle index tells the
// element it lies on.

#include <cmath>
#include <vector>

#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "restorations/crownbridge/CTovak_GlueTool.h"
#include "restorations/crownbridge/CTovak_Tools.h"

namespace {

// Gap pair points lie this far inside their element (mm).
constexpr float GapPairInset = 0.1f;
// One point every 3.6 degrees, and so one cast line per point; an outline needs at least half of
// them.
constexpr int CirclePoints = 100;
// Rings of a gap pair between the two ends of a replacement connector.
constexpr int PairRings = 50;
// Outline rays reach this far from the centre (mm) and must pass the entry
// curves within 1 mm (squared distance at most 1).
constexpr float OutlineRayLength = 100.0f;
constexpr float OutlineRayReach2 = 1.0f;
// Only a start value: it lies above OutlineRayReach2, so a ray that finds nothing closer is
// skipped.
constexpr float OutlineSearchStart2 = 100.0f;
// Outline points move this far toward the centre, off the curves (mm).
constexpr float OutlineInset = 0.05f;

// Point i of the circle of radius r in the plane z = 0.
CORVAPt CirclePoint(int i, float r)
{
    // Point 25 lies at 90 degrees, at (0, r, 0). With i from 0 to 99 the first point is not
    // repeated at the end.
    const double a = static_cast<double>(i) / CirclePoints * 2.0 * M_PI;
    CORVAPt point;
    point.x = r * static_cast<float>(std::cos(a));
    point.y = r * static_cast<float>(std::sin(a));
    point.z = 0.0f;
    return point;
}

// The circle of radius r about centre, perpendicular to axis.
void MakeCircleAroundAxis(CORVAMathCore& math, const float* centre, const float* axis, float r, CObjPtCloud& circle)
{
    CObjPtCloud flat;
    flat.ReservePoints(CirclePoints);
    for (int i = 0; i < CirclePoints; ++i)
        flat.AddPoint(CirclePoint(i, r));
    // The transform takes the origin to centre and the z direction to axis, which turns the flat
    // circle into the wanted plane.
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const float up[3] = {0.0f, 0.0f, 1.0f};
    float R[9], t[3];
    math.ComputeAlignmentTransform(origin, centre, up, axis, R, t, false);
    CORVAPtCloudFunc().TransformCloud(flat, circle, R, t);
}

CORVAPt PointAt(const float* position)
{
    CORVAPt point;
    point.x = position[0];
    point.y = position[1];
    point.z = position[2];
    return point;
}

}   // namespace

// Walks the hits of the line in list order and returns the first neighbouring pair that fits.
// Since only neighbours are compared, the hits must come sorted along the line. first is the
// earlier hit, whichever element it lies on, so callers must not take it for element 1.
int CTovak_GlueTool::FindGapCrossing(CObjTriMesh& pair, const float* point, const float* direction, float* first,
                                     float* second)
{
    CObjPtCloud hits;
    pair.IntersectLine(point, direction, hits);
    if (hits.GetNumPoints() < 2)
        return -1;
    const int32_t firstCount = pair.m_nScanGridSize;
    for (int i = 0; i + 1 < hits.GetNumPoints(); ++i) {
        const CORVAPt& a = hits.m_vPoints[static_cast<size_t>(i)];
        const CORVAPt& b = hits.m_vPoints[static_cast<size_t>(i + 1)];
        // With 12 triangles in element 1, tags 3 and 40 lie on different elements, while 3 and 7
        // do not and are passed over.
        if ((a.tag < firstCount) == (b.tag < firstCount))
            continue;
        const float da = a.nx * direction[0] + a.ny * direction[1] + a.nz * direction[2];
        const float db = b.nx * direction[0] + b.ny * direction[1] + b.nz * direction[2];
        // Leaving one surface and entering the other gives the normals opposite signs along the
        // line: 0.8 and -0.6 pass, 0.8 and 0.6 do not. A product of 0, from a line that only
        // grazes a triangle, is refused.
        if (da * db >= 0.0f)
            continue;
        first[0] = a.x, first[1] = a.y, first[2] = a.z;
        second[0] = b.x, second[1] = b.y, second[2] = b.z;
        return 0;
    }
    return -1;
}

int CTovak_GlueTool::AddGapCrossing(CObjTriMesh& pair, const float* point, const float* direction, CObjPtCloud& cloud1,
                                    CObjPtCloud& cloud2)
{
    float a[3], b[3];
    // A miss adds to neither cloud, so equal indices in cloud1 and cloud2 stay partners.
    if (FindGapCrossing(pair, point, direction, a, b) < 0)
        return -1;
    cloud1.AddPoint(PointAt(a));
    cloud2.AddPoint(PointAt(b));
    return 0;
}

// Appends two points per start whose line finds a gap, at indices 2k and 2k + 1; starts without
// one are left out. pairs should come in empty, because points already there would count in the
// final test.
int CTovak_GlueTool::GetGapPairs(CObjTriMesh& pair, const CObjPtCloud& starts, const float* direction,
                                 CObjPtCloud& pairs)
{
    for (const CORVAPt& start : starts.m_vPoints) {
        float a[3], b[3];
        // Passing &start.x as an array relies on x, y and z lying next to each other in the point.
        if (FindGapCrossing(pair, &start.x, direction, a, b) < 0)
            continue;
        // n points from b to a, so adding it at a and subtracting it at b moves both points away
        // from the gap. With a at z = 2 and b at z = 5, n is (0, 0, -1) and the points land at 1.9
        // and 5.1.
        float n[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
        m_MathCore.Normalize(n[0], n[1], n[2]);
        const float inA[3] = {a[0] + GapPairInset * n[0], a[1] + GapPairInset * n[1], a[2] + GapPairInset * n[2]};
        const float inB[3] = {b[0] - GapPairInset * n[0], b[1] - GapPairInset * n[1], b[2] - GapPairInset * n[2]};
        pairs.AddPoint(PointAt(inA));
        pairs.AddPoint(PointAt(inB));
    }
    // Two points per hit are compared with one per start, so half of the lines must succeed: of
    // 100 starts, 50 hits pass and 49 give -1.
    return pairs.GetNumPoints() < starts.GetNumPoints() ? -1 : 0;
}

int CTovak_GlueTool::GetCylinderRingPairs(const float* p, const float* q, CObjTriMesh& pair, float radius,
                                          CObjPtCloud& pairs, float& score)
{
    float axis[3] = {p[0] - q[0], p[1] - q[1], p[2] - q[2]};
    m_MathCore.Normalize(axis[0], axis[1], axis[2]);
    // The circle sits midway between p and q, and the lines through its points run parallel to the
    // axis.
    const float centre[3] = {0.5f * (p[0] + q[0]), 0.5f * (p[1] + q[1]), 0.5f * (p[2] + q[2])};
    CObjPtCloud circle;
    MakeCircleAroundAxis(m_MathCore, centre, axis, radius, circle);
    if (GetGapPairs(pair, circle, axis, pairs) < 0)
        return -1;
    score = 1.0f;
    return 0;
}

int CTovak_GlueTool::BuildCylinderBetweenPoints(const float* p, const float* q, CObjTriMesh& pair, float radius,
                                                CObjTriMesh& result, float& score)
{
    CObjPtCloud pairs;
    if (GetCylinderRingPairs(p, q, pair, radius, pairs, score) < 0)
        return -1;
    // M is the number of lines that found a gap, not CirclePoints: 60 hits give 60 meridians.
    const int M = pairs.GetNumPoints() / 2;
    if (M < 3)
        return -1;

    // The caps end in single points on the line through p and q: the feet of the pair points with
    // the smallest and the largest parameter t. The first point sets both, so the zeros never
    // compete.
    float low[3] = {0.0f, 0.0f, 0.0f}, high[3] = {0.0f, 0.0f, 0.0f};
    float lowT = 0.0f, highT = 0.0f;
    for (int i = 0; i < pairs.GetNumPoints(); ++i) {
        float t = 0.0f, foot[3];
        m_MathCore.ProjectPointOnLineThroughPoints(&pairs.m_vPoints[static_cast<size_t>(i)].x, p, q, &t, foot);
        if (i == 0 || t < lowT) {
            lowT = t;
            low[0] = foot[0], low[1] = foot[1], low[2] = foot[2];
        }
        if (i == 0 || t > highT) {
            highT = t;
            high[0] = foot[0], high[1] = foot[1], high[2] = foot[2];
        }
    }

    CORVAPtCloudFunc cloudFunc;
    // Entry k holds meridian k, the 50 points from one element to the other, and not a ring; the
    // shape loop below reads across the entries to form rings.
    std::vector<CObjPtCloud> rings(static_cast<size_t>(M));
    for (int k = 0; k < M; ++k) {
        CObjPtCloud segment;
        segment.AddPoint(pairs.m_vPoints[static_cast<size_t>(2 * k)]);
        segment.AddPoint(pairs.m_vPoints[static_cast<size_t>(2 * k + 1)]);
        cloudFunc.ResampleOpenPolylineByCount(segment, rings[static_cast<size_t>(k)], PairRings, true);
        // The shape loop indexes all 50 points without a check of its own.
        if (rings[static_cast<size_t>(k)].GetNumPoints() != PairRings)
            return -1;
    }

    // The raster needs M points in every ring, so each cap point is repeated M times. With M = 100
    // that makes 52 rings and 5200 points. The order high, rings, low has to match the direction
    // of the segments, or the meridians would fold back through the tube.
    CObjPtCloud shape;
    shape.ReservePoints(M * (PairRings + 2));
    for (int k = 0; k < M; ++k)
        shape.AddPoint(PointAt(high));
    for (int j = 0; j < PairRings; ++j) {
        for (int k = 0; k < M; ++k) {
            CORVAPt point = rings[static_cast<size_t>(k)].m_vPoints[static_cast<size_t>(j)];
            point.nx = point.ny = point.nz = 0.0f;
            point.tag = 0;
            shape.AddPoint(point);
        }
    }
    for (int k = 0; k < M; ++k)
        shape.AddPoint(PointAt(low));
    shape.m_nScanGridSize = M + ((PairRings + 2) << 16);

    result.Clear();
    CObjPtCloud border;
    CTovak_Tools tools;
    if (tools.MeshPontic(shape, result, border) < 0)
        return -1;
    // The winding follows from the order of the meridians, so it is checked on the finished mesh
    // and flipped if the top faces down.
    if (!IsTopNormalUp(result))
        CORVAMeshFunc().InvertOrientation(result);
    return 0;
}

// Sends a ray from centre in each circle direction, takes the place where it passes closest to
// either curve, and uses these places as starts for the gap pairs. Directions without a curve
// within reach are dropped.
int CTovak_GlueTool::GetOutlinePairsFromCurves(const float* centre, const float* axis, CObjTriMesh& pair,
                                               const CObjPtCloud& curve1, const CObjPtCloud& curve2, CObjPtCloud& pairs)
{
    CObjPtCloud circle;
    // Only the directions of these points are used, so the radius has no influence on the outline.
    MakeCircleAroundAxis(m_MathCore, centre, axis, 1.0f, circle);

    CObjPtCloud outline;
    for (const CORVAPt& c : circle.m_vPoints) {
        float u[3] = {c.x - centre[0], c.y - centre[1], c.z - centre[2]};
        m_MathCore.Normalize(u[0], u[1], u[2]);
        const float rayEnd[3] = {centre[0] + OutlineRayLength * u[0], centre[1] + OutlineRayLength * u[1],
                                 centre[2] + OutlineRayLength * u[2]};
        float best = OutlineSearchStart2;
        float bestMid[3] = {0.0f, 0.0f, 0.0f};
        for (const CObjPtCloud* curve : {&curve1, &curve2}) {
            const int n = curve->GetNumPoints();
            for (int j = 0; j < n; ++j) {
                const float* b0 = &curve->m_vPoints[static_cast<size_t>(j)].x;
                // The modulo joins the last point to the first, as the curves are closed. An empty
                // curve never gets here, so n is not 0.
                const float* b1 = &curve->m_vPoints[static_cast<size_t>((j + 1) % n)].x;
                float s = 0.0f, t = 0.0f, mid[3];
                const float d2 = m_MathCore.ClosestPointsBetweenSegments(centre, rayEnd, b0, b1, &s, &t, mid);
                // Negative distances are ignored. On a tie the earlier segment stays, with curve1
                // searched before curve2.
                if (d2 >= 0.0f && d2 < best) {
                    best = d2;
                    bestMid[0] = mid[0], bestMid[1] = mid[1], bestMid[2] = mid[2];
                }
            }
        }
        if (best > OutlineRayReach2)
            continue;
        const float point[3] = {bestMid[0] - OutlineInset * u[0], bestMid[1] - OutlineInset * u[1],
                                bestMid[2] - OutlineInset * u[2]};
        outline.AddPoint(PointAt(point));
    }
    if (outline.GetNumPoints() < CirclePoints / 2)
        return -1;
    // The half rule applies again, now to the outline: 60 outline points need 30 lines that find a
    // gap.
    return GetGapPairs(pair, outline, axis, pairs);
}

// On a closed surface with outward normals, the normal at the highest point has a positive z.
// Among equally high points the first one decides; an empty mesh gives false.
bool CTovak_GlueTool::IsTopNormalUp(const CObjTriMesh& mesh)
{
    const CORVAPt* top = nullptr;
    for (const CORVAPt& point : mesh.m_vPoints) {
        if (!top || point.z > top->z)
            top = &point;
    }
    return top && top->nz > 0.0f;
}
