/*
 * Fits least-squares planes to points and measures rectangles around them in the plane. Small
 * accessors hide how the points are stored, so one set of templates serves lists, packed arrays
 * and records, in float or double. A fit settles the centre, sums the scatter about it, mirrors
 * the sums into a full matrix and takes the last singular vector as the normal. The rectangle
 * methods start from a finished centre and normal and then move the centre to the rectangle's
 * middle. The nine-value moment layout is shared with the line fit, so a change to it affects both
 * classes.
 */
#include "core/CCalcFitPlane.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/CCalcFitLine.h"
#include "core/CMathFloatVector.h"
#include "core/CORVAPoint.h"
#include "core/CORVAPt.h"
#include "core/Lapack.h"

namespace {

// One degree, the step of the minimum-area rectangle search.
constexpr float kDegree = 0.017453292f;
// Half a turn brings a box back to the same extents, so 180 steps of one degree cover the
// orientations without repeating one.
constexpr int kRectangleSteps = 180;
// Below this many points the rectangle search runs on one thread.
constexpr size_t kParallelPoints = 32768;

template <class T>
bool AllFinite(const T* v, int n)
{
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

// Left singular vectors of a 3x3 matrix (column-major, overwritten) into U,
// column by column in order of decreasing singular value. 0, or -1 when the
// matrix holds a value that is not finite (LAPACK may loop or return NaNs on
// those), when LAPACK reports an error, or when U is not finite. The float
// form gives sgesvd's bits without its workspace queries (SquareSvd3).
int LeftSingularVectors(float* A, float* U)
{
    if (!AllFinite(A, 9))
        return -1;
    float s[3];
    // U may hold partial results when this fails, so callers pass a local array and copy from it
    // only on success.
    return orvena::lapack::SquareSvd3(A, U, s) == 0 && AllFinite(U, 9) ? 0 : -1;
}

int LeftSingularVectors(double* A, double* U)
{
    if (!AllFinite(A, 9))
        return -1;
    // The workspace of 100 doubles exceeds the 15 that dgesvd needs at least for a 3x3 matrix. The
    // right singular vectors are not requested, so vt is only a placeholder argument.
    const int three = 3, lwork = 100;
    int info = 0;
    double s[3], vt[9], work[100];
    dgesvd_("A", "N", &three, &three, A, &three, s, U, &three, vt, &three, work, &lwork, &info, 1, 1);
    return info == 0 && AllFinite(U, 9) ? 0 : -1;
}

// Point accessors: get(i, x, y, z) reads point i as T. P is CORVAPoint or
// CORVAPt.
template <class T, class List>
auto ListAccess(const List& points)
{
    // The list is captured by reference and must outlive the accessor. The casts come before any
    // arithmetic, so with T = double the differences from the centre are already formed in double.
    return [&points](size_t i, T& x, T& y, T& z) {
        const auto* p = points[i];
        x = static_cast<T>(p->x);
        y = static_cast<T>(p->y);
        z = static_cast<T>(p->z);
    };
}

template <class T>
auto ArrayAccess(const T* points)
{
    // Only the pointer is captured; the array must hold three values per point. The index is
    // size_t, so 3 * i does not overflow an int on long arrays.
    return [points](size_t i, T& x, T& y, T& z) {
        x = points[3 * i];
        y = points[3 * i + 1];
        z = points[3 * i + 2];
    };
}

// Scatter about c, summed in T in point order.
template <class T, class Get>
void SumMomentsT(size_t n, const Get& get, const T* c, T* M)
{
    // The sums stay in locals and reach M at the end, replacing whatever it held. Points (0, 0, 0)
    // and (2, 0, 0) about (1, 0, 0) give sxx = 2 and zeros elsewhere; without points the whole
    // matrix is 0.
    T sxx = 0, sxy = 0, sxz = 0, syy = 0, syz = 0, szz = 0;
    for (size_t i = 0; i < n; ++i) {
        T x, y, z;
        get(i, x, y, z);
        const T dx = x - c[0], dy = y - c[1], dz = z - c[2];
        sxx += dx * dx;
        sxy += dx * dy;
        sxz += dx * dz;
        syy += dy * dy;
        syz += dy * dz;
        szz += dz * dz;
    }
    // The lower triangle is only a placeholder: SolveNormalT fills it from indices 3, 6 and 7, and
    // the line fit reads the upper values alone.
    M[0] = sxx;
    M[1] = 0;
    M[2] = 0;
    M[3] = sxy;
    M[4] = syy;
    M[5] = 0;
    M[6] = sxz;
    M[7] = syz;
    M[8] = szz;
}

template <class T, class Get>
void BoxShiftedMeanT(size_t n, const Get& get, T* centre)
{
    centre[0] = centre[1] = centre[2] = 0;
    if (n == 0)
        return;
    T lo[3], hi[3];
    get(0, lo[0], lo[1], lo[2]);
    // Seeding the box with point 0 avoids artificial start values, and is why the loop begins at
    // 1.
    std::copy(lo, lo + 3, hi);
    for (size_t i = 1; i < n; ++i) {
        T p[3];
        get(i, p[0], p[1], p[2]);
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], p[k]);
            hi[k] = std::max(hi[k], p[k]);
        }
    }
    // The second pass sums small offsets instead of full coordinates, which keeps rounding low.
    // For x = 1000, 1001 and 1005 the middle is 1002.5, the offsets are -2.5, -1.5 and 2.5, their
    // mean is -0.5, and the centre becomes 1002.
    const T m[3] = {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
    T s[3] = {0, 0, 0};
    for (size_t i = 0; i < n; ++i) {
        T p[3];
        get(i, p[0], p[1], p[2]);
        for (int k = 0; k < 3; ++k)
            s[k] += p[k] - m[k];
    }
    const T count = static_cast<T>(n);
    for (int k = 0; k < 3; ++k)
        centre[k] = m[k] + s[k] / count;
}

// The normal from a moment matrix with its upper triangle filled.
template <class T>
int SolveNormalT(T* M, T* normal)
{
    // The decomposition reads all nine values, so the matrix has to be made symmetric first. It
    // also destroys M, so the sums cannot be extended or solved again afterwards.
    M[1] = M[3];
    M[2] = M[6];
    M[5] = M[7];
    T U[9];
    if (LeftSingularVectors(M, U) != 0)
        return -1;
    // Singular values come in decreasing order, so the third column is the direction of least
    // scatter. Points in a plane of constant z have Szz = 0 about their centre and yield plus or
    // minus the z axis.
    normal[0] = U[6];
    normal[1] = U[7];
    normal[2] = U[8];
    return 0;
}

template <class T, class Get>
int FitNormalAbout(size_t n, const Get& get, const T* centre, T* normal)
{
    T M[9];
    SumMomentsT<T>(n, get, centre, M);
    return SolveNormalT(M, normal);
}

}   // namespace

CCalcFitPlane::CCalcFitPlane() {}

CCalcFitPlane::~CCalcFitPlane() {}

// ---- point lists and packed arrays ------------------------------------------

int CCalcFitPlane::FitPlaneToPointList(const std::vector<CORVAPoint*>& points, float* centre, float* normal)
{
    // Only the number of points is tested. For points on one line the two smallest singular values
    // are both about 0, and the normal is then one of many directions across that line.
    if (points.size() < 3)
        return -1;
    ComputeCentroid(points, centre);
    return FitNormalAbout<float>(points.size(), ListAccess<float>(points), centre, normal);
}

int CCalcFitPlane::FitPlaneToPointList(const std::vector<CORVAPt*>& points, float* centre, float* normal)
{
    // The span is built explicitly to select the overload below; passing the vector itself would
    // call this same method again without end.
    return FitPlaneToPointList(std::span<CORVAPt* const>(points), centre, normal);
}

int CCalcFitPlane::FitPlaneToPointList(std::span<CORVAPt* const> points, float* centre, float* normal)
{
    if (points.size() < 3)
        return -1;
    BoxShiftedMeanT<float>(points.size(), ListAccess<float>(points), centre);
    return FitNormalAbout<float>(points.size(), ListAccess<float>(points), centre, normal);
}

int CCalcFitPlane::FitPlaneToArray(const float* points, int n, float* centre, float* normal)
{
    // The test on the signed count comes before the cast to size_t, where a negative n would turn
    // into a huge one.
    if (n < 3)
        return -1;
    ComputeCentroidOfArray(points, n, centre);
    return FitNormalAbout<float>(static_cast<size_t>(n), ArrayAccess(points), centre, normal);
}

int CCalcFitPlane::FitPlaneToArrayDouble(const double* points, int n, double* centre, double* normal)
{
    if (n < 3)
        return -1;
    ComputeCentroidOfArrayDouble(points, n, centre);
    return FitNormalAbout<double>(static_cast<size_t>(n), ArrayAccess(points), centre, normal);
}

// ---- forms of CObjPointCloud ---------------------------------------------------

int CCalcFitPlane::FitPlaneToObjPointCloud(const std::vector<CORVAPoint*>& points, float* centre, float* normal)
{
    if (points.size() < 3)
        return -1;
    ComputeMean(points, centre);
    return FitNormalAbout<float>(points.size(), ListAccess<float>(points), centre, normal);
}

int CCalcFitPlane::FitPlaneToObjPointCloudDouble(const std::vector<CORVAPoint*>& points, float* centre, float* normal)
{
    if (points.size() < 3)
        return -1;
    ComputeMean(points, centre);
    // The float mean is widened rather than recomputed, so the double sums are taken about exactly
    // the centre the caller receives.
    const double c[3] = {centre[0], centre[1], centre[2]};
    double n[3];
    if (FitNormalAbout<double>(points.size(), ListAccess<double>(points), c, n) != 0)
        return -1;
    for (int k = 0; k < 3; ++k)
        normal[k] = static_cast<float>(n[k]);
    return 0;
}

int CCalcFitPlane::FitPlaneWithAlignedRectangle(const std::vector<CORVAPoint*>& points, float* centre, float* normal,
                                                float* angle, float* length1, float* length2)
{
    const size_t n = points.size();
    if (n < 3)
        return -1;
    // Two floats per point, x and y in the plane at indices 2i and 2i + 1.
    CMathFloatVector coords(static_cast<int>(2 * n));
    float c[3], nrm[3];
    if (m_FitMath.GetPlaneCoordinates(points, &coords, nrm, c) != 0)
        return -1;
    // From here on the caller's centre and normal are set, even if a later step returns -1 or 1.
    std::copy(c, c + 3, centre);
    std::copy(nrm, nrm + 3, normal);

    CCalcFitLine line;
    float lineCentre[3], u[3];
    if (line.FitLineToObjPointCloud(points, lineCentre, u) != 0)
        return -1;

    // The line direction in the plane frame.
    float R[9] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    // Rows 0 and 1 of R serve as the in-plane axes, both for the line direction here and for
    // lifting the rectangle's middle back at the end. That works only while coords are measured
    // from c in this same frame.
    m_FitMath.GetRotationToZ(nrm, R);
    const float dx = R[0] * u[0] + R[1] * u[1] + R[2] * u[2];
    const float dy = R[3] * u[0] + R[4] * u[1] + R[5] * u[2];
    // g is the length of the direction's in-plane part; near 0 it has no usable angle, and the
    // division by g below would break down.
    const float g = std::sqrt(dx * dx + dy * dy);
    if (g < 1e-6f)
        return 1;
    // Rounding can push dy / g slightly past 1, where asin gives NaN, hence the clamp. Since asin
    // covers only the half with dx >= 0, the other half is mirrored: dx = -0.6 and dy = 0.8 give
    // 0.927 first and then 2.214.
    float a = std::asin(std::clamp(dy / g, -1.0f, 1.0f));
    if (dx < 0.0f)
        a = 3.1415927f - a;

    // Turn the in-plane points by −a so that the direction runs along x.
    float m[4];
    m_FitMath.GetRotation2D(a, m);
    float xmin = std::numeric_limits<float>::max(), xmax = -xmin, ymin = xmin, ymax = -xmin;
    for (size_t i = 0; i < n; ++i) {
        float x = coords.data[2 * i], y = coords.data[2 * i + 1];
        m_FitMath.Rotate2DInverse(m, &x, &y);
        xmin = std::min(xmin, x);
        xmax = std::max(xmax, x);
        ymin = std::min(ymin, y);
        ymax = std::max(ymax, y);
    }
    *angle = a;
    *length1 = xmax - xmin;
    *length2 = ymax - ymin;
    // The middle is known in the turned frame, so it is turned forward by the same matrix m and
    // then carried from c along the two plane axes.
    float mx = (xmin + xmax) / 2.0f, my = (ymin + ymax) / 2.0f;
    m_FitMath.Rotate2D(m, &mx, &my);
    for (int k = 0; k < 3; ++k)
        centre[k] = c[k] + mx * R[k] + my * R[3 + k];
    return 0;
}

int CCalcFitPlane::CountPointsNearPlane(const std::vector<CORVAPoint*>& points, float tolerance)
{
    float c[3], n[3];
    if (FitPlaneToObjPointCloud(points, c, n) != 0)
        return -1;
    int count = 0;
    for (const CORVAPoint* p : points) {
        const float d = (p->x - c[0]) * n[0] + (p->y - c[1]) * n[1] + (p->z - c[2]) * n[2];
        // The square root of the distance is compared, so a tolerance of 0.1 admits points nearer
        // than 0.01, and a tolerance of 0 admits none.
        if (std::sqrt(std::fabs(d)) < tolerance)
            ++count;
    }
    return count;
}

// ---- forms of CObjPtCloud ------------------------------------------------------

int CCalcFitPlane::FitPlane(const std::vector<CORVAPt>& points, const float* cloudCentre, float* centre, float* normal)
{
    if (points.size() < 3)
        return -1;
    // The plane passes through the centre handed in; the scatter is taken about it and no mean is
    // computed here.
    std::copy(cloudCentre, cloudCentre + 3, centre);
    float M[9];
    SumMoments(points, centre, M);
    return SolveNormal(M, normal);
}

int CCalcFitPlane::FitPlaneWithRectangle(const std::vector<CORVAPt>& points, const float* cloudCentre, float* centre,
                                         float* normal, float* angle, float* length1, float* length2)
{
    if (FitPlane(points, cloudCentre, centre, normal) != 0)
        return -1;
    // The centre goes in as a point of the plane and comes back as the rectangle's middle.
    GetMinimumAreaRectangle(points, centre, normal, angle, length1, length2);
    return 0;
}

int CCalcFitPlane::FitPlaneThroughOrigin(const std::vector<CORVAPt>& points, const float* boxMin, const float* boxMax,
                                         float* centre, float* normal, float* angle, float* length1, float* length2)
{
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    float M[9], n[3];
    // Leaving out the mean is what forces the plane through the origin. The normal goes to a local
    // first, so a failure writes nothing.
    SumMoments(points, origin, M);
    if (SolveNormal(M, n) != 0)
        return -1;
    std::copy(n, n + 3, normal);
    std::copy(origin, origin + 3, centre);
    *angle = 0.0f;
    // No rectangle is searched here: a box of 4 by 2 by 1 simply yields 4 for both lengths.
    const float extent = std::max({boxMax[0] - boxMin[0], boxMax[1] - boxMin[1], boxMax[2] - boxMin[2]});
    *length1 = extent;
    *length2 = extent;
    return 0;
}

void CCalcFitPlane::GetMinimumAreaRectangle(const std::vector<CORVAPt>& points, float* centre, const float* normal,
                                            float* angle, float* length1, float* length2)
{
    const size_t n = points.size();
    if (n == 0) {
        *angle = 0.0f;
        *length1 = 0.0f;
        *length2 = 0.0f;
        return;
    }
    // Into the plane frame: normal onto +Z, centre to the origin. Only x and y
    // matter from here on; the steps turn about Z and leave z alone.
    const float origin[3] = {0.0f, 0.0f, 0.0f}, zAxis[3] = {0.0f, 0.0f, 1.0f};
    float R[9], t[3];
    // R and t are fixed from the incoming centre here, so overwriting the centre at the end does
    // not disturb the way back.
    m_pMathCore->ComputeAlignmentTransform(centre, origin, normal, zAxis, R, t, false);
    // The search turns the coordinates in place, so it needs its own copies; the points themselves
    // stay unchanged.
    std::vector<float> xs(n), ys(n);
    for (size_t i = 0; i < n; ++i) {
        const float p[3] = {points[i].x, points[i].y, points[i].z};
        float q[3];
        m_pMathCore->TransformPoint(p, q, R, t);
        xs[i] = q[0];
        ys[i] = q[1];
    }

    // Each step turns the points by −1° about Z in float, accumulating from
    // step to step, and measures the box of the turned points.
    const float cs = std::cos(kDegree), sn = std::sin(kDegree);
    float* X = xs.data();
    float* Y = ys.data();
    const long long count = static_cast<long long>(n);
    // Splitting the loop does not alter the result: an iteration changes only its own point, and
    // minima and maxima do not depend on the order in which they are merged.
    const bool parallel = n >= kParallelPoints;
    int bestStep = 0;
    float best[4] = {0.0f, 0.0f, 0.0f, 0.0f};   // xmin, xmax, ymin, ymax
    float bestArea = 0.0f;
    for (int step = 0; step < kRectangleSteps; ++step) {
        // The infinities give way to the first point and are also neutral starting values for the
        // reduction in each thread.
        float xmin = std::numeric_limits<float>::infinity(), xmax = -xmin, ymin = xmin, ymax = -xmin;
        const bool turn = step > 0;
#pragma omp parallel for if (parallel) reduction(min : xmin, ymin) reduction(max : xmax, ymax)
        for (long long i = 0; i < count; ++i) {
            float x = X[i], y = Y[i];
            if (turn) {
                // Both new coordinates are computed before either is stored, because v still needs
                // the old x.
                const float u = cs * x + sn * y;
                const float v = -sn * x + cs * y;
                X[i] = x = u;
                Y[i] = y = v;
            }
            xmin = std::min(xmin, x);
            xmax = std::max(xmax, x);
            ymin = std::min(ymin, y);
            ymax = std::max(ymax, y);
        }
        const float area = (xmax - xmin) * (ymax - ymin);
        // Step 0 measures the unturned points and seeds the result. An aligned 4 by 1 box has area
        // 4 there and about 4 again at step 90 with its sides swapped, so only a strictly smaller
        // area may replace the earlier one.
        if (step == 0 || area < bestArea) {
            bestArea = area;
            bestStep = step;
            best[0] = xmin;
            best[1] = xmax;
            best[2] = ymin;
            best[3] = ymax;
        }
    }

    // The angle is recomputed from the step number rather than accumulated: step 30 gives about
    // 0.5236. It ranges from 0 to 179 degrees, in radians.
    const float a = static_cast<float>(bestStep) * kDegree;
    *angle = a;
    *length1 = best[1] - best[0];
    *length2 = best[3] - best[2];
    // The box middle back through the step rotation for the best angle, then
    // out of the plane frame.
    const float ca = std::cos(a), sa = std::sin(a);
    // Rs is the whole turn by -a in one matrix, with the same signs as the single step in the
    // loop. The inverses run in reverse order, first the turn and then the plane frame, and z = 0
    // keeps the middle in the plane. The first call uses mid as both input and output.
    const float Rs[9] = {ca, sa, 0.0f, -sa, ca, 0.0f, 0.0f, 0.0f, 1.0f};
    float mid[3] = {(best[0] + best[1]) / 2.0f, (best[2] + best[3]) / 2.0f, 0.0f};
    m_pMathCore->InverseTransformPoint(mid, mid, Rs, origin);
    m_pMathCore->InverseTransformPoint(mid, centre, R, t);
}

// ---- helpers ---------------------------------------------------------------------

int CCalcFitPlane::GetPlaneDistance(const float* p, const float* q, const float* n, int* side, float* foot,
                                    float* distance) const
{
    // n must have unit length, or d is not a distance and the foot misses the plane. With p = (1,
    // 2, 5), q = (0, 0, 3) and n = (0, 0, 1), d is 2, the side is 1 and the foot is (1, 2, 3).
    const float d = (p[0] - q[0]) * n[0] + (p[1] - q[1]) * n[1] + (p[2] - q[2]) * n[2];
    *side = d > 0.0f ? 1 : (d < 0.0f ? -1 : 0);
    for (int k = 0; k < 3; ++k)
        foot[k] = p[k] - d * n[k];
    *distance = std::fabs(d);
    return 0;
}

// Solves sums gathered through AddMoments or SumMoments; gather them all first, since M does not
// survive the call.
int CCalcFitPlane::SolveNormal(float* M, float* normal) const { return SolveNormalT(M, normal); }

int CCalcFitPlane::SolveNormalDouble(double* M, double* normal) const { return SolveNormalT(M, normal); }

// Adds to what M already holds, so the caller clears it before the first point and keeps one
// centre for the whole series. Indices 1, 2 and 5 are left alone because SolveNormal overwrites
// them.
void CCalcFitPlane::AddMoments(float* M, float x, float y, float z, const float* centre) const
{
    const float dx = x - centre[0], dy = y - centre[1], dz = z - centre[2];
    M[0] += dx * dx;
    M[3] += dx * dy;
    M[6] += dx * dz;
    M[4] += dy * dy;
    M[7] += dy * dz;
    M[8] += dz * dz;
}

void CCalcFitPlane::AddMomentsDouble(double* M, double x, double y, double z, const double* centre) const
{
    const double dx = x - centre[0], dy = y - centre[1], dz = z - centre[2];
    M[0] += dx * dx;
    M[3] += dx * dy;
    M[6] += dx * dz;
    M[4] += dy * dy;
    M[7] += dy * dz;
    M[8] += dz * dz;
}

void CCalcFitPlane::ComputeCentroid(const std::vector<CORVAPoint*>& points, float* centre) const
{
    BoxShiftedMeanT<float>(points.size(), ListAccess<float>(points), centre);
}

void CCalcFitPlane::ComputeCentroidOfArray(const float* points, int n, float* centre) const
{
    // A negative n counts as no points and gives the centre (0, 0, 0).
    BoxShiftedMeanT<float>(static_cast<size_t>(std::max(n, 0)), ArrayAccess(points), centre);
}

void CCalcFitPlane::ComputeCentroidOfArrayDouble(const double* points, int n, double* centre) const
{
    BoxShiftedMeanT<double>(static_cast<size_t>(std::max(n, 0)), ArrayAccess(points), centre);
}

void CCalcFitPlane::ComputeMean(const std::vector<CORVAPoint*>& points, float* centre)
{
    float s[3] = {0.0f, 0.0f, 0.0f};
    for (const CORVAPoint* p : points) {
        s[0] += p->x;
        s[1] += p->y;
        s[2] += p->z;
    }
    // Returning early avoids dividing by a count of 0.
    if (points.empty()) {
        centre[0] = centre[1] = centre[2] = 0.0f;
        return;
    }
    // A float holds whole numbers exactly up to 16777216; a larger count may be rounded.
    const float count = static_cast<float>(points.size());
    for (int k = 0; k < 3; ++k)
        centre[k] = s[k] / count;
}

void CCalcFitPlane::SumMoments(const std::vector<CORVAPoint*>& points, const float* centre, float* M)
{
    SumMomentsT<float>(points.size(), ListAccess<float>(points), centre, M);
}

void CCalcFitPlane::SumMoments(const std::vector<CORVAPt>& points, const float* centre, float* M)
{
    // The records are stored by value, so ListAccess, which expects pointers, does not fit here.
    auto get = [&points](size_t i, float& x, float& y, float& z) {
        const CORVAPt& p = points[i];
        x = p.x;
        y = p.y;
        z = p.z;
    };
    SumMomentsT<float>(points.size(), get, centre, M);
}

void CCalcFitPlane::SumMoments(const float* points, int n, const float* centre, float* M)
{
    // With n at or below 0 nothing is read and M becomes all zeros.
    SumMomentsT<float>(static_cast<size_t>(std::max(n, 0)), ArrayAccess(points), centre, M);
}
