/*
 * Works out a triangle's normal, shortest side, centroid and bounding box from its three corner
 * points. ComputeNormal stores its result, so after a corner moves the normal stays as it was
 * until ComputeNormal or SetNormal runs again; the other measures are taken from the corners at
 * each call. The corners must be set first, since a default-constructed triangle holds null ones.
 */
#include "objects/CKP_Triangle.h"

#include <algorithm>
#include <cmath>

#include "objects/CKP_Point.h"

void CKP_Triangle::GetNormal(CKP_Point& n) const { n.SetXYZ(m_fNormal[0], m_fNormal[1], m_fNormal[2]); }

void CKP_Triangle::ComputeNormal()
{
    const CKP_Point* p0 = m_pPoints[0];
    const CKP_Point* p1 = m_pPoints[1];
    const CKP_Point* p2 = m_pPoints[2];
    const float ax = p1->x - p0->x, ay = p1->y - p0->y, az = p1->z - p0->z;
    const float bx = p2->x - p0->x, by = p2->y - p0->y, bz = p2->z - p0->z;
    // Corners (0, 0, 0), (2, 0, 0) and (0, 3, 0) give the product (0, 0, 6), so the stored normal
    // is (0, 0, 1).
    const float nx = ay * bz - az * by;
    const float ny = az * bx - ax * bz;
    const float nz = ax * by - ay * bx;
    const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
    // Coinciding corners would otherwise divide 0 by 0 and store NaN.
    if (length == 0.0f)
        SetNormal(0.0f, 0.0f, 0.0f);
    else
        SetNormal(nx / length, ny / length, nz / length);
}

float CKP_Triangle::GetMinSideLength() const
{
    float shortest = 0.0f;
    for (int e = 0; e < 3; ++e) {
        const CKP_Point* a = m_pPoints[e];
        // The modulo closes the loop, so the third side runs from corner 2 to 0.
        const CKP_Point* b = m_pPoints[(e + 1) % 3];
        const float dx = b->x - a->x, dy = b->y - a->y, dz = b->z - a->z;
        const float side = std::sqrt(dx * dx + dy * dy + dz * dz);
        shortest = e == 0 ? side : std::min(shortest, side);
    }
    return shortest;
}

void CKP_Triangle::GetCentroid(float* x, float* y, float* z) const
{
    const CKP_Point* p0 = m_pPoints[0];
    const CKP_Point* p1 = m_pPoints[1];
    const CKP_Point* p2 = m_pPoints[2];
    *x = (p0->x + p1->x + p2->x) / 3.0f;
    *y = (p0->y + p1->y + p2->y) / 3.0f;
    *z = (p0->z + p1->z + p2->z) / 3.0f;
}

void CKP_Triangle::GetCentroid(CKP_Point& c) const { GetCentroid(&c.x, &c.y, &c.z); }

void CKP_Triangle::GetBoundingBox(float* xMin, float* xMax, float* yMin, float* yMax, float* zMin, float* zMax) const
{
    const CKP_Point* p0 = m_pPoints[0];
    const CKP_Point* p1 = m_pPoints[1];
    const CKP_Point* p2 = m_pPoints[2];
    *xMin = std::min({p0->x, p1->x, p2->x});
    *xMax = std::max({p0->x, p1->x, p2->x});
    *yMin = std::min({p0->y, p1->y, p2->y});
    *yMax = std::max({p0->y, p1->y, p2->y});
    *zMin = std::min({p0->z, p1->z, p2->z});
    *zMax = std::max({p0->z, p1->z, p2->z});
}
