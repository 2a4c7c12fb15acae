/*
 * Cuts self-intersection loops out of polylines held as point clouds, finds where a ray first
 * meets one, reports which of several cross when seen along a direction, and averages positions
 * and normals of point sets. Segment i runs from point i to point i + 1, and a closed polyline
 * adds one from the last point back to point 0. Both loop removers only mark points while
 * searching and build the output afterwards in one shared helper, so indices stay valid throughout
 * and the output may be the input. The intersection report flattens all clouds into one plane,
 * then tests them pair by pair.
 */
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAString.h"
#include "objects/CORVAObject.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVAView.h"
#include "objects/grids/CORVACloudGrid.h"
#include "platform/Services.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "pointcloud/PtCloudFuncSupport.h"

using orvena::pointcloud::FinishOutput;
using orvena::pointcloud::MakePoint;
using orvena::pointcloud::PrepareCloudGridWithCell;

namespace {

void Position(const CORVAPt& p, float* out)
{
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
}

// Replaces the output's points by the input's unmarked points (appended to
// a distinct output; an output that is the input is rewritten), then
// finishes it with its cached centre, average distance and grids dropped.
void WriteKeptPoints(CObjPtCloud& input, CObjPtCloud& output, const std::vector<uint8_t>& removed)
{
    std::vector<CORVAPt> source;
    // In place, the points are moved out before the cloud is emptied, because AddPoint below
    // refills the same vector that is being read. The flags in removed are indexed by the original
    // point order, one entry per input point.
    if (&input == &output) {
        source.swap(input.m_vPoints);
        input.Clear();
    }
    const std::vector<CORVAPt>& points = (&input == &output) ? source : input.m_vPoints;
    for (size_t i = 0; i < points.size(); ++i)
        if (!removed[i])
            output.AddPoint(points[i]);
    FinishOutput(output);
    output.m_bCenterValid = 0;
    output.m_fAvgPointDistance = -1.0f;
    output.DeleteSearchGrids();
}

}   // namespace

// ---- self-intersection loops ---------------------------------------------------------------

// Touching segments are found through a grid over 12 samples per segment:
// only the segments sampled within one longest segment length of a
// segment's midpoint are tested against it.
int CORVAPtCloudFunc::RemoveSelfIntersectionLoops(CObjPtCloud& input, CObjPtCloud& output, float tolerance, bool closed)
{
    const std::vector<CORVAPt>& p = input.m_vPoints;
    const int n = input.GetNumPoints();
    // An open polyline with n points has n - 1 segments; a closed one has n, the last returning to
    // point 0. An empty cloud or a single open point gives no segment, and the input is passed on
    // unchanged.
    const int segments = closed ? n : n - 1;
    if (segments < 1) {
        output = input;
        return 0;
    }
    auto end = [n](int i) { return (i + 1) % n; };

    // Samples of segment i carry the tag i.
    CObjPtCloud samples;
    // Twelve samples per segment: both end points plus ten inner ones.
    samples.ReservePoints(12 * segments);
    double longest2 = 0.0;
    for (int i = 0; i < segments; ++i) {
        const CORVAPt& a = p[static_cast<size_t>(i)];
        const CORVAPt& b = p[static_cast<size_t>(end(i))];
        CORVAPt s = a;
        s.tag = i;
        samples.AddPoint(s);
        for (int j = 1; j <= 10; ++j) {
            // The inner samples sit at 1/11 to 10/11, so neighbouring samples are 1/11 of the
            // segment apart and no place on it is further than 1/22 of its length from a sample.
            const float t = static_cast<float>(j) / 11.0f;
            CORVAPt q = MakePoint((1.0f - t) * a.x + t * b.x, (1.0f - t) * a.y + t * b.y, (1.0f - t) * a.z + t * b.z);
            q.tag = i;
            samples.AddPoint(q);
        }
        s = b;
        s.tag = i;
        samples.AddPoint(s);
        const double len = orvena::pointcloud::SegmentLength(a, b);
        longest2 = std::max(longest2, len * len);
    }
    samples.ComputeBoundingBox();
    // Cells as wide as the search radius: a search reads at most three
    // cells a side. The points found do not depend on the cell size, and the
    // cut-off loops do not depend on the order in which they come.
    const float radius = static_cast<float>(std::sqrt(longest2));
    CORVACloudGrid* grid = PrepareCloudGridWithCell(samples, radius);
    // A negative tolerance selects a tenth of the longest segment, since 0.01 applies to the
    // squared length: with a longest segment of 2 the limit is 0.04, a distance of 0.2. The search
    // radius covers that case, because half a segment, the tolerance and half a sample gap add up
    // to about 0.65 of the longest length.
    const float tolerance2 = tolerance >= 0.0f ? tolerance * tolerance : static_cast<float>(0.01 * longest2);

    std::vector<uint8_t> removed(static_cast<size_t>(n), 0);
    std::vector<uint8_t> visited(static_cast<size_t>(n), 0);
    std::vector<int> remembered;
    for (int j = 0; j < segments; ++j) {
        // A segment that has lost an end point to an earlier cut is gone from the result, so it
        // starts no further cut.
        if (removed[static_cast<size_t>(j)] || removed[static_cast<size_t>(end(j))])
            continue;
        remembered.clear();
        // The segment itself and its two neighbours count as visited from the start: they share an
        // end point with it, so their distance of zero would pass for a touch.
        for (int s : {j, (j + 1) % n, (j - 1 + n) % n}) {
            visited[static_cast<size_t>(s)] = 1;
            remembered.push_back(s);
        }
        float A0[3], A1[3];
        Position(p[static_cast<size_t>(j)], A0);
        Position(p[static_cast<size_t>(end(j))], A1);
        // Emptied even when there is no grid, so that the loop below cannot run over pointers left
        // by an earlier search.
        m_vPointRefs.clear();
        if (grid)
            grid->GetPointsInRadius(0.5f * (A0[0] + A1[0]), 0.5f * (A0[1] + A1[1]), 0.5f * (A0[2] + A1[2]),
                                    m_vPointRefs, radius);
        for (const CORVAPt* q : m_vPointRefs) {
            const int s = q->tag;
            // Each pair is tested from its lower segment only, and the visited flag keeps a
            // segment found through several of its samples from being tested more than once.
            if (s < j || s >= segments || visited[static_cast<size_t>(s)])
                continue;
            visited[static_cast<size_t>(s)] = 1;
            remembered.push_back(s);
            float B0[3], B1[3], u, v, mid[3];
            Position(p[static_cast<size_t>(s)], B0);
            Position(p[static_cast<size_t>(end(s))], B1);
            const float d2 = m_MathCore.ClosestPointsBetweenSegments(A0, A1, B0, B1, &u, &v, mid);
            // Written as a negated range so that a negative or NaN distance is rejected as well.
            if (!(d2 >= 0.0f && d2 <= tolerance2))
                continue;
            // The cut removes points lo + 1 to hi, the ones between the two touching segments.
            // Segments 2 and 5 touching removes points 3, 4 and 5, which leaves point 2 followed
            // by point 6.
            int lo = j, hi = s;
            // A closed polyline loses the smaller side of the touch. An open
            // one has no way round past its ends: it always loses the loop.
            if (closed && hi - lo + 1 > 0.5 * n) {
                // The range now runs on past the last point, and hi may exceed n, hence the modulo
                // wherever it is used. With n = 10, j = 1 and s = 8 the span of 8 is more than
                // half, so lo = 8 and hi = 11, and points 9, 0 and 1 go.
                lo = s;
                hi = j + n;
            }
            if (m_pMonitor)
                m_pMonitor->LogFormat("self-intersection: point %d -> %d\n", (lo + 1) % n, hi % n);
            for (int k = lo + 1; k <= hi; ++k)
                removed[static_cast<size_t>(k % n)] = 1;
        }
        // Only the flags set for this segment are reset, which avoids clearing all n entries on
        // each pass.
        for (int s : remembered)
            visited[static_cast<size_t>(s)] = 0;
    }
    const int count = static_cast<int>(std::count(removed.begin(), removed.end(), uint8_t{1}));
    if (count == 0) {
        output = input;
        return 0;
    }
    WriteKeptPoints(input, output, removed);
    return count;
}

// Works on x and y only and treats the polyline as closed. It compares every pair of non-adjacent
// edges, so the cost grows with the square of the point count. The result is the number of
// crossings, not of removed points as in the 3D version.
int CORVAPtCloudFunc::RemoveSelfIntersectionLoops2D(CObjPtCloud& input, CObjPtCloud& output)
{
    const std::vector<CORVAPt>& p = input.m_vPoints;
    const int n = input.GetNumPoints();
    std::vector<uint8_t> removed(static_cast<size_t>(n), 0);
    int crossings = 0;
    for (int a = 0; a + 2 < n; ++a) {
        const float A0[2] = {p[static_cast<size_t>(a)].x, p[static_cast<size_t>(a)].y};
        const float A1[2] = {p[static_cast<size_t>(a) + 1].x, p[static_cast<size_t>(a) + 1].y};
        for (int i = a + 2; i < n; ++i) {
            // Edge n - 1 ends at point 0, where edge 0 begins, so these two are neighbours
            // although their indices are far apart.
            if (a == 0 && i == n - 1)
                continue;
            const CORVAPt& b0 = p[static_cast<size_t>(i)];
            const CORVAPt& b1 = p[static_cast<size_t>((i + 1) % n)];
            const float B0[2] = {b0.x, b0.y};
            const float B1[2] = {b1.x, b1.y};
            float crossing[2];
            if (m_MathCore.IntersectSegments2D(A0, A1, B0, B1, crossing) != 0)
                continue;
            if (m_pMonitor)
                m_pMonitor->LogFormat("self-intersection: edge %d->%d and %d->%d\n", a, a + 1, i, (i + 1) % n);
            ++crossings;
            // The side of the crossing with fewer points is dropped. With n = 10, edges 1 and 8
            // crossing are 7 apart, so points 9, 0 and 1 go; edges 1 and 3 crossing removes points
            // 2 and 3.
            if (i - a >= n / 2) {
                for (int k = i + 1; k < n; ++k)
                    removed[static_cast<size_t>(k)] = 1;
                for (int k = 0; k <= a; ++k)
                    removed[static_cast<size_t>(k)] = 1;
            } else {
                for (int k = a + 1; k <= i; ++k)
                    removed[static_cast<size_t>(k)] = 1;
            }
        }
    }
    if (crossings == 0) {
        if (m_pMonitor)
            m_pMonitor->Log("No SI\n");
        output = input;
        return 0;
    }
    WriteKeptPoints(input, output, removed);
    return crossings;
}

// ---- ray crossing ------------------------------------------------------------------------------

float CORVAPtCloudFunc::IntersectRayWithPolyline(const float* origin, const float* direction,
                                                 const CObjPtCloud& polyline, bool closed, float* hit)
{
    const std::vector<CORVAPt>& p = polyline.m_vPoints;
    const int n = polyline.GetNumPoints();
    // An empty polyline gets zero segments, so the modulo by n below is never reached with n = 0.
    const int segments = n == 0 ? 0 : (closed ? n : n - 1);
    const float O[2] = {origin[0], origin[1]};
    const float D[2] = {direction[0], direction[1]};
    float best = 0.0f, bestV = 0.0f;
    int bestSegment = -1;
    for (int k = 0; k < segments; ++k) {
        const CORVAPt& a = p[static_cast<size_t>(k)];
        const CORVAPt& b = p[static_cast<size_t>((k + 1) % n)];
        const float S0[2] = {a.x, a.y};
        const float S1[2] = {b.x, b.y};
        float t = 0.0f, v = 0.0f;
        if (m_MathCore.IntersectRaySegment2D(O, D, S0, S1, &t, &v) != 0)
            continue;
        // Keeps the smallest ray parameter; on a tie the segment met first stays.
        if (bestSegment < 0 || t < best) {
            best = t;
            bestV = v;
            bestSegment = k;
        }
    }
    // A miss returns -1 and leaves hit untouched.
    if (bestSegment < 0)
        return -1.0f;
    const CORVAPt& a = p[static_cast<size_t>(bestSegment)];
    const CORVAPt& b = p[static_cast<size_t>((bestSegment + 1) % n)];
    hit[0] = origin[0] + best * direction[0];
    hit[1] = origin[1] + best * direction[1];
    // The crossing is found in x and y alone, so the height comes from the polyline and not from
    // the ray: bestV = 0.25 between heights 0 and 4 gives 1. The returned value counts in lengths
    // of direction, which need not be a unit vector.
    hit[2] = (1.0f - bestV) * a.z + bestV * b.z;
    return best;
}

// ---- unreferenced members ---------------------------------------------------------------

float CORVAPtCloudFunc::ComputeCentroidOfPoints(const std::vector<CORVAPt*>& points, float* centroid)
{
    // Summed in double so that large coordinates over many points lose little precision. The
    // pointers must not be null.
    double sum[3] = {0.0, 0.0, 0.0};
    for (const CORVAPt* q : points) {
        sum[0] += q->x;
        sum[1] += q->y;
        sum[2] += q->z;
    }
    const double n = static_cast<double>(points.size());
    for (int a = 0; a < 3; ++a)
        centroid[a] = points.empty() ? 0.0f : static_cast<float>(sum[a] / n);
    // The return value is the point count as a float; 0 tells the caller that the centroid was set
    // to the origin for lack of points.
    return static_cast<float>(points.size());
}

int CORVAPtCloudFunc::ComputeMeanNormal(const std::vector<CORVAPt*>& points, float* normal)
{
    float n[3] = {0.0f, 0.0f, 0.0f};
    for (const CORVAPt* q : points) {
        n[0] += q->nx;
        n[1] += q->ny;
        n[2] += q->nz;
    }
    // The sum is not divided by the count, since normalizing removes the scale anyway. Opposite
    // normals cancel, and the status of Normalize is handed on for such cases.
    const int result = m_MathCore.Normalize(n[0], n[1], n[2]);
    std::copy(n, n + 3, normal);
    return result;
}

void CORVAPtCloudFunc::CheckPlanarIntersections(const std::vector<CORVAObject*>& objects)
{
    orvena::platform::WaitCursor wait;
    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    app->SetStatusText("Checking intersections...", 0);
    std::vector<CObjPtCloud*> clouds;
    for (CORVAObject* object : objects) {
        // A null entry or an object that is not a point cloud ends the whole check, so the indices
        // in pairs always refer to an existing cloud.
        CObjPtCloud* cloud = object && object->GetKind() == 1 ? dynamic_cast<CObjPtCloud*>(object) : nullptr;
        if (!cloud) {
            orvena::platform::Ui().Message("Error checking planar intersections!");
            return;
        }
        clouds.push_back(cloud);
    }
    // Without a view the clouds are looked at from above.
    float direction[3] = {0.0f, 0.0f, 1.0f};
    if (m_pView)
        m_pView->GetViewDirection(direction);
    std::vector<std::pair<int, int>> pairs;
    FindIntersectingPolylinePairs(clouds, direction, pairs);
    std::string text;
    for (const auto& [i, j] : pairs)
        text += StrPrintf("Intersection between cloud '%s' and cloud '%s'  \n",
                          clouds[static_cast<size_t>(i)]->GetName().c_str(),
                          clouds[static_cast<size_t>(j)]->GetName().c_str());
    if (pairs.empty())
        text = "No intersection";
    orvena::platform::Ui().Message(text);
    app->SetStatusText("Ready", 0);
}

void CORVAPtCloudFunc::FindIntersectingPolylinePairs(const std::vector<CObjPtCloud*>& clouds, const float* direction,
                                                     std::vector<std::pair<int, int>>& pairs)
{
    const float up[3] = {0.0f, 0.0f, 1.0f};
    float R[9];
    // Turning the direction onto the z axis makes dropping z the same as projecting along that
    // direction.
    m_MathCore.ComputeRotationBetweenVectors(direction, up, R);
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    std::vector<std::unique_ptr<CObjPtCloud>> flat;
    flat.reserve(clouds.size());
    // A null cloud still gets an empty flat one, which keeps positions in flat equal to those in
    // clouds. Found pairs are appended with the lower index first.
    for (const CObjPtCloud* cloud : clouds) {
        auto planar = std::make_unique<CObjPtCloud>();
        if (cloud) {
            planar->ReservePoints(cloud->GetNumPoints());
            for (const CORVAPt& p : cloud->m_vPoints) {
                float q[3] = {p.x, p.y, p.z};
                m_MathCore.TransformPoint(q, q, R, zero);
                planar->AddPoint(MakePoint(q[0], q[1], 0.0f));
            }
        }
        FinishOutput(*planar);
        flat.push_back(std::move(planar));
    }
    for (size_t i = 0; i < flat.size(); ++i)
        for (size_t j = i + 1; j < flat.size(); ++j)
            if (PolylinesIntersect2D(*flat[i], *flat[j]))
                pairs.emplace_back(static_cast<int>(i), static_cast<int>(j));
}

bool CORVAPtCloudFunc::PolylinesIntersect2D(CObjPtCloud& a, CObjPtCloud& b)
{
    float boxA[6], boxB[6];
    a.GetBoundingBox(boxA[0], boxA[1], boxA[2], boxA[3], boxA[4], boxA[5]);
    b.GetBoundingBox(boxB[0], boxB[1], boxB[2], boxB[3], boxB[4], boxB[5]);
    // Boxes that merely touch are still tested, because the comparison is strict.
    if (boxA[1] < boxB[0] || boxB[1] < boxA[0] || boxA[3] < boxB[2] || boxB[3] < boxA[2])
        return false;
    const std::vector<CORVAPt>& p = a.m_vPoints;
    const std::vector<CORVAPt>& q = b.m_vPoints;
    const size_t n = p.size(), m = q.size();
    // Both outlines are closed by joining the last point to the first. Only edges are compared, so
    // an outline lying wholly inside the other does not count as intersecting.
    for (size_t i = 0; i < n; ++i) {
        const float A0[2] = {p[i].x, p[i].y};
        const float A1[2] = {p[(i + 1) % n].x, p[(i + 1) % n].y};
        for (size_t j = 0; j < m; ++j) {
            const float B0[2] = {q[j].x, q[j].y};
            const float B1[2] = {q[(j + 1) % m].x, q[(j + 1) % m].y};
            float crossing[2];
            if (m_MathCore.IntersectSegments2D(A0, A1, B0, B1, crossing) == 0)
                return true;
        }
    }
    return false;
}
