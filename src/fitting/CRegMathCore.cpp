// Vector, distance, projection, angle and rotation helpers and the ray-triangle
// test of the regression core.
#include "fitting/CRegMathCore.h"

#include <array>
#include <cmath>

#include "core/CMathMatrix.h"
#include "core/CORVAPoint.h"
#include "core/Vec3.h"
#include "objects/CSTLDuplexPoint.h"
#include "objects/CSTLDuplexTriangle.h"

namespace {

// Lengths below these limits leave a vector unscaled in Normalize. The float limit has the size of
// the double one, so a float vector of length 1e-10 is still scaled to unit length.
constexpr float kEpsF = 2.220446e-16f;
constexpr double kEps = 2.220446049250313e-16;
// π as the single-precision value the angle helpers use.
constexpr double kPiF = 3.1415927410125732;

using orvena::core::Cross3;
using orvena::core::Dot3;

void Corner(const CSTLDuplexPoint* p, float out[3]) { p->GetPosition(out[0], out[1], out[2]); }

// v scaled to unit length unless its length is below eps; the length.
template <typename T>
T NormalizeAbove(T v[3], T eps)
{
    // The length returned is the one before scaling, also when v is left as it was, so a caller
    // can recognise a degenerate vector from the result alone.
    const T length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A NaN length fails this comparison, so v then stays unchanged and NaN is returned.
    if (std::fabs(length) >= eps)
        for (int k = 0; k < 3; ++k)
            v[k] /= length;
    return length;
}

// Foot of p on the line through a and b at a + t (b - a), and the squared
// distance to it; t = 0 when a and b coincide. In the precision of T.
template <typename T>
void FootOnLine(const T p[3], const T a[3], const T b[3], T& t, T foot[3], T& d2)
{
    // t is not limited to [0, 1]: below 0 the foot lies before a, above 1 beyond b. Example: p =
    // (1, 2, 0), a = (0, 0, 0), b = (4, 0, 0) gives L = 16, t = 4 / 16 = 0.25, foot (1, 0, 0) and
    // d2 = 4.
    const T d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const T u[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
    const T L = Dot3(d, d);
    const T tt = L > T(0) ? Dot3(u, d) / L : T(0);
    // The foot is built in a local array and copied out only after r has been formed, so foot may
    // be the same array as p, a or b.
    T f[3];
    for (int k = 0; k < 3; ++k)
        f[k] = a[k] + tt * d[k];
    const T r[3] = {p[0] - f[0], p[1] - f[1], p[2] - f[2]};
    t = tt;
    for (int k = 0; k < 3; ++k)
        foot[k] = f[k];
    d2 = Dot3(r, r);
}

}   // namespace

// ---- single precision --------------------------------------------------------

int CRegMathCore::CrossProduct(const float a[3], const float b[3], float out[3]) const
{
    Cross3(a, b, out);
    return 0;
}

float CRegMathCore::DotProduct(const float a[3], const float b[3]) const { return Dot3(a, b); }

float CRegMathCore::Normalize(float v[3]) const { return NormalizeAbove(v, kEpsF); }

double CRegMathCore::Normalize(double v[3]) const { return NormalizeAbove(v, kEps); }

int CRegMathCore::GetFootOnLine(const float p[3], const float a[3], const float b[3], float& t, float foot[3],
                                float& d2) const
{
    FootOnLine(p, a, b, t, foot, d2);
    return 0;
}

int CRegMathCore::GetFootOnLine(const double p[3], const double a[3], const double b[3], double& t, double foot[3],
                                double& d2) const
{
    FootOnLine(p, a, b, t, foot, d2);
    return 0;
}

// ---- double precision --------------------------------------------------------

double CRegMathCore::DotProduct(const double a[3], const double b[3]) const { return Dot3(a, b); }

int CRegMathCore::CrossProduct(const double a[3], const double b[3], double out[3]) const
{
    Cross3(a, b, out);
    return 0;
}

double CRegMathCore::SquaredDistance(const double a[3], const double b[3]) const
{
    const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return Dot3(d, d);
}

float CRegMathCore::SquaredDistance(const float a[3], const float b[3]) const
{
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return Dot3(d, d);
}

float CRegMathCore::Distance(const CORVAPoint& p, float x, float y, float z) const
{
    const float a[3] = {p.x, p.y, p.z};
    const float b[3] = {x, y, z};
    return std::sqrt(std::fabs(SquaredDistance(a, b)));
}

float CRegMathCore::Distance(const CORVAPoint& p, const CORVAPoint& q) const { return Distance(p, q.x, q.y, q.z); }

float CRegMathCore::Distance(const float a[3], const float b[3]) const
{
    return std::sqrt(std::fabs(SquaredDistance(a, b)));
}

// With n of 0 or below the loop does not run: the result is 0 and v is not read. DotProductN
// behaves the same way.
double CRegMathCore::SumOfSquares(int n, const double* v) const
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += v[i] * v[i];
    return sum;
}

double CRegMathCore::DotProductN(int n, const double* a, const double* b) const
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += a[i] * b[i];
    return sum;
}

// Exchanges only the two pointers held by the caller, in constant time; the arrays behind them are
// not touched, so other pointers to them still see the old contents.
void CRegMathCore::SwapPointers(double*& a, double*& b) const
{
    double* t = a;
    a = b;
    b = t;
}

// Gives the same unclamped parameter as GetFootOnLine without computing the foot; coinciding a and
// b give 0 instead of a division by zero.
double CRegMathCore::GetLineParameter(const double p[3], const double a[3], const double b[3]) const
{
    const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double u[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
    const double L = Dot3(d, d);
    return L > 0.0 ? Dot3(u, d) / L : 0.0;
}

// The returned parameter is the unclamped one, while nearest and d2 belong to the clamped one, so
// the caller can tell whether p projects beyond an end. Example: p = (5, 3, 0) on the segment (0,
// 0, 0) to (4, 0, 0) returns 1.25, with nearest (4, 0, 0) and d2 = 1 + 9 = 10.
double CRegMathCore::ProjectPointOnSegment(const double p[3], const double a[3], const double b[3], double nearest[3],
                                           double& d2) const
{
    const double t = GetLineParameter(p, a, b);
    const double tc = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
    double f[3];
    for (int k = 0; k < 3; ++k)
        f[k] = a[k] + tc * (b[k] - a[k]);
    d2 = SquaredDistance(p, f);
    for (int k = 0; k < 3; ++k)
        nearest[k] = f[k];
    return t;
}

// d is the vector from a to the other end, not the end point itself. Since a distance cannot be
// negative, -1 marks a foot at or beyond an end; a zero d gives t = 0 and so -1 too.
double CRegMathCore::DistanceToSegmentInterior(const double p[3], const double a[3], const double d[3]) const
{
    const double b[3] = {a[0] + d[0], a[1] + d[1], a[2] + d[2]};
    double t, foot[3], d2;
    GetFootOnLine(p, a, b, t, foot, d2);
    // Written as a negation so that a NaN parameter is also turned away.
    if (!(t > 0.0 && t < 1.0))
        return -1.0;
    return std::sqrt(d2);
}

// Returns 0 for the midpoint of the shortest connection of two infinite lines, and 1 when the
// directions are parallel or one is zero; mid is set in both cases.
int CRegMathCore::GetClosestLinesMidpoint(const double p1[3], const double d1[3], const double p2[3],
                                          const double d2[3], double mid[3]) const
{
    // With n = d1 × d2: s = ((p2 - p1) × d2)·n / |n|², t = ((p2 - p1) × d1)·n / |n|².
    double n[3];
    CrossProduct(d1, d2, n);
    const double nn = Dot3(n, n);
    const double scale = Dot3(d1, d1) * Dot3(d2, d2);
    // |n|² equals |d1|²·|d2|²·sin², so the comparison with scale limits the sine of the angle to
    // about 1e-12 whatever the lengths of the directions. It also keeps the divisions by nn below
    // away from zero.
    if (nn <= 1e-24 * scale || scale == 0.0) {
        // Parallel lines have no unique closest pair, so p1 is paired with its foot on the second
        // line. If d2 is zero, q equals p2 and the foot is p2 itself.
        const double q[3] = {p2[0] + d2[0], p2[1] + d2[1], p2[2] + d2[2]};
        double t, foot[3], dd;
        GetFootOnLine(p1, p2, q, t, foot, dd);
        for (int k = 0; k < 3; ++k)
            mid[k] = 0.5 * (p1[k] + foot[k]);
        return 1;
    }
    const double w[3] = {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
    double c2[3], c1[3];
    CrossProduct(w, d2, c2);
    CrossProduct(w, d1, c1);
    // Example: p1 = (0, 0, 0), d1 = (1, 0, 0), p2 = (2, 3, 4), d2 = (0, 1, 0) give n = (0, 0, 1),
    // s = 2 and t = -3. The closest points are (2, 0, 0) and (2, 0, 4), so mid is (2, 0, 2).
    const double s = Dot3(c2, n) / nn;
    const double t = Dot3(c1, n) / nn;
    for (int k = 0; k < 3; ++k)
        mid[k] = 0.5 * ((p1[k] + s * d1[k]) + (p2[k] + t * d2[k]));
    return 0;
}

// The side is the return value (1 where n points, -1 opposite, 0 on the plane) and distance is
// never negative. n must have unit length: with length 2 the distance would double and the foot
// would move four times the right way.
int CRegMathCore::SignedDistanceToPlane(double x, double y, double z, const double q[3], const double n[3],
                                        double& distance, double foot[3]) const
{
    const double p[3] = {x, y, z};
    const double u[3] = {x - q[0], y - q[1], z - q[2]};
    const double d = Dot3(u, n);
    distance = std::fabs(d);
    for (int k = 0; k < 3; ++k)
        foot[k] = p[k] - d * n[k];
    return d > 0.0 ? 1 : (d < 0.0 ? -1 : 0);
}

// Returns 1 for a hit and 0 for none, when point stays unchanged. The line is infinite, so the hit
// may lie outside p1 to p2.
int CRegMathCore::IntersectLinePlane(const float p1[3], const float p2[3], const float q[3], const float n[3],
                                     float point[3]) const
{
    const float d[3] = {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
    const float ld = std::sqrt(Dot3(d, d));
    const float ln = std::sqrt(Dot3(n, n));
    if (ld < 1e-6f || ln < 1e-6f)
        return 0;
    const float dn = Dot3(d, n);
    // Dividing by both lengths makes this the cosine between line and normal, so the limit for a
    // parallel line does not depend on how far apart p1 and p2 are.
    if (std::fabs(dn / (ld * ln)) < 1e-6f)
        return 0;
    const float u[3] = {q[0] - p1[0], q[1] - p1[1], q[2] - p1[2]};
    // The length of n cancels out here, so n need not be a unit vector. Example: p1 = (0, 0, 5),
    // p2 = (0, 0, 3), q at the origin and n = (0, 0, 2) give t = -10 / -4 = 2.5 and the point (0,
    // 0, 0).
    const float t = Dot3(u, n) / dn;
    for (int k = 0; k < 3; ++k)
        point[k] = p1[k] + t * d[k];
    return 1;
}

// normal is input as well as output: its incoming direction chooses the side of the result, so it
// must be initialised. A zero vector keeps the direction given by the corner order. For corners
// without area the return is 1 and normal is unchanged.
int CRegMathCore::GetTriangleNormal(const float p0[3], const float p1[3], const float p2[3], float normal[3]) const
{
    const float a[3] = {p0[0] - p1[0], p0[1] - p1[1], p0[2] - p1[2]};
    const float b[3] = {p0[0] - p2[0], p0[1] - p2[1], p0[2] - p2[2]};
    float c[3];
    CrossProduct(a, b, c);
    const float length = std::sqrt(Dot3(c, c));
    if (!(length > 0.0f))
        return 1;
    for (int k = 0; k < 3; ++k)
        c[k] /= length;
    if (Dot3(c, normal) < 0.0f)
        for (int k = 0; k < 3; ++k)
            c[k] = -c[k];
    for (int k = 0; k < 3; ++k)
        normal[k] = c[k];
    return 0;
}

// The result is in radians. Only two angles are measured, the third follows from the angle sum; a
// triangle with coinciding corners gives a smallest angle of about 0.
float CRegMathCore::GetMinimumAngle(const float a[3], const float b[3], const float c[3]) const
{
    auto angleAt = [](const float* o, const float* u, const float* v) {
        const double e[3] = {static_cast<double>(u[0]) - o[0], static_cast<double>(u[1]) - o[1],
                             static_cast<double>(u[2]) - o[2]};
        const double f[3] = {static_cast<double>(v[0]) - o[0], static_cast<double>(v[1]) - o[1],
                             static_cast<double>(v[2]) - o[2]};
        const double l = std::sqrt(Dot3(e, e) * Dot3(f, f));
        if (l == 0.0)
            return 0.0;
        double cosine = Dot3(e, f) / l;
        // Rounding can push the quotient slightly past ±1, where acos would return NaN.
        cosine = cosine > 1.0 ? 1.0 : (cosine < -1.0 ? -1.0 : cosine);
        return std::acos(cosine);
    };
    const double alpha = angleAt(a, b, c);
    const double beta = angleAt(b, c, a);
    const double gamma = kPiF - alpha - beta;
    double smallest = alpha < beta ? alpha : beta;
    if (gamma < smallest)
        smallest = gamma;
    return static_cast<float>(smallest);
}

// Adds up the smallest angles of the triangles that do not touch corner. Corners are compared by
// pointer, so another point object at the same position does not exclude a triangle.
float CRegMathCore::SumOfMinimumAngles(const std::vector<CSTLDuplexTriangle*>& triangles,
                                       const CSTLDuplexPoint* corner) const
{
    float sum = 0.0f;
    for (const CSTLDuplexTriangle* tri : triangles) {
        // Null entries and triangles with index -1 are passed over; an empty list gives 0.
        if (!tri || tri->GetIndex() == -1)
            continue;
        const CSTLDuplexPoint* a = tri->GetPointA();
        const CSTLDuplexPoint* b = tri->GetPointB();
        const CSTLDuplexPoint* c = tri->GetPointC();
        if (!a || !b || !c || a == corner || b == corner || c == corner)
            continue;
        float pa[3], pb[3], pc[3];
        Corner(a, pa);
        Corner(b, pb);
        Corner(c, pc);
        sum += GetMinimumAngle(pa, pb, pc);
    }
    return sum;
}

// Tests whether x lies between the line ab and its parallel through c, widened by tau on both
// sides. The strip is endless along ab: with a = (0, 0, 0), b = (4, 0, 0), c = (1, 3, 0), the
// point (9, 2, 0) is inside at s = 2. Only the strips of all three edges together enclose the
// triangle.
bool CRegMathCore::IsInsideEdgeStrip(const float x[3], const float a[3], const float b[3], const float c[3],
                                     float tau) const
{
    // Signed distances (in the plane) of x and c from the line ab.
    const double e[3] = {static_cast<double>(b[0]) - a[0], static_cast<double>(b[1]) - a[1],
                         static_cast<double>(b[2]) - a[2]};
    const double el = std::sqrt(Dot3(e, e));
    if (el == 0.0)
        return false;
    const double u[3] = {e[0] / el, e[1] / el, e[2] / el};
    auto offset = [&](const float* p) {
        const double v[3] = {static_cast<double>(p[0]) - a[0], static_cast<double>(p[1]) - a[1],
                             static_cast<double>(p[2]) - a[2]};
        const double along = Dot3(v, u);
        return std::array<double, 3>{v[0] - along * u[0], v[1] - along * u[1], v[2] - along * u[2]};
    };
    // h points from the line ab to c at a right angle, so measuring along it makes the side of c
    // positive whatever the corner order.
    const std::array<double, 3> h = offset(c);
    const double height = std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
    if (height == 0.0)
        return false;
    const std::array<double, 3> px = offset(x);
    const double s = (px[0] * h[0] + px[1] * h[1] + px[2] * h[2]) / height;
    return s >= -tau && s <= height + tau;
}

// p is changed when it lies on the plane of the triangle, and keeps that change even if the result
// is false. hit is written only on true.
bool CRegMathCore::IntersectRayTriangle(float p[3], const float d[3], const CSTLDuplexTriangle& triangle, float tau,
                                        float hit[3]) const
{
    const CSTLDuplexPoint* pa = triangle.GetPointA();
    const CSTLDuplexPoint* pb = triangle.GetPointB();
    const CSTLDuplexPoint* pc = triangle.GetPointC();
    if (!pa || !pb || !pc)
        return false;
    float c0[3], c1[3], c2[3];
    Corner(pa, c0);
    Corner(pb, c1);
    Corner(pc, c2);
    const float e1[3] = {c1[0] - c0[0], c1[1] - c0[1], c1[2] - c0[2]};
    const float e2[3] = {c2[0] - c0[0], c2[1] - c0[1], c2[2] - c0[2]};
    float n[3];
    CrossProduct(e1, e2, n);
    // Normalize returns the length before scaling, so a triangle whose edges span no area ends
    // here.
    if (!(Normalize(n) > 0.0f))
        return false;
    // n is a unit vector, so dn grows with the length of d, and the comparison with tau is an
    // angle limit only for a d of fixed length.
    const float dn = Dot3(d, n);
    if (std::fabs(dn) <= tau)
        return false;
    const float planeOffset = Dot3(c0, n);
    // A start on the plane is moved one whole d away from it. With the plane z = 0 and d = (0, 0,
    // 1), p goes from z = 0 to z = 1 and t below becomes -1, which leads back to the old position.
    if (std::fabs(std::fabs(Dot3(p, n)) - std::fabs(planeOffset)) <= tau)
        for (int k = 0; k < 3; ++k)
            p[k] += d[k];
    const float t = (planeOffset - Dot3(p, n)) / dn;
    // Accepts hits at p or on the side opposite to d; a hit further along d than tau is rejected.
    if (!(t < tau))
        return false;
    const float x[3] = {p[0] + t * d[0], p[1] + t * d[1], p[2] + t * d[2]};
    if (!IsInsideEdgeStrip(x, c0, c1, c2, tau) || !IsInsideEdgeStrip(x, c1, c2, c0, tau) ||
        !IsInsideEdgeStrip(x, c2, c0, c1, tau))
        return false;
    for (int k = 0; k < 3; ++k)
        hit[k] = x[k];
    return true;
}

// Builds the rotation that turns n onto the positive z axis; n may have any length from 1e-4 up.
// Returns 0 on success and 1 without touching R when no rotation is built.
int CRegMathCore::GetRotationToZ(const double n[3], CMathMatrix& R) const
{
    const double length = std::sqrt(Dot3(n, n));
    if (length < 1e-4)
        return 1;
    const double cz = n[2] / length;
    double M[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // Within about 0.8 degrees of the z axis the identity is used, so such an n is not turned
    // exactly onto z.
    if (!(cz > 0.9999 && cz < 1.0001)) {
        // This is n × z, the axis about which the shorter turn leads to z. It vanishes for n along
        // negative z, which returns 1. Example: n = (1, 0, 0) gives the axis (0, -1, 0), an angle
        // of 90 degrees and (0, 0, 1) as first column of M.
        double axis[3] = {n[1], -n[0], 0.0};
        const double al = std::sqrt(Dot3(axis, axis));
        if (!(al > 1e-7))
            return 1;
        for (double& v : axis)
            v /= al;
        const double angle = std::acos(cz < -1.0 ? -1.0 : (cz > 1.0 ? 1.0 : cz));
        const double c = std::cos(angle), s = std::sin(angle), k = 1.0 - c;
        const double x = axis[0], y = axis[1], z = axis[2];
        // Rodrigues' rotation about the unit axis.
        M[0][0] = c + x * x * k;
        M[0][1] = x * y * k - z * s;
        M[0][2] = x * z * k + y * s;
        M[1][0] = y * x * k + z * s;
        M[1][1] = c + y * y * k;
        M[1][2] = y * z * k - x * s;
        M[2][0] = z * x * k - y * s;
        M[2][1] = z * y * k + x * s;
        M[2][2] = c + z * z * k;
    }
    if (R.rows != 3 || R.columns != 3)
        R.Resize(3, 3);
    // CMathMatrix data is filled column by column here: row i, column j sits at i + 3j.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            R.data[i + 3 * j] = M[i][j];
    return 0;
}

// Success is true here, whereas the double version reports it as 0. R is filled row by row, so the
// copy below swaps the storage order without transposing the rotation; on false R is unchanged.
bool CRegMathCore::GetRotationToZ(const float n[3], float R[9]) const
{
    const double nd[3] = {n[0], n[1], n[2]};
    CMathMatrix M(3, 3);
    if (GetRotationToZ(nd, M) != 0)
        return false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            R[3 * i + j] = static_cast<float>(M.data[i + 3 * j]);
    return true;
}
