/*
 * Answers geometric queries on coordinate arrays passed by the caller, giving the verdict as the
 * return value and the details through output pointers. Helpers in the unnamed namespace hold the
 * rules that twin members share, such as ray and line against an axis plane, or the float and
 * double segment crossing. Larger queries build on smaller ones: the box members walk a face table
 * and call the axis-plane members, and the bounded cylinder members filter the hits of the
 * infinite one. Triangle hits are decided either by the signs of edge volumes or by barycentric
 * weights, and both routes end in the same location codes. Triangle pairs go from plane distances
 * to intervals on one axis, with a 2D fallback when coplanar. The members touch no fields here, so
 * calls need no order.
 */
#include "core/CORVAMathCore.h"

#include "core/TriangleBoxOverlap.h"
#include "core/Vec3.h"

#include <cmath>
#include <cstdint>

// Intersections of lines, rays and segments with planes, spheres, cylinders,
// boxes and triangles; triangle-triangle and triangle-box overlap; 2D tests.
// Float members compute in single precision except where a double product is
// noted: the exact-zero tests depend on it, and callers depend on those.

namespace {

using orvena::core::Copy3;
using orvena::core::Dot3;
using orvena::core::Sub3;

// d·(a × b) with the products in double precision, rounded to float: the
// signed volumes of the line/segment-triangle tests.
inline float VolumeDouble(const float* d, const float* a, const float* b)
{
    // The product of two floats fits in a double without rounding, so a line that meets an edge is
    // far more likely to give an exact zero than with float products. Example: d = (0,0,2), a =
    // (1,0,0), b = (0,1,0) gives cz = 1 and a result of 2.
    const double cx = static_cast<double>(a[1]) * b[2] - static_cast<double>(a[2]) * b[1];
    const double cy = static_cast<double>(a[2]) * b[0] - static_cast<double>(a[0]) * b[2];
    const double cz = static_cast<double>(a[0]) * b[1] - static_cast<double>(a[1]) * b[0];
    return static_cast<float>(d[0] * cx + d[1] * cy + d[2] * cz);
}

// Zero is opposite to nothing. A line through an edge or corner therefore survives the sign test
// and is sorted out later by the location code.
inline bool OppositeSigns(float u, float v) { return (u > 0.0f && v < 0.0f) || (u < 0.0f && v > 0.0f); }

// A line passes inside the triangle when it has all three edges on the same side, whichever way
// the triangle winds. Volumes (2, 0, 1) pass and mean a hit on BC; (2, 0, -1) fail on the last
// pair.
inline bool AnyOppositeSigns(float v0, float v1, float v2)
{
    return OppositeSigns(v0, v1) || OppositeSigns(v1, v2) || OppositeSigns(v2, v0);
}

// Axis index of 'X', 'Y', 'Z'; -1 for any other letter.
inline int AxisIndex(int letter)
{
    switch (letter) {
    case 'X':
        return 0;
    case 'Y':
        return 1;
    case 'Z':
        return 2;
    default:
        return -1;
    }
}

// Shared body of the float ray and line members against an axis plane.
int IntersectAxisPlaneFloat(const float* P, const float* D, float c, int letter, float* point, bool rayOnly)
{
    // Returns 1 for a hit, 0 for an unknown letter or a plane behind the ray, and -1 when the
    // direction is nearly parallel to the plane. point is written only for 1. Example: P.x = 1,
    // D.x = 2, c = 5 gives t = 2.
    const int axis = AxisIndex(letter);
    if (axis < 0)
        return 0;
    // The tolerance applies to the raw component, so it scales with the length of D: a very short
    // direction counts as parallel even if it points straight at the plane.
    if (std::fabs(static_cast<double>(D[axis])) < 1e-6)
        return -1;
    const float t = (c - P[axis]) / D[axis];
    // A ray that starts on the plane has t = 0 and still counts as a hit.
    if (rayOnly && t < 0.0f)
        return 0;
    for (int i = 0; i < 3; ++i)
        point[i] = P[i] + t * D[i];
    // P + t * D may round to just beside the plane; storing c itself puts the point exactly on it,
    // so box hits lie exactly on their face.
    point[axis] = c;
    return 1;
}

// Coordinates of the other two axes of a box face, for the bounds test.
template <typename T>
bool WithinFaceBounds(const T* hit, int axis, const T* bounds)
{
    // The tested axis is skipped because its coordinate was set to the bound itself. Limits are
    // inclusive, so a hit on a box edge is accepted by both faces that share it. For axis 1 the
    // entries compared are 0, 1 and 4, 5.
    for (int i = 0; i < 3; ++i) {
        if (i == axis)
            continue;
        if (hit[i] < bounds[2 * i] || hit[i] > bounds[2 * i + 1])
            return false;
    }
    return true;
}

// Faces in the order they are tested: bound index into (xMin, xMax, yMin,
// yMax, zMin, zMax), axis letter, face code.
struct BoxFace {
    int bound;
    int letter;
    int code;
};
// The order is part of the results: the ray members keep the earlier face on equal distance, and
// IntersectLineBox reports hits in this order. The ray members also use 0 to mean "no face yet",
// so a face code must not be 0.
constexpr BoxFace kBoxFaces[6] = {
    {0, 'X', CORVAMathCore::FaceXMin}, {1, 'X', CORVAMathCore::FaceXMax}, {2, 'Y', CORVAMathCore::FaceYMin},
    {3, 'Y', CORVAMathCore::FaceYMax}, {4, 'Z', CORVAMathCore::FaceZMin}, {5, 'Z', CORVAMathCore::FaceZMax},
};

// Location code from the three volumes (or Plücker sides) of the edges AB,
// BC, CA. Returns -1 when all three vanish (the line lies in the plane).
int LocationFromEdgeSides(double ab, double bc, double ca)
{
    // Two zero sides mean that the line runs through the corner common to both edges, so the pairs
    // must be tested before the single zeros; otherwise a corner would be reported as an edge.
    // Example: ab = 0, bc = 0, ca = 3 gives corner B. Signs are not looked at, so callers reject
    // opposite signs first.
    if (bc == 0.0 && ab == 0.0)
        return ca == 0.0 ? -1 : CORVAMathCore::LocCornerB;
    if (bc == 0.0 && ca == 0.0)
        return CORVAMathCore::LocCornerC;
    if (ca == 0.0 && ab == 0.0)
        return CORVAMathCore::LocCornerA;
    if (ab == 0.0)
        return CORVAMathCore::LocEdgeAB;
    if (bc == 0.0)
        return CORVAMathCore::LocEdgeBC;
    if (ca == 0.0)
        return CORVAMathCore::LocEdgeCA;
    return CORVAMathCore::LocInside;
}

// The null result for edge and inside codes tells callers to keep their computed point. For corner
// codes they copy the vertex itself, so the reported hit equals it exactly.
inline const float* CornerOf(int location, const float* A, const float* B, const float* C)
{
    switch (location) {
    case CORVAMathCore::LocCornerA:
        return A;
    case CORVAMathCore::LocCornerB:
        return B;
    case CORVAMathCore::LocCornerC:
        return C;
    default:
        return nullptr;
    }
}

inline float Cross2D(float ux, float uy, float vx, float vy) { return ux * vy - uy * vx; }

// On -1 the vector is left as it was. Components so small that their squares underflow to zero are
// treated as a zero vector too.
inline int Normalize2D(float& x, float& y)
{
    const float len = std::sqrt(x * x + y * y);
    if (len == 0.0f)
        return -1;
    x /= len;
    y /= len;
    return 0;
}

// Shared rule of the 2D segment crossing in float and double: one end of B
// strictly on the negative side of A0→A1 and the other on the non-negative
// side, and the same for A against B.
template <typename T>
inline double Side2D(const T* X, const T* L0, const T* L1)
{
    // The differences are taken in T and only the products in double, so float input is rounded
    // here first. The result is positive for X to the right of L0→L1: with L0 = (0,0) and L1 =
    // (1,0), the point (0,1) gives -1.
    const T dx = X[0] - L0[0];
    const T dy = X[1] - L0[1];
    const T lx = L1[0] - L0[0];
    const T ly = L1[1] - L0[1];
    return static_cast<double>(dx) * ly - static_cast<double>(dy) * lx;
}

// Zero belongs to the non-negative side: (-1, 0) straddles, while (1, 0) and (0, 0) do not. When a
// polyline passes through the line exactly at a shared vertex, just one of its two pieces counts,
// since (-1, 0) is accepted and (0, 1) is not.
inline bool StraddlesStrictly(double o0, double o1) { return (o0 < 0.0 && o1 >= 0.0) || (o0 >= 0.0 && o1 < 0.0); }

// Returns 0 for a crossing and -1 otherwise, with point written only on 0. Collinear segments give
// zero for both ends and so report no crossing.
template <typename T>
int IntersectSegments2DImpl(const T* A0, const T* A1, const T* B0, const T* B1, T* point)
{
    const double oB0 = Side2D(B0, A0, A1);
    const double oB1 = Side2D(B1, A0, A1);
    if (!StraddlesStrictly(oB0, oB1))
        return -1;
    const double oA0 = Side2D(A0, B0, B1);
    const double oA1 = Side2D(A1, B0, B1);
    if (!StraddlesStrictly(oA0, oA1))
        return -1;
    // w is the fraction of the way from B0 to B1, taken from the ends' distances to line A. One of
    // the two is strictly negative here, so the divisor cannot be zero. Example: oB0 = -1 and oB1
    // = 3 give w = 0.25, a point made of three parts B0 and one part B1.
    const double w = std::fabs(oB0) / (std::fabs(oB1) + std::fabs(oB0));
    point[0] = static_cast<T>(B0[0] * (1.0 - w) + B1[0] * w);
    point[1] = static_cast<T>(B0[1] * (1.0 - w) + B1[1] * w);
    return 0;
}

// Crossing-number rule shared by the float and integer polygon tests; the
// integer twin divides in integers (64-bit, so large coordinates cannot
// overflow the product).
template <typename T, typename Wide>
int IsPointInPolygonImpl(T x, T y, const T* xs, const T* ys, int count, T xMin, T xMax, T yMin, T yMax)
{
    // The limits come from the caller and are trusted as they are: they must enclose the polygon,
    // since a point outside them is answered with 0 before any vertex is read.
    if (x < xMin || x > xMax || y < yMin || y > yMax)
        return 0;
    if (count <= 0 || xs == nullptr || ys == nullptr)
        return 0;
    int crossings = 0;
    auto edge = [&](T xa, T ya, T xb, T yb) {
        // A horizontal edge is never counted; its neighbours decide. This also keeps the divisor
        // yb - ya below from being zero.
        if (ya == yb)
            return;
        const T yLo = ya < yb ? ya : yb;
        const T yHi = ya < yb ? yb : ya;
        const T xHi = xa < xb ? xb : xa;
        // The ray runs towards +x. The y range is open below and closed above, so a vertex at the
        // ray's height is counted for the edge that ends there from below and not for the one that
        // rises from it. With edges spanning y 0..2 and 2..4, a point at y = 2 meets only the
        // first.
        if (!(yLo < y && y <= yHi && x <= xHi))
            return;
        // The range test has already shown x <= xa, which settles a vertical edge without any
        // division.
        if (xa == xb) {
            ++crossings;
            return;
        }
        // Values are widened before they are subtracted, and the multiplication comes before the
        // division so that integers lose as little as possible. The integer quotient is cut
        // towards zero: for the edge (0,0)-(3,2) at y = 1 the crossing is 3 / 2 = 1.
        const Wide xCross = static_cast<Wide>(xa) + static_cast<Wide>(static_cast<Wide>(y) - ya) *
                                                        static_cast<Wide>(static_cast<Wide>(xb) - xa) /
                                                        static_cast<Wide>(static_cast<Wide>(yb) - ya);
        if (static_cast<Wide>(x) <= xCross)
            ++crossings;
    };
    for (int i = 0; i + 1 < count; ++i)
        edge(xs[i], ys[i], xs[i + 1], ys[i + 1]);
    // The closing edge is added only if the last vertex differs from the first, so lists that
    // repeat the first vertex and lists that don't give the same answer.
    if (xs[count - 1] != xs[0] || ys[count - 1] != ys[0])
        edge(xs[count - 1], ys[count - 1], xs[0], ys[0]);
    // An odd number of crossings means inside, so the result is 1 for inside and 0 for outside.
    return crossings % 2;
}

}   // namespace

// ---- planes, spheres, cylinders ------------------------------------------

bool CORVAMathCore::IntersectLinePlane(const float* P, const float* D, const float* Q0, const float* N,
                                       float* point) const
{
    // N need not be a unit vector, because its length cancels in the quotient s. Only an exact
    // zero counts as parallel, and a line lying in the plane is refused as well. Example: P =
    // (0,0,5), D = (0,0,1) and the plane z = 0 give s = 5 and the origin as the point.
    const float nd = Dot3(N, D);
    if (nd == 0.0f)
        return false;
    float pq[3];
    Sub3(P, Q0, pq);
    const float s = Dot3(pq, N) / nd;
    for (int i = 0; i < 3; ++i)
        point[i] = P[i] - s * D[i];
    return true;
}

// The direction is Q - P, so t runs from 0 at P to 1 at Q, and a segment that just touches the
// plane with an end counts as a hit. Example: P.z = -1, Q.z = 3 and the plane z = 0 give t = 1/4
// for the normal (0,0,1).
bool CORVAMathCore::IntersectSegmentPlane(const float* P, const float* Q, const float* Q0, const float* N,
                                          float* point) const
{
    float d[3], qp[3];
    Sub3(Q, P, d);
    const float den = Dot3(d, N);
    if (den == 0.0f)
        return false;
    Sub3(Q0, P, qp);
    const float t = Dot3(qp, N) / den;
    // The negated form also turns away a NaN, which would slip through a test for t < 0 or t > 1.
    if (!(t >= 0.0f && t <= 1.0f))
        return false;
    for (int i = 0; i < 3; ++i)
        point[i] = P[i] + t * d[i];
    return true;
}

// N1 and N2 must have unit length, since the divisor 1 - n² stands for the determinant only then.
// The point is built from the two normals alone, which makes it the point of the common line
// nearest the origin. Example: the planes x = 2 and y = 3 give n = 0 and the point (2, 3, 0).
int CORVAMathCore::IntersectPlanes(const float* P1, const float* N1, const float* P2, const float* N2, float* point,
                                   float* direction) const
{
    // direction serves as the working vector, so it is overwritten even when the result is -1.
    CrossProduct(N1, N2, direction);
    if (Normalize(direction[0], direction[1], direction[2]) != 0)
        return -1;
    const float n = Dot3(N1, N2);
    const float d1 = Dot3(N1, P1);
    const float d2 = Dot3(N2, P2);
    const float den = 1.0f - n * n;
    // Nearly parallel unit normals can still cross to a non-zero vector while
    // n² rounds to 1; there is no finite point to report then.
    if (!(den > 0.0f))
        return -1;
    const float c1 = d1 - n * d2;
    const float c2 = d2 - n * d1;
    for (int i = 0; i < 3; ++i)
        point[i] = (c1 * N1[i] + c2 * N2[i]) / den;
    return 0;
}

// Puts P + t * D into the sphere equation and solves the quadratic in t; D need not be normalised.
// The return value is the number of points written, so second is untouched for a tangent and both
// are untouched for a miss. Example: P = (0,0,-3), D = (0,0,1) and a unit sphere at the origin
// give disc = 4, t1 = 2 and t2 = 4, so first is z = -1 and second is z = 1.
int CORVAMathCore::IntersectLineSphere(const float* P, const float* D, const float* centre, float radius, float* first,
                                       float* second) const
{
    float pc[3];
    Sub3(P, centre, pc);
    const float a = Dot3(D, D);
    // A zero direction is no line; the quadratic would divide 0 by 0.
    if (a == 0.0f)
        return 0;
    const float b = 2.0f * Dot3(pc, D);
    const float c = Dot3(pc, pc) - radius * radius;
    const float disc = b * b - 4.0f * a * c;
    if (disc < 0.0f)
        return 0;
    if (disc == 0.0f) {
        const float t = -b / (2.0f * a);
        for (int i = 0; i < 3; ++i)
            first[i] = P[i] + t * D[i];
        return 1;
    }
    const float root = std::sqrt(disc);
    const float t1 = (-b - root) / (2.0f * a);
    const float t2 = (root - b) / (2.0f * a);
    // first is the crossing nearest to P, even if it lies behind P, and not simply the one with
    // the smaller t. When both are equally far, as from the centre, the strict comparison puts the
    // one ahead along D first.
    const bool t1First = std::fabs(t1) < std::fabs(t2);
    const float tNear = t1First ? t1 : t2;
    const float tFar = t1First ? t2 : t1;
    for (int i = 0; i < 3; ++i) {
        first[i] = P[i] + tNear * D[i];
        second[i] = P[i] + tFar * D[i];
    }
    return 2;
}

// Returns 2 with both points, 0 for a miss, a tangent or a line parallel to the axis, and -1 when
// C0 and C1 give no axis. first has the smaller parameter along D, unlike in IntersectLineSphere,
// where it is the one nearest to P.
int CORVAMathCore::IntersectLineInfiniteCylinder(const float* P, const float* D, const float* C0, const float* C1,
                                                 float radius, float* first, float* second) const
{
    float u[3];
    Sub3(C1, C0, u);
    if (Normalize(u[0], u[1], u[2]) != 0)
        return -1;
    // Work in the frame whose z axis is the cylinder axis, with C0 at the origin.
    const float zAxis[3] = {0.0f, 0.0f, 1.0f};
    // R must carry the axis u onto z. Being a rotation it keeps lengths, so the radius and the
    // line parameters stay valid in the new frame. It is applied by rows here and by columns on
    // the way back, which undoes it.
    float R[9];
    ComputeRotationBetweenVectors(u, zAxis, R);
    float rel[3];
    Sub3(P, C0, rel);
    float p[3], d[3];
    for (int i = 0; i < 3; ++i) {
        p[i] = R[3 * i] * rel[0] + R[3 * i + 1] * rel[1] + R[3 * i + 2] * rel[2];
        d[i] = R[3 * i] * D[0] + R[3 * i + 1] * D[1] + R[3 * i + 2] * D[2];
    }
    // With the axis on z, the distance to it depends on x and y alone, so the quadratic leaves out
    // the third components.
    const float a = d[0] * d[0] + d[1] * d[1];
    const float b = 2.0f * (p[0] * d[0] + p[1] * d[1]);
    const float disc = b * b - 4.0f * a * (p[0] * p[0] + p[1] * p[1] - radius * radius);
    // a == 0 only for a line along the axis; then disc is 0 as well unless the
    // products underflow, and there is no crossing either way.
    if (!(disc > 0.0f) || !(a > 0.0f))
        return 0;
    const float root = std::sqrt(disc);
    const float ts[2] = {(-b - root) / (2.0f * a), (root - b) / (2.0f * a)};
    float* outs[2] = {first, second};
    for (int k = 0; k < 2; ++k) {
        float q[3];
        for (int i = 0; i < 3; ++i)
            q[i] = p[i] + ts[k] * d[i];
        // Back to the document frame with Rᵀ.
        for (int i = 0; i < 3; ++i)
            outs[k][i] = R[i] * q[0] + R[3 + i] * q[1] + R[6 + i] * q[2] + C0[i];
    }
    return 2;
}

// Keeps those hits on the side surface whose foot on the axis lies between C0 and C1. The end caps
// are not tested, so a line that enters through a cap and leaves through the side gives 1. A
// result of 0 or -1 from the infinite cylinder is passed on as it is.
int CORVAMathCore::IntersectLineFiniteCylinder(const float* P, const float* D, const float* C0, const float* C1,
                                               float radius, float* first, float* second) const
{
    float hits[2][3];
    const int found = IntersectLineInfiniteCylinder(P, D, C0, C1, radius, hits[0], hits[1]);
    if (found <= 0)
        return found;
    float* outs[2] = {first, second};
    int kept = 0;
    for (int k = 0; k < found; ++k) {
        float t, foot[3];
        ProjectPointOnLineThroughPoints(hits[k], C0, C1, &t, foot);
        // Kept hits are packed from the front: if only the second one passes, it is stored in
        // first and the result is 1. Callers must go by the count when reading the points.
        if (t >= 0.0f && t <= 1.0f)
            Copy3(hits[k], outs[kept++]);
    }
    return kept;
}

// Here the cylinder is unbounded along axisDir and the segment does the limiting. axisDir only
// sets the direction of the axis, which the called member normalises. A segment wholly inside the
// cylinder crosses no surface and yields 0.
int CORVAMathCore::IntersectSegmentCylinder(const float* P, const float* Q, const float* C0, const float* axisDir,
                                            float radius, float* first, float* second) const
{
    const float C1[3] = {C0[0] + axisDir[0], C0[1] + axisDir[1], C0[2] + axisDir[2]};
    float d[3];
    Sub3(Q, P, d);
    // P = Q leaves d zero, which no cylinder meets.
    Normalize(d[0], d[1], d[2]);
    float hits[2][3];
    const int found = IntersectLineInfiniteCylinder(P, d, C0, C1, radius, hits[0], hits[1]);
    if (found <= 0)
        return found;
    float* outs[2] = {first, second};
    int kept = 0;
    for (int k = 0; k < found; ++k) {
        float t, foot[3];
        // The hit is projected back onto P and Q instead of reusing the line parameter, so that
        // 0..1 covers the segment whatever its length; d was normalised and no longer carries it.
        ProjectPointOnLineThroughPoints(hits[k], P, Q, &t, foot);
        if (t >= 0.0f && t <= 1.0f)
            Copy3(hits[k], outs[kept++]);
    }
    return kept;
}

// The same quadratic as for a general cylinder, without the rotation, because the axis is the z
// axis itself. The order is reversed, though: first has the larger parameter. Example: P =
// (-5,0,0), D = (1,0,0) and radius 1 give tLarge = 6 and tSmall = 4, so first is x = 1 and second
// is x = -1.
int CORVAMathCore::IntersectLineZCylinder(const float* P, const float* D, float radius, float* first,
                                          float* second) const
{
    const float a = D[0] * D[0] + D[1] * D[1];
    const float b = 2.0f * (P[0] * D[0] + P[1] * D[1]);
    const float disc = b * b - 4.0f * a * (P[0] * P[0] + P[1] * P[1] - radius * radius);
    if (!(disc > 0.0f) || !(a > 0.0f))
        return 0;
    const float root = std::sqrt(disc);
    const float tLarge = (root - b) / (2.0f * a);
    const float tSmall = (-b - root) / (2.0f * a);
    for (int i = 0; i < 3; ++i) {
        first[i] = P[i] + tLarge * D[i];
        second[i] = P[i] + tSmall * D[i];
    }
    return 2;
}

// ---- axis planes and boxes -------------------------------------------------

int CORVAMathCore::IntersectRayAxisPlane(const float* P, const float* D, float c, int axis, float* point) const
{
    // axis is the letter 'X', 'Y' or 'Z', not an index from 0 to 2; an index would be answered
    // with 0, just like a miss.
    return IntersectAxisPlaneFloat(P, D, c, axis, point, true);
}

int CORVAMathCore::IntersectRayAxisPlaneDouble(const double* P, const double* D, double c, int axis,
                                               double* point) const
{
    const int k = AxisIndex(axis);
    if (k < 0)
        return 0;
    // The limit for "parallel" is much finer than in the float twin: a component of 1e-9 is
    // refused there and gives a crossing here. The return codes are the same.
    if (std::fabs(D[k]) < 1e-15)
        return -1;
    const double t = (c - P[k]) / D[k];
    if (t < 0.0)
        return 0;
    for (int i = 0; i < 3; ++i)
        point[i] = P[i] + t * D[i];
    point[k] = c;
    return 1;
}

int CORVAMathCore::IntersectLineAxisPlane(const float* P, const float* D, float c, int axis, float* point) const
{
    // Without the ray restriction, planes behind P count too, so t may be negative.
    return IntersectAxisPlaneFloat(P, D, c, axis, point, false);
}

// Tries all six faces and keeps the accepted hit closest to P. From outside that is the entry
// point; from inside it is the exit point, since faces behind the start are refused. Example: P =
// (-1, 0.5, 0.5) and D = (1,0,0) against the unit box give squared distances 1 and 4, so FaceXMin
// wins.
bool CORVAMathCore::IntersectRayBox(const float* P, const float* D, float xMin, float xMax, float yMin, float yMax,
                                    float zMin, float zMax, float* point, int* faceCode) const
{
    const float bounds[6] = {xMin, xMax, yMin, yMax, zMin, zMax};
    float best[3] = {0.0f, 0.0f, 0.0f};
    float bestDist = 0.0f;
    int bestCode = 0;
    for (const BoxFace& face : kBoxFaces) {
        float hit[3];
        if (IntersectRayAxisPlane(P, D, bounds[face.bound], face.letter, hit) != 1)
            continue;
        if (!WithinFaceBounds(hit, AxisIndex(face.letter), bounds))
            continue;
        float diff[3];
        Sub3(hit, P, diff);
        const float dist = Dot3(diff, diff);
        // The strict comparison lets the earlier face of the table win when the ray passes through
        // a box edge or corner. Squared distances are enough, as only their order matters.
        if (bestCode == 0 || dist < bestDist) {
            Copy3(hit, best);
            bestDist = dist;
            bestCode = face.code;
        }
    }
    // point and faceCode are written only after this check, so a miss leaves the caller's values
    // alone. faceCode may be null.
    if (bestCode == 0)
        return false;
    Copy3(best, point);
    if (faceCode != nullptr)
        *faceCode = bestCode;
    return true;
}

// Follows IntersectRayBox step by step in double, including the tie rule, but inherits the finer
// parallel limit of IntersectRayAxisPlaneDouble.
bool CORVAMathCore::IntersectRayBoxDouble(const double* P, const double* D, double xMin, double xMax, double yMin,
                                          double yMax, double zMin, double zMax, double* point, int* faceCode) const
{
    const double bounds[6] = {xMin, xMax, yMin, yMax, zMin, zMax};
    double best[3] = {0.0, 0.0, 0.0};
    double bestDist = 0.0;
    int bestCode = 0;
    for (const BoxFace& face : kBoxFaces) {
        double hit[3];
        if (IntersectRayAxisPlaneDouble(P, D, bounds[face.bound], face.letter, hit) != 1)
            continue;
        if (!WithinFaceBounds(hit, AxisIndex(face.letter), bounds))
            continue;
        const double dx = hit[0] - P[0], dy = hit[1] - P[1], dz = hit[2] - P[2];
        const double dist = dx * dx + dy * dy + dz * dz;
        if (bestCode == 0 || dist < bestDist) {
            best[0] = hit[0];
            best[1] = hit[1];
            best[2] = hit[2];
            bestDist = dist;
            bestCode = face.code;
        }
    }
    if (bestCode == 0)
        return false;
    point[0] = best[0];
    point[1] = best[1];
    point[2] = best[2];
    if (faceCode != nullptr)
        *faceCode = bestCode;
    return true;
}

// Returns true as soon as two faces accept a hit. The points follow the face table and not the
// direction of D: a line along -x through the box still reports FaceXMin first. firstPoint and
// firstFace may already have been written when the result is false, so outputs count only on true.
bool CORVAMathCore::IntersectLineBox(const float* P, const float* D, float xMin, float xMax, float yMin, float yMax,
                                     float zMin, float zMax, float* firstPoint, float* secondPoint, int* firstFace,
                                     int* secondFace) const
{
    const float bounds[6] = {xMin, xMax, yMin, yMax, zMin, zMax};
    int counted = 0;
    for (const BoxFace& face : kBoxFaces) {
        float hit[3];
        if (IntersectLineAxisPlane(P, D, bounds[face.bound], face.letter, hit) != 1)
            continue;
        if (!WithinFaceBounds(hit, AxisIndex(face.letter), bounds))
            continue;
        if (counted == 0) {
            Copy3(hit, firstPoint);
            if (firstFace != nullptr)
                *firstFace = face.code;
            counted = 1;
        } else {
            Copy3(hit, secondPoint);
            if (secondFace != nullptr)
                *secondFace = face.code;
            return true;
        }
    }
    return false;
}

bool CORVAMathCore::TriangleBoxOverlap(const float* boxMin, const float* boxSize, const float* A, const float* B,
                                       const float* C) const
{
    return orvena::geometry::TriangleBoxOverlap(boxMin, boxSize, A, B, C);
}

bool CORVAMathCore::PlaneBoxOverlap(const float* normal, float d, const float* halfSize) const
{
    return orvena::geometry::PlaneBoxOverlap(normal, d, halfSize);
}

// ---- triangles ---------------------------------------------------------------

bool CORVAMathCore::ComputeBarycentric(const float* P, const float* A, const float* B, const float* C, const float* N,
                                       double* wA, double* wB, double* wC) const
{
    // The coordinate with the largest normal component is dropped, which leaves the projection
    // where the triangle keeps the most area and cannot collapse to a line unless it is degenerate
    // itself. Only the direction of N matters. A point off the plane is in effect moved along the
    // dropped axis, so callers bring it onto the plane first.
    const float nx = std::fabs(N[0]), ny = std::fabs(N[1]), nz = std::fabs(N[2]);
    int u, v;
    if (nx >= ny && nx >= nz) {
        u = 1;
        v = 2;
    } else if (ny >= nx && ny >= nz) {
        u = 0;
        v = 2;
    } else {
        u = 0;
        v = 1;
    }
    const double bu = B[u] - A[u], bv = B[v] - A[v];
    const double cu = C[u] - A[u], cv = C[v] - A[v];
    const double pu = P[u] - A[u], pv = P[v] - A[v];
    // det is twice the signed area of the projected triangle. Zero means a degenerate triangle,
    // and the weights are then left unwritten.
    const double det = bu * cv - cu * bv;
    if (det == 0.0)
        return false;
    // Cramer's rule for P - A = b * (B - A) + c * (C - A). With A = (0,0), B = (4,0), C = (0,4)
    // and P = (1,1), det is 16, b and c are 0.25 each, and wA becomes 0.5. No range is checked
    // here; a weight outside 0..1 tells the caller that P is outside.
    const double b = (cv * pu - cu * pv) / det;
    const double c = (bu * pv - bv * pu) / det;
    *wB = b;
    *wC = c;
    *wA = 1.0 - (b + c);
    return true;
}

// P must already lie in the triangle's plane, as no distance to it is checked. location is written
// only on true.
bool CORVAMathCore::ClassifyPointInTriangle(const float* P, const float* A, const float* B, const float* C,
                                            const float* N, int* location) const
{
    double wA, wB, wC;
    if (!ComputeBarycentric(P, A, B, C, N, &wA, &wB, &wC))
        return false;
    if (!(wA >= 0.0 && wA <= 1.0 && wB >= 0.0 && wB <= 1.0 && wC >= 0.0 && wC <= 1.0))
        return false;
    int code;
    // A zero weight places P on the edge opposite that corner, and two zeros place it on the
    // remaining corner, so corners come first. The comparisons are exact: weights (0.5, 0.5, 0)
    // mean edge AB, while a tiny positive wC already means inside.
    if (wB == 0.0 && wC == 0.0)
        code = LocCornerA;
    else if (wA == 0.0 && wC == 0.0)
        code = LocCornerB;
    else if (wA == 0.0 && wB == 0.0)
        code = LocCornerC;
    else if (wC == 0.0)
        code = LocEdgeAB;
    else if (wA == 0.0)
        code = LocEdgeBC;
    else if (wB == 0.0)
        code = LocEdgeCA;
    else
        code = LocInside;
    *location = code;
    return true;
}

// Shifts the triangle so that P is the origin and decides by the signs of the edge volumes; the
// plane is used only to compute the point. Both windings are accepted, and so are hits behind P,
// with a negative t. Outputs are written only on true.
bool CORVAMathCore::IntersectLineTriangle(const float* P, const float* D, const float* A, const float* B,
                                          const float* C, const float* N, float* point, float* t, int* location) const
{
    float a[3], b[3], c[3];
    Sub3(A, P, a);
    Sub3(B, P, b);
    Sub3(C, P, c);
    const float vab = VolumeDouble(D, a, b);
    const float vbc = VolumeDouble(D, b, c);
    const float vca = VolumeDouble(D, c, a);
    if (AnyOppositeSigns(vab, vbc, vca))
        return false;

    const float nd = Dot3(N, D);
    if (nd == 0.0f)
        return false;
    float pa[3];
    Sub3(P, A, pa);
    const float s = Dot3(pa, N) / nd;
    float hit[3];
    for (int i = 0; i < 3; ++i)
        hit[i] = P[i] - s * D[i];

    const float dx = std::fabs(D[0]), dy = std::fabs(D[1]), dz = std::fabs(D[2]);
    // The parameter is taken from the largest component of D, which gives the best-conditioned
    // division. That component is zero only when D is zero as a whole.
    const int axis = (dx >= dy && dx >= dz) ? 0 : (dy >= dz ? 1 : 2);
    if (D[axis] == 0.0f)
        return false;
    // Computed before the corner replaces the hit, so t belongs to the plane crossing and not to
    // the copied vertex.
    const float lineT = (hit[axis] - P[axis]) / D[axis];

    const int code = LocationFromEdgeSides(vab, vbc, vca);
    if (code < 0)
        return false;
    if (const float* corner = CornerOf(code, A, B, C))
        Copy3(corner, hit);
    Copy3(hit, point);
    *t = lineT;
    *location = code;
    return true;
}

// Works with small tolerances, unlike the line members, and classifies by barycentric weights. The
// point is not replaced by the vertex when the code names a corner, so it may differ from it
// slightly.
bool CORVAMathCore::IntersectRayTriangle(const float* P, const float* D, const float* A, const float* B, const float* C,
                                         const float* N, float* point, float* t, int* location) const
{
    const float nd = Dot3(N, D);
    if (nd == 0.0f)
        return false;
    float ap[3];
    Sub3(A, P, ap);
    // t is stored before the later checks, so it can change even when the result is false. The
    // tolerance below is measured in units of D's length.
    float rayT = Dot3(ap, N) / nd;
    *t = rayT;
    if (rayT < -1e-6f)
        return false;
    // Starts just behind the plane (within the tolerance) count as on it.
    if (rayT < 0.0f) {
        rayT = 0.0f;
        *t = rayT;
    }
    float hit[3];
    for (int i = 0; i < 3; ++i)
        hit[i] = P[i] + rayT * D[i];

    double wA, wB, wC;
    if (!ComputeBarycentric(hit, A, B, C, N, &wA, &wB, &wC))
        return false;
    // Each weight may miss its range by 1e-6, so a ray aimed at an edge shared by two triangles is
    // not lost between them through rounding.
    const double eps = static_cast<double>(1e-6f);
    const double lo = -eps, hi = 1.0 + eps;
    if (!(wA >= lo && wA <= hi && wB >= lo && wB <= hi && wC >= lo && wC <= hi))
        return false;

    int code;
    // Weights slightly below zero have passed the tolerance test, so they count as zero here.
    // Example: (-5e-7, 0.4, 0.6000005) has wA <= 0 and is reported as edge BC. Corners are again
    // tested before edges.
    if (wB <= 0.0 && wC <= 0.0)
        code = LocCornerA;
    else if (wA <= 0.0 && wC <= 0.0)
        code = LocCornerB;
    else if (wA <= 0.0 && wB <= 0.0)
        code = LocCornerC;
    else if (wC <= 0.0)
        code = LocEdgeAB;
    else if (wA > 0.0)
        code = wB <= 0.0 ? LocEdgeCA : LocInside;
    else
        code = LocEdgeBC;
    Copy3(hit, point);
    *location = code;
    return true;
}

// Finds the plane crossing first and leaves the inside test to ClassifyPointInTriangle, whose
// location code is dropped. It has no tolerance, and t is not limited, so crossings behind P
// count.
bool CORVAMathCore::IntersectLineTriangleByPlane(const float* P, const float* D, const float* A, const float* B,
                                                 const float* C, const float* N, float* point) const
{
    const float nd = Dot3(N, D);
    if (nd == 0.0f)
        return false;
    float ap[3];
    Sub3(A, P, ap);
    const float t = Dot3(ap, N) / nd;
    float hit[3];
    for (int i = 0; i < 3; ++i)
        hit[i] = P[i] + t * D[i];
    int code;
    if (!ClassifyPointInTriangle(hit, A, B, C, N, &code))
        return false;
    Copy3(hit, point);
    return true;
}

// weights receives the shares of A, B and C in that order, ready for interpolating values stored
// at the corners. The range tests run on the doubles, and the narrowing to float comes after them,
// so it cannot change the verdict.
bool CORVAMathCore::IntersectSegmentTriangleBarycentric(const float* P, const float* Q, const float* A, const float* B,
                                                        const float* C, const float* N, float* point,
                                                        float* weights) const
{
    float d[3];
    Sub3(Q, P, d);
    const float den = Dot3(d, N);
    if (den == 0.0f)
        return false;
    float ap[3];
    Sub3(A, P, ap);
    const float t = Dot3(ap, N) / den;
    if (!(t >= 0.0f && t <= 1.0f))
        return false;
    float hit[3];
    for (int i = 0; i < 3; ++i)
        hit[i] = P[i] + t * d[i];
    double wA, wB, wC;
    if (!ComputeBarycentric(hit, A, B, C, N, &wA, &wB, &wC))
        return false;
    if (!(wA >= 0.0 && wA <= 1.0 && wB >= 0.0 && wB <= 1.0 && wC >= 0.0 && wC <= 1.0))
        return false;
    Copy3(hit, point);
    weights[0] = static_cast<float>(wA);
    weights[1] = static_cast<float>(wB);
    weights[2] = static_cast<float>(wC);
    return true;
}

// Needs no normal: the volumes of the segment direction with each edge decide whether the line
// passes through the triangle, and two more volumes decide whether P and Q reach its plane.
bool CORVAMathCore::IntersectSegmentTriangleByVolumes(const float* P, const float* Q, const float* A, const float* B,
                                                      const float* C, float* point, int* location) const
{
    float d[3], a[3], b[3], c[3];
    Sub3(Q, P, d);
    Sub3(A, P, a);
    Sub3(B, P, b);
    Sub3(C, P, c);
    const float vab = VolumeDouble(d, a, b);
    const float vbc = VolumeDouble(d, b, c);
    const float vca = VolumeDouble(d, c, a);
    if (AnyOppositeSigns(vab, vbc, vca))
        return false;

    // Signed volumes of P and Q against the triangle's plane.
    const float vP = -VolumeDouble(a, b, c);
    // Moving the apex from P to Q changes the volume by exactly the sum of the three edge volumes,
    // so no further determinant is needed. An end lying on the plane gives zero and is not refused
    // by the test that follows.
    const float vQ = vab + vbc + vca + vP;
    if ((vP > 0.0f && vQ > 0.0f) || (vP < 0.0f && vQ < 0.0f))
        return false;

    const int code = LocationFromEdgeSides(vab, vbc, vca);
    if (code < 0)
        return false;
    if (const float* corner = CornerOf(code, A, B, C)) {
        Copy3(corner, point);
        *location = code;
        return true;
    }
    // |vP| and |vQ| are proportional to the distances of P and Q from the plane, so each end is
    // weighted with the other's volume. Example: aP = 1 and aQ = 3 give (3P + Q) / 4, a quarter of
    // the way from P. A zero sum would mean that both ends lie in the plane.
    const float aP = std::fabs(vP), aQ = std::fabs(vQ);
    const float sum = aP + aQ;
    if (sum == 0.0f)
        return false;
    for (int i = 0; i < 3; ++i)
        point[i] = (P[i] * aQ + Q[i] * aP) / sum;
    *location = code;
    return true;
}

// The coordinates are copied to double before any subtraction, so differences don't go through
// float rounding as they do in the volume version.
bool CORVAMathCore::IntersectSegmentTrianglePlucker(const float* P, const float* Q, const float* A, const float* B,
                                                    const float* C, float* point, int* location) const
{
    double pa[3], pb[3], pc[3], pp[3], pq[3];
    for (int i = 0; i < 3; ++i) {
        pa[i] = A[i];
        pb[i] = B[i];
        pc[i] = C[i];
        pp[i] = P[i];
        pq[i] = Q[i];
    }
    auto cross = [](const double* u, const double* v, double* out) {
        out[0] = u[1] * v[2] - u[2] * v[1];
        out[1] = u[2] * v[0] - u[0] * v[2];
        out[2] = u[0] * v[1] - u[1] * v[0];
    };
    auto dot = [](const double* u, const double* v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; };

    double ab[3], ac[3], n[3], d[3];
    for (int i = 0; i < 3; ++i) {
        ab[i] = pb[i] - pa[i];
        ac[i] = pc[i] - pa[i];
        d[i] = pq[i] - pp[i];
    }
    cross(ab, ac, n);
    NormalizeDouble(n[0], n[1], n[2]);

    const double dLen = std::sqrt(dot(d, d));
    const double dn = dot(d, n);
    // Refuses segments shorter than 1e-6 and, since n has been normalised, those whose angle to
    // the plane has a sine below 1e-6. This also protects the division by dn.
    if (dLen < 1e-6 || dLen * 1e-6 > std::fabs(dn))
        return false;
    double ap[3];
    for (int i = 0; i < 3; ++i)
        ap[i] = pa[i] - pp[i];
    const double t = dot(ap, n) / dn;
    if (!(t >= 0.0 && t <= 1.0))
        return false;

    // Plücker coordinates (direction, moment) of the line PQ and of the edges;
    // the side product says on which side of an edge the line passes.
    double lm[3];
    // P × Q equals P × (Q - P), so this is the moment that belongs to the direction d.
    cross(pp, pq, lm);
    auto side = [&](const double* e0, const double* e1) {
        double ed[3], em[3];
        for (int i = 0; i < 3; ++i)
            ed[i] = e1[i] - e0[i];
        cross(e0, e1, em);
        return dot(d, em) + dot(ed, lm);
    };
    // The edges must run round the triangle in one sense, because swapping the ends of an edge
    // flips the sign of its side value and would make an inside line look like a miss.
    const double sAB = side(pa, pb);
    const double sBC = side(pb, pc);
    const double sCA = side(pc, pa);
    auto opposite = [](double u, double v) { return (u > 0.0 && v < 0.0) || (u < 0.0 && v > 0.0); };
    if (opposite(sAB, sBC) || opposite(sBC, sCA) || opposite(sCA, sAB))
        return false;

    int code;
    // A line lying in the plane was already refused through dn, so three zeros get no branch of
    // their own here, unlike in LocationFromEdgeSides.
    if (sBC == 0.0 && sAB == 0.0)
        code = LocCornerB;
    else if (sBC == 0.0 && sCA == 0.0)
        code = LocCornerC;
    else if (sCA == 0.0 && sAB == 0.0)
        code = LocCornerA;
    else if (sAB == 0.0)
        code = LocEdgeAB;
    else if (sBC == 0.0)
        code = LocEdgeBC;
    else if (sCA == 0.0)
        code = LocEdgeCA;
    else
        code = LocInside;
    if (const float* corner = CornerOf(code, A, B, C)) {
        Copy3(corner, point);
    } else {
        for (int i = 0; i < 3; ++i)
            point[i] = static_cast<float>(pp[i] + t * d[i]);
    }
    *location = code;
    return true;
}

// ---- triangle against triangle (Möller, "A fast triangle-triangle
// intersection test", 1997) -------------------------------------------------

bool CORVAMathCore::IntersectTriangles(const float* V0, const float* V1, const float* V2, const float* U0,
                                       const float* U1, const float* U2) const
{
    // Distances below this count as on the plane; it is absolute (the plane
    // normals are not normalised), which makes nearly coplanar triangles of
    // millimetre size take the coplanar path.
    constexpr float kEpsilon = 1e-6f;

    // The plane of the V triangle is n1 · x + d1 = 0. Putting the U corners into it gives their
    // signed distances multiplied by the length of n1, which is twice the area of the triangle.
    float e1[3], e2[3], n1[3], n2[3];
    Sub3(V1, V0, e1);
    Sub3(V2, V0, e2);
    CrossProduct(e1, e2, n1);
    const float d1 = -Dot3(n1, V0);
    float du0 = Dot3(n1, U0) + d1;
    float du1 = Dot3(n1, U1) + d1;
    float du2 = Dot3(n1, U2) + d1;
    if (std::fabs(du0) < kEpsilon)
        du0 = 0.0f;
    if (std::fabs(du1) < kEpsilon)
        du1 = 0.0f;
    if (std::fabs(du2) < kEpsilon)
        du2 = 0.0f;
    const float du0du1 = du0 * du1;
    const float du0du2 = du0 * du2;
    // Both products are positive only if all three corners lie strictly on the same side. A
    // distance set to zero above makes a product zero and keeps the pair in play.
    if (du0du1 > 0.0f && du0du2 > 0.0f)
        return false;

    // The same test with the roles swapped; e1 and e2 are reused, so n1 must be finished before
    // this point.
    Sub3(U1, U0, e1);
    Sub3(U2, U0, e2);
    CrossProduct(e1, e2, n2);
    const float d2 = -Dot3(n2, U0);
    float dv0 = Dot3(n2, V0) + d2;
    float dv1 = Dot3(n2, V1) + d2;
    float dv2 = Dot3(n2, V2) + d2;
    if (std::fabs(dv0) < kEpsilon)
        dv0 = 0.0f;
    if (std::fabs(dv1) < kEpsilon)
        dv1 = 0.0f;
    if (std::fabs(dv2) < kEpsilon)
        dv2 = 0.0f;
    const float dv0dv1 = dv0 * dv1;
    const float dv0dv2 = dv0 * dv2;
    if (dv0dv1 > 0.0f && dv0dv2 > 0.0f)
        return false;

    // Project onto the coordinate axis closest to the intersection line.
    float dir[3];
    // dir runs along the line in which the two planes meet. Its largest component picks a
    // coordinate that keeps the order of points along that line, and because only order matters,
    // no true distances are needed. Both triangles must use the same index for their intervals to
    // be comparable.
    CrossProduct(n1, n2, dir);
    int index = 0;
    float maxComp = std::fabs(dir[0]);
    if (std::fabs(dir[1]) > maxComp) {
        maxComp = std::fabs(dir[1]);
        index = 1;
    }
    if (std::fabs(dir[2]) > maxComp)
        index = 2;

    float isect1[2], isect2[2];
    // A false result means that all three distances are zero, that is, the triangles count as
    // coplanar and have no single line of intersection.
    if (!ComputeTriangleIntervals(V0[index], V1[index], V2[index], dv0, dv1, dv2, dv0dv1, dv0dv2, &isect1[0],
                                  &isect1[1]))
        return IntersectCoplanarTriangles(n1, V0, V1, V2, U0, U1, U2);
    if (!ComputeTriangleIntervals(U0[index], U1[index], U2[index], du0, du1, du2, du0du1, du0du2, &isect2[0],
                                  &isect2[1]))
        return IntersectCoplanarTriangles(n1, V0, V1, V2, U0, U1, U2);

    // The interval ends come in no fixed order, and the overlap test below needs the smaller one
    // first.
    if (isect1[0] > isect1[1]) {
        const float tmp = isect1[0];
        isect1[0] = isect1[1];
        isect1[1] = tmp;
    }
    if (isect2[0] > isect2[1]) {
        const float tmp = isect2[0];
        isect2[0] = isect2[1];
        isect2[1] = tmp;
    }
    // Intervals that merely touch count as an intersection: [0, 1] and [1, 2] give true.
    return !(isect1[1] < isect2[0] || isect2[1] < isect1[0]);
}

// The early returns in IntersectTriangles have already excluded three corners strictly on one
// side. Each branch relies on this: the corner passed first then has a distance different from the
// other two, which keeps the divisors in ComputeIntervalEnds from being zero. Example: distances
// (1, 2, -1) give d0d1 = 2, so corner 2 goes first.
bool CORVAMathCore::ComputeTriangleIntervals(float vp0, float vp1, float vp2, float d0, float d1, float d2, float d0d1,
                                             float d0d2, float* isect0, float* isect1) const
{
    // Start from the corner that lies alone on its side of the plane (or on
    // it), so that both edges leaving it cross the plane.
    if (d0d1 > 0.0f)
        ComputeIntervalEnds(vp2, vp0, vp1, d2, d0, d1, isect0, isect1);
    else if (d0d2 > 0.0f)
        ComputeIntervalEnds(vp1, vp0, vp2, d1, d0, d2, isect0, isect1);
    else if (d1 * d2 > 0.0f || d0 != 0.0f)
        ComputeIntervalEnds(vp0, vp1, vp2, d0, d1, d2, isect0, isect1);
    else if (d1 != 0.0f)
        ComputeIntervalEnds(vp1, vp0, vp2, d1, d0, d2, isect0, isect1);
    else if (d2 != 0.0f)
        ComputeIntervalEnds(vp2, vp0, vp1, d2, d0, d1, isect0, isect1);
    else
        return false;
    return true;
}

// Interpolates along the two edges leaving the first corner to the place where the distance
// becomes zero. Example: vv0 = 0, vv1 = 4, d0 = 1 and d1 = -3 give 0 + 4 * 1 / 4 = 1.
void CORVAMathCore::ComputeIntervalEnds(float vv0, float vv1, float vv2, float d0, float d1, float d2, float* isect0,
                                        float* isect1) const
{
    *isect0 = vv0 + (vv1 - vv0) * d0 / (d0 - d1);
    *isect1 = vv0 + (vv2 - vv0) * d0 / (d0 - d2);
}

bool CORVAMathCore::IntersectCoplanarTriangles(const float* N, const float* V0, const float* V1, const float* V2,
                                               const float* U0, const float* U1, const float* U2) const
{
    // Drops the largest component of the normal so that the triangles keep their largest
    // projection; i0 and i1 are the two coordinates that remain. N need not have unit length.
    const float ax = std::fabs(N[0]), ay = std::fabs(N[1]), az = std::fabs(N[2]);
    int i0, i1;
    if (ax > ay) {
        if (ax > az) {
            i0 = 1;
            i1 = 2;
        } else {
            i0 = 0;
            i1 = 1;
        }
    } else {
        if (az > ay) {
            i0 = 0;
            i1 = 1;
        } else {
            i0 = 0;
            i1 = 2;
        }
    }
    if (EdgeAgainstTriangleEdges(V0, V1, U0, U1, U2, i0, i1))
        return true;
    if (EdgeAgainstTriangleEdges(V1, V2, U0, U1, U2, i0, i1))
        return true;
    if (EdgeAgainstTriangleEdges(V2, V0, U0, U1, U2, i0, i1))
        return true;
    // No edges cross: one triangle may still hold the other.
    if (PointInTriangle2D(V0, U0, U1, U2, i0, i1))
        return true;
    // Without crossing edges a triangle lies either wholly inside the other or wholly outside, so
    // testing one corner in each direction is enough.
    return PointInTriangle2D(U0, V0, V1, V2, i0, i1);
}

bool CORVAMathCore::EdgeAgainstTriangleEdges(const float* V0, const float* V1, const float* U0, const float* U1,
                                             const float* U2, int i0, int i1) const
{
    // The edge vector is the same for all three tests, so it is computed once and handed down.
    const float ax = V1[i0] - V0[i0];
    const float ay = V1[i1] - V0[i1];
    return EdgeEdgeTest(V0, U0, U1, ax, ay, i0, i1) || EdgeEdgeTest(V0, U1, U2, ax, ay, i0, i1) ||
           EdgeEdgeTest(V0, U2, U0, ax, ay, i0, i1);
}

// Solves for the crossing of two edges without dividing: d / f is the position on the V edge and e
// / f that on the U edge, and both must lie in 0..1. Comparing with f instead needs a separate
// branch for each sign of f. Example: V from (0,0) to (2,0) and U from (1,-1) to (1,1) give f = 4,
// d = 2 and e = 2, the middle of both edges.
bool CORVAMathCore::EdgeEdgeTest(const float* V0, const float* U0, const float* U1, float ax, float ay, int i0,
                                 int i1) const
{
    const float bx = U0[i0] - U1[i0];
    const float by = U0[i1] - U1[i1];
    const float cx = V0[i0] - U0[i0];
    const float cy = V0[i1] - U0[i1];
    const float f = ay * bx - ax * by;
    const float d = by * cx - bx * cy;
    // Collinear edges (f = 0) never cross here; containment catches overlap.
    if ((f > 0.0f && d >= 0.0f && d <= f) || (f < 0.0f && d <= 0.0f && d >= f)) {
        const float e = ax * cy - ay * cx;
        if (f > 0.0f)
            return e >= 0.0f && e <= f;
        return e <= 0.0f && e >= f;
    }
    return false;
}

bool CORVAMathCore::PointInTriangle2D(const float* P, const float* U0, const float* U1, const float* U2, int i0,
                                      int i1) const
{
    // Evaluates the line equation of one edge at P; the sign tells the side.
    auto edgeSide = [&](const float* from, const float* to) {
        const float a = to[i1] - from[i1];
        const float b = -(to[i0] - from[i0]);
        const float c = -a * from[i0] - b * from[i1];
        return a * P[i0] + b * P[i1] + c;
    };
    const float d0 = edgeSide(U0, U1);
    const float d1 = edgeSide(U1, U2);
    const float d2 = edgeSide(U2, U0);
    // All three sides must have the same strict sign, so either winding works and a point on an
    // edge counts as outside. The edge tests, which run before this in IntersectCoplanarTriangles,
    // are the ones that accept touching ends.
    return d0 * d1 > 0.0f && d0 * d2 > 0.0f;
}

// ---- 2D ------------------------------------------------------------------------

void CORVAMathCore::IntersectLines2D(const float* P1, const float* D1, const float* P2, const float* D2,
                                     float* point) const
{
    // D1 and D2 must not be parallel: their cross product is the divisor, and the void result
    // leaves no way to report it. Example: P1 = (0,0), D1 = (1,0), P2 = (2,-1) and D2 = (0,1) give
    // s = 2 and the point (2,0).
    const float s = Cross2D(P2[0] - P1[0], P2[1] - P1[1], D2[0], D2[1]) / Cross2D(D1[0], D1[1], D2[0], D2[1]);
    point[0] = P1[0] + s * D1[0];
    point[1] = P1[1] + s * D1[1];
}

// Success is 0 and a miss is -1, so the result must not be read as a truth value or as a number of
// hits.
int CORVAMathCore::IntersectSegments2D(const float* A0, const float* A1, const float* B0, const float* B1,
                                       float* point) const
{
    return IntersectSegments2DImpl(A0, A1, B0, B1, point);
}

int CORVAMathCore::IntersectSegments2DDouble(const double* A0, const double* A1, const double* B0, const double* B1,
                                             double* point) const
{
    return IntersectSegments2DImpl(A0, A1, B0, B1, point);
}

int CORVAMathCore::IntersectRaySegment2D(const float* O, const float* D, const float* S0, const float* S1,
                                         float* rayParam, float* segmentParam) const
{
    const float ex = S1[0] - S0[0];
    const float ey = S1[1] - S0[1];
    // (S1 - S0) against the perpendicular (-Dy, Dx) of D, i.e. D × E.
    const float den = Cross2D(D[0], D[1], ex, ey);
    // Parallel input leaves both parameters unwritten, whereas a crossing outside the ray or
    // segment writes them and still returns -1.
    if (den == 0.0f)
        return -1;
    const float wx = S0[0] - O[0];
    const float wy = S0[1] - O[1];
    // Crossing S0 - O with one direction removes that direction's unknown and leaves the other.
    // Example: O = (0,0), D = (1,0), S0 = (2,-1) and S1 = (2,1) give den = 2, rayT = 2 and segT =
    // 0.5.
    const float rayT = Cross2D(wx, wy, ex, ey) / den;
    const float segT = Cross2D(wx, wy, D[0], D[1]) / den;
    *rayParam = rayT;
    *segmentParam = segT;
    return (segT >= 0.0f && segT <= 1.0f && rayT >= 0.0f) ? 0 : -1;
}

float CORVAMathCore::SignedDistanceToLine2D(const float* P, const float* L0, const float* D) const
{
    // Positive to the right of D, negative to the left. The value is a true distance only if D has
    // unit length; otherwise it is multiplied by that length. Example: L0 = (0,0), D = (0,1) and P
    // = (3,0) give 3.
    return (P[0] - L0[0]) * D[1] - (P[1] - L0[1]) * D[0];
}

int CORVAMathCore::IsPointInPolygon2D(float x, float y, const float* xs, const float* ys, int count, float xMin,
                                      float xMax, float yMin, float yMax) const
{
    return IsPointInPolygonImpl<float, float>(x, y, xs, ys, count, xMin, xMax, yMin, yMax);
}

int CORVAMathCore::IsPointInPolygon2DInt(int x, int y, const int* xs, const int* ys, int count, int xMin, int xMax,
                                         int yMin, int yMax) const
{
    // The wide type takes part only in computing the crossing; the range comparisons stay in int.
    return IsPointInPolygonImpl<int, int64_t>(x, y, xs, ys, count, xMin, xMax, yMin, yMax);
}

// Gives the unit bisector of the angle at P1, turned to the right-hand side of P0→P2. Both outputs
// are zeroed first, so a result of -1 always comes with a zero vector. It fails when two of the
// points coincide or the two directions cancel exactly, as at a straight corner.
int CORVAMathCore::ComputeVertexBisector2D(const float* P0, const float* P1, const float* P2, float* bx,
                                           float* by) const
{
    *bx = 0.0f;
    *by = 0.0f;
    const float dx = P2[0] - P0[0];
    const float dy = P2[1] - P0[1];
    if (dx == 0.0f && dy == 0.0f)
        return -1;
    float u0x = P0[0] - P1[0], u0y = P0[1] - P1[1];
    float u2x = P2[0] - P1[0], u2y = P2[1] - P1[1];
    // Both arms are brought to unit length before they are added; otherwise the sum would lean
    // towards the longer one.
    if (Normalize2D(u0x, u0y) != 0 || Normalize2D(u2x, u2y) != 0)
        return -1;
    float x = u0x + u2x, y = u0y + u2y;
    if (Normalize2D(x, y) != 0)
        return -1;
    // Without this flip the bisector would follow the inside of the bend and change sides along a
    // path. Example: for P0 = (-1,0) and P2 = (1,0), both P1 = (0,1) and P1 = (0,-1) give (0,-1);
    // only the second case is flipped.
    if (x * dy - y * dx < 0.0f) {
        x = -x;
        y = -y;
    }
    *bx = x;
    *by = y;
    return 0;
}
