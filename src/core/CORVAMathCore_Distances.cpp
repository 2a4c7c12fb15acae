/*
 * Computes distances, closest points and projections between points, planes, lines, segments,
 * triangles and a few solids, returning a number and writing extra results through the caller's
 * pointers. The templates in the unnamed namespace hold vector arithmetic and line projection once
 * for float and double, and the class methods build on them: the cylinder and segment proximity
 * tests go through the line projection, and the triangle distance goes through the segment
 * distance. Methods taking a plane normal or a single line direction mostly expect unit length,
 * while those taking two points divide by the squared length and accept coinciding points. Some
 * results are squared, some carry a sign for the side of the surface, and some use -1 to say there
 * is no answer, so each caller has to know which kind it gets.
 */
#include "core/CORVAMathCore.h"

#include "core/PointTriangleDistance.h"

#include <algorithm>
#include <cmath>

namespace {

template <typename T>
inline T Dot3(const T* a, const T* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

template <typename T>
inline void Sub3(const T* a, const T* b, T* out)
{
    out[0] = a[0] - b[0];
    out[1] = a[1] - b[1];
    out[2] = a[2] - b[2];
}

// All three components are computed before any is stored, so out may be the same array as a or b.
template <typename T>
inline void Cross3(const T* a, const T* b, T* out)
{
    const T x = a[1] * b[2] - a[2] * b[1];
    const T y = a[2] * b[0] - a[0] * b[2];
    const T z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

// Squared distance of two float points, differences taken in double (exact
// for coordinates of similar magnitude).
inline double SquaredDistanceD(const float* a, const float* b)
{
    // Casting the first operand promotes the whole subtraction, so the float inputs are not
    // rounded to a float difference first.
    const double dx = static_cast<double>(a[0]) - b[0];
    const double dy = static_cast<double>(a[1]) - b[1];
    const double dz = static_cast<double>(a[2]) - b[2];
    return dx * dx + dy * dy + dz * dz;
}

inline float Distance(const float* a, const float* b)
{
    float d[3];
    Sub3(a, b, d);
    return std::sqrt(Dot3(d, d));
}

// D must have unit length, since the dot product is used as the parameter without dividing by D·D;
// t is then the signed distance from L0. With L0 at the origin, D = (1,0,0) and P = (3,4,0), t is
// 3, the foot is (3,0,0) and the result is 4.
template <typename T>
T ProjectOnLine(const T* P, const T* L0, const T* D, T* t, T* foot)
{
    T d[3];
    Sub3(P, L0, d);
    const T tt = Dot3(d, D);
    T f[3], e[3];
    for (int i = 0; i < 3; ++i)
        f[i] = L0[i] + tt * D[i];
    // The offset is taken from the local f before foot is written, so foot may share storage with
    // P.
    Sub3(P, f, e);
    const T dist2 = std::max(T(0), Dot3(e, e));
    *t = tt;
    foot[0] = f[0];
    foot[1] = f[1];
    foot[2] = f[2];
    return std::sqrt(dist2);
}

// Here t is a fraction of AB: 0 at A, 1 at B, and outside that range beyond the ends, because it
// is not clamped. Callers rely on this to tell whether the foot lies between the two points.
template <typename T>
T ProjectOnLineThroughPoints(const T* P, const T* A, const T* B, T* t, T* foot)
{
    T ab[3], ap[3];
    Sub3(B, A, ab);
    Sub3(P, A, ap);
    const T L2 = Dot3(ab, ab);
    T tt = T(0);
    T f[3] = {A[0], A[1], A[2]};
    // Coinciding points give no direction; t stays 0 and the foot stays at A, so the result
    // becomes the plain distance from P to A.
    if (L2 != T(0)) {
        tt = Dot3(ap, ab) / L2;
        for (int i = 0; i < 3; ++i)
            f[i] = A[i] + tt * ab[i];
    }
    T e[3];
    Sub3(P, f, e);
    *t = tt;
    foot[0] = f[0];
    foot[1] = f[1];
    foot[2] = f[2];
    return std::sqrt(Dot3(e, e));
}

}   // namespace

// ---- planes ------------------------------------------------------------------

float CORVAMathCore::ProjectPointOnPlane(const float* P, const float* Q, const float* N, float* foot) const
{
    const float d = SignedDistancePointPlane(P, Q, N);
    const float f0 = P[0] - d * N[0], f1 = P[1] - d * N[1], f2 = P[2] - d * N[2];
    foot[0] = f0;
    foot[1] = f1;
    foot[2] = f2;
    return d;
}

// Positive on the side N points to, negative on the other; a longer N scales the result by its
// length.
float CORVAMathCore::SignedDistancePointPlane(const float* P, const float* Q, const float* N) const
{
    float d[3];
    Sub3(P, Q, d);
    return Dot3(d, N);
}

float CORVAMathCore::DistancePointPlane(const float* P, const float* Q, const float* N) const
{
    return std::fabs(SignedDistancePointPlane(P, Q, N));
}

double CORVAMathCore::DistancePointPlaneDouble(const double* P, const double* Q, const double* N) const
{
    double d[3];
    Sub3(P, Q, d);
    return std::fabs(Dot3(d, N));
}

float CORVAMathCore::DistancePointPlaneScalars(float px, float py, float pz, float qx, float qy, float qz, float nx,
                                               float ny, float nz) const
{
    return std::fabs((px - qx) * nx + (py - qy) * ny + (pz - qz) * nz);
}

// ---- lines and segments --------------------------------------------------------

float CORVAMathCore::ProjectPointOnLine(const float* P, const float* L0, const float* D, float* t, float* foot) const
{
    return ProjectOnLine(P, L0, D, t, foot);
}

double CORVAMathCore::ProjectPointOnLineDouble(const double* P, const double* L0, const double* D, double* t,
                                               double* foot) const
{
    return ProjectOnLine(P, L0, D, t, foot);
}

// D must be a unit vector, as in ProjectPointOnLine; the square root is left out, so compare the
// result with squared limits.
float CORVAMathCore::SquaredDistancePointLine(const float* P, const float* L0, const float* D) const
{
    float d[3];
    Sub3(P, L0, d);
    const float t = Dot3(d, D);
    float e[3];
    for (int i = 0; i < 3; ++i)
        e[i] = P[i] - (L0[i] + t * D[i]);
    return std::max(0.0f, Dot3(e, e));
}

float CORVAMathCore::ProjectPointOnLineThroughPoints(const float* P, const float* A, const float* B, float* t,
                                                     float* foot) const
{
    return ProjectOnLineThroughPoints(P, A, B, t, foot);
}

double CORVAMathCore::ProjectPointOnLineThroughPointsDouble(const double* P, const double* A, const double* B,
                                                            double* t, double* foot) const
{
    return ProjectOnLineThroughPoints(P, A, B, t, foot);
}

// Clamping t to 0..1 turns the line projection into a segment one. For A = (0,0,0), B = (10,0,0)
// and P = (13,4,0), the raw value 1.3 becomes 1, the closest point is B and the result is 9 + 16 =
// 25.
double CORVAMathCore::SquaredDistancePointSegment(const float* P, const float* A, const float* B, float* t,
                                                  float* closest) const
{
    // Differences in single precision, everything after them in double.
    float abf[3], apf[3];
    Sub3(B, A, abf);
    Sub3(P, A, apf);
    const double ab[3] = {abf[0], abf[1], abf[2]};
    const double ap[3] = {apf[0], apf[1], apf[2]};
    const double L2 = Dot3(ab, ab);
    double tt = 0.0;
    double c[3] = {A[0], A[1], A[2]};
    // With A equal to B the division is skipped, leaving t at 0 and the closest point at A.
    if (L2 != 0.0) {
        tt = std::clamp(Dot3(ap, ab) / L2, 0.0, 1.0);
        for (int i = 0; i < 3; ++i)
            c[i] = A[i] + tt * ab[i];
    }
    // Measured to the double-precision point, before it is rounded to float for the caller.
    const double dx = P[0] - c[0], dy = P[1] - c[1], dz = P[2] - c[2];
    *t = static_cast<float>(tt);
    closest[0] = static_cast<float>(c[0]);
    closest[1] = static_cast<float>(c[1]);
    closest[2] = static_cast<float>(c[2]);
    return dx * dx + dy * dy + dz * dz;
}

double CORVAMathCore::SquaredDistancePointSegmentDouble(const double* P, const double* A, const double* B, double* t,
                                                        double* closest) const
{
    double ab[3], ap[3];
    Sub3(B, A, ab);
    Sub3(P, A, ap);
    const double L2 = Dot3(ab, ab);
    double tt = 0.0;
    double c[3] = {A[0], A[1], A[2]};
    if (L2 != 0.0) {
        tt = std::clamp(Dot3(ap, ab) / L2, 0.0, 1.0);
        for (int i = 0; i < 3; ++i)
            c[i] = A[i] + tt * ab[i];
    }
    const double dx = P[0] - c[0], dy = P[1] - c[1], dz = P[2] - c[2];
    *t = tt;
    closest[0] = c[0];
    closest[1] = c[1];
    closest[2] = c[2];
    return dx * dx + dy * dy + dz * dz;
}

// The foot must fall between A and B, so points past an end are rejected however close they are.
// With A = (0,0,0) and B = (10,0,0), P = (10.5,0,0) gives t = 1.05 and fails even with a tolerance
// of 1.
bool CORVAMathCore::IsPointNearSegment(const float* P, const float* A, const float* B, float tolerance) const
{
    float t, foot[3];
    const float dist = ProjectPointOnLineThroughPoints(P, A, B, &t, foot);
    return t >= 0.0f && t <= 1.0f && dist <= tolerance;
}

// Same acceptance test as IsPointNearSegment, but graded: the full tolerance on the segment,
// falling to 0 at the tolerance limit. A rejected point gives -1, which a non-negative tolerance
// can't produce otherwise.
float CORVAMathCore::SegmentProximity(const float* P, const float* A, const float* B, float tolerance) const
{
    float t, foot[3];
    const float dist = ProjectPointOnLineThroughPoints(P, A, B, &t, foot);
    if (t >= 0.0f && t <= 1.0f && dist <= tolerance)
        return tolerance - dist;
    return -1.0f;
}

// Smallest difference along a single axis to either point, not a spatial distance. P = (0,0,0), A
// = (5,1,7) and B = (3,4,0.5) give 0.5.
float CORVAMathCore::MinCoordinateDistance(const float* P, const float* A, const float* B) const
{
    float m = std::fabs(P[0] - A[0]);
    for (int i = 0; i < 3; ++i) {
        m = std::min(m, std::fabs(P[i] - A[i]));
        m = std::min(m, std::fabs(P[i] - B[i]));
    }
    return m;
}

// ---- triangles ------------------------------------------------------------------

static_assert(CORVAMathCore::LocInside == orvena::core::TriangleInside &&
              CORVAMathCore::LocEdgeAB == orvena::core::TriangleEdgeAB &&
              CORVAMathCore::LocEdgeBC == orvena::core::TriangleEdgeBC &&
              CORVAMathCore::LocEdgeCA == orvena::core::TriangleEdgeCA &&
              CORVAMathCore::LocCornerA == orvena::core::TriangleCornerA &&
              CORVAMathCore::LocCornerB == orvena::core::TriangleCornerB &&
              CORVAMathCore::LocCornerC == orvena::core::TriangleCornerC);

// Region method of Eberly's point-triangle distance (core/PointTriangleDistance.h).
float CORVAMathCore::SquaredDistancePointTriangle(const float* P, const float* A, const float* B, const float* C,
                                                  float* sOut, float* tOut, int* location) const
{
    // The prepared form is built anew on each call and must be filled before the query. The helper
    // writes location directly, which works because the assertions above tie the Loc codes to its
    // own.
    orvena::core::PreparedTriangle tri;
    orvena::core::PrepareTriangle(A, B, C, tri);
    return orvena::core::SquaredDistanceToTriangle(P, tri, sOut, tOut, location);
}

// Tries the interior first by projecting P onto the plane; if the projection falls outside, or
// there is no normal, it takes the nearest corner and lets an edge replace it only when strictly
// closer.
float CORVAMathCore::DistancePointTriangle(const float* P, const float* A, const float* B, const float* C,
                                           float* closest, int* location) const
{
    float e0[3], e1[3], n[3];
    Sub3(B, A, e0);
    Sub3(C, A, e1);
    Cross3(e0, e1, n);
    // A triangle without a normal is degenerate: its corner-and-edge search
    // below gives the sound answer, so the projection is skipped.
    if (Normalize(n[0], n[1], n[2]) == 0) {
        float ap[3];
        Sub3(P, A, ap);
        const float h = Dot3(ap, n);
        // Q is P dropped onto the triangle's plane through A; h is signed, so this works from both
        // sides.
        const float Q[3] = {P[0] - h * n[0], P[1] - h * n[1], P[2] - h * n[2]};
        double wA, wB, wC;
        // Zero weights are accepted, so a projection exactly on an edge or corner is reported as
        // LocInside rather than with an edge or corner code.
        if (ComputeBarycentric(Q, A, B, C, n, &wA, &wB, &wC) && wA >= 0.0 && wB >= 0.0 && wC >= 0.0) {
            double c[3];
            for (int i = 0; i < 3; ++i) {
                c[i] = wA * A[i] + wB * B[i] + wC * C[i];
                closest[i] = static_cast<float>(c[i]);
            }
            *location = LocInside;
            // The distance is measured to the point rebuilt from the weights, not taken from h, so
            // it matches the closest point handed back.
            const double dx = P[0] - c[0], dy = P[1] - c[1], dz = P[2] - c[2];
            return static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
        }
    }

    const float* corners[3] = {A, B, C};
    int best = 0;
    double best2 = SquaredDistanceD(P, A);
    for (int k = 1; k < 3; ++k) {
        const double d2 = SquaredDistanceD(P, corners[k]);
        if (d2 < best2) {
            best2 = d2;
            best = k;
        }
    }
    float bestPoint[3] = {corners[best][0], corners[best][1], corners[best][2]};
    // Adding the index relies on the corner codes being consecutive in the order A, B, C; the edge
    // codes below need the same for AB, BC, CA, matching the edges array.
    int bestCode = LocCornerA + best;

    const float* edges[3][2] = {{A, B}, {B, C}, {C, A}};
    for (int k = 0; k < 3; ++k) {
        float t, q[3];
        const double d2 = SquaredDistancePointSegment(P, edges[k][0], edges[k][1], &t, q);
        // A clamped parameter means the closest point is a corner already
        // considered; only a point inside the edge may replace it, so
        // rounding cannot turn a corner into an edge.
        if (t > 0.0f && t < 1.0f && d2 < best2) {
            best2 = d2;
            bestPoint[0] = q[0];
            bestPoint[1] = q[1];
            bestPoint[2] = q[2];
            bestCode = LocEdgeAB + k;
        }
    }
    closest[0] = bestPoint[0];
    closest[1] = bestPoint[1];
    closest[2] = bestPoint[2];
    *location = bestCode;
    return static_cast<float>(std::sqrt(best2));
}

// Compares the three corners and the centroid of one triangle with those of the other, 16 pairs in
// all. Because the samples lie on the triangles, the result is, apart from rounding, never below
// the true distance, but it can be well above it: crossing triangles may still give a positive
// value.
float CORVAMathCore::ApproxDistanceBetweenTriangles(const float* A1, const float* B1, const float* C1, const float* A2,
                                                    const float* B2, const float* C2) const
{
    float G1[3], G2[3];
    for (int i = 0; i < 3; ++i) {
        G1[i] = (A1[i] + B1[i] + C1[i]) / 3.0f;
        G2[i] = (A2[i] + B2[i] + C2[i]) / 3.0f;
    }
    const float* p1[4] = {A1, B1, C1, G1};
    const float* p2[4] = {A2, B2, C2, G2};
    // A negative start marks that no pair has been measured yet, since squared distances can't be
    // negative.
    float best2 = -1.0f;
    for (const float* x : p1)
        for (const float* y : p2) {
            float d[3];
            Sub3(x, y, d);
            const float d2 = Dot3(d, d);
            if (best2 < 0.0f || d2 < best2)
                best2 = d2;
        }
    return std::sqrt(best2);
}

// ---- solids -----------------------------------------------------------------------

float CORVAMathCore::SignedDistancePointCylinder(const float* P, const float* A, const float* B, float radius) const
{
    float t, foot[3];
    const float axisDist = ProjectPointOnLineThroughPoints(P, A, B, &t, foot);
    const float d = axisDist - radius;
    if (t >= 0.0f && t <= 1.0f)
        return d;
    // The foot lies on the axis line, so its distance to the nearer end is exactly how far P
    // overshoots along the axis.
    const float e = t < 0.0f ? Distance(foot, A) : Distance(foot, B);
    const float r = std::sqrt(d * d + e * e);
    return d < 0.0f ? -r : r;
}

// The corners must run in order around the rectangle, because C0C1 and C1C2 serve as its two
// perpendicular sides. The sign follows their cross product, so reversing the order flips it; a
// point in the plane counts as positive.
float CORVAMathCore::SignedDistancePointRectangle(const float* P, const float* C0, const float* C1, const float* C2,
                                                  const float* C3) const
{
    float G[3], u[3], v[3], n[3], g[3];
    for (int i = 0; i < 3; ++i)
        G[i] = (C0[i] + C1[i] + C2[i] + C3[i]) / 4.0f;
    Sub3(C1, C0, u);
    Sub3(C2, C1, v);
    // Side lengths have to be taken before the sides are normalized, as they are needed for the
    // half-extents below.
    const float w = std::sqrt(Dot3(u, u));
    const float h = std::sqrt(Dot3(v, v));
    Normalize(u[0], u[1], u[2]);
    Normalize(v[0], v[1], v[2]);
    Cross3(u, v, n);
    Sub3(P, G, g);
    const float dn = Dot3(g, n);
    const float du = std::fabs(Dot3(g, u));
    const float dv = std::fabs(Dot3(g, v));
    // Only the part of each in-plane offset beyond the half side counts. With a width of 4, du = 5
    // adds 3², and a height of 4 over the plane then gives a distance of 5.
    float sum = dn * dn;
    if (du > w / 2.0f)
        sum += (du - w / 2.0f) * (du - w / 2.0f);
    if (dv > h / 2.0f)
        sum += (dv - h / 2.0f) * (dv - h / 2.0f);
    const float r = std::sqrt(sum);
    return dn < 0.0f ? -r : r;
}

// O is the centre of the base and U the unit axis towards the apex, with alpha the half-angle
// there. The problem is reduced to two dimensions: l along the axis and rho away from it.
double CORVAMathCore::DistancePointConeDouble(const double* P, const double* O, const double* U, double alpha,
                                              double baseRadius) const
{
    double op[3];
    Sub3(P, O, op);
    const double l = Dot3(op, U);
    // Pythagoras gives the distance from the axis; rounding can make the difference slightly
    // negative near the axis, which the square root would turn into NaN.
    const double rho = std::sqrt(std::max(0.0, Dot3(op, op) - l * l));
    const double H = baseRadius / std::tan(alpha);
    // Signed distance to the slanted line through (0, baseRadius) and (H, 0), negative on the axis
    // side. For baseRadius 3 and H 4, the base centre gives -12 / 5 = -2.4. At or beyond the apex
    // height, the distance to the apex itself is used instead.
    if (l < H)
        return ((rho - baseRadius) * H + l * baseRadius) / std::sqrt(H * H + baseRadius * baseRadius);
    double d[3];
    for (int i = 0; i < 3; ++i)
        d[i] = P[i] - (O[i] + H * U[i]);
    return std::sqrt(Dot3(d, d));
}

// The result lies on the surface even when P is inside the solid, so an inner point is moved out
// to the nearest side or end disc.
void CORVAMathCore::ClosestPointOnTruncatedCone(const float* P, const float* A, const float* B, float radiusA,
                                                float radiusB, float* out) const
{
    // The surface is rotationally symmetric, so the nearest point lies in the
    // meridian half-plane through P: work in (h along the axis, rho from it).
    float u[3], ap[3];
    Sub3(B, A, u);
    const float L = std::sqrt(Dot3(u, u));
    Sub3(P, A, ap);
    float h = 0.0f;
    if (L > 0.0f) {
        u[0] /= L;
        u[1] /= L;
        u[2] /= L;
        h = Dot3(ap, u);
    }
    float radial[3] = {ap[0] - h * u[0], ap[1] - h * u[1], ap[2] - h * u[2]};
    const float rho = std::sqrt(Dot3(radial, radial));
    // A point on the axis has no radial direction of its own, so any perpendicular to the axis
    // will do; the x axis is the last resort.
    if (rho > 0.0f) {
        radial[0] /= rho;
        radial[1] /= rho;
        radial[2] /= rho;
    } else if (L == 0.0f || ComputePerpendicularVector(u, radial) != 0) {
        radial[0] = 1.0f;
        radial[1] = radial[2] = 0.0f;
    }
    if (L == 0.0f) {
        // Zero-length axis: both end discs lie at A; the larger one is the
        // surface, and P's own direction from A is as good as any.
        const float r = std::min(rho, std::max(std::fabs(radiusA), std::fabs(radiusB)));
        for (int i = 0; i < 3; ++i)
            out[i] = A[i] + r * radial[i];
        return;
    }

    // Candidates: the slanted side from (0, rA) to (L, rB), the disc at A
    // from (0, 0) to (0, rA), the disc at B from (L, 0) to (L, rB).
    float bestH, bestR, best2;
    {
        const float sh = L, sr = radiusB - radiusA;
        const float len2 = sh * sh + sr * sr;
        // Projects (h, rho) onto the slanted side and clamps to its ends. With L = 4, radiusA = 3,
        // radiusB = 0 and P at (4, 3), k is 16 / 25 = 0.64, giving the point (2.56, 1.08) at a
        // squared distance of 5.76. L is positive here, so len2 is not a division by zero.
        float k = (h * sh + (rho - radiusA) * sr) / len2;
        k = std::clamp(k, 0.0f, 1.0f);
        bestH = k * sh;
        bestR = radiusA + k * sr;
        best2 = (h - bestH) * (h - bestH) + (rho - bestR) * (rho - bestR);
    }
    auto tryDisc = [&](float dh, float dr) {
        // Ordering the bounds keeps the clamp valid for a negative radius, where dr would
        // otherwise be below the lower limit.
        const float r = std::clamp(rho, std::min(0.0f, dr), std::max(0.0f, dr));
        const float d2 = (h - dh) * (h - dh) + (rho - r) * (rho - r);
        // The slanted side set best2 first, so a disc wins only when strictly closer and ties stay
        // on the side.
        if (d2 < best2) {
            best2 = d2;
            bestH = dh;
            bestR = r;
        }
    };
    tryDisc(0.0f, radiusA);
    tryDisc(L, radiusB);
    for (int i = 0; i < 3; ++i)
        out[i] = A[i] + bestH * u[i] + bestR * radial[i];
}

// ---- closest points of lines and segments -------------------------------------------

float CORVAMathCore::ClosestPointsBetweenLines(const float* P1, const float* D1, const float* P2, const float* D2,
                                               float* midpoint) const
{
    float n[3], w[3];
    Cross3(D1, D2, n);
    Sub3(P2, P1, w);
    const float n2 = Dot3(n, n);
    float s, t;
    if (n2 == 0.0f) {
        // Parallel lines have no unique pair: take P1 and its foot on the
        // second line rather than dividing by zero.
        const float dd = Dot3(D2, D2);
        s = 0.0f;
        t = dd == 0.0f ? 0.0f : -Dot3(w, D2) / dd;
    } else {
        // s = ((P2 - P1) x D2)·n / |n|², t = ((P2 - P1) x D1)·n / |n|².
        float wd[3];
        Cross3(w, D2, wd);
        s = Dot3(wd, n) / n2;
        Cross3(w, D1, wd);
        t = Dot3(wd, n) / n2;
    }
    float q1[3], q2[3], d[3];
    for (int i = 0; i < 3; ++i) {
        q1[i] = P1[i] + s * D1[i];
        q2[i] = P2[i] + t * D2[i];
    }
    Sub3(q1, q2, d);
    for (int i = 0; i < 3; ++i)
        midpoint[i] = (q1[i] + q2[i]) / 2.0f;
    return std::max(0.0f, Dot3(d, d));
}

// Finds the closest pair on the two carrier lines and accepts it only if both parameters fall
// within 0..1; endpoints are not tried instead. On -1 the midpoint is untouched, while tOut and
// sOut may already hold the values that caused the rejection.
float CORVAMathCore::ClosestPointsBetweenSegments(const float* A0, const float* A1, const float* B0, const float* B1,
                                                  float* sOut, float* tOut, float* midpoint) const
{
    float dA[3], dB[3], w[3];
    Sub3(A1, A0, dA);
    Sub3(B1, B0, dB);
    const float a = Dot3(dA, dA);
    const float c = Dot3(dB, dB);
    // Written as a negated comparison so that NaN lengths are refused along with zero ones.
    if (!(a > 0.0f) || !(c > 0.0f))
        return -1.0f;
    const float b = Dot3(dA, dB);
    const float cosine = b / std::sqrt(a * c);
    // Segments within about 2.6 degrees of parallel are refused. This also keeps den, which equals
    // a·c·(1 - cosine²), at roughly 0.002·a·c or more, so the divisions below stay well
    // conditioned.
    if (cosine > 0.999f || cosine < -0.999f)
        return -1.0f;
    Sub3(A0, B0, w);
    const float d = Dot3(dA, w);
    const float e = Dot3(dB, w);
    const float den = a * c - b * b;
    const float t = (a * e - b * d) / den;
    *tOut = t;
    if (t < 0.0f || t > 1.0f)
        return -1.0f;
    const float s = (b * e - c * d) / den;
    *sOut = s;
    if (s < 0.0f || s > 1.0f)
        return -1.0f;
    float qa[3], qb[3], diff[3];
    for (int i = 0; i < 3; ++i) {
        qa[i] = A0[i] + s * dA[i];
        qb[i] = B0[i] + t * dB[i];
        midpoint[i] = (qa[i] + qb[i]) / 2.0f;
    }
    Sub3(qa, qb, diff);
    return std::max(0.0f, Dot3(diff, diff));
}

// The final comparison is false for NaN, so such a sum comes back as 0 rather than spreading
// further.
float CORVAMathCore::SquaredPointDistance(const float* a, const float* b) const
{
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    const float d = dx * dx + dy * dy + dz * dz;
    return d > 0.0f ? d : 0.0f;
}
