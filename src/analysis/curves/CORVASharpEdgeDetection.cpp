/*
 * Finds the sharp edges of a point cloud and returns them as polylines. SetCloud copies the
 * points, ComputeCurvatures adds normals and curvatures, and the histograms help to choose a
 * threshold from these. DetectEdgeLines then takes the records at or above the threshold as
 * candidates, walks from seed to neighbour in both directions and finally moves the line points
 * onto the intersection of the two surfaces that meet there. The walks are steered by the state
 * field of the cloud's records, which the candidate list shares by pointer. Growing must come
 * before refining, which searches the grid that growing leaves on the full cloud.
 */
#include "analysis/curves/CORVASharpEdgeDetection.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <stdexcept>

#include "core/CORVAMonitor.h"
#include "core/CORVAPoint.h"
#include "core/Lapack.h"
#include "objects/CObjPointCloud.h"
#include "objects/MeshObjectUtils.h"
#include "platform/Services.h"

namespace {

using CurvPoint = CORVASharpEdgeDetection::CurvPoint;
using Cloud = CORVASharpEdgeDetection::Cloud;

constexpr const char* NoGridMessage = "Hash-Grid not available!!!";
// Clouds of up to this many records average every record's nearest
// distance; larger ones as many evenly spaced samples.
constexpr int AverageSamples = 500;
// The direction term's weight, and the curvature's: 1 - 0.8 as evaluated in
// single precision.
constexpr double DirectionWeight = 0.8;
constexpr double CurvatureWeight = 0.19999998807907104;
// pi / 2 in single precision: steps more than this far from the edge
// direction are not taken.
constexpr float RightAngle = 1.5707964f;
// Limit for the cosine between two plane normals: planes within about 2.6° of parallel have no
// well-defined intersection line.
constexpr double ParallelLimit = 0.999;
// Below this cosine the cutting plane runs almost along the intersection line and would not meet
// it in a definite point.
constexpr double AlongLimit = 0.001;

// A missing normal is marked in nx alone, which works because a unit normal's component cannot
// leave -1 … 1.
bool HasNormal(const CurvPoint& p) { return !(p.nx < CTemplatePointCloudFunc<CurvPoint>::MissingNormalLimit); }

void Position(const CurvPoint& p, float out[3])
{
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
}

// m_fCachedValue0 holds the spacing estimate, m_fCachedValue1 the average
// point distance. The spacing s = sqrt((dz dx + dy dx + dz dy) / n) is the
// side of the square each point would cover on the box's surface; nearest
// distances count between s / 100000 and 2 s (coinciding points and gaps
// left out).
float AveragePointDistance(Cloud& cloud)
{
    // A negative cached value means not computed yet, so the -1 stored for a cloud of at most one
    // point does not count as a result.
    if (cloud.m_fCachedValue1 >= 0.0f)
        return cloud.m_fCachedValue1;
    const int n = cloud.GetNumPoints();
    if (n <= 1) {
        cloud.m_fCachedValue1 = -1.0f;
        return -1.0f;
    }
    if (!(cloud.m_fCachedValue0 >= 0.0f)) {
        const float dx = cloud.m_fXMax - cloud.m_fXMin, dy = cloud.m_fYMax - cloud.m_fYMin,
                    dz = cloud.m_fZMax - cloud.m_fZMin;
        // Needs an up-to-date bounding box. A flat box of 10 × 10 × 0 with 100 points gives
        // sqrt(100 / 100) = 1, so distances between 0.00001 and 2 count.
        cloud.m_fCachedValue0 = std::sqrt((dz * dx + dy * dx + dz * dy) / static_cast<float>(n));
    }
    const float s = cloud.m_fCachedValue0;
    const double lower = static_cast<double>(s) * 0.00001;
    const double upper = 2.0 * static_cast<double>(s);
    const std::vector<CurvPoint*>& points = cloud.m_vPoints;
    const auto nearest = [&](const CurvPoint& p, const CurvPoint& q, double& best) {
        const double dx = double(q.x) - p.x, dy = double(q.y) - p.y, dz = double(q.z) - p.z;
        const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (d > lower && d < upper && d < best)
            best = d;
    };
    double total = 0.0;
    int found = 0;
    if (n <= AverageSamples) {
        for (int i = 0; i < n; ++i) {
            double best = std::numeric_limits<double>::infinity();
            for (int j = i + 1; j < n; ++j)
                nearest(*points[static_cast<size_t>(i)], *points[static_cast<size_t>(j)], best);
            if (std::isfinite(best)) {
                total += best;
                ++found;
            }
        }
    } else {
        const CORVASharpEdgeDetection::Grid* grid = cloud.BuildHashGrid(4.0f * s);
        // For 1750 records the step is 3 and the samples are 1, 4, … 1498. The last index stays
        // below 500 steps, which never exceed n, so no sample falls outside the list.
        const int step = n / AverageSamples;
        std::vector<CurvPoint*> near;
        for (int k = 0; k < AverageSamples; ++k) {
            const CurvPoint* p = points[static_cast<size_t>(step / 2 + k * step)];
            near.clear();
            // The search radius equals the upper limit in `nearest`, so no distance that would
            // count is missed.
            grid->CollectPointsInBox(p->x, p->y, p->z, near, 2.0f * s);
            double best = std::numeric_limits<double>::infinity();
            for (const CurvPoint* q : near)
                if (q != p)
                    nearest(*p, *q, best);
            if (std::isfinite(best)) {
                total += best;
                ++found;
            }
        }
        // The cells were sized for this estimate only. Code that needs a grid has to build its own
        // after this call, as GrowEdgeLines does.
        cloud.DeleteSearchStructures();
    }
    // With no usable distance the spacing estimate stands in, which also avoids a division by
    // zero.
    cloud.m_fCachedValue1 = found > 0 ? static_cast<float>(total / found) : s;
    return cloud.m_fCachedValue1;
}

// Both ends of the range are included; a NaN curvature fails the comparison and is left out.
void FillHistogram(CFloatHistogram& histogram, float low, float high, const std::vector<CurvPoint*>& points)
{
    histogram.Init(low, high, CORVASharpEdgeDetection::HistogramBins);
    for (const CurvPoint* p : points)
        if (low <= p->curvature && p->curvature <= high)
            histogram.AddValue(p->curvature);
}

}   // namespace

CORVASharpEdgeDetection::CORVASharpEdgeDetection() : m_pCloud(std::make_unique<Cloud>(true)) {}

CORVASharpEdgeDetection::~CORVASharpEdgeDetection() = default;

void CORVASharpEdgeDetection::SetCloud(const CObjPointCloud& source)
{
    // Adds to the records already held. Only positions are taken over; normals and curvatures come
    // from ComputeCurvatures, which therefore has to run after this.
    for (const CORVAPoint* p : source.m_vPoints)
        m_pCloud->CreatePoint(p->x, p->y, p->z);
    m_pCloud->ComputeBoundingBox();
    if (m_pMonitor)
        m_pMonitor->LogFormat("Cloud: %d points, ", m_pCloud->GetNumPoints());
}

float CORVASharpEdgeDetection::GetAveragePointDistance()
{
    const float a = AveragePointDistance(*m_pCloud);
    if (m_pMonitor)
        m_pMonitor->LogFormat("avg. Pointdistance: %f\n", static_cast<double>(a));
    return a;
}

void CORVASharpEdgeDetection::ComputeCurvatures(float r)
{
    float minimum = 0.0f, maximum = 0.0f;
    try {
        m_PointCloudFunc.ComputeNormalsAndQuadricCurvature(*m_pCloud, r, minimum, maximum);
    } catch (const std::invalid_argument&) {
        if (m_pMonitor)
            m_pMonitor->LogFormat("Sharp edges: no curvature for the radius %f\n", static_cast<double>(r));
        // Every record is reset, so no normal or curvature of an earlier radius can be mistaken
        // for a result of this one.
        for (CurvPoint* p : m_pCloud->m_vPoints) {
            p->nx = CTemplatePointCloudFunc<CurvPoint>::NoNormal;
            p->curvature = CTemplatePointCloudFunc<CurvPoint>::NoCurvature;
        }
        minimum = maximum = 0.0f;
    }
    FillHistogram(m_Histogram, minimum, maximum, m_pCloud->m_vPoints);
}

// Spends the full number of bins again on the part of the range from the percentile up to the
// maximum, which resolves the high curvatures more finely. m_Histogram must be filled first.
void CORVASharpEdgeDetection::BuildUpperHistogram(int percent)
{
    float low = 0.0f, high = 0.0f, ignored = 0.0f;
    low = m_Histogram.GetPercentile(percent);
    m_Histogram.GetRange(ignored, high);
    FillHistogram(m_UpperHistogram, low, high, m_pCloud->m_vPoints);
}

float CORVASharpEdgeDetection::GetUpperPercentile(int percent) const { return m_UpperHistogram.GetPercentile(percent); }

float CORVASharpEdgeDetection::GetCurvaturePercentile(int percent) const { return m_Histogram.GetPercentile(percent); }

// Replaces the main histogram, so later calls of GetCurvaturePercentile and BuildUpperHistogram
// refer to this range.
void CORVASharpEdgeDetection::BuildCurvatureHistogram(float low, float high)
{
    FillHistogram(m_Histogram, low, high, m_pCloud->m_vPoints);
}

void CORVASharpEdgeDetection::BuildUpperHistogramInRange(float low, float high)
{
    FillHistogram(m_UpperHistogram, low, high, m_pCloud->m_vPoints);
}

void CORVASharpEdgeDetection::GetPointCurvature(int index, float& x, float& y, float& z, float& curvature) const
{
    // The index is not checked; it must lie between 0 and the point count - 1.
    const CurvPoint& p = *m_pCloud->m_vPoints[static_cast<size_t>(index)];
    x = p.x;
    y = p.y;
    z = p.z;
    curvature = p.curvature;
}

void CORVASharpEdgeDetection::ClearEdgeLines() { m_EdgeLines.clear(); }

int CORVASharpEdgeDetection::LongestLine() const
{
    int longest = 0;
    for (const auto& line : m_EdgeLines)
        longest = std::max(longest, line->GetNumPoints());
    return longest;
}

// New lines are added to those of earlier calls, and both the refinement and the returned length
// cover all of them; call ClearEdgeLines first for a fresh run. The result counts points, not
// millimetres, and is 0 when there is no line.
int CORVASharpEdgeDetection::DetectEdgeLines(float threshold, float r, float r2)
{
    orvena::platform::WaitCursor wait;
    // Built with false because it only borrows records that m_pCloud owns. A state set through one
    // of the two is seen through the other.
    Cloud candidates(false);
    CollectCandidates(threshold, candidates);
    GrowEdgeLines(candidates, r);
    RefineEdgePoints(r2);
    return LongestLine();
}

void CORVASharpEdgeDetection::CollectCandidates(float threshold, Cloud& target)
{
    for (CurvPoint* p : m_pCloud->m_vPoints) {
        // Reset for every record, not just the candidates, since an earlier run leaves its marks
        // in the same field.
        p->state = StateFree;
        if (p->curvature >= threshold)
            target.m_vPoints.push_back(p);
    }
    target.ComputeBoundingBox();
}

void CORVASharpEdgeDetection::Search(const Cloud& cloud, float x, float y, float z, float r,
                                     std::vector<CurvPoint*>& out) const
{
    const Grid* grid = cloud.GetHashGrid();
    if (!grid) {
        orvena::platform::Ui().Message(NoGridMessage);
        return;
    }
    grid->CollectPointsInBox(x, y, z, out, r);
}

// Two grids are needed: seeds and steps are searched among the candidates only, while
// FindTwoPlanes needs the surfaces beside the edge and searches the full cloud. The loop ends
// because each seed leaves StateFree and no state returns to it here.
void CORVASharpEdgeDetection::GrowEdgeLines(Cloud& candidates, float r)
{
    candidates.BuildHashGrid(CTemplatePointCloudFunc<CurvPoint>::CellFactor * r);
    m_pCloud->BuildHashGrid(CTemplatePointCloudFunc<CurvPoint>::CellFactor * r);
    m_pCandidates = &candidates;
    m_nSeedCursor = 0;
    // Lines hold copies of the positions, so RefineEdgePoints can move them without disturbing the
    // cloud or its grid.
    const auto copyOf = [](Cloud& line, const CurvPoint& p) { line.CreatePoint(p.x, p.y, p.z); };
    while (CurvPoint* seed = FindSeedPoint(candidates, r)) {
        seed->state = StateSeed;
        std::vector<const CurvPoint*> forward{seed}, backward;
        const CurvPoint* firstStep = nullptr;
        const CurvPoint* previous = seed;
        // Without a previous point the step leaves the seed's other neighbours free, apart from
        // those in the corridor to the new point. The backward walk needs them to start.
        CurvPoint* t = NextEdgePoint(r, nullptr, seed);
        while (t) {
            t->state = StateLine;
            forward.push_back(t);
            if (forward.size() == 2)
                firstStep = t;
            CurvPoint* next = NextEdgePoint(r, previous, t);
            previous = t;
            t = next;
        }
        // Passing the first forward step as the previous point makes the walk set off the other
        // way: with the seed at x = 0 and that step at x = 1 the reference direction is (-1, 0,
        // 0).
        t = NextEdgePoint(r, firstStep, seed);
        previous = seed;
        while (t) {
            t->state = StateLine;
            backward.push_back(t);
            CurvPoint* next = NextEdgePoint(r, previous, t);
            previous = t;
            t = next;
        }
        // From the far end of the forward walk through the seed to the far
        // end of the backward walk.
        auto line = std::make_unique<Cloud>(true);
        // With forward S, A, B and backward C, D the line becomes B, A, S, C, D. The seed S is in
        // the forward list only and so appears once.
        for (auto it = forward.rbegin(); it != forward.rend(); ++it)
            copyOf(*line, **it);
        for (const CurvPoint* p : backward)
            copyOf(*line, *p);
        line->ComputeBoundingBox();
        m_EdgeLines.push_back(std::move(line));
    }
    // The candidates belong to the caller and may end with its scope, so the pointer must not
    // outlive the growing.
    m_pCandidates = nullptr;
}

CurvPoint* CORVASharpEdgeDetection::FindSeedPoint(Cloud& candidates, float r)
{
    std::vector<CurvPoint*>& list = candidates.m_vPoints;
    // States only leave -1 while lines grow: the candidates before the
    // cursor stay taken.
    size_t i = &candidates == m_pCandidates ? m_nSeedCursor : 0;
    std::vector<CurvPoint*> near;
    for (; i < list.size(); ++i) {
        CurvPoint* s = list[i];
        if (s->state != StateFree)
            continue;
        near.clear();
        Search(candidates, s->x, s->y, s->z, r, near);
        // The seed is the strongest free candidate near s, not necessarily s itself. The cursor
        // therefore stays on s instead of moving past it, as s may still be free and lead to
        // another line.
        if (CurvPoint* best = BestUnusedPoint(near)) {
            if (&candidates == m_pCandidates)
                m_nSeedCursor = i;
            return best;
        }
        // No line can start around s, so it is taken out and not searched again.
        s->state = StateIsolated;
    }
    if (&candidates == m_pCandidates)
        m_nSeedCursor = list.size();
    return nullptr;
}

CurvPoint* CORVASharpEdgeDetection::BestUnusedPoint(const std::vector<CurvPoint*>& records) const
{
    int free = 0;
    CurvPoint* best = nullptr;
    float bestValue = 0.0f;
    for (CurvPoint* q : records) {
        if (q->state != StateFree)
            continue;
        ++free;
        if (q->curvature > bestValue) {
            bestValue = q->curvature;
            best = q;
        }
    }
    return free >= 2 ? best : nullptr;
}

CurvPoint* CORVASharpEdgeDetection::NextEdgePoint(float r, const CurvPoint* previous, CurvPoint* current)
{
    Cloud* candidates = m_pCandidates;
    if (!candidates)
        return nullptr;
    std::vector<CurvPoint*> near;
    Search(*candidates, current->x, current->y, current->z, r, near);
    // Chosen before anything is marked, because the marking below takes away the free state that
    // the choice depends on.
    CurvPoint* next = ChooseNextPoint(previous, current, near, r);
    if (next) {
        MarkCorridor(candidates->GetHashGrid(), *current, *next, r);
        // Once the walk has a direction, everything left around the current point is used up, so
        // that no second line grows beside this one. This also marks the chosen point, which the
        // caller then sets to StateLine.
        if (previous)
            for (CurvPoint* q : near)
                if (q->state == StateFree)
                    q->state = StateConsumed;
    }
    return next;
}

CurvPoint* CORVASharpEdgeDetection::ChooseNextPoint(const CurvPoint* previous, const CurvPoint* current,
                                                    const std::vector<CurvPoint*>& neighbours, float r)
{
    float c[3] = {0.0f, 0.0f, 0.0f};
    if (previous) {
        c[0] = current->x - previous->x;
        c[1] = current->y - previous->y;
        c[2] = current->z - previous->z;
    }
    float d[3] = {0.0f, 0.0f, 0.0f};
    bool directed = false;
    float p1[3], n1[3], p2[3], n2[3];
    if (FindTwoPlanes(*current, r, p1, n1, p2, n2) == 0) {
        // The edge runs along both surfaces, so its direction is the cross product of their
        // normals: (0,0,1) and (1,0,0) give (0,1,0). Its sign is arbitrary and is turned to agree
        // with the last step; at the seed, where c is zero, it stays as computed.
        m_RegMath.CrossProduct(n1, n2, d);
        if (m_RegMath.DotProduct(d, c) < 0.0f)
            for (float& v : d)
                v = -v;
        m_RegMath.Normalize(d);
        directed = true;
    } else if (previous) {
        // Without two planes the walk goes straight on. At a seed there is no last step either,
        // and curvature alone decides.
        d[0] = c[0];
        d[1] = c[1];
        d[2] = c[2];
        m_RegMath.Normalize(d);
        directed = true;
    }

    float lo = 0.0f, hi = 0.0f;
    bool any = false;
    for (const CurvPoint* q : neighbours) {
        if (q->state != StateFree || q == current)
            continue;
        // The spread of the free neighbours' curvatures brings the direction term to the same
        // scale as the curvature term, so the weights hold for any unit of curvature.
        lo = any ? std::min(lo, q->curvature) : q->curvature;
        hi = std::max(hi, q->curvature);
        any = true;
    }
    if (!any)
        return nullptr;

    CurvPoint* best = nullptr;
    double bestScore = -1.0;
    for (CurvPoint* q : neighbours) {
        if (q->state != StateFree || q == current)
            continue;
        float b[3] = {q->x - current->x, q->y - current->y, q->z - current->z};
        m_RegMath.Normalize(b);
        double h = 0.0;
        if (directed) {
            // Clamped: a rounded cosine just above 1 is the best-aligned step.
            const float a = std::acos(std::clamp(m_RegMath.DotProduct(d, b), -1.0f, 1.0f));
            if (a > RightAngle)
                continue;
            // The factor falls from 1 straight ahead to 0.5 at a right angle. With curvatures from
            // 0.2 to 0.6, a point of 0.2 straight ahead scores 0.04 + 0.32 = 0.36 and one of 0.6
            // at 80° about 0.12 + 0.18 = 0.30, so the aligned one wins.
            h = (1.0 - static_cast<double>(a) / std::numbers::pi) * (static_cast<double>(hi) - lo);
        }
        const double score = static_cast<double>(q->curvature) * CurvatureWeight + h * DirectionWeight;
        if (score > bestScore) {
            bestScore = score;
            best = q;
        }
    }
    return best;
}

// Picks the two neighbours whose normals differ most and returns each as a plane of point and
// normal. At a right-angled edge two points of one face have a dot product near 1 and points of
// different faces one near 0, so the pair spans the edge. All pairs are compared, so the cost
// grows with the square of the neighbour count.
int CORVASharpEdgeDetection::FindTwoPlanes(const CurvPoint& p, float r, float position1[3], float normal1[3],
                                           float position2[3], float normal2[3])
{
    std::vector<CurvPoint*> near;
    Search(*m_pCloud, p.x, p.y, p.z, r, near);
    if (near.size() < 3)
        return -1;
    // A point without a normal gives no side to turn the others toward.
    if (HasNormal(p))
        for (CurvPoint* q : near)
            if (HasNormal(*q) && q->nx * p.nx + q->ny * p.ny + q->nz * p.nz < 0.0f) {
                // Changed in the cloud's own record. Without a common side, two points of one face
                // with opposite normals would give -1 and pass for the sharpest pair.
                q->nx = -q->nx;
                q->ny = -q->ny;
                q->nz = -q->nz;
            }
    const CurvPoint* first = nullptr;
    const CurvPoint* second = nullptr;
    // Above any dot product of unit normals, so the first pair is accepted.
    float best = 10.0f;
    for (size_t i = 0; i < near.size(); ++i) {
        const CurvPoint& a = *near[i];
        if (!HasNormal(a))
            continue;
        for (size_t j = i + 1; j < near.size(); ++j) {
            const CurvPoint& b = *near[j];
            if (!HasNormal(b))
                continue;
            const float dot = a.nx * b.nx + a.ny * b.ny + a.nz * b.nz;
            if (dot < best) {
                best = dot;
                first = &a;
                second = &b;
            }
        }
    }
    if (!first)
        return -1;
    Position(*first, position1);
    Position(*second, position2);
    normal1[0] = first->nx;
    normal1[1] = first->ny;
    normal1[2] = first->nz;
    normal2[0] = second->nx;
    normal2[1] = second->ny;
    normal2[2] = second->nz;
    return 0;
}

// Consumes the free records within r of the segment from a to b, so that points passed over by a
// step start no line of their own.
void CORVASharpEdgeDetection::MarkCorridor(const Grid* grid, const CurvPoint& a, const CurvPoint& b, float r)
{
    if (!grid) {
        orvena::platform::Ui().Message(NoGridMessage);
        return;
    }
    const float u[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
    const float uu = u[0] * u[0] + u[1] * u[1] + u[2] * u[2];
    // Radius of the sphere around the midpoint that just encloses the corridor: for a length of 6
    // and r = 4 it is sqrt(9 + 16) = 5, the distance to the rim of either end.
    const float reach = std::sqrt(uu / 4.0f + r * r);
    std::vector<CurvPoint*> near;
    grid->CollectPointsInBox((a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f, (a.z + b.z) / 2.0f, near, reach);
    for (CurvPoint* q : near) {
        if (q->state != StateFree)
            continue;
        const float e[3] = {q->x - a.x, q->y - a.y, q->z - a.z};
        const float ue = u[0] * e[0] + u[1] * e[1] + u[2] * e[2];
        const float t = ue / uu;
        // Both ends are excluded, which leaves b free for the caller to mark. The negated form
        // also skips the NaN that arises when a and b coincide.
        if (!(t > 0.0f && t < 1.0f))
            continue;
        const double td = t;
        // This is |e - t·u| multiplied out. For a at the origin, b = (6,0,0) and q = (3,2,0), t is
        // 0.5 and the root of 9 - 18 + 13 is 2.
        const double distance =
            std::sqrt(td * td * uu - 2.0 * td * ue + double(e[0]) * e[0] + double(e[1]) * e[1] + double(e[2]) * e[2]);
        if (distance <= r)
            q->state = StateConsumed;
    }
}

void CORVASharpEdgeDetection::MarkNeighbourhood(const Grid* grid, const CurvPoint& p, float r)
{
    if (!grid) {
        orvena::platform::Ui().Message(NoGridMessage);
        return;
    }
    std::vector<CurvPoint*> near;
    grid->CollectPointsInBox(p.x, p.y, p.z, near, r);
    for (CurvPoint* q : near)
        if (q->state == StateFree)
            q->state = StateConsumed;
}

float CORVASharpEdgeDetection::DistanceToSegment(const float a[3], const float b[3], const float q[3]) const
{
    float t = 0.0f, foot[3], d2 = 0.0f;
    m_RegMath.GetFootOnLine(q, a, b, t, foot, d2);
    // -1 is a marker, not a distance: the foot lies on or beyond an end of the segment. Callers
    // have to test for it before comparing.
    if (!(t > 0.0f && t < 1.0f))
        return -1.0f;
    return std::sqrt(d2);
}

void CORVASharpEdgeDetection::RefineEdgePoints(float r2)
{
    // GrowEdgeLines leaves this grid behind. Its absence is reported only when there are lines to
    // refine.
    if (!m_pCloud->GetHashGrid()) {
        if (!m_EdgeLines.empty())
            orvena::platform::Ui().Message(NoGridMessage);
        return;
    }
    // The line records carry a zero normal: FindTwoPlanes turns no normal
    // for them and only reads the curvature cloud, so the points of all
    // lines are independent of each other.
    std::vector<CurvPoint*> points;
    // One flat list divides the work evenly over the threads, however unequal the lines are in
    // length.
    for (const auto& line : m_EdgeLines)
        points.insert(points.end(), line->m_vPoints.begin(), line->m_vPoints.end());
    const auto n = static_cast<int64_t>(points.size());
    const int threads = std::max(orvena::objects::MeshLoopThreads(static_cast<size_t>(n)), 1);
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int64_t i = 0; i < n; ++i) {
        CurvPoint& p = *points[static_cast<size_t>(i)];
        float p1[3], n1[3], p2[3], n2[3];
        // A point without two planes keeps its grown position, as does one whose planes do not
        // intersect cleanly below.
        if (FindTwoPlanes(p, r2, p1, n1, p2, n2) != 0)
            continue;
        float d[3];
        m_RegMath.CrossProduct(n1, n2, d);
        m_RegMath.Normalize(d);
        const float at[3] = {p.x, p.y, p.z};
        float x[3];
        // The third plane passes through the point across the edge, so the point moves onto the
        // edge but not along it. With the planes z = 0 and x = 0 the point (0.1, 2, 0.05) goes to
        // (0, 2, 0).
        if (IntersectPlanes(p1, n1, p2, n2, at, d, x) == 0) {
            p.x = x[0];
            p.y = x[1];
            p.z = x[2];
        }
    }
    for (const auto& line : m_EdgeLines)
        line->ComputeBoundingBox();
}

// Finds the common point of the two surface planes and the plane through p with normal d. On -1 x
// is untouched, so the caller can keep its old position.
int CORVASharpEdgeDetection::IntersectPlanes(const float p1[3], const float n1[3], const float p2[3], const float n2[3],
                                             const float p[3], const float d[3], float x[3]) const
{
    const double dot = double(n1[0]) * n2[0] + double(n1[1]) * n2[1] + double(n1[2]) * n2[2];
    // The absolute value also catches normals that point in opposite directions, whose planes are
    // just as parallel.
    if (std::fabs(dot) > ParallelLimit)
        return -1;
    float line[3];
    m_RegMath.CrossProduct(n1, n2, line);
    m_RegMath.Normalize(line);
    if (std::fabs(m_RegMath.DotProduct(line, d)) < AlongLimit)
        return -1;
    // Rows N1, N2, d in column-major order.
    float a[9] = {n1[0], n2[0], d[0], n1[1], n2[1], d[1], n1[2], n2[2], d[2]};
    // Right-hand sides of N·x = N·P, one for each plane in the order of the rows.
    float b[3] = {m_RegMath.DotProduct(n1, p1), m_RegMath.DotProduct(n2, p2), m_RegMath.DotProduct(d, p)};
    const int three = 3, one = 1;
    int ipiv[3], info = 0;
    // Overwrites a with its LU factors, which sgetrs_ uses together with the pivots; a nonzero
    // info means that the system has no unique solution.
    sgetrf_(&three, &three, a, &three, ipiv, &info);
    if (info != 0)
        return -1;
    // The last argument is the length of the "N" string, which Fortran compilers expect as a
    // hidden parameter.
    sgetrs_("N", &three, &one, a, &three, ipiv, b, &three, &info, 1);
    if (info != 0 || !std::isfinite(b[0]) || !std::isfinite(b[1]) || !std::isfinite(b[2]))
        return -1;
    x[0] = b[0];
    x[1] = b[1];
    x[2] = b[2];
    return 0;
}
