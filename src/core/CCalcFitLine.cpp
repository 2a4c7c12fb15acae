/*
 * Fits a line, a line segment or three principal axes to points. A fit first settles the centre,
 * then has CCalcFitPlane sum the scatter about it, then passes the sums to InertiaAxes, whose last
 * column is the line direction. The variants differ in how the points are stored and where the
 * centre comes from. The segment forms turn the fitted line into two points and let TrimLine move
 * them to the ends, so a failed fit leaves the caller's end points alone.
 */
#include "core/CCalcFitLine.h"

#include <algorithm>
#include <cmath>

#include "core/CCalcFitPlane.h"
#include "core/CFitMath.h"
#include "core/CORVAPoint.h"
#include "core/CORVAPt.h"
#include "core/Lapack.h"

namespace {

// Left singular vectors of the inertia matrix built from a moment matrix
// (upper triangle: 0 Sxx, 3 Sxy, 4 Syy, 6 Sxz, 7 Syz, 8 Szz), column by
// column in order of decreasing singular value. 0, or -1 when the sums are
// not finite or LAPACK fails.
int InertiaAxes(const float* M, float* U)
{
    // Only the upper triangle of M is read, so the zeros SumMoments leaves below it do not matter.
    // Points at x = -1, 0 and 1 on the x axis give Sxx = 2 and J = diag(0, 2, 2); the singular
    // value 0 comes last, so U[6..8] is plus or minus the x axis.
    const float sxx = M[0], sxy = M[3], syy = M[4], sxz = M[6], syz = M[7], szz = M[8];
    float J[9] = {syy + szz, -sxy, -sxz, -sxy, sxx + szz, -syz, -sxz, -syz, sxx + syy};
    for (float v : J)
        if (!std::isfinite(v))
            return -1;
    // J is symmetric, so LAPACK's column order reads the same matrix as the rows written above.
    // The 100 floats of work exceed the 15 that sgesvd needs at least for a 3x3 matrix.
    const int three = 3, lwork = 100;
    int info = 0;
    float s[3], vt[9], work[100], u[9];
    sgesvd_("A", "N", &three, &three, J, &three, s, u, &three, vt, &three, work, &lwork, &info, 1, 1);
    if (info != 0)
        return -1;
    for (float v : u)
        if (!std::isfinite(v))
            return -1;
    // The caller's array is touched only after the last check, so a failure leaves it as it was.
    std::copy(u, u + 9, U);
    return 0;
}

// Algorithm shared by both trim forms: project every point onto the line
// through the two given points and keep the feet of the extreme parameters.
// The pass compares the parameters alone, worked out as the projection works
// them out; the two feet are projected once at the end.
template <class Get>
void TrimLine(const CFitMath& fitMath, size_t n, const Get& get, float* first, float* second)
{
    if (n == 0)
        return;
    const float a[3] = {first[0], first[1], first[2]};
    const float b[3] = {second[0], second[1], second[2]};
    const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float uu = u[0] * u[0] + u[1] * u[1] + u[2] * u[2];
    // When the two given points coincide, uu is 0 and no parameter is computed: t stays 0
    // throughout and point 0 supplies both ends.
    const bool along = uu > 0.0f;
    float tMin = 0.0f, tMax = 0.0f;
    size_t iMin = 0, iMax = 0;
    // Point 0 seeds both extremes, so their initial zeros never compete with a real parameter.
    // Parameters 2, -1, 5, -1 end with iMin = 1 and iMax = 2.
    for (size_t i = 0; i < n; ++i) {
        float p[3];
        get(i, p);
        float t = 0.0f;
        if (along)
            t = CFitMath::LineParameter(p, a, u, uu);
        // Strict comparisons: the earliest point wins ties.
        if (i == 0 || t < tMin) {
            tMin = t;
            iMin = i;
        }
        if (i == 0 || t > tMax) {
            tMax = t;
            iMax = i;
        }
    }
    float p[3], t, d2, footMin[3], footMax[3];
    get(iMin, p);
    fitMath.ProjectPointOnLine(p, a, b, &t, footMin, &d2);
    get(iMax, p);
    fitMath.ProjectPointOnLine(p, a, b, &t, footMax, &d2);
    std::copy(footMin, footMin + 3, first);
    std::copy(footMax, footMax + 3, second);
}

auto ListPoint(const std::vector<CORVAPoint*>& points)
{
    return [&points](size_t i, float* p) {
        p[0] = points[i]->x;
        p[1] = points[i]->y;
        p[2] = points[i]->z;
    };
}

auto RecordPoint(const std::vector<CORVAPt>& points)
{
    return [&points](size_t i, float* p) {
        p[0] = points[i].x;
        p[1] = points[i].y;
        p[2] = points[i].z;
    };
}

}   // namespace

CCalcFitLine::CCalcFitLine() {}

CCalcFitLine::~CCalcFitLine() {}

// ---- point lists ---------------------------------------------------------------

int CCalcFitLine::FitLineToPointList(const std::vector<CORVAPoint*>& points, float* centre, float* direction)
{
    if (points.size() < 2)
        return -1;
    // The centre is written before the decomposition can fail, so a failure there leaves a new
    // centre beside an old direction.
    ComputeCentroid(points, centre);
    float M[9], U[9];
    CCalcFitPlane::SumMoments(points, centre, M);
    if (InertiaAxes(M, U) != 0)
        return -1;
    std::copy(U + 6, U + 9, direction);
    return 0;
}

void CCalcFitLine::ComputeCentroid(const std::vector<CORVAPoint*>& points, float* centre) const
{
    CCalcFitPlane plane;
    plane.ComputeCentroid(points, centre);
}

// ---- forms of CObjPointCloud ---------------------------------------------------

int CCalcFitLine::FitLineToObjPointCloud(const std::vector<CORVAPoint*>& points, float* centre, float* direction)
{
    if (points.size() < 2)
        return -1;
    CCalcFitPlane::ComputeMean(points, centre);
    float M[9], U[9];
    CCalcFitPlane::SumMoments(points, centre, M);
    if (InertiaAxes(M, U) != 0)
        return -1;
    std::copy(U + 6, U + 9, direction);
    return 0;
}

int CCalcFitLine::FitLineSegmentToObjPointCloud(const std::vector<CORVAPoint*>& points, float* first, float* second)
{
    float c[3], u[3];
    if (FitLineToObjPointCloud(points, c, u) != 0)
        return -1;
    // The direction has unit length, so the trim parameter is a length measured from the centre.
    // Points at x = 2, 5 and 8 give centre 5 and end points 2 and 8, swapped if the decomposition
    // returns the direction as -x.
    for (int k = 0; k < 3; ++k) {
        first[k] = c[k];
        second[k] = c[k] + u[k];
    }
    TrimLineToObjPointCloud(points, first, second);
    return 0;
}

int CCalcFitLine::GetPrincipalAxesOfObjPointCloud(const std::vector<CORVAPoint*>& points, float* centre, float* axes)
{
    if (points.size() < 2)
        return -1;
    CCalcFitPlane::ComputeMean(points, centre);
    float M[9];
    CCalcFitPlane::SumMoments(points, centre, M);
    return InertiaAxes(M, axes);
}

void CCalcFitLine::TrimLineToObjPointCloud(const std::vector<CORVAPoint*>& points, float* first, float* second) const
{
    CFitMath fitMath;
    TrimLine(fitMath, points.size(), ListPoint(points), first, second);
}

// ---- forms of CObjPtCloud ------------------------------------------------------

int CCalcFitLine::FitLine(const std::vector<CORVAPt>& points, const float* cloudCentre, float* centre, float* direction)
{
    if (points.size() < 2)
        return -1;
    // The scatter is taken about the centre passed in, so the line runs through that point whether
    // or not it is the mean.
    std::copy(cloudCentre, cloudCentre + 3, centre);
    float M[9], U[9];
    CCalcFitPlane::SumMoments(points, centre, M);
    if (InertiaAxes(M, U) != 0)
        return -1;
    if (U[6] * U[6] + U[7] * U[7] + U[8] * U[8] < 0.5f)
        return -1;
    std::copy(U + 6, U + 9, direction);
    return 0;
}

int CCalcFitLine::FitLineSegment(const std::vector<CORVAPt>& points, const float* cloudCentre, float* first,
                                 float* second)
{
    float c[3], u[3];
    if (FitLine(points, cloudCentre, c, u) != 0)
        return -1;
    for (int k = 0; k < 3; ++k) {
        first[k] = c[k];
        second[k] = c[k] + u[k];
    }
    TrimLineToPtCloud(points, first, second);
    return 0;
}

int CCalcFitLine::GetPrincipalAxes(const std::vector<CORVAPt>& points, const float* cloudCentre, float* centre,
                                   float* axes)
{
    if (points.size() < 2)
        return -1;
    // As in FitLine, the axes belong to the given centre; the caller's array must hold nine
    // floats.
    std::copy(cloudCentre, cloudCentre + 3, centre);
    float M[9];
    CCalcFitPlane::SumMoments(points, centre, M);
    return InertiaAxes(M, axes);
}

void CCalcFitLine::TrimLineToPtCloud(const std::vector<CORVAPt>& points, float* first, float* second) const
{
    CFitMath fitMath;
    TrimLine(fitMath, points.size(), RecordPoint(points), first, second);
}
