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

}   // namespace

CSTLDuplexTriangle* CSTLDuplexTriangle::GetNeighbourAB() const { return OtherTriangleOnEdge(this, pA, pB); }
CSTLDuplexTriangle* CSTLDuplexTriangle::GetNeighbourBC() const { return OtherTriangleOnEdge(this, pB, pC); }
CSTLDuplexTriangle* CSTLDuplexTriangle::GetNeighbourCA() const { return OtherTriangleOnEdge(this, pC, pA); }

void CSTLDuplexTriangle::GetNeighbourTriangles(std::vector<CSTLDuplexTriangle*>& neighbours)
{
    neighbours.clear();
    // One merge step per list, by pointer value; the lists themselves are
    // not sorted, so the result is ordered only where the inputs were.
    const std::less<CSTLDuplexTriangle*> byAddress;
    std::vector<CSTLDuplexTriangle*> ab;
    ab.reserve(pA->triangles.size() + pB->triangles.size());
    std::merge(pA->triangles.begin(), pA->triangles.end(), pB->triangles.begin(), pB->triangles.end(),
               std::back_inserter(ab), byAddress);
    std::vector<CSTLDuplexTriangle*> sequence;
    sequence.reserve(ab.size() + pC->triangles.size());
    std::merge(ab.begin(), ab.end(), pC->triangles.begin(), pC->triangles.end(), std::back_inserter(sequence),
               byAddress);

    std::vector<int32_t> saved;
    saved.reserve(sequence.size());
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
