/*
 * Vector, plane, line and polygon arithmetic on plain float arrays and points, and a sort of keys
 * with attached values. The functions here keep no state; results go to the caller's arrays or are
 * returned. The polygon tests build on each other: the diagonal test uses the segment and inside
 * tests, the inside test counts ray crossings, and both rest on IntersectLines2D. Polygons are
 * stored as n x coordinates followed by n y coordinates.
 */
#include "registration/matchlib/CKP_MathCore.h"

#include <cmath>
#include <utility>

#include "objects/CKP_Point.h"
#include "registration/matchlib/CKP_Matrix.h"

namespace {

// The axis-angle (Rodrigues) rotation about the unit axis k, row by row.
void AxisAngleMatrix(const float* k, float c, float s, float* r)
{
    // The axis must have length 1. For (0, 0, 1) with c = 0 and s = 1 the rows are (0, -1, 0), (1,
    // 0, 0), (0, 0, 1), which turns x into y.
    const float t = 1.0f - c;
    r[0] = k[0] * k[0] * t + c;
    r[1] = k[0] * k[1] * t - k[2] * s;
    r[2] = k[0] * k[2] * t + k[1] * s;
    r[3] = k[1] * k[0] * t + k[2] * s;
    r[4] = k[1] * k[1] * t + c;
    r[5] = k[1] * k[2] * t - k[0] * s;
    r[6] = k[2] * k[0] * t - k[1] * s;
    r[7] = k[2] * k[1] * t + k[0] * s;
    r[8] = k[2] * k[2] * t + c;
}

// Strictly between the two ends, in either order.
bool StrictlyBetween(float v, float e1, float e2) { return e1 < e2 ? (e1 < v && v < e2) : (e2 < v && v < e1); }

// The axis a segment is measured on: y when it runs more along y than x.
int SegmentAxis(const float* a, const float* b) { return std::fabs(b[1] - a[1]) > std::fabs(b[0] - a[0]) ? 1 : 0; }

// For the unit square {0, 1, 1, 0, 0, 0, 1, 1} with n = 4, vertex 1 is entries 1 and 5, that is
// (1, 0).
void PolygonVertex(const float* polygon, int n, int k, float* v)
{
    v[0] = polygon[k];
    v[1] = polygon[n + k];
}

}   // namespace

void CKP_MathCore::Cross(const float* a, const float* b, float* c) const
{
    // Computed into locals first, so that c may be the same array as a or b.
    const float x = a[1] * b[2] - a[2] * b[1];
    const float y = a[2] * b[0] - a[0] * b[2];
    const float z = a[0] * b[1] - a[1] * b[0];
    c[0] = x;
    c[1] = y;
    c[2] = z;
}

float CKP_MathCore::Dot(const float* a, const float* b) const { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Scales v in place and returns its former length; a zero vector stays zero and gives 0.
float CKP_MathCore::Normalize(float* v) const
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length != 0.0f) {
        v[0] /= length;
        v[1] /= length;
        v[2] /= length;
    }
    return length;
}

float CKP_MathCore::Normalize2D(float* v) const
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1]);
    if (length != 0.0f) {
        v[0] /= length;
        v[1] /= length;
    }
    return length;
}

float CKP_MathCore::SquaredDistance(const CKP_Point* a, const CKP_Point* b) const
{
    return SquaredDistance(a, b->x, b->y, b->z);
}

float CKP_MathCore::SquaredDistance(const CKP_Point* a, const float* b) const
{
    return SquaredDistance(a, b[0], b[1], b[2]);
}

float CKP_MathCore::SquaredDistance(const float* a, const float* b) const
{
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

float CKP_MathCore::SquaredDistance(const CKP_Point* a, float x, float y, float z) const
{
    const float dx = a->x - x, dy = a->y - y, dz = a->z - z;
    return dx * dx + dy * dy + dz * dz;
}

float CKP_MathCore::SquaredDistance2D(const float* p, float x, float y) const
{
    const float dx = p[0] - x, dy = p[1] - y;
    return dx * dx + dy * dy;
}

float CKP_MathCore::CosAngle2D(const float* u, const float* v) const
{
    // Copies, because Normalize2D writes to its argument. A zero vector gives a cosine of 0, the
    // same as a right angle.
    float a[2] = {u[0], u[1]};
    float b[2] = {v[0], v[1]};
    Normalize2D(a);
    Normalize2D(b);
    return a[0] * b[0] + a[1] * b[1];
}

// Measured from q to the plane: with p at the origin and n = (0, 0, 1), a q at z = 2 gives -2.
// ProjectOntoPlane takes the opposite sign. n must be a unit vector for a true distance.
float CKP_MathCore::SignedPlaneDistance(const float* p, const float* n, const CKP_Point* q) const
{
    return (p[0] - q->x) * n[0] + (p[1] - q->y) * n[1] + (p[2] - q->z) * n[2];
}

void CKP_MathCore::ProjectOntoPlane(const CKP_Point* q, const float* p, const float* n, float* r) const
{
    const float d = (q->x - p[0]) * n[0] + (q->y - p[1]) * n[1] + (q->z - p[2]) * n[2];
    r[0] = q->x - n[0] * d;
    r[1] = q->y - n[1] * d;
    r[2] = q->z - n[2] * d;
}

// The foot lies on the infinite line, so t may fall outside 0 to 1; a and b must differ, as their
// squared distance is the divisor.
void CKP_MathCore::ProjectOntoLine(const CKP_Point* q, const float* a, const float* b, float* r) const
{
    const float ab[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float aq[3] = {q->x - a[0], q->y - a[1], q->z - a[2]};
    const float t = Dot(aq, ab) / Dot(ab, ab);
    r[0] = a[0] + t * ab[0];
    r[1] = a[1] + t * ab[1];
    r[2] = a[2] + t * ab[2];
}

float CKP_MathCore::LineDistance2D(const float* a, const float* b, const float* q) const
{
    return std::fabs(SignedLineDistance2D(a, b, q));
}

// Positive to the left of the direction from a to b: for a = (0, 0), b = (2, 0), q = (1, 3) the
// result is 3. Coinciding a and b give 0.
float CKP_MathCore::SignedLineDistance2D(const float* a, const float* b, const float* q) const
{
    const float dx = b[0] - a[0], dy = b[1] - a[1];
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length == 0.0f)
        return 0.0f;
    return ((a[1] - b[1]) / length) * (q[0] - a[0]) + (dx / length) * (q[1] - a[1]);
}

bool CKP_MathCore::IntersectLinePlane(const float* n, const CKP_Point* p, float* d, const float* o, float* r,
                                      float e) const
{
    // Normalises the caller's d in place, which makes t a signed distance from o and, for a unit
    // n, e a limit on the cosine between line and normal. A negative t is accepted, so the hit may
    // lie behind o.
    Normalize(d);
    const float nd = Dot(n, d);
    if (std::fabs(nd) < e)
        return false;
    const float pp[3] = {p->x, p->y, p->z};
    const float t = (Dot(n, pp) - Dot(n, o)) / nd;
    r[0] = o[0] + t * d[0];
    r[1] = o[1] + t * d[1];
    r[2] = o[2] + t * d[2];
    return true;
}

bool CKP_MathCore::SegmentTouchesPlane(float e, const float* p, const float* n, const float* s1, const float* s2) const
{
    const float d1 = (p[0] - s1[0]) * n[0] + (p[1] - s1[1]) * n[1] + (p[2] - s1[2]) * n[2];
    const float d2 = (p[0] - s2[0]) * n[0] + (p[1] - s2[1]) * n[1] + (p[2] - s2[2]) * n[2];
    // An end nearer than e counts as touching even when both ends are on the same side; after this
    // only strictly opposite signs count.
    if (std::fabs(d1) < e || std::fabs(d2) < e)
        return true;
    return (d1 < 0.0f && d2 > 0.0f) || (d1 > 0.0f && d2 < 0.0f);
}

bool CKP_MathCore::SegmentTouchesPlane(float e, const float* p, const float* n, const CKP_Point* s1,
                                       const CKP_Point* s2) const
{
    const float a[3] = {s1->x, s1->y, s1->z};
    const float b[3] = {s2->x, s2->y, s2->z};
    return SegmentTouchesPlane(e, p, n, a, b);
}

bool CKP_MathCore::SegmentTouchesPlane(float e, const CKP_Point* p, const float* n, const CKP_Point* s1,
                                       const CKP_Point* s2) const
{
    const float pp[3] = {p->x, p->y, p->z};
    return SegmentTouchesPlane(e, pp, n, s1, s2);
}

// Also true when either value is NaN.
bool CKP_MathCore::IsNotGreater(float a, float b) const { return !(a > b); }

float CKP_MathCore::SquaredDistanceToSegment(const CKP_Point* q, const float* p, const float* a, const float* b) const
{
    const float ab[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float ap[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
    // p serves as the foot of q on the line and only selects the case. With a = (0, 0, 0), b = (2,
    // 0, 0), q = (3, 1, 0) and p = (3, 0, 0), t is 6 / 4 = 1.5, so the squared distance to b is
    // returned, 2.
    const float t = Dot(ap, ab) / Dot(ab, ab);
    if (t < 0.0f)
        return SquaredDistance(q, a);
    if (t > 1.0f)
        return SquaredDistance(q, b);
    return SquaredDistance(q, p);
}

// Fills r row by row with the rotation that carries the direction of d onto +z; when it returns
// false, r is left untouched.
bool CKP_MathCore::RotationToZAxis(const float* d, float* r) const
{
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (length < 1e-4f)
        return false;
    const float cosine = d[2] / length;
    // Within about 0.8 degrees of +z the identity is used, because the cross product below would
    // be too short to give a reliable axis.
    if (cosine > 0.9999f && cosine < 1.0001f) {
        for (int k = 0; k < 9; ++k)
            r[k] = k % 4 == 0 ? 1.0f : 0.0f;
        return true;
    }
    const float angle = std::acos(cosine);
    // d x (0, 0, 1), taken on d / |d|: zero only when d points along -z.
    float axis[3] = {d[1] / length, -d[0] / length, 0.0f};
    if (Normalize(axis) <= 1e-7f)
        return false;
    AxisAngleMatrix(axis, std::cos(angle), std::sin(angle), r);
    return true;
}

// Turns p in place about the line through c along a, counter-clockwise seen against the axis: (1,
// 0, 0) turned by 90 degrees about z through the origin becomes (0, 1, 0). The axis must not be
// zero.
void CKP_MathCore::RotateAboutAxis(float* p, const float* c, const float* a, float degrees) const
{
    const float angle = degrees * 3.1415927f / 180.0f;
    float axis[3] = {a[0], a[1], a[2]};
    Normalize(axis);
    float rows[9];
    AxisAngleMatrix(axis, std::cos(angle), std::sin(angle), rows);
    CKP_Matrix R(3, 3), v(3, 1), rotated(3, 1);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            R(i, j) = rows[3 * i + j];
        v(i, 0) = p[i] - c[i];
    }
    rotated.SetProduct(R, v);
    for (int i = 0; i < 3; ++i)
        p[i] = rotated(i, 0) + c[i];
}

bool CKP_MathCore::IntersectLines2D(const float* a, const float* b, const float* c, const float* d, float* out) const
{
    const float ab[2] = {b[0] - a[0], b[1] - a[1]};
    const float cd[2] = {d[0] - c[0], d[1] - c[1]};
    float u[2] = {ab[0], ab[1]};
    float v[2] = {cd[0], cd[1]};
    Normalize2D(u);
    Normalize2D(v);
    // The absolute value catches opposite directions too; lines within about a quarter of a degree
    // of parallel are rejected.
    if (std::fabs(u[0] * v[0] + u[1] * v[1]) > 0.99999f)
        return false;
    // Still 0 when one of the segments has no length: its direction stays zero, so the cosine test
    // above lets it through.
    const float den = cd[1] * ab[0] - cd[0] * ab[1];
    if (den == 0.0f)
        return false;
    const float t = ((a[1] - c[1]) * cd[0] - (a[0] - c[0]) * cd[1]) / den;
    out[0] = a[0] + t * ab[0];
    out[1] = a[1] + t * ab[1];
    return true;
}

bool CKP_MathCore::SegmentsCross2D(const float* a, const float* b, const float* c, const float* d, float e) const
{
    float P[2];
    if (IntersectLines2D(a, b, c, d, P)) {
        const int axis = SegmentAxis(a, b);
        if (!StrictlyBetween(P[axis], a[axis], b[axis]))
            return false;
        return StrictlyBetween(P[axis], c[axis], d[axis]);
    }
    // Without a single intersection point, the distance of c from the line through a and b
    // decides, wherever along that line c lies.
    return LineDistance2D(a, b, c) < e;
}

bool CKP_MathCore::IsInvalidDiagonal(const float* polygon, int n, int i, int j, float e) const
{
    if (n <= 0)
        return true;
    float vi[2], vj[2], start[2], end[2];
    PolygonVertex(polygon, n, i, vi);
    PolygonVertex(polygon, n, j, vj);
    for (int k = 0; k < n; ++k) {
        const int k1 = (k + 1) % n;
        // Edges that share vertex i or j meet the diagonal at its end and would be mistaken for
        // obstacles.
        if (k == i || k == j || k1 == i || k1 == j)
            continue;
        PolygonVertex(polygon, n, k, start);
        PolygonVertex(polygon, n, k1, end);
        if (SegmentsCross2D(start, end, vi, vj, e))
            return true;
    }
    // The edge test alone does not reject a diagonal outside a concave polygon. In the L shape (0,
    // 0), (4, 0), (4, 1), (1, 1), (1, 4), (0, 4), the one from (4, 1) to (1, 4) has its middle at
    // (2.5, 2.5), outside.
    const float middle[2] = {vi[0] + (vj[0] - vi[0]) * 0.5f, vi[1] + (vj[1] - vi[1]) * 0.5f};
    return !IsInsidePolygon2D(polygon, n, middle);
}

bool CKP_MathCore::IsInsidePolygon2D(const float* polygon, int n, const float* q) const
{
    if (n <= 0)
        return false;
    // Even-odd rule, independent of the winding: in the unit square, the ray from (0.5, 0.5) meets
    // one side, the ray from (-0.5, 0.5) two.
    int crossings = 0;
    float start[2], end[2];
    for (int k = 0; k < n; ++k) {
        PolygonVertex(polygon, n, k, start);
        PolygonVertex(polygon, n, (k + 1) % n, end);
        if (RayCrossesSegment2D(start, end, q))
            ++crossings;
    }
    return crossings % 2 == 1;
}

bool CKP_MathCore::RayCrossesSegment2D(const float* a, const float* b, const float* q) const
{
    // A second point one unit along +x gives the ray its direction; hits behind q are dropped by
    // the comparison of x, and edges almost parallel to the ray never count.
    const float ahead[2] = {q[0] + 1.0f, q[1]};
    float P[2];
    if (!IntersectLines2D(a, b, q, ahead, P) || q[0] > P[0])
        return false;
    // Comparing along the edge's longer axis keeps the range from collapsing: a vertical edge has
    // no extent in x.
    const int axis = SegmentAxis(a, b);
    return StrictlyBetween(P[axis], a[axis], b[axis]);
}

// Sorts keys ascending between first and last inclusive and moves values along. Only the left part
// recurses, the right continues in the loop; keys already in order leave the left part empty each
// time, at quadratic cost.
void CKP_MathCore::QuickSort(float* keys, int* values, int first, int last) const
{
    while (first < last) {
        const int pivot = Partition(keys, values, first, last);
        QuickSort(keys, values, first, pivot - 1);
        first = pivot + 1;
    }
}

int CKP_MathCore::Partition(float* keys, int* values, int first, int last) const
{
    // Keys 3, 5, 1, 4: the scans stop at 5 and 1 and swap them, then the pivot changes places with
    // the 1, giving 1, 3, 5, 4 and the result 1.
    const float pivot = keys[first];
    int i = first + 1, j = last;
    while (i <= j) {
        while (i <= j && !(keys[i] > pivot))
            ++i;
        if (i > j)
            break;
        // Needs no bound: the pivot at first is not greater than itself and stops the scan at the
        // latest.
        while (keys[j] > pivot)
            --j;
        if (i < j) {
            std::swap(keys[i], keys[j]);
            std::swap(values[i], values[j]);
            ++i;
            --j;
        }
    }
    // j is now the last entry not greater than the pivot, so this swap puts the pivot in its final
    // place.
    std::swap(keys[first], keys[j]);
    std::swap(values[first], values[j]);
    return j;
}
