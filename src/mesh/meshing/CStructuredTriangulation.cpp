/*
 * Joins neighbouring contours around an axis by triangle strips that meet in a pole, and later
 * replaces single strips when prep-line entries move. SetSlices must succeed first, then
 * TriangulateSlices runs once, and TriangulateContours may follow repeatedly on the same triangle
 * cloud; a non-null pole marks that the first triangulation was made. Strips share their points
 * through m_vLinks, while m_mSliceOf leads back from a point to its slice, which is how the
 * triangles of an old strip are recognised. The contours are deleted here, but new points and
 * triangles are handed to the triangle cloud.
 */
#include "mesh/meshing/CStructuredTriangulation.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/CORVAMathCore.h"
#include "core/CORVAPoint.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjTriangCloud.h"
#include "objects/CSTLDuplexPoint.h"
#include "objects/CSTLDuplexTriangle.h"

namespace {

// Squares sort in the same order as the lengths, so comparing edges needs no square root.
float SquaredDistance(const CORVAPoint* p, const CORVAPoint* q)
{
    const float dx = p->x - q->x, dy = p->y - q->y, dz = p->z - q->z;
    return dx * dx + dy * dy + dz * dz;
}

// The largest squared edge length of the triangle (p, q, r).
float LongestEdge2(const CORVAPoint* p, const CORVAPoint* q, const CORVAPoint* r)
{
    return std::max({SquaredDistance(p, q), SquaredDistance(q, r), SquaredDistance(r, p)});
}

}   // namespace

CStructuredTriangulation::CStructuredTriangulation() = default;

CStructuredTriangulation::~CStructuredTriangulation() { ClearSlices(); }

// Deletes the contours, but only forgets the linked points, because GetDuplexPoint gave those to
// the triangle cloud.
void CStructuredTriangulation::ClearSlices()
{
    for (CObjPointCloud* contour : sliceClouds)
        delete contour;
    sliceClouds.clear();
    prepLine.clear();
    previousPrepLine.clear();
    m_vLinks.clear();
    m_mSliceOf.clear();
}

int CStructuredTriangulation::SetSlices(const std::vector<std::vector<std::array<float, 3>>>& slices,
                                        const std::vector<int32_t>& entries, const float* axisPointIn,
                                        const float* axisDirectionIn)
{
    // Once the pole exists, triangles refer to the present links, and replacing the contours would
    // cut that connection.
    if (pole || static_cast<int64_t>(slices.size()) < MinSlices || slices.size() != entries.size())
        return -1;
    for (size_t i = 0; i < slices.size(); ++i) {
        if (slices[i].empty() || entries[i] < 0 || static_cast<size_t>(entries[i]) >= slices[i].size())
            return -1;
        for (const auto& p : slices[i])
            if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]))
                return -1;
    }
    // In double, the squares of finite floats neither overflow nor vanish, so very long and very
    // short directions still give a usable length. A direction (0, 0, 2) has length 2 and is
    // stored as (0, 0, 1).
    const double length = std::sqrt(double(axisDirectionIn[0]) * axisDirectionIn[0] +
                                    double(axisDirectionIn[1]) * axisDirectionIn[1] +
                                    double(axisDirectionIn[2]) * axisDirectionIn[2]);
    if (!std::isfinite(length) || length <= 0.0)
        return -1;
    for (int k = 0; k < 3; ++k)
        if (!std::isfinite(axisPointIn[k]))
            return -1;

    // Everything that can be refused has been checked by now, so a failed call leaves the earlier
    // slices intact.
    ClearSlices();
    for (const auto& slice : slices) {
        auto* contour = new CObjPointCloud(0, 1);
        for (const auto& p : slice)
            contour->AddNewPoint(p[0], p[1], p[2]);
        sliceClouds.push_back(contour);
        // One empty link per contour point, so that a contour index is also the index into its
        // links.
        m_vLinks.emplace_back(slice.size(), nullptr);
    }
    prepLine = entries;
    // Both lists start equal; prepLine may then be edited, while previousPrepLine keeps the values
    // that TriangulateContours compares with.
    previousPrepLine = entries;
    for (int k = 0; k < 3; ++k) {
        axisPoint[k] = axisPointIn[k];
        axisDirection[k] = static_cast<float>(axisDirectionIn[k] / length);
    }
    return 0;
}

// Guards the unchecked indexing in the strip code: one entry per contour, each naming an existing
// point. Having no contours at all counts as not fitting.
bool CStructuredTriangulation::EntriesFit(const std::vector<int32_t>& L) const
{
    if (sliceClouds.empty() || L.size() != sliceClouds.size())
        return false;
    for (size_t i = 0; i < L.size(); ++i)
        if (L[i] < 0 || L[i] >= sliceClouds[i]->GetNumPoints())
            return false;
    return true;
}

void CStructuredTriangulation::ComputePolePoint()
{
    const int32_t n = GetNumSlices();
    if (n == 0)
        return;
    double sum[3] = {0.0, 0.0, 0.0};
    for (const CObjPointCloud* contour : sliceClouds) {
        if (contour->GetNumPoints() == 0)
            continue;
        const CORVAPoint* top = contour->GetPoint(0);
        sum[0] += top->x;
        sum[1] += top->y;
        sum[2] += top->z;
    }
    const float average[3] = {static_cast<float>(sum[0] / n), static_cast<float>(sum[1] / n),
                              static_cast<float>(sum[2] / n)};
    float t = 0.0f;
    // Relies on axisDirection having unit length. Tops at (1, 0, 5), (-1, 0, 6) and (0, 3, 7)
    // average to (0, 1, 6), which on the z axis gives the pole (0, 0, 6). The parameter t is not
    // used.
    m_MathCore.ProjectPointOnLine(average, axisPoint, axisDirection, &t, polePosition);
}

int CStructuredTriangulation::TriangulateSlices(CObjTriangCloud& T, const std::vector<int32_t>& L)
{
    if (!EntriesFit(L) || pole)
        return -1;
    ComputePolePoint();
    m_pOwnedPole = std::make_unique<CSTLDuplexPoint>(polePosition[0], polePosition[1], polePosition[2]);
    // Stays set after release() passes ownership to T, so that rebuilt strips can close on the
    // same pole.
    pole = m_pOwnedPole.get();
    const int32_t n = GetNumSlices();
    // The remainder closes the ring: with 200 slices, strip 199 joins slice 199 to slice 0.
    for (int32_t i = 0; i < n; ++i)
        TriangulateBand(T, i, (i + 1) % n, L[i], L[(i + 1) % n], 0, 0, pole);
    // The pole goes in before the box is computed, so that the box holds
    // every point of the cloud.
    T.AddPoint(m_pOwnedPole.release());
    T.ComputeBoundingBox();
    // Remembered so that TriangulateContours can refuse any other cloud, whose points the links
    // would not name.
    m_pTriangles = &T;
    return 0;
}

int CStructuredTriangulation::TriangulateContours(CObjTriangCloud& T, const std::vector<int32_t>& L)
{
    if (!EntriesFit(L) || !pole || &T != m_pTriangles || previousPrepLine.size() != L.size())
        return -1;
    const int32_t n = GetNumSlices();
    bool changed = false;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t j = (i + 1) % n;
        // A strip depends on the entries at both of its sides, so one changed entry rebuilds two
        // strips. With 200 slices, a change at slice 0 affects strip 0 and strip 199. For this
        // reason previousPrepLine is updated only after the loop.
        if (L[i] == previousPrepLine[i] && L[j] == previousPrepLine[j])
            continue;
        // Unlinks and marks the old triangles; the deletion by index -1 below then removes them
        // from T. Unlinking has to come first, or the points would keep pointers to deleted
        // triangles. The points themselves stay linked and are reused if an entry moves back.
        RemoveBandTriangles(i, j);
        TriangulateBand(T, i, j, L[i], L[j], 0, 0, pole);
        T.DeleteTrianglesWithIndex(-1);
        changed = true;
    }
    // A triangle grid built before would still name the deleted triangles.
    if (changed)
        T.DeleteTriangleGrid();
    T.ComputeBoundingBox();
    // The entries the triangles now stand for.
    previousPrepLine = L;
    return 0;
}

// Takes one step per triangle, so the strip has (a - sa) + (b - sb) triangles, plus the one at the
// pole. From a = 3 and b = 2 down to 0 and 0 that makes 5 + 1 = 6. The stops must not be negative,
// and P is used only when both are 0.
int CStructuredTriangulation::TriangulateBand(CObjTriangCloud& T, int32_t sliceA, int32_t sliceB, int32_t a, int32_t b,
                                              int32_t sa, int32_t sb, CSTLDuplexPoint* P)
{
    const CObjPointCloud& A = *sliceClouds[static_cast<size_t>(sliceA)];
    const CObjPointCloud& B = *sliceClouds[static_cast<size_t>(sliceB)];
    int added = 0;
    int runA = 0, runB = 0;
    while (a > sa || b > sb) {
        CSTLDuplexPoint* pa = GetDuplexPoint(T, sliceA, a);
        CSTLDuplexPoint* pb = GetDuplexPoint(T, sliceB, b);
        bool stepOnA;
        // With one contour at its stop there is no choice left, and the run limit no longer
        // applies.
        if (a == sa) {
            stepOnA = false;
        } else if (b == sb) {
            stepOnA = true;
        } else {
            // Both have points left: compare the two candidate triangles on
            // the contour points (their positions are those of the triangle
            // cloud's points).
            const CORVAPoint* ca = A.GetPoint(a);
            const CORVAPoint* cb = B.GetPoint(b);
            // Both candidates share the edge from ca to cb and differ only in the third corner.
            // The index a - 1 is valid because a is still above its stop here.
            const float mA = LongestEdge2(ca, cb, A.GetPoint(a - 1));
            const float mB = LongestEdge2(ca, cb, B.GetPoint(b - 1));
            // The limit outranks the lengths: after four steps on A the next goes to B even if mA
            // is smaller, and the other way round. Both runs cannot be at the limit together,
            // since each step sets the other one to 0.
            stepOnA = (mA < mB || runB == MaxRunLength) && runA != MaxRunLength;
            if (stepOnA) {
                ++runA;
                runB = 0;
            } else {
                ++runB;
                runA = 0;
            }
        }
        if (stepOnA) {
            // Either kind of step passes the point on A, the point on B and then the new corner,
            // and the pole takes the same third place. Keeping this order gives all triangles of
            // the strip the same winding.
            AddTriangle(T, pa, pb, GetDuplexPoint(T, sliceA, a - 1));
            --a;
        } else {
            AddTriangle(T, pa, pb, GetDuplexPoint(T, sliceB, b - 1));
            --b;
        }
        ++added;
    }
    if (sa == 0 && sb == 0) {
        AddTriangle(T, GetDuplexPoint(T, sliceA, 0), GetDuplexPoint(T, sliceB, 0), P);
        ++added;
    }
    return added;
}

// Only the points of slice i need a visit, since every triangle of the strip has a corner there.
// Being unlinked from all its corners, a triangle is found and counted once. The triangles are not
// deleted here; the caller does that through the index -1.
int CStructuredTriangulation::RemoveBandTriangles(int32_t i, int32_t j)
{
    int marked = 0;
    for (CSTLDuplexPoint* point : m_vLinks[static_cast<size_t>(i)]) {
        if (!point)
            continue;
        // Unlinking shortens this very list: look again from its start.
        bool found = true;
        while (found) {
            found = false;
            for (CSTLDuplexTriangle* triangle : point->triangles) {
                if (TriangleJoinsSlices(*triangle, i, j)) {
                    triangle->SetIndex(-1);
                    UnlinkTriangle(*triangle);
                    ++marked;
                    found = true;
                    // The list was changed by the unlinking, so the range loop must not advance
                    // again.
                    break;
                }
            }
        }
    }
    return marked;
}

CSTLDuplexTriangle* CStructuredTriangulation::AddTriangle(CObjTriangCloud& T, CSTLDuplexPoint* p1, CSTLDuplexPoint* p2,
                                                          CSTLDuplexPoint* p3)
{
    // Swapping the last two corners sets the winding, and with it the side the normal points to.
    auto* triangle = new CSTLDuplexTriangle(p1, p3, p2);
    T.AddTriangle(triangle);
    triangle->ComputeNormal();
    // RemoveBandTriangles finds triangles through these lists alone; one that is not entered at
    // its corners could not be replaced later.
    p1->triangles.push_back(triangle);
    p2->triangles.push_back(triangle);
    p3->triangles.push_back(triangle);
    return triangle;
}

CSTLDuplexPoint* CStructuredTriangulation::GetDuplexPoint(CObjTriangCloud& T, int32_t slice, int32_t index)
{
    // A reference into the table, so that the assignment below stores the new point for later
    // calls. The indices are not checked here.
    CSTLDuplexPoint*& link = m_vLinks[static_cast<size_t>(slice)][static_cast<size_t>(index)];
    if (!link) {
        const CORVAPoint* p = sliceClouds[static_cast<size_t>(slice)]->GetPoint(index);
        link = new CSTLDuplexPoint(p->x, p->y, p->z);
        T.AddPoint(link);
        m_mSliceOf.emplace(link, slice);
    }
    return link;
}

// Compares the address without reading the point, so a null corner also gives -1.
int32_t CStructuredTriangulation::SliceOf(const CSTLDuplexPoint* point) const
{
    const auto it = m_mSliceOf.find(point);
    return it == m_mSliceOf.end() ? -1 : it->second;
}

// A strip's triangles have corners from its two slices and possibly the pole, which belongs to no
// slice. With at least three slices, each pair of neighbours therefore names exactly one strip.
bool CStructuredTriangulation::TriangleJoinsSlices(const CSTLDuplexTriangle& triangle, int32_t i, int32_t j) const
{
    bool fromI = false, fromJ = false;
    for (const CSTLDuplexPoint* corner : {triangle.pA, triangle.pB, triangle.pC}) {
        const int32_t slice = SliceOf(corner);
        fromI = fromI || slice == i;
        fromJ = fromJ || slice == j;
    }
    return fromI && fromJ;
}

// Changes the corners' lists only; the triangle keeps its corner pointers and goes on existing.
void CStructuredTriangulation::UnlinkTriangle(CSTLDuplexTriangle& triangle)
{
    for (CSTLDuplexPoint* corner : {triangle.pA, triangle.pB, triangle.pC}) {
        if (!corner)
            continue;
        auto& list = corner->triangles;
        list.erase(std::remove(list.begin(), list.end(), &triangle), list.end());
    }
}

float CStructuredTriangulation::GetSliceSpacingAt(int32_t slice, int32_t index) const
{
    const CORVAPoint* p = sliceClouds[static_cast<size_t>(slice)]->GetPoint(index);
    const float position[3] = {p->x, p->y, p->z};
    float t = 0.0f, foot[3];
    const float distance = m_MathCore.ProjectPointOnLine(position, axisPoint, axisDirection, &t, foot);
    // An arc length, not a chord: 5 mm from the axis with 200 slices gives 2π × 5 / 200, about
    // 0.157 mm. At least one slice must be set.
    return static_cast<float>(2.0 * M_PI * distance / GetNumSlices());
}

// The vector to the foot is perpendicular to the unit axis, so the result is as long as the middle
// point is far from the axis, and zero if that point lies on it. For the z axis and a middle point
// (2, 0, 0), v is (-2, 0, 0) and the normal (0, -2, 0).
std::array<float, 3> CStructuredTriangulation::GetSlicePlaneNormal(int32_t slice) const
{
    const CObjPointCloud& contour = *sliceClouds[static_cast<size_t>(slice)];
    const CORVAPoint* m = contour.GetPoint(contour.GetNumPoints() / 2);
    const float middle[3] = {m->x, m->y, m->z};
    float t = 0.0f, foot[3];
    m_MathCore.ProjectPointOnLine(middle, axisPoint, axisDirection, &t, foot);
    const float v[3] = {foot[0] - middle[0], foot[1] - middle[1], foot[2] - middle[2]};
    const float* d = axisDirection;
    return {d[1] * v[2] - d[2] * v[1], d[2] * v[0] - d[0] * v[2], d[0] * v[1] - d[1] * v[0]};
}

// The sign tells the angle at b: positive when acute, zero when right, negative when obtuse. The
// value also grows with the lengths of both sides.
float CStructuredTriangulation::CornerDot(const float* a, const float* b, const float* c)
{
    return (a[0] - b[0]) * (c[0] - b[0]) + (a[1] - b[1]) * (c[1] - b[1]) + (a[2] - b[2]) * (c[2] - b[2]);
}

// The walk ends at the first point of `slice` that has a partner within reach, even if a later
// point lies closer to `other`. A start beyond the last point gives -1.
int32_t CStructuredTriangulation::FindNearestContourPoint(int32_t slice, int32_t start, int32_t other,
                                                          float maxSquaredDistance) const
{
    const int32_t slices = GetNumSlices();
    if (slice < 0 || slice >= slices || other < 0 || other >= slices || start < 0)
        return -1;
    const CObjPointCloud& from = *sliceClouds[static_cast<size_t>(slice)];
    const CObjPointCloud& to = *sliceClouds[static_cast<size_t>(other)];
    const int32_t count = from.GetNumPoints(), targets = to.GetNumPoints();
    for (int32_t i = start; i < count; ++i) {
        const CORVAPoint* p = from.GetPoint(i);
        if (!p)
            continue;
        int32_t nearest = -1;
        float best = maxSquaredDistance;
        for (int32_t j = 0; j < targets; ++j) {
            const CORVAPoint* q = to.GetPoint(j);
            if (!q)
                continue;
            const float dx = q->x - p->x, dy = q->y - p->y, dz = q->z - p->z;
            const float d2 = dx * dx + dy * dy + dz * dz;
            // The equality counts only while nothing has been found, which makes the limit itself
            // acceptable but lets the first of equal distances win. With a limit of 4 and squared
            // distances 4, 1, 1 the choice goes from index 0 to index 1 and stays there.
            if (d2 < best || (nearest < 0 && d2 == best)) {
                nearest = j;
                best = d2;
            }
        }
        if (nearest >= 0)
            return nearest;
    }
    return -1;
}
