/*
 * Computes the closed curve around the buccal area of a tooth shape mesh whose vertices lie on
 * meridians and rings. The public finders only settle two switches, closed mesh or not and molar
 * or front, and meet in FindReductionAreaVariant. That method works on an upright copy, lets
 * FindMeridianRange choose the side meridians a and e, has the area collected as four polylines
 * (sides A and B, K, bottom D) and joins them into a loop. Points tagged -1 are then smoothed, and
 * the loop returns to world coordinates to receive its grid coordinates on the original mesh.
 */
#include "restorations/crownbridge/CTovak_FindRedArea.h"

#include <cmath>

#include "core/CCalcFitPlane.h"
#include "core/CORVAMonitor.h"
#include "mesh/resolution/CORVASmoother.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "restorations/crownbridge/CTovak_Tools.h"

namespace {

// The finder's pi, as a float.
constexpr float Pi = 3.1415927f;

// Meridian of a range walk: (x + i) mod M for a non-negative x.
int WrapMeridian(int m, int M)
{
    // In C++ the remainder of a negative number is not positive, so a walk below meridian 0 needs
    // the correction: m = -1 with M = 36 gives -1 and then 35.
    const int r = m % M;
    return r < 0 ? r + M : r;
}

// Number of steps c of the walk from x to y, both ends included.
int RangeSteps(int x, int y, int M) { return x <= y ? y - x : M - x + y; }

// Appends points [from, to] of L (to may be below from: nothing).
void AppendRange(const CObjPtCloud& L, int from, int to, CObjPtCloud& out)
{
    for (int i = from; i <= to; ++i)
        out.AddPoint(L.m_vPoints[i]);
}

}   // namespace

CTovak_FindRedArea::CTovak_FindRedArea() = default;

CTovak_FindRedArea::~CTovak_FindRedArea() = default;

// ---- finders ----------------------------------------------------------------

int CTovak_FindRedArea::FindReductionAreaFront(CObjTriMesh& S, const float* b, const float* u, float h, float v,
                                               CObjPtCloud& C)
{
    CTovak_Tools tools;
    // Only the result 1 takes the pontic way; any other value is handled as a stump.
    if (tools.IsClosedShapeMesh(S) == 1)
        return FindReductionAreaFrontPontic(S, b, u, h, v, C);
    return FindReductionAreaFrontStump(S, b, u, h, v, C);
}

int CTovak_FindRedArea::FindReductionAreaMolar(CObjTriMesh& S, const float* b, const float* u, float h, float v,
                                               CObjPtCloud& C)
{
    CTovak_Tools tools;
    if (tools.IsClosedShapeMesh(S) == 1)
        return FindReductionAreaMolarPontic(S, b, u, h, v, C);
    return FindReductionAreaMolarStump(S, b, u, h, v, C);
}

int CTovak_FindRedArea::FindReductionAreaFrontStump(CObjTriMesh& S, const float* b, const float* u, float h, float v,
                                                    CObjPtCloud& C)
{
    return FindReductionAreaVariant(S, b, u, h, v, 0, false, "Find reduction area front", C);
}

int CTovak_FindRedArea::FindReductionAreaFrontPontic(CObjTriMesh& S, const float* b, const float* u, float h, float v,
                                                     CObjPtCloud& C)
{
    return FindReductionAreaVariant(S, b, u, h, v, 1, false, "Find reduction area front pontic", C);
}

int CTovak_FindRedArea::FindReductionAreaMolarStump(CObjTriMesh& S, const float* b, const float* u, float h, float v,
                                                    CObjPtCloud& C)
{
    return FindReductionAreaVariant(S, b, u, h, v, 0, true, "Find reduction area molar", C);
}

int CTovak_FindRedArea::FindReductionAreaMolarPontic(CObjTriMesh& S, const float* b, const float* u, float h, float v,
                                                     CObjPtCloud& C)
{
    return FindReductionAreaVariant(S, b, u, h, v, 1, true, "Find reduction area molar pontic", C);
}

int CTovak_FindRedArea::FindReductionAreaVariant(CObjTriMesh& S, const float* b, const float* u, float h, float v,
                                                 int closed, bool molar, const char* timerLabel, CObjPtCloud& C)
{
    // A failed finder reports no time: every failure cancels the timer.
    ScopedStopwatch timer(m_pMonitor, timerLabel);
    // Vertex 0 is read as the apex below without another check, so an empty mesh has to leave
    // here.
    if (S.GetNumPoints() == 0 || CTovak_Tools::GetMeridianCount(S) == 0) {
        timer.Cancel();
        return -1;
    }
    // The horizontal angle becomes a sine because it is compared with the z part of unit normals:
    // h = 30 gives s = 0.5, which admits normals tilted less than 30 degrees from the horizontal.
    // The vertical angle stays an angle, in radians, for comparison with AngleBetweenVectors.
    const float s = std::sin(h * Pi / 180.0f);
    const float vr = v * Pi / 180.0f;

    // Local frame: apex at the origin, occlusal direction along +z.
    const CORVAPt& apex = S.m_vPoints[0];
    const float apexPos[3] = {apex.x, apex.y, apex.z};
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const float zAxis[3] = {0.0f, 0.0f, 1.0f};
    float R[9], t[3];
    m_MathCore.ComputeAlignmentTransform(apexPos, origin, u, zAxis, R, t, false);
    CObjTriMesh local;
    CORVAMeshFunc meshFunc;
    meshFunc.TransformCopyParallel(S, local, R, t);
    // The steps below take the meridian count from the local copy, so it must carry the same
    // raster word as S.
    local.m_nScanGridSize = S.m_nScanGridSize;
    float localBuccal[3];
    // A direction is only rotated, so the zero vector stands in the place of the translation t.
    m_MathCore.TransformPoint(b, localBuccal, R, origin);

    int a = 0, e = 0;
    CObjPtCloud A, B, K, D;
    // The range comes first because it fills a and e for the collection. It judges walls by its
    // own fixed threshold, not by s: with h = 30 a wall at |nz| = 0.6 counts for the range but is
    // no wall for the collection, which can therefore still fail.
    const int collected = FindMeridianRange(local, localBuccal, vr, MeridianRangeWallThreshold, closed, a, e) == 0 &&
                          (molar ? CollectMolarArea(local, a, e, s, closed, A, B, K, D)
                                 : CollectFrontArea(local, a, e, s, closed, A, B, K, D)) == 0;
    if (!collected) {
        timer.Cancel();
        return -1;
    }

    // Marking: the wall ends of the side meridians, the top (and on a pontic
    // the bottom) of the area are smoothed; the stump's margin ring stays.
    for (CObjPtCloud* side : {&A, &B}) {
        // With n = 40 this marks the indices 0 to 9 and, on a pontic, 31 to 39. The marking has to
        // precede the assembly, since the smoothing finds the marks in C.
        const int n = side->GetNumPoints();
        for (int i = 0; i < n; ++i)
            if (i < 10 || (closed && i > n - 10))
                side->m_vPoints[i].tag = -1;
    }
    for (CORVAPt& p : K.m_vPoints)
        p.tag = -1;
    if (closed)
        for (CORVAPt& p : D.m_vPoints)
            p.tag = -1;

    // Assembly: down meridian a, along the bottom, up meridian e, back across
    // the top (molars) or the opposite side (front teeth).
    AppendRange(A, 1, A.GetNumPoints() - 2, C);
    // D begins with the last point of A and ends with the last point of B, as they come from the
    // same meridians. The sides are therefore added without their end points, which would
    // otherwise occur twice in the loop.
    AppendRange(D, 0, D.GetNumPoints() - 1, C);
    for (int i = B.GetNumPoints() - 2; i >= 1; --i)
        C.AddPoint(B.m_vPoints[i]);
    // The loop has arrived at meridian e here and must return to a. The molar K was collected from
    // a to e and is read backwards; the front K already runs from e to a.
    if (molar)
        for (int i = K.GetNumPoints() - 1; i >= 0; --i)
            C.AddPoint(K.m_vPoints[i]);
    else
        AppendRange(K, 0, K.GetNumPoints() - 1, C);

    // The order is fixed: the smoothing overwrites normals, and the grid coordinates are stored in
    // those same slots, so they come last. They refer to the untransformed S, which requires C in
    // world coordinates by then.
    SmoothTransitionCurve(C);
    CORVAPtCloudFunc cloudFunc;
    cloudFunc.TransformCloudInverse(C, C, R, t);
    if (AssignGridCoordinates(S, C, closed) != 0) {
        timer.Cancel();
        return -1;
    }
    timer.Stop();
    return 0;
}

// ---- steps ------------------------------------------------------------------

int CTovak_FindRedArea::GetMeridianOutwardDirection(CObjPtCloud& L, float* out)
{
    // The outward direction is the horizontal line within the plane fitted through the meridian: z
    // cross plane normal. The fit leaves its sign open, so it is turned to agree with the
    // horizontal way from point 0 to point 3, hence the minimum of four points. For a plane normal
    // (0, 1, 0) the product is (-1, 0, 0), and it is flipped if point 3 lies towards +x. L must be
    // in the local frame.
    if (L.GetNumPoints() < 4)
        return -1;
    float cloudCentre[3], centre[3], np[3] = {0.0f, 0.0f, 1.0f};
    L.GetCenter(cloudCentre);
    CCalcFitPlane fit;
    if (fit.FitPlane(L.m_vPoints, cloudCentre, centre, np) != 0)
        return -1;
    const float zAxis[3] = {0.0f, 0.0f, 1.0f};
    m_MathCore.CrossProduct(zAxis, np, out);
    const CORVAPt& p0 = L.m_vPoints[0];
    const CORVAPt& p3 = L.m_vPoints[3];
    float dx = p3.x - p0.x, dy = p3.y - p0.y, dz = 0.0f;
    m_MathCore.Normalize(dx, dy, dz);
    if (out[0] * dx + out[1] * dy < 0.0f) {
        out[0] = -out[0];
        out[1] = -out[1];
        out[2] = -out[2];
    }
    return 0;
}

// A point belongs to the wall if its normal is nearly horizontal and also leans outward; the
// second test excludes steep places that face the tooth's inside. Fails if no point qualifies, so
// a successful R holds at least one point.
int CTovak_FindRedArea::FindWallRun(CObjPtCloud& L, float s, CObjPtCloud& R)
{
    float o[3];
    if (GetMeridianOutwardDirection(L, o) != 0)
        return -1;
    int bestStart = -1, bestLength = 0;
    int runStart = -1;
    const int n = L.GetNumPoints();
    // The extra pass at i = n never qualifies and so closes a run that reaches the last point.
    // With n = 15 and runs 3 to 7 and 10 to 14, the second closes at i = 15; its length 5 is not
    // greater than the first's, so the start stays 3.
    for (int i = 0; i <= n; ++i) {
        bool qualifies = false;
        if (i < n) {
            const CORVAPt& p = L.m_vPoints[i];
            qualifies = std::fabs(p.nz) < s && o[0] * p.nx + o[1] * p.ny + o[2] * p.nz > 0.0f;
        }
        if (qualifies && runStart < 0)
            runStart = i;
        if (!qualifies && runStart >= 0) {
            if (i - runStart > bestLength) {
                bestStart = runStart;
                bestLength = i - runStart;
            }
            runStart = -1;
        }
    }
    if (bestStart < 0)
        return -1;
    R.Clear();
    AppendRange(L, bestStart, bestStart + bestLength - 1, R);
    R.m_nScanGridSize = bestStart;
    return 0;
}

// Sums the normals without their z parts. Dividing by the count is unnecessary, because
// normalizing removes the length anyway.
int CTovak_FindRedArea::GetMeanHorizontalNormal(CObjPtCloud& cloud, float* out)
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
    for (const CORVAPt& p : cloud.m_vPoints) {
        x += p.nx;
        y += p.ny;
    }
    m_MathCore.Normalize(x, y, z);
    out[0] = x;
    out[1] = y;
    out[2] = z;
    return 0;
}

// On a closed mesh the area ends with the wall run; on a stump it continues to the end of the
// polyline, whatever the normals there. For 40 points and a run from 12 to 30 the range is 12 to
// 30 on a pontic, 12 to 39 on a stump.
int CTovak_FindRedArea::GetWallRunRange(CObjPtCloud& L, float s, int closed, int& first, int& last)
{
    CObjPtCloud run;
    if (FindWallRun(L, s, run) != 0)
        return -1;
    first = run.m_nScanGridSize;
    last = closed ? first + run.GetNumPoints() - 1 : L.GetNumPoints() - 1;
    return 0;
}

// Takes the meridian m0 whose wall faces the buccal direction best, then walks from it both ways.
// The results a and e are the first meridians beyond the limit, not the last ones within it.
int CTovak_FindRedArea::FindMeridianRange(CObjTriMesh& localShape, const float* localBuccal, float vr,
                                          float wallThreshold, int closed, int& a, int& e)
{
    const int M = CTovak_Tools::GetMeridianCount(localShape);
    // A single meridian has no neighbours to bound the range with.
    if (M < 2)
        return -1;
    CTovak_Tools tools;
    CObjPtCloud L, run;
    // The angle of meridian m's wall to the buccal direction; -1 without a
    // polyline, -2 without a wall run.
    auto wallAngle = [&](int m, float& angle) {
        L.Clear();
        if (tools.GetMeshMeridian(localShape, m, L, closed) != 0)
            return -1;
        if (FindWallRun(L, wallThreshold, run) != 0)
            return -2;
        float w[3];
        GetMeanHorizontalNormal(run, w);
        angle = m_MathCore.AngleBetweenVectors(w, localBuccal);
        return 0;
    };

    int m0 = -1;
    float best = Pi;
    for (int m = 0; m < M; ++m) {
        float angle = 0.0f;
        if (wallAngle(m, angle) == 0 && angle < best) {
            best = angle;
            m0 = m;
        }
    }
    if (m0 < 0)
        return -1;

    // Walk away from m0 to the first meridian whose wall faces beyond vr.
    auto walk = [&](int direction, int fallback) {
        // A meridian without a wall run (-2) is passed over, while one without a polyline (-1)
        // ends the walk like an angle beyond vr. Stopping at k = M - 1 keeps the walk from
        // returning to m0.
        for (int k = 1; k < M; ++k) {
            const int m = WrapMeridian(m0 + direction * k, M);
            float angle = 0.0f;
            const int state = wallAngle(m, angle);
            if (state == -1 || (state == 0 && angle > vr))
                return m;
        }
        return fallback;
    };
    a = walk(-1, WrapMeridian(m0 + 1, M));
    e = walk(+1, WrapMeridian(m0 - 1, M));
    return 0;
}

// Visits the meridians from a upwards to e, across the seam if needed. Each gives one point to K
// and one to D, so both run from a to e with equal lengths; a single meridian without a wall run
// makes the whole collection fail.
int CTovak_FindRedArea::CollectMolarArea(CObjTriMesh& localShape, int a, int e, float s, int closed, CObjPtCloud& A,
                                         CObjPtCloud& B, CObjPtCloud& K, CObjPtCloud& D)
{
    const int M = CTovak_Tools::GetMeridianCount(localShape);
    if (M == 0)
        return -1;
    CTovak_Tools tools;
    CObjPtCloud L;
    // With M = 36, a = 33 and e = 7 there are 36 - 33 + 7 = 10 steps, thus eleven meridians: 33 to
    // 35 and 0 to 7.
    const int steps = RangeSteps(a, e, M);
    for (int i = 0; i <= steps; ++i) {
        const int m = (a + i) % M;
        L.Clear();
        int f = 0, g = 0;
        if (tools.GetMeshMeridian(localShape, m, L, closed) != 0 || GetWallRunRange(L, s, closed, f, g) != 0)
            return -1;
        K.AddPoint(L.m_vPoints[f]);
        D.AddPoint(L.m_vPoints[g]);
        // Two separate tests, so that a range of one meridian (a equal to e) fills both A and B.
        if (m == a)
            AppendRange(L, f, g, A);
        if (m == e)
            AppendRange(L, f, g, B);
    }
    return 0;
}

// Searches in polyline order and returns an index into the cloud. A point exactly on the plane
// does not count as behind it.
int CTovak_FindRedArea::FindFirstPointBehindPlane(CObjPtCloud& cloud, const float* planePoint, const float* planeNormal)
{
    for (int j = 0; j < cloud.GetNumPoints(); ++j) {
        const CORVAPt& p = cloud.m_vPoints[j];
        const float pos[3] = {p.x, p.y, p.z};
        if (m_MathCore.SignedDistancePointPlane(pos, planePoint, planeNormal) < 0.0f)
            return j;
    }
    return -1;
}

int CTovak_FindRedArea::CollectFrontArea(CObjTriMesh& localShape, int a, int e, float s, int closed, CObjPtCloud& A,
                                         CObjPtCloud& B, CObjPtCloud& K, CObjPtCloud& D)
{
    // The side meridians and the bottom as for molars; the top is replaced by
    // the cut of the opposite arc below.
    CObjPtCloud top;
    if (CollectMolarArea(localShape, a, e, s, closed, A, B, top, D) != 0)
        return -1;
    if (A.GetNumPoints() == 0 || B.GetNumPoints() == 0)
        return -1;

    // Cutting plane through the wall starts of the two side meridians.
    const CORVAPt& A0 = A.m_vPoints[0];
    const CORVAPt& B0 = B.m_vPoints[0];
    const float c[3] = {(A0.x + B0.x) / 2.0f, (A0.y + B0.y) / 2.0f, (A0.z + B0.z) / 2.0f};
    // The plane contains the line from A0 to B0 and the mean surface normal there. The order of
    // the two points decides which side counts as behind: d = (0, -1, 0) and nm = (1, 0, 0) give
    // np = (0, 0, 1), so points below c are behind; exchanging A0 and B0 would reverse this.
    float d[3] = {B0.x - A0.x, B0.y - A0.y, B0.z - A0.z};
    m_MathCore.Normalize(d[0], d[1], d[2]);
    float nm[3] = {(A0.nx + B0.nx) / 2.0f, (A0.ny + B0.ny) / 2.0f, (A0.nz + B0.nz) / 2.0f};
    m_MathCore.Normalize(nm[0], nm[1], nm[2]);
    float np[3];
    m_MathCore.CrossProduct(d, nm, np);
    m_MathCore.Normalize(np[0], np[1], np[2]);

    const int M = CTovak_Tools::GetMeridianCount(localShape);
    CTovak_Tools tools;
    CObjPtCloud L;
    // The complementary arc, with both side meridians included again: for a = 33, e = 7 it has 26
    // steps. Starting at e makes K continue where side B ends in the loop.
    const int steps = RangeSteps(e, a, M);
    for (int i = 0; i <= steps; ++i) {
        L.Clear();
        if (tools.GetMeshMeridian(localShape, (e + i) % M, L, closed) != 0)
            return -1;
        // A meridian that never gets behind the plane leaves a gap in the curve, so the area is
        // given up.
        const int j = FindFirstPointBehindPlane(L, c, np);
        if (j < 0)
            return -1;
        K.AddPoint(L.m_vPoints[j]);
    }
    return 0;
}

// Filters the whole curve, median before mean so that a single outlier is not first spread over
// its neighbours, and then takes over only the marked points. Unmarked points still influence
// their neighbours.
int CTovak_FindRedArea::SmoothTransitionCurve(CObjPtCloud& C)
{
    constexpr int Median = 0;
    constexpr int Mean = 1;
    CObjPtCloud median, mean;
    CORVASmoother smoother;
    smoother.SmoothPolyline(C, Median, 2, 1, median, 1, -1.0f);
    // Results are matched to C by index. If a filter returns another number of points, C stays as
    // it was, and the return value is still 0.
    if (median.GetNumPoints() != C.GetNumPoints())
        return 0;
    smoother.SmoothPolyline(median, Mean, 2, 1, mean, 3, -1.0f);
    if (mean.GetNumPoints() != C.GetNumPoints())
        return 0;
    for (int i = 0; i < C.GetNumPoints(); ++i) {
        CORVAPt& p = C.m_vPoints[i];
        // The tag is not reset, so smoothed points remain distinguishable from unchanged ones.
        if (p.tag != -1)
            continue;
        const CORVAPt& q = mean.m_vPoints[i];
        p.x = q.x, p.y = q.y, p.z = q.z;
        p.nx = q.nx, p.ny = q.ny, p.nz = q.nz;
    }
    return 0;
}

int CTovak_FindRedArea::RoundToNearest(float x)
{
    const int i = static_cast<int>(x);
    if (x > 0.0f)
        return x - static_cast<float>(i) >= 0.5f ? i + 1 : i;
    return x - static_cast<float>(i) <= -0.5f ? i - 1 : i;
}
