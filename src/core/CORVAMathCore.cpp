/*
 * Works out angles, triangle measures, rotations, rigid transforms and small determinants on bare
 * arrays of three or nine numbers, in single and double precision. Template helpers at the top
 * serve both precisions. The rotation builders take an axis from a cross product, or a fallback
 * when that is too short, get the angle from AngleBetweenVectors and pass both to RodriguesMatrix.
 * The transform builders then choose t so that a given point lands where it should. Results are
 * mostly gathered in local arrays and copied out last, which is what makes in-place calls work. No
 * state is kept, so there is no order of calls to respect.
 */
#include "core/CORVAMathCore.h"

#include <algorithm>
#include <cmath>

#include "core/MinAngleCosine.h"
#include "core/Vec3.h"

namespace {

using orvena::core::Copy3;
using orvena::core::Cross3;
using orvena::core::Dot3;
using orvena::core::MinAngleCosine3;
using orvena::core::Sub3;

// The single-precision value of pi (3.1415927f) that the angle members use
// even where they otherwise compute in double precision.
constexpr float kPiF = 3.14159265358979323846f;
// Used for the third angle in ComputeTriangleAnglesDouble. AngleBetweenVectorsDouble takes kPiF
// instead, which is about 8.7e-8 larger, so the two members can differ by that much for the same
// angle.
constexpr double kPi = 3.14159265358979323846;
// 180/pi rounded to single precision.
constexpr float kDegPerRadF = 57.2957763671875f;

// out = R·p for a row-major R; out may be p.
template <typename T>
inline void MulMat3(const T* R, const T* p, T* out)
{
    const T x = R[0] * p[0] + R[1] * p[1] + R[2] * p[2];
    const T y = R[3] * p[0] + R[4] * p[1] + R[5] * p[2];
    const T z = R[6] * p[0] + R[7] * p[1] + R[8] * p[2];
    // Writing starts only after all three sums are done; storing x earlier would corrupt y and z
    // when out is p.
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

// Rounding can turn the cosine of two parallel vectors into something like 1.0000001, for which
// acos returns NaN. A NaN input fails both comparisons and comes back unchanged.
template <typename T>
inline T Clamp1(T v)
{
    return v < T(-1) ? T(-1) : (v > T(1) ? T(1) : v);
}

// Rodrigues matrix of the rotation by the angle with cosine c and sine s
// about the unit axis k, row-major.
template <typename T>
void RodriguesMatrix(const T* k, T c, T s, T* R)
{
    // k must have unit length, otherwise R also scales. Check of the signs: k = (0, 0, 1), c = 0,
    // s = 1 gives the rows (0, -1, 0), (1, 0, 0), (0, 0, 1), which turn x into y, a
    // counter-clockwise quarter turn.
    const T C = T(1) - c;
    const T kx = k[0], ky = k[1], kz = k[2];
    R[0] = C * kx * kx + c;
    R[1] = C * kx * ky - s * kz;
    R[2] = C * kx * kz + s * ky;
    R[3] = C * kx * ky + s * kz;
    R[4] = C * ky * ky + c;
    R[5] = C * ky * kz - s * kx;
    R[6] = C * kx * kz - s * ky;
    R[7] = C * ky * kz + s * kx;
    R[8] = C * kz * kz + c;
}

// Axis for parallel or antiparallel unit vectors: perpendicular to a, scaled
// to unit length so that the Rodrigues step still yields a rotation. A zero a
// (not a valid input) falls back to the x axis.
template <typename T>
void ParallelFallbackAxis(const T* a, T* k)
{
    // Each branch swaps two components of a and negates one, so the dot product with a cancels.
    // The branch is picked so that a large component survives: if neither x nor y exceeds 0.5 in a
    // unit vector, |z| is at least about 0.707. For a = (0, 0, 1) the axis is (-1, 0, 0).
    if (std::fabs(a[0]) > T(0.5)) {
        k[0] = a[1];
        k[1] = -a[0];
        k[2] = T(0);
    } else if (std::fabs(a[1]) > T(0.5)) {
        k[0] = T(0);
        k[1] = a[2];
        k[2] = -a[1];
    } else {
        k[0] = -a[2];
        k[1] = T(0);
        k[2] = a[0];
    }
    const T len = std::sqrt(Dot3(k, k));
    if (len == T(0)) {
        k[0] = T(1);
        k[1] = T(0);
        k[2] = T(0);
        return;
    }
    k[0] /= len;
    k[1] /= len;
    k[2] /= len;
}

// Shared body of ComputeTransformBetweenFrames: R = d1·s1ᵀ + d2·s2ᵀ + d3·s3ᵀ.
void FramesToTransform(const float* srcP, const float* dstP, const float* s1, const float* d1, const float* s2,
                       const float* d2, const float* s3, const float* d3, float* R, float* t)
{
    // With orthonormal source axes, M·s1 = d1·(s1·s1) + d2·(s2·s1) + d3·(s3·s1) = d1, and likewise
    // for the other two. M is a proper rotation only if both frames are orthonormal and have the
    // same handedness; nothing here checks that.
    float M[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            M[3 * i + j] = d1[i] * s1[j] + d2[i] * s2[j] + d3[i] * s3[j];
    float Mp[3];
    MulMat3(M, srcP, Mp);
    // Taking t from the finished M sends srcP exactly onto dstP up to rounding, whatever the axes
    // were.
    const float tx = dstP[0] - Mp[0], ty = dstP[1] - Mp[1], tz = dstP[2] - Mp[2];
    std::copy(M, M + 9, R);
    t[0] = tx;
    t[1] = ty;
    t[2] = tz;
}

}   // namespace

// ---- vectors -------------------------------------------------------------

int CORVAMathCore::NormalizeDouble(double& x, double& y, double& z) const
{
    // The test below is against exact zero, but squares can underflow first: a vector of length
    // 1e-200 has a squared length of 0 and is zeroed and reported as a failure.
    const double len = std::sqrt(x * x + y * y + z * z);
    if (len == 0.0) {
        x = y = z = 0.0;
        return -1;
    }
    x /= len;
    y /= len;
    z /= len;
    return 0;
}

void CORVAMathCore::CrossProductDouble(const double* a, const double* b, double* out) const { Cross3(a, b, out); }

int CORVAMathCore::ComputePerpendicularVector(const float* v, float* out) const
{
    // The largest component of v is always one of the two that are swapped, so p is at least
    // |v|/√3 long and the division stays well conditioned. For v = (0, 0, 2) the last branch gives
    // p = (-2, 0, 0) and out = (-1, 0, 0).
    const float ax = std::fabs(v[0]), ay = std::fabs(v[1]), az = std::fabs(v[2]);
    float p[3];
    if (ax >= ay && ax >= az) {
        p[0] = v[1];
        p[1] = -v[0];
        p[2] = 0.0f;
    } else if (ay >= az) {
        p[0] = 0.0f;
        p[1] = v[2];
        p[2] = -v[1];
    } else {
        p[0] = -v[2];
        p[1] = 0.0f;
        p[2] = v[0];
    }
    const float len = std::sqrt(Dot3(p, p));
    if (len == 0.0f)
        return -1;
    out[0] = p[0] / len;
    out[1] = p[1] / len;
    out[2] = p[2] / len;
    return 0;
}

// ---- angles ----------------------------------------------------------------

float CORVAMathCore::AngleBetweenVectors(const float* a, const float* b) const
{
    // Outside the ±0.7 band the sine of unit vectors is at most about 0.714, so rounding cannot
    // push the asin argument past 1. asin alone cannot tell an angle from its supplement, hence
    // the sign test on d: with a sine of 0.436, d = 0.9 gives 0.451 and d = -0.9 gives 2.691.
    const float d = Dot3(a, b);
    if (d > -0.7f && d < 0.7f)
        return std::acos(d);
    // Near 0 and pi the arc sine of the cross-product length is far better
    // conditioned than the arc cosine of the dot product.
    float k[3];
    Cross3(a, b, k);
    const float s = std::sqrt(Dot3(k, k));
    return d > 0.0f ? std::asin(s) : kPiF - std::asin(s);
}

double CORVAMathCore::AngleBetweenVectorsDouble(const double* a, const double* b) const
{
    // The dot product is rounded to float before it selects the branch and enters acos, so angles
    // in the middle range carry single-precision accuracy although the result is a double.
    const float d = static_cast<float>(Dot3(a, b));
    if (d > -0.7f && d < 0.7f)
        return std::acos(static_cast<double>(d));
    double k[3];
    Cross3(a, b, k);
    const double s = std::sqrt(Dot3(k, k));
    return d > 0.0f ? std::asin(s) : static_cast<double>(kPiF) - std::asin(s);
}

float CORVAMathCore::AngleAtVertex(const float* P, const float* V, const float* Q) const
{
    // If P or Q coincides with V, Normalize leaves a zero vector, the dot product is 0 and the
    // result is pi/2 rather than an error.
    float u[3], w[3];
    Sub3(P, V, u);
    Sub3(Q, V, w);
    Normalize(u[0], u[1], u[2]);
    Normalize(w[0], w[1], w[2]);
    return AngleBetweenVectors(u, w);
}

float CORVAMathCore::ComputeMinTriangleAngle(const float* A, const float* B, const float* C) const
{
    // A degenerate triangle's cosine is 1, its angle 0.
    return std::acos(Clamp1(MinAngleCosine3(A, B, C)));
}

// The angle at C is taken between BC and AC; both point towards C, which gives the same angle as
// the two edges leaving it. The angle at B is what remains of pi. If two corners coincide, a zero
// edge counts as perpendicular to the others and the result is about pi/2.
float CORVAMathCore::ComputeMaxTriangleAngle(const float* A, const float* B, const float* C) const
{
    float ab[3], ac[3], bc[3];
    Sub3(B, A, ab);
    Sub3(C, A, ac);
    Sub3(C, B, bc);
    Normalize(ab[0], ab[1], ab[2]);
    Normalize(ac[0], ac[1], ac[2]);
    Normalize(bc[0], bc[1], bc[2]);
    const float alpha = AngleBetweenVectors(ab, ac);
    const float gamma = AngleBetweenVectors(bc, ac);
    const float beta = kPiF - alpha - gamma;
    return std::max(alpha, std::max(beta, gamma));
}

namespace {

// The caller passes pi in its own precision, because the third angle is found by subtraction and a
// float pi would limit the double variant. Outputs are written only after every failure test has
// passed.
template <typename T>
int TriangleAngles(const T* A, const T* B, const T* C, T pi, T* angleA, T* angleB, T* angleC)
{
    if (B[0] == C[0] && B[1] == C[1] && B[2] == C[2])
        return -1;
    T ab[3], ac[3], bc[3];
    Sub3(B, A, ab);
    Sub3(C, A, ac);
    Sub3(C, B, bc);
    const T lab = std::sqrt(Dot3(ab, ab));
    const T lac = std::sqrt(Dot3(ac, ac));
    const T lbc = std::sqrt(Dot3(bc, bc));
    // A coinciding with B or C leaves the angles undefined (0/0): reported as
    // failure like B == C instead of handing out NaN.
    const T denA = lab * lac, denB = lab * lbc;
    if (denA == T(0) || denB == T(0))
        return -1;
    const T a = std::acos(Clamp1(Dot3(ab, ac) / denA));
    // BA·BC = -(AB·BC)
    const T b = std::acos(Clamp1(-Dot3(ab, bc) / denB));
    // Subtracting makes the three angles add up to pi. For a needle-thin triangle rounding can
    // make a + b slightly larger than pi, and the clamp keeps the third angle from going negative.
    T c = pi - a - b;
    if (c < T(0))
        c = T(0);
    *angleA = a;
    *angleB = b;
    *angleC = c;
    return 0;
}

}   // namespace

int CORVAMathCore::ComputeTriangleAngles(const float* A, const float* B, const float* C, float* angleA, float* angleB,
                                         float* angleC) const
{
    return TriangleAngles(A, B, C, kPiF, angleA, angleB, angleC);
}

int CORVAMathCore::ComputeTriangleAnglesDouble(const double* A, const double* B, const double* C, double* angleA,
                                               double* angleB, double* angleC) const
{
    return TriangleAngles(A, B, C, kPi, angleA, angleB, angleC);
}

// The first angle is that of the (y, z) part of v, measured from +z towards +y; the second is the
// tilt out of that plane, negative for positive x. For v = (3, 0, 4) the length is 5, the first
// angle is 0 and the second is -asin(0.6), about -36.87 degrees.
void CORVAMathCore::DirectionToAngles(const float* v, float* firstDeg, float* secondDeg) const
{
    const float len = std::sqrt(Dot3(v, v));
    // A zero direction has no angles; report (0, 0) rather than NaN.
    if (len == 0.0f) {
        *firstDeg = 0.0f;
        *secondDeg = 0.0f;
        return;
    }
    // With v almost along x the (y, z) part has no reliable direction, so below 1e-4 the first
    // angle is set to 0, or to 180 degrees when z is negative. The bound is absolute and does not
    // scale with the length of v.
    const float r = std::sqrt(v[1] * v[1] + v[2] * v[2]);
    float first = r >= 1e-4f ? std::asin(Clamp1(v[1] / r)) : 0.0f;
    // asin covers only -90 to 90 degrees; reflecting for negative z extends the first angle to the
    // range -90 to 270. (0, -1, -1) gives -45, then 225.
    if (v[2] < 0.0f)
        first = kPiF - first;
    float second = -std::asin(Clamp1(v[0] / len));
    if (std::sin(first) * v[1] + std::cos(first) * v[2] < 0.0f)
        second = kPiF - second;
    *firstDeg = first * kDegPerRadF;
    *secondDeg = second * kDegPerRadF;
}

// Turns a by the excess angle about the normal of a and b. With 90 degrees between them and a
// limit of 30, a turns by 60 and ends 30 from b. Both inputs must be unit vectors, as
// AngleBetweenVectors requires.
int CORVAMathCore::LimitAngleToVector(const float* a, const float* b, float maxAngle, float* out) const
{
    const float theta = AngleBetweenVectors(a, b);
    if (theta <= maxAngle)
        return -1;
    float k[3];
    Cross3(a, b, k);
    // Parallel vectors have angle 0 and have already left through the test above when maxAngle is
    // not negative, so a zero cross product here means opposite directions, and -a equals b.
    if (Normalize(k[0], k[1], k[2]) != 0) {
        // Antiparallel: no unique plane to turn in.
        out[0] = -a[0];
        out[1] = -a[1];
        out[2] = -a[2];
        return 0;
    }
    const float phi = theta - maxAngle;
    float R[9];
    RodriguesMatrix(k, std::cos(phi), std::sin(phi), R);
    MulMat3(R, a, out);
    return 0;
}

// ---- triangle measures -------------------------------------------------------

int CORVAMathCore::ComputeTriangleNormal(const float* A, const float* B, const float* C, float* out) const
{
    float u[3], v[3], n[3];
    Sub3(B, A, u);
    Sub3(C, A, v);
    Cross3(u, v, n);
    // Normalize zeroes n when it fails, so the copy below delivers either the unit normal or the
    // zero vector that goes with -1.
    const int rc = Normalize(n[0], n[1], n[2]);
    Copy3(n, out);
    return rc;
}

// There is no status here: a caller that must detect a degenerate triangle has to test the output
// for the zero vector.
void CORVAMathCore::ComputeTriangleNormalDouble(const double* A, const double* B, const double* C, double* out) const
{
    double u[3], v[3], n[3];
    Sub3(B, A, u);
    Sub3(C, A, v);
    Cross3(u, v, n);
    NormalizeDouble(n[0], n[1], n[2]);
    Copy3(n, out);
}

float CORVAMathCore::ComputeTriangleArea(const float* A, const float* B, const float* C) const
{
    float e[3];
    Sub3(C, B, e);
    const float a = std::sqrt(Dot3(e, e));
    Sub3(A, C, e);
    const float b = std::sqrt(Dot3(e, e));
    Sub3(B, A, e);
    const float c = std::sqrt(Dot3(e, e));
    const float s = (a + b + c) / 2.0f;
    // Heron's formula: sides 3, 4, 5 give s = 6 and 6·3·2·1 = 36, so the area is 6. For nearly
    // collinear corners one factor can round to just below zero, which is why a negative product
    // is reported as area 0.
    const float radicand = s * (s - a) * (s - b) * (s - c);
    return radicand < 0.0f ? 0.0f : std::sqrt(radicand);
}

void CORVAMathCore::ComputeTriangleHeights(const float* A, const float* B, const float* C, float* hA, float* hB,
                                           float* hC) const
{
    float e[3];
    Sub3(B, C, e);
    const float a2 = std::max(0.0f, Dot3(e, e));
    Sub3(A, C, e);
    const float b2 = std::max(0.0f, Dot3(e, e));
    Sub3(A, B, e);
    const float c2 = std::max(0.0f, Dot3(e, e));

    // A zero edge defines no line, so its opposite corner gets the plain distance to the merged
    // point and the other two heights are 0. These exits also prevent the divisions by a2, b2 and
    // c2 below from dividing by zero.
    if (a2 == 0.0f) {
        *hA = std::sqrt(b2);
        *hB = *hC = 0.0f;
        return;
    }
    if (b2 == 0.0f) {
        *hB = std::sqrt(c2);
        *hA = *hC = 0.0f;
        return;
    }
    if (c2 == 0.0f) {
        *hC = std::sqrt(a2);
        *hA = *hB = 0.0f;
        return;
    }
    // K is sixteen times the squared area (Heron in squared lengths).
    const float sum = a2 + b2 + c2;
    // Each height is twice the area over its edge, which reduces to sqrt(K / edge²) / 2. Squared
    // sides 9, 16, 25 give K = 2500 - 1924 = 576 and heights 4, 3 and 2.4. fabs keeps a slightly
    // negative K of a sliver from becoming NaN in the square root.
    const float K = std::fabs(sum * sum - 2.0f * (a2 * a2 + b2 * b2 + c2 * c2));
    *hA = std::sqrt(K / a2) / 2.0f;
    *hB = std::sqrt(K / b2) / 2.0f;
    *hC = std::sqrt(K / c2) / 2.0f;
}

int CORVAMathCore::ComputeCircumcircle(const float* A, const float* B, const float* C, float* centre, float* normal,
                                       float* radius) const
{
    float u[3], v[3], n[3];
    Sub3(B, A, u);
    Sub3(C, A, v);
    Cross3(u, v, n);
    Copy3(n, normal);
    const float n2 = Dot3(n, n);
    const float D = 2.0f * n2;
    if (D <= 0.0f)
        return -1;
    const float u2 = Dot3(u, u), v2 = Dot3(v, v);
    float vn[3], nu[3];
    Cross3(v, n, vn);
    Cross3(n, u, nu);
    // o is the centre relative to A, so its length is the radius. With u = (2, 0, 0) and v = (0,
    // 2, 0), n = (0, 0, 4) and D = 32; the two cross products are (8, 0, 0) and (0, 8, 0), giving
    // o = (1, 1, 0) and radius √2.
    float o[3];
    for (int i = 0; i < 3; ++i)
        o[i] = (u2 * vn[i] + v2 * nu[i]) / D;
    const float nlen = std::sqrt(n2);
    for (int i = 0; i < 3; ++i) {
        centre[i] = A[i] + o[i];
        normal[i] = n[i] / nlen;
    }
    *radius = std::sqrt(Dot3(o, o));
    return 0;
}

int CORVAMathCore::ComputeCircumcircleDouble(const double* A, const double* B, const double* C, double* centre,
                                             double* normal, double* radius) const
{
    double u[3], v[3], n[3];
    Sub3(B, A, u);
    Sub3(C, A, v);
    Cross3(u, v, n);
    Copy3(n, normal);
    // The squared lengths and the radius pass through single precision.
    const double n2 = static_cast<float>(Dot3(n, n));
    const double D = 2.0 * n2;
    // Because n2 went through float, a squared cross product far below 1e-45 has become 0 here and
    // counts as collinear, even though a double could still hold it.
    if (D <= 0.0)
        return -1;
    const double u2 = static_cast<float>(Dot3(u, u));
    const double v2 = static_cast<float>(Dot3(v, v));
    double vn[3], nu[3];
    Cross3(v, n, vn);
    Cross3(n, u, nu);
    double o[3];
    for (int i = 0; i < 3; ++i)
        o[i] = (u2 * vn[i] + v2 * nu[i]) / D;
    const double nlen = std::sqrt(n2);
    for (int i = 0; i < 3; ++i) {
        centre[i] = A[i] + o[i];
        normal[i] = n[i] / nlen;
    }
    *radius = static_cast<float>(std::sqrt(Dot3(o, o)));
    return 0;
}

int CORVAMathCore::ComputeIncircle(const float* A, const float* B, const float* C, float* centre, float* radius,
                                   float tolerance) const
{
    if (tolerance < 0.0f)
        tolerance = 1e-4f;
    // The centroid and radius 0 are stored first so that every early return below leaves them as
    // the failure result.
    for (int i = 0; i < 3; ++i)
        centre[i] = (A[i] + B[i] + C[i]) / 3.0f;
    *radius = 0.0f;

    float ab[3], bc[3], ca[3];
    Sub3(B, A, ab);
    Sub3(C, B, bc);
    Sub3(A, C, ca);
    const float c = std::sqrt(Dot3(ab, ab));
    const float a = std::sqrt(Dot3(bc, bc));
    const float b = std::sqrt(Dot3(ca, ca));
    if (c < tolerance || a < tolerance || b < tolerance)
        return -1;

    // Unit edge directions (lengths are at least the tolerance here).
    float uab[3], ubc[3], uca[3];
    for (int i = 0; i < 3; ++i) {
        uab[i] = ab[i] / c;
        ubc[i] = bc[i] / a;
        uca[i] = ca[i] / b;
    }
    // The three heights reject slivers whose edges are all long enough but whose corners are
    // nearly collinear. The line helper expects a unit direction, so the edges must be normalised
    // before this.
    const float hA = std::sqrt(SquaredDistancePointLine(A, B, ubc));
    if (hA < tolerance)
        return -1;
    const float hB = std::sqrt(SquaredDistancePointLine(B, C, uca));
    if (hB < tolerance)
        return -1;
    const float hC = std::sqrt(SquaredDistancePointLine(C, A, uab));
    if (hC < tolerance)
        return -1;

    const float p = a + b + c;
    // hC·c is twice the area, and twice the area over the perimeter is the inradius. A right
    // triangle with legs c = 3 and b = 4 has hC = 4 and p = 12, so r = 1.
    const float r = hC * c / p;
    *radius = r;

    float w[3], ac[3];
    Sub3(C, A, ac);
    float uac[3] = {ac[0], ac[1], ac[2]};
    Normalize(uac[0], uac[1], uac[2]);
    for (int i = 0; i < 3; ++i)
        w[i] = uab[i] + uac[i];
    Normalize(w[0], w[1], w[2]);
    // Signed projection of C - A on AB; negative for an obtuse angle at A.
    const float e = Dot3(ac, uab);
    // This is the distance from A to the point where the circle touches AB, equal to (b + c - a) /
    // 2. In the 3-4-5 case e = 0 and 3·4/12 = 1, so the centre lies √2 from A along the bisector,
    // at (1, 1) when A is the origin.
    const float tangent = c * (b + e) / p;
    const float dist = std::sqrt(r * r + tangent * tangent);
    for (int i = 0; i < 3; ++i)
        centre[i] = A[i] + w[i] * dist;
    return 0;
}

void CORVAMathCore::PointFromBarycentric(const float* A, const float* B, const float* C, float u, float v,
                                         float* out) const
{
    // The weights add up to 1 but are not range-checked: a negative u, v or w places the point
    // outside the triangle.
    const float w = 1.0f - u - v;
    for (int i = 0; i < 3; ++i)
        out[i] = w * A[i] + u * B[i] + v * C[i];
}

// ---- rotations and rigid transforms ------------------------------------------

void CORVAMathCore::ComputeRotationBetweenVectors(const float* a, const float* b, float* R) const
{
    float k[3];
    Cross3(a, b, k);
    const float k2 = Dot3(k, k);
    // Dividing by a nearly zero length would give a meaningless axis. With the fallback axis the
    // angle below does the rest: about 0 yields the identity, about pi a half turn that takes a to
    // -a.
    if (k2 <= 1e-30f) {
        ParallelFallbackAxis(a, k);
    } else {
        const float len = std::sqrt(k2);
        k[0] /= len;
        k[1] /= len;
        k[2] /= len;
    }
    const float theta = AngleBetweenVectors(a, b);
    RodriguesMatrix(k, std::cos(theta), std::sin(theta), R);
}

void CORVAMathCore::ComputeRotationBetweenVectorsLoose(const float* a, const float* b, float* R) const
{
    float k[3];
    Cross3(a, b, k);
    const float k2 = Dot3(k, k);
    // The bound corresponds to a sine of about 3.2e-5. Within it the turn goes about the fallback
    // axis instead of the true normal, so a can end up to about 6.3e-5 away from b.
    if (static_cast<double>(k2) <= 1e-9) {
        ParallelFallbackAxis(a, k);
    } else {
        const float len = std::sqrt(k2);
        k[0] /= len;
        k[1] /= len;
        k[2] /= len;
    }
    const float theta = AngleBetweenVectors(a, b);
    RodriguesMatrix(k, std::cos(theta), std::sin(theta), R);
}

void CORVAMathCore::ComputeRotationBetweenVectorsDouble(const double* a, const double* b, double* R) const
{
    double k[3];
    Cross3(a, b, k);
    const double k2 = Dot3(k, k);
    if (k2 <= 1e-30) {
        ParallelFallbackAxis(a, k);
    } else {
        const double len = std::sqrt(k2);
        k[0] /= len;
        k[1] /= len;
        k[2] /= len;
    }
    // The accuracy of R is limited by this angle: for opposite vectors theta is the float pi, so
    // the matrix is off from an exact half turn by about 9e-8.
    const double theta = AngleBetweenVectorsDouble(a, b);
    RodriguesMatrix(k, std::cos(theta), std::sin(theta), R);
}

void CORVAMathCore::ComputeHalfTurnBetweenVectors(const float* a, const float* b, float* M) const
{
    float h[3];
    // Adding b when the vectors agree and subtracting it otherwise keeps h at least √2 long for
    // unit inputs, so it can be normalised. In the second case the half turn takes a to -b: a = x
    // and b = y give h = (1, -1, 0)/√2 and a maps to -y.
    const float sign = Dot3(a, b) > 0.0f ? 1.0f : -1.0f;
    for (int i = 0; i < 3; ++i)
        h[i] = a[i] + sign * b[i];
    Normalize(h[0], h[1], h[2]);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            M[3 * i + j] = 2.0f * h[i] * h[j] - (i == j ? 1.0f : 0.0f);
}

void CORVAMathCore::ComputeRotationAboutAxis(const float* P, const float* axis, float angle, float* R, float* t) const
{
    float M[9];
    RodriguesMatrix(axis, std::cos(angle), std::sin(angle), M);
    float MP[3];
    MulMat3(M, P, MP);
    // t = P - M·P keeps P fixed. For P = (1, 0, 0) and a quarter turn about z, M·P = (0, 1, 0) and
    // t = (1, -1, 0), which brings P back to itself.
    const float tx = P[0] - MP[0], ty = P[1] - MP[1], tz = P[2] - MP[2];
    std::copy(M, M + 9, R);
    t[0] = tx;
    t[1] = ty;
    t[2] = tz;
}

// The rotation is built about the origin and t then makes up for where it moved p, since M·p + (q
// - M·p) = q. The directions a and b must be unit vectors.
void CORVAMathCore::ComputeAlignmentTransform(const float* p, const float* q, const float* a, const float* b, float* R,
                                              float* t, bool loose) const
{
    float M[9];
    if (loose)
        ComputeRotationBetweenVectorsLoose(a, b, M);
    else
        ComputeRotationBetweenVectors(a, b, M);
    float Mp[3];
    MulMat3(M, p, Mp);
    const float tx = q[0] - Mp[0], ty = q[1] - Mp[1], tz = q[2] - Mp[2];
    std::copy(M, M + 9, R);
    t[0] = tx;
    t[1] = ty;
    t[2] = tz;
}

void CORVAMathCore::ComputeAlignmentTransformDouble(const double* p, const double* q, const double* a, const double* b,
                                                    double* R, double* t) const
{
    double M[9];
    ComputeRotationBetweenVectorsDouble(a, b, M);
    double Mp[3];
    MulMat3(M, p, Mp);
    const double tx = q[0] - Mp[0], ty = q[1] - Mp[1], tz = q[2] - Mp[2];
    std::copy(M, M + 9, R);
    t[0] = tx;
    t[1] = ty;
    t[2] = tz;
}

void CORVAMathCore::ComputeTransformBetweenFrames(const float* srcP, const float* dstP, const float* s1,
                                                  const float* d1, const float* s2, const float* d2, const float* s3,
                                                  const float* d3, float* R, float* t) const
{
    FramesToTransform(srcP, dstP, s1, d1, s2, d2, s3, d3, R, t);
}

void CORVAMathCore::ComputeTransformBetweenAxisPairs(const float* srcP, const float* dstP, const float* s1,
                                                     const float* d1, const float* s2, const float* d2, float* R,
                                                     float* t) const
{
    // The missing axes have unit length only if each given pair is perpendicular and of unit
    // length; otherwise R is not a rotation. Using the same cross order on both sides gives both
    // frames the same handedness.
    float s3[3], d3[3];
    Cross3(s1, s2, s3);
    Cross3(d1, d2, d3);
    FramesToTransform(srcP, dstP, s1, d1, s2, d2, s3, d3, R, t);
}

int CORVAMathCore::ComputeTransformBetweenVectorPairs(const float* srcP, const float* dstP, const float* srcA,
                                                      const float* dstA, const float* srcB, const float* dstB, float* R,
                                                      float* t) const
{
    // Each pair spans a frame: its bisector, its normal and their cross product.
    float m1[3], m2[3], k1[3], k2[3];
    for (int i = 0; i < 3; ++i) {
        m1[i] = (srcA[i] + srcB[i]) / 2.0f;
        m2[i] = (dstA[i] + dstB[i]) / 2.0f;
    }
    Cross3(srcA, srcB, k1);
    Cross3(dstA, dstB, k2);
    // Opposite vectors of equal length have no bisector and parallel ones no normal; either case
    // returns before R or t is touched.
    if (Normalize(m1[0], m1[1], m1[2]) != 0 || Normalize(m2[0], m2[1], m2[2]) != 0 ||
        Normalize(k1[0], k1[1], k1[2]) != 0 || Normalize(k2[0], k2[1], k2[2]) != 0)
        return -1;
    float c1[3], c2[3];
    Cross3(k1, m1, c1);
    Cross3(k2, m2, c2);
    // Bisectors and normals are matched, not the vectors themselves. If unit vectors are 40
    // degrees apart in the source and 50 in the target, the error is shared and each vector misses
    // its partner by 5 degrees.
    FramesToTransform(srcP, dstP, m1, m2, c1, c2, k1, k2, R, t);
    return 0;
}

void CORVAMathCore::ComputePlaneAlignTransformDouble(const double* P, const double* N, double* R, double* t) const
{
    // Only ratios of the components are used, so N need not have unit length; a zero N gives the
    // identity rotation.
    const double nx = N[0], ny = N[1], nz = N[2];
    // First a turn about x that removes ny, then one about y that removes nx.
    double c1, s1, zp;
    if (ny == 0.0) {
        c1 = 1.0;
        s1 = 0.0;
        zp = nz;
    } else if (nz == 0.0) {
        c1 = 0.0;
        s1 = 1.0;
        zp = -ny;
    } else {
        // Choosing s1/c1 = -ny/nz makes c1·ny + s1·nz vanish. For N = (0, 3, 4), s = -0.75, c1 =
        // 0.8, s1 = -0.6 and zp = 3.2 + 1.8 = 5, the full length. The branches above handle the
        // zero components that would make this ratio needless or undefined.
        const double s = -ny / nz;
        c1 = 1.0 / std::sqrt(1.0 + s * s);
        s1 = s * c1;
        zp = nz * c1 - s1 * ny;
    }
    double c2, s2;
    if (nx == 0.0) {
        c2 = 1.0;
        s2 = 0.0;
    } else if (zp == 0.0) {
        c2 = 0.0;
        s2 = 1.0;
    } else {
        const double s = -nx / zp;
        c2 = 1.0 / std::sqrt(1.0 + s * s);
        s2 = s * c2;
    }
    double M[9] = {c2, -s1 * s2, c1 * s2, 0.0, c1, s1, -s2, -s1 * c2, c1 * c2};
    // The two turns leave N on the z axis, on either side. When it lands on
    // -z a half turn about x brings it to +z, keeping det(R) = +1.
    if (M[6] * nx + M[7] * ny + M[8] * nz < 0.0) {
        for (int i = 3; i < 9; ++i)
            M[i] = -M[i];
    }
    double MP[3];
    MulMat3(M, P, MP);
    std::copy(M, M + 9, R);
    t[0] = -MP[0];
    t[1] = -MP[1];
    t[2] = -MP[2];
}

void CORVAMathCore::ConcatenateTransform(float* R1, float* t1, const float* R2, const float* t2) const
{
    // Passing R1 and t1 as both input and output relies on ConcatenateTransformTo finishing its
    // local results before it writes.
    ConcatenateTransformTo(R1, t1, R2, t2, R1, t1);
}

void CORVAMathCore::ConcatenateTransformTo(const float* R1, const float* t1, const float* R2, const float* t2, float* R,
                                           float* t) const
{
    float M[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            M[3 * i + j] = R2[3 * i] * R1[j] + R2[3 * i + 1] * R1[3 + j] + R2[3 * i + 2] * R1[6 + j];
    float v[3];
    // t1 must be turned by R2 before t2 is added. With t1 = (1, 0, 0), R2 a quarter turn about z
    // and t2 = (0, 0, 5), the sum is (0, 1, 5); applying the two transforms in the other order
    // would give (1, 0, 5) when R1 is the identity.
    MulMat3(R2, t1, v);
    v[0] += t2[0];
    v[1] += t2[1];
    v[2] += t2[2];
    std::copy(M, M + 9, R);
    Copy3(v, t);
}

void CORVAMathCore::TransformPoint(const float* p, float* out, const float* R, const float* t) const
{
    float v[3];
    MulMat3(R, p, v);
    out[0] = v[0] + t[0];
    out[1] = v[1] + t[1];
    out[2] = v[2] + t[2];
}

// Multiplying by the transpose undoes R only when R is orthonormal; a matrix with scale or shear
// is not inverted by this.
void CORVAMathCore::InverseTransformPoint(const float* p, float* out, const float* R, const float* t) const
{
    const float d0 = p[0] - t[0], d1 = p[1] - t[1], d2 = p[2] - t[2];
    out[0] = R[0] * d0 + R[3] * d1 + R[6] * d2;
    out[1] = R[1] * d0 + R[4] * d1 + R[7] * d2;
    out[2] = R[2] * d0 + R[5] * d1 + R[8] * d2;
}

void CORVAMathCore::TransformPointDouble(const double* p, double* out, const double* R, const double* t) const
{
    double v[3];
    MulMat3(R, p, v);
    out[0] = v[0] + t[0];
    out[1] = v[1] + t[1];
    out[2] = v[2] + t[2];
}

void CORVAMathCore::InverseTransformPointDouble(const double* p, double* out, const double* R, const double* t) const
{
    const double d0 = p[0] - t[0], d1 = p[1] - t[1], d2 = p[2] - t[2];
    out[0] = R[0] * d0 + R[3] * d1 + R[6] * d2;
    out[1] = R[1] * d0 + R[4] * d1 + R[7] * d2;
    out[2] = R[2] * d0 + R[5] * d1 + R[8] * d2;
}

void CORVAMathCore::ExtractRotationAxisAngle(const float* R, const float* t, const float* C, float* axis, float* angle,
                                             float* shift) const
{
    float moved[3];
    TransformPoint(C, moved, R, t);
    shift[0] = moved[0] - C[0];
    shift[1] = moved[1] - C[1];
    shift[2] = moved[2] - C[2];

    // Rounding can push the trace of a rotation just past 3 (or below -1);
    // clamping keeps the angle defined.
    const float cosAngle = Clamp1((R[0] + R[4] + R[8] - 1.0f) / 2.0f);
    const float a = std::acos(cosAngle);
    *angle = a;
    const float v[3] = {R[7] - R[5], R[2] - R[6], R[3] - R[1]};
    // For a rotation v equals 2·sin(angle)·axis. The sine is exactly 0 only for angle 0: at a half
    // turn the rounded pi gives about -8.7e-8, so that case goes on to the next branch.
    const float s = std::sin(a);
    if (s == 0.0f) {
        // No rotation: there is no axis; report the zero vector with angle 0.
        axis[0] = axis[1] = axis[2] = 0.0f;
        return;
    }
    if (cosAngle < 0.0f && s < 1e-3f) {
        // Near a half turn the antisymmetric part vanishes; the symmetric
        // part (R + Rᵀ)/2 - cos·I = (1 - cos)·k·kᵀ still holds the axis.
        float S[9];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                S[3 * i + j] = (R[3 * i + j] + R[3 * j + i]) / 2.0f - (i == j ? cosAngle : 0.0f);
        // Each column of S is the axis times one of its own components, so the column with the
        // largest diagonal entry is the longest. A half turn about y gives S = diag(0, 2, 0),
        // picks column 1 and normalises to (0, 1, 0).
        int col = 0;
        if (S[4] > S[0])
            col = 1;
        if (S[8] > S[3 * col + col])
            col = 2;
        float k[3] = {S[col], S[3 + col], S[6 + col]};
        if (Normalize(k[0], k[1], k[2]) == 0) {
            // The column fixes the axis only up to sign, and v still carries the true direction.
            // At an exact half turn v is zero and both signs describe the same rotation.
            if (Dot3(k, v) < 0.0f) {
                k[0] = -k[0];
                k[1] = -k[1];
                k[2] = -k[2];
            }
            Copy3(k, axis);
            return;
        }
    }
    const float d = 2.0f * s;
    axis[0] = v[0] / d;
    axis[1] = v[1] / d;
    axis[2] = v[2] / d;
}

// ---- small linear algebra ----------------------------------------------------

float CORVAMathCore::Determinant3x3(float m00, float m01, float m02, float m10, float m11, float m12, float m20,
                                    float m21, float m22) const
{
    return m00 * m11 * m22 + m01 * m12 * m20 + m02 * m10 * m21 - m02 * m11 * m20 - m00 * m12 * m21 - m01 * m10 * m22;
}

float CORVAMathCore::OrientationDeterminant4(const float* a, const float* b, const float* c, const float* d) const
{
    auto det = [this](const float* r0, const float* r1, const float* r2) {
        return Determinant3x3(r0[0], r0[1], r0[2], r1[0], r1[1], r1[2], r2[0], r2[1], r2[2]);
    };
    // Cofactor expansion along the column of ones. The result is six times the signed volume of
    // the tetrahedron, 0 for coplanar points; swapping two points flips the sign. The origin
    // followed by the unit points on x, y and z gives -1.
    return det(a, c, d) - det(b, c, d) - det(a, b, d) + det(a, b, c);
}

int CORVAMathCore::Solve2x2Double(double a, double b, double c, double d, double e, double f, double* x,
                                  double* y) const
{
    // Only an exact zero is refused, so nearly parallel equations yield very large values. For 2x
    // + y = 5 and x + 3y = 10 the determinant is 5, x = (15 - 10)/5 = 1 and y = (20 - 5)/5 = 3.
    const double det = a * d - b * c;
    if (det == 0.0)
        return -1;
    *x = (e * d - b * f) / det;
    *y = (a * f - e * c) / det;
    return 0;
}
