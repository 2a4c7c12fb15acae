/*
 * Computes a triangle's geometry and connectivity on demand from its three corner points; only the
 * normal is stored. There is no edge table: neighbour queries search the corners' triangle lists,
 * so they are as current as those lists. The corners are read without a null check and must be set
 * first. GetNeighbourTriangles writes to the index of surrounding triangles while it runs, so
 * calls on triangles that share a corner must not overlap between threads.
 */
#include "objects/CSTLDuplexTriangle.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "core/CORVAPoint.h"
#include "objects/CSTLDuplexPoint.h"

void CSTLDuplexTriangle::GetNormalAsPoint(CORVAPoint& normal) const { normal.SetCoords(nx, ny, nz); }

void CSTLDuplexTriangle::ComputeNormal()
{
    const float ux = pB->x - pA->x, uy = pB->y - pA->y, uz = pB->z - pA->z;
    const float vx = pC->x - pA->x, vy = pC->y - pA->y, vz = pC->z - pA->z;
    // For A (0,0,0), B (2,0,0), C (0,2,0) the cross product is (0,0,4) and the normal (0,0,1);
    // swapping B and C gives (0,0,-1).
    const float cx = uy * vz - uz * vy;
    const float cy = uz * vx - ux * vz;
    const float cz = ux * vy - uy * vx;
    const float length = std::sqrt(cx * cx + cy * cy + cz * cz);
    if (length != 0.0f) {
        nx = cx / length;
        ny = cy / length;
        nz = cz / length;
    } else {
        nx = ny = nz = 0.0f;
    }
}

void CSTLDuplexTriangle::GetCenter(float& x, float& y, float& z) const
{
    x = (pA->x + pB->x + pC->x) / 3.0f;
    y = (pA->y + pB->y + pC->y) / 3.0f;
    z = (pA->z + pB->z + pC->z) / 3.0f;
}

void CSTLDuplexTriangle::GetBoundingBox(float& xmin, float& xmax, float& ymin, float& ymax, float& zmin,
                                        float& zmax) const
{
    xmin = std::min({pA->x, pB->x, pC->x});
    xmax = std::max({pA->x, pB->x, pC->x});
    ymin = std::min({pA->y, pB->y, pC->y});
    ymax = std::max({pA->y, pB->y, pC->y});
    zmin = std::min({pA->z, pB->z, pC->z});
    zmax = std::max({pA->z, pB->z, pC->z});
}

void CSTLDuplexTriangle::GetBoundingBoxPoints(CORVAPoint& minimum, CORVAPoint& maximum) const
{
    float xmin, xmax, ymin, ymax, zmin, zmax;
    GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
    minimum.SetCoords(xmin, ymin, zmin);
    maximum.SetCoords(xmax, ymax, zmax);
}

namespace {

// Each triangle of first is looked up in second's list, so the cost is the product of both list
// lengths. For edge CA the first corner is C.
CSTLDuplexTriangle* OtherTriangleOnEdge(const CSTLDuplexTriangle* self, const CSTLDuplexPoint* first,
                                        const CSTLDuplexPoint* second)
{
    for (CSTLDuplexTriangle* t : first->triangles) {
        if (t == self)
            continue;
        if (std::find(second->triangles.begin(), second->triangles.end(), t) != second->triangles.end())
            return t;
    }
    return nullptr;
}

// One merge step by pointer value: the smaller head first, then the rest of
// whichever list is left. The corner lists are in insertion order, not sorted,
// so this is written out rather than left to std::merge, whose result is
// unspecified for unsorted input.
void MergeByAddress(const std::vector<CSTLDuplexTriangle*>& a, const std::vector<CSTLDuplexTriangle*>& b,
                    std::vector<CSTLDuplexTriangle*>& out)
{
    // std::less orders pointers to unrelated objects consistently, which the built-in < does not
    // promise.
    const std::less<const CSTLDuplexTriangle*> before;
    out.clear();
    out.reserve(a.size() + b.size());
    size_t i = 0, j = 0;
    // On equal heads the entry of a goes first. With addresses a = {10, 40, 20} and b = {30} the
    // result is 10, 30, 40, 20.
    while (i < a.size() && j < b.size())
        out.push_back(before(b[j], a[i]) ? b[j++] : a[i++]);
    out.insert(out.end(), a.begin() + static_cast<std::ptrdiff_t>(i), a.end());
    out.insert(out.end(), b.begin() + static_cast<std::ptrdiff_t>(j), b.end());
}

}   // namespace

CSTLDuplexTriangle* CSTLDuplexTriangle::GetNeighbourAB() const { return OtherTriangleOnEdge(this, pA, pB); }
CSTLDuplexTriangle* CSTLDuplexTriangle::GetNeighbourBC() const { return OtherTriangleOnEdge(this, pB, pC); }
CSTLDuplexTriangle* CSTLDuplexTriangle::GetNeighbourCA() const { return OtherTriangleOnEdge(this, pC, pA); }

void CSTLDuplexTriangle::GetNeighbourTriangles(std::vector<CSTLDuplexTriangle*>& neighbours)
{
    neighbours.clear();
    // The lists of A and B first, then that sequence with the list of C.
    std::vector<CSTLDuplexTriangle*> ab, sequence;
    MergeByAddress(pA->triangles, pB->triangles, ab);
    // A triangle listed by several corners appears several times here; the visit marks below drop
    // the repeats.
    MergeByAddress(ab, pC->triangles, sequence);

    std::vector<int32_t> saved;
    saved.reserve(sequence.size());
    // One value is saved per entry, repeats included, before any index changes, so a repeated
    // triangle gets its old value back each time.
    for (const CSTLDuplexTriangle* t : sequence)
        saved.push_back(t->index);
    for (CSTLDuplexTriangle* t : sequence)
        t->index = 1;
    for (CSTLDuplexTriangle* t : sequence)
        if (t->index == 1) {
            t->index = 3;
            neighbours.push_back(t);
        }
    for (size_t k = 0; k < sequence.size(); ++k)
        sequence[k]->index = saved[k];
}
