/*
 * Spreads a cloud's triangles over the cells of a regular grid and answers radius queries from the
 * cells near a position. Build has to run before any lookup finds something: it derives cell
 * counts and sizes, then enters each triangle into the cells that its box range and the plane
 * tests leave over. The queries turn a cube around the position into a cell range with the same
 * index arithmetic, walk those lists and filter by squared distance. Cells hold plain pointers
 * into the cloud, so once triangles are deleted, moved or added they are stale until Build runs
 * again.
 */
#include "registration/matchlib/CKP_TriangCloudGrid.h"

#include <algorithm>
#include <cmath>

#include "registration/matchlib/CKP_TriangCloud.h"

namespace {

// Cells along one axis for box length L and mean extent e, before the cap:
// ceil(L / e); one cell where there is no positive extent to divide by (no
// triangles, triangles flat along the axis) or the quotient is not a
// positive number.
long long AxisCount(float length, float extent)
{
    // The comparison is negated so that a NaN extent ends here too, not just zero and negative
    // ones.
    if (!(extent > 0.0f))
        return 1;
    // A box length of 10 with a mean extent of 3 gives ceil(3.33) = 4 cells of 2.5 each.
    const double q = std::ceil(static_cast<double>(length) / static_cast<double>(extent));
    if (!(q >= 1.0))
        return 1;
    // Keeps the cast in range when a tiny extent makes the quotient huge or infinite; Build then
    // shrinks the count.
    return q > 1e15 ? 1000000000000000LL : static_cast<long long>(q);
}

// No tolerance is applied: 0 means an exact zero or a NaN.
int Sign(float v) { return v > 0.0f ? 1 : (v < 0.0f ? -1 : 0); }

}   // namespace

CKP_TriangCloudGrid::CKP_TriangCloudGrid(CKP_TriangCloud* cloud) : m_pCloud(cloud) {}

CKP_TriangCloudGrid::~CKP_TriangCloudGrid() { FreeCells(); }

// Deletes the cell lists but not the triangles in them. The count must still match the array here,
// so Build calls this before setting a new layout; resetting both members makes a repeated call
// harmless.
void CKP_TriangCloudGrid::FreeCells()
{
    if (m_pCells) {
        for (int c = 0; c < m_nNumCells; ++c)
            delete m_pCells[c];
        delete[] m_pCells;
    }
    m_pCells = nullptr;
    m_nNumCells = 0;
}

int CKP_TriangCloudGrid::GetNumTriangles() const { return m_pCloud ? m_pCloud->GetNumTriangles() : 0; }

// Needs a non-null cloud whose stored bounding box is already set and covers the triangles. A
// triangle outside the box is clamped to border cells, but TriangleMeetsCell then tests the real
// bounds of those cells, so it may end up in no cell.
void CKP_TriangCloudGrid::Build()
{
    FreeCells();
    const int numTriangles = m_pCloud->GetNumTriangles();
    float sum[3] = {0.0f, 0.0f, 0.0f};
    for (int t = 0; t < numTriangles; ++t) {
        float b[6];
        m_pCloud->GetTriangle(t)->GetBoundingBox(&b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
        for (int a = 0; a < 3; ++a)
            sum[a] += b[2 * a + 1] - b[2 * a];
    }
    float extent[3] = {0.0f, 0.0f, 0.0f};
    if (numTriangles > 0)
        for (int a = 0; a < 3; ++a)
            extent[a] = sum[a] / static_cast<float>(numTriangles);
    m_fTolerance = (extent[0] + extent[1] + extent[2]) / 3.0f * 1e-6f;

    m_pCloud->GetBoundingBox(&m_fBox[0], &m_fBox[1], &m_fBox[2], &m_fBox[3], &m_fBox[4], &m_fBox[5]);
    const float length[3] = {m_fBox[1] - m_fBox[0], m_fBox[3] - m_fBox[2], m_fBox[5] - m_fBox[4]};
    long long n[3];
    for (int a = 0; a < 3; ++a)
        n[a] = AxisCount(length[a], extent[a]);
    // Divides the axes by a common factor until the product fits, which roughly keeps the
    // proportions. 200 cells per axis (8 000 000) become 133 (2 352 637) and then 88 (681 472).
    // The product is formed in double because three large counts would overflow an integer.
    while (static_cast<double>(n[0]) * static_cast<double>(n[1]) * static_cast<double>(n[2]) >
           static_cast<double>(kMaxCells)) {
        for (long long& c : n)
            c = std::max<long long>(1, static_cast<long long>(static_cast<double>(c) / 1.5));
    }
    m_nX = static_cast<int>(n[0]);
    m_nY = static_cast<int>(n[1]);
    m_nZ = static_cast<int>(n[2]);
    // Sizes follow from the final counts, so the cells still span the whole box after the cap has
    // reduced their number.
    m_fCellX = length[0] / static_cast<float>(m_nX);
    m_fCellY = length[1] / static_cast<float>(m_nY);
    m_fCellZ = length[2] / static_cast<float>(m_nZ);
    m_nNumCells = m_nX * m_nY * m_nZ;
    // The trailing parentheses set every entry to null, which the insertion loop below and the
    // queries rely on.
    m_pCells = new std::vector<CKP_Triangle*>*[static_cast<size_t>(m_nNumCells)]();

    for (int t = 0; t < numTriangles; ++t) {
        CKP_Triangle* triangle = m_pCloud->GetTriangle(t);
        int ix0, ix1, iy0, iy1, iz0, iz1;
        GetTriangleCellRange(triangle, &ix0, &ix1, &iy0, &iy1, &iz0, &iz1);
        for (int ix = ix0; ix <= ix1; ++ix)
            for (int iy = iy0; iy <= iy1; ++iy)
                for (int iz = iz0; iz <= iz1; ++iz) {
                    std::vector<CKP_Triangle*>*& cell = m_pCells[GetCellNumber(ix, iy, iz)];
                    if (!cell)
                        cell = new std::vector<CKP_Triangle*>();
                    // The box range is too generous for a slanted triangle, so each cell in it is
                    // tested separately.
                    if (TriangleMeetsCell(triangle, ix, iy, iz))
                        cell->push_back(triangle);
                }
    }
}

void CKP_TriangCloudGrid::GetLayout(int* nx, int* ny, int* nz, float* sx, float* sy, float* sz) const
{
    *nx = m_nX;
    *ny = m_nY;
    *nz = m_nZ;
    GetCellSize(sx, sy, sz);
}

void CKP_TriangCloudGrid::GetCellSize(float* sx, float* sy, float* sz) const
{
    *sx = m_fCellX;
    *sy = m_fCellY;
    *sz = m_fCellZ;
}

// Takes a double so that a far-off quotient such as 1e12 is clamped before the cast to int, where
// it would not fit.
int CKP_TriangCloudGrid::ClampIndex(double cell, int n) const
{
    if (!(cell >= 0.0))   // also a position on an axis without extent
        return 0;
    // A position on the upper face of the box lands here: 10 in a box from 0 to 10 with cells of
    // 2.5 gives 4, which is moved into the last cell, 3. Before Build n is 0 and so is the result.
    if (cell >= static_cast<double>(n - 1))
        return std::max(n - 1, 0);
    return static_cast<int>(cell);
}

void CKP_TriangCloudGrid::GetCellRange(float xLow, float yLow, float zLow, float xHigh, float yHigh, float zHigh,
                                       int* ix0, int* ix1, int* iy0, int* iy1, int* iz0, int* iz1) const
{
    auto index = [this](float c, float lo, float size, int n) {
        return ClampIndex(std::floor(static_cast<double>((c - lo) / size)), n);
    };
    *ix0 = index(xLow, m_fBox[0], m_fCellX, m_nX);
    *ix1 = index(xHigh, m_fBox[0], m_fCellX, m_nX);
    *iy0 = index(yLow, m_fBox[2], m_fCellY, m_nY);
    *iy1 = index(yHigh, m_fBox[2], m_fCellY, m_nY);
    *iz0 = index(zLow, m_fBox[4], m_fCellZ, m_nZ);
    *iz1 = index(zHigh, m_fBox[4], m_fCellZ, m_nZ);
}

void CKP_TriangCloudGrid::GetCellRange(const CKP_Point* low, const CKP_Point* high, int* ix0, int* ix1, int* iy0,
                                       int* iy1, int* iz0, int* iz1) const
{
    GetCellRange(low->x, low->y, low->z, high->x, high->y, high->z, ix0, ix1, iy0, iy1, iz0, iz1);
}

void CKP_TriangCloudGrid::GetTriangleCellRange(const CKP_Triangle* triangle, int* ix0, int* ix1, int* iy0, int* iy1,
                                               int* iz0, int* iz1) const
{
    float b[6];
    triangle->GetBoundingBox(&b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
    // The box alternates minimum and maximum per axis, so the even entries form the low corner and
    // the odd ones the high corner.
    GetCellRange(b[0], b[2], b[4], b[1], b[3], b[5], ix0, ix1, iy0, iy1, iz0, iz1);
}

// Index z runs fastest. With ny = 3 and nz = 4, cell (1, 2, 3) has number 4 * (3 * 1 + 2) + 3 =
// 23.
int CKP_TriangCloudGrid::GetCellNumber(int ix, int iy, int iz) const
{
    ix = std::clamp(ix, 0, std::max(m_nX - 1, 0));
    iy = std::clamp(iy, 0, std::max(m_nY - 1, 0));
    iz = std::clamp(iz, 0, std::max(m_nZ - 1, 0));
    return m_nZ * (m_nY * ix + iy) + iz;
}

std::vector<CKP_Triangle*>* CKP_TriangCloudGrid::GetCell(int ix, int iy, int iz) const
{
    return m_pCells ? m_pCells[GetCellNumber(ix, iy, iz)] : nullptr;
}

// Uses the position as both ends of a range, so the low indices are its cell; the caller gets them
// back already clamped.
std::vector<CKP_Triangle*>* CKP_TriangCloudGrid::GetCellAt(const float* position, int* ix, int* iy, int* iz) const
{
    int x1, y1, z1;
    GetCellRange(position[0], position[1], position[2], position[0], position[1], position[2], ix, &x1, iy, &y1, iz,
                 &z1);
    return GetCell(*ix, *iy, *iz);
}

std::vector<CKP_Triangle*>* CKP_TriangCloudGrid::GetCellByNumber(int number) const
{
    if (!m_pCells || m_nNumCells == 0)
        return nullptr;
    return m_pCells[std::clamp(number, 0, m_nNumCells - 1)];
}

// Bits 0, 1 and 2 of the corner number choose the upper x, y and z face, so corner 3 is (x1, y1,
// z0). CKP_TriangleList numbers its cube corners differently: there corner 3 is (0, 1, 0).
void CKP_TriangCloudGrid::CellCorners(int ix, int iy, int iz, float corners[8][3]) const
{
    const float x0 = m_fBox[0] + static_cast<float>(ix) * m_fCellX;
    const float y0 = m_fBox[2] + static_cast<float>(iy) * m_fCellY;
    const float z0 = m_fBox[4] + static_cast<float>(iz) * m_fCellZ;
    // Multiplying ix + 1, rather than adding a cell size to x0, uses the same expression as the
    // next cell's lower face, so neighbours agree on the shared coordinate.
    const float x1 = m_fBox[0] + static_cast<float>(ix + 1) * m_fCellX;
    const float y1 = m_fBox[2] + static_cast<float>(iy + 1) * m_fCellY;
    const float z1 = m_fBox[4] + static_cast<float>(iz + 1) * m_fCellZ;
    for (int c = 0; c < 8; ++c) {
        corners[c][0] = (c & 1) ? x1 : x0;
        corners[c][1] = (c & 2) ? y1 : y0;
        corners[c][2] = (c & 4) ? z1 : z0;
    }
}

int CKP_TriangCloudGrid::SideOfPlane(const float* point, const float* normal, const float* origin) const
{
    const float d[3] = {point[0] - origin[0], point[1] - origin[1], point[2] - origin[2]};
    return Sign(m_MathCore.Dot(d, normal));
}

// For each edge, takes the plane through that edge that stands upright on the triangle and rejects
// the cell if no corner lies on the inner side. For (0,0,0), (1,0,0), (0,1,0) with normal (0,0,1),
// the first edge gives e = (0,-1,0) and s = -1; a cell from y = -3 to -1 has only positive corners
// and is rejected. Passing does not prove an intersection, it only fails to rule one out.
bool CKP_TriangCloudGrid::EdgesMeetCell(const CKP_Triangle* triangle, const float corners[8][3]) const
{
    const float* n = triangle->m_fNormal;
    static constexpr int kEdges[3][3] = {{0, 1, 2}, {1, 2, 0}, {0, 2, 1}};   // a, b, opposite
    for (const auto& edge : kEdges) {
        const CKP_Point* a = triangle->m_pPoints[edge[0]];
        const CKP_Point* b = triangle->m_pPoints[edge[1]];
        const CKP_Point* o = triangle->m_pPoints[edge[2]];
        const float pa[3] = {a->x, a->y, a->z};
        const float ab[3] = {b->x - a->x, b->y - a->y, b->z - a->z};
        const float po[3] = {o->x, o->y, o->z};
        float e[3];
        m_MathCore.Cross(ab, n, e);
        // The opposite corner defines the inner side, so the result depends neither on the winding
        // nor on which way the normal points.
        const int s = SideOfPlane(po, e, pa);
        bool any = false;
        // A corner exactly on the edge plane has sign 0 and does not count as inside. With a zero
        // normal every sign is 0, s included, so no cell is rejected.
        for (int c = 0; c < 8 && !any; ++c)
            any = SideOfPlane(corners[c], e, pa) == s;
        if (!any)
            return false;
    }
    return true;
}

bool CKP_TriangCloudGrid::TriangleMeetsCell(const CKP_Triangle* triangle, int ix, int iy, int iz) const
{
    float corners[8][3];
    CellCorners(ix, iy, iz, corners);
    float centroid[3];
    triangle->GetCentroid(&centroid[0], &centroid[1], &centroid[2]);
    int positive = 0, negative = 0;
    for (const auto& corner : corners) {
        const int s = SideOfPlane(corner, triangle->m_fNormal, centroid);
        positive += s > 0;
        negative += s < 0;
    }
    // Only eight corners strictly on one side show that the plane misses the cell; a corner on the
    // plane adds to neither count.
    if (positive == 8 || negative == 8)
        return false;
    return EdgesMeetCell(triangle, corners);
}

// Without the plane test, height above the triangle is ignored: for a triangle in z = 0, a cell
// directly over it from z = 5 to 6 passes here but fails TriangleMeetsCell.
bool CKP_TriangCloudGrid::TriangleMeetsCellByEdges(const CKP_Triangle* triangle, int ix, int iy, int iz) const
{
    float corners[8][3];
    CellCorners(ix, iy, iz, corners);
    return EdgesMeetCell(triangle, corners);
}

// The tag doubles as the visited mark, since a corner is reached through several triangles and
// cells. It is not set back to 0 here, so later queries pass over these points until the caller
// clears their tags.
void CKP_TriangCloudGrid::FindCornersNear(float x, float y, float z, float radius, std::vector<CKP_Point*>& out) const
{
    int ix0, ix1, iy0, iy1, iz0, iz1;
    GetCellRange(x - radius, y - radius, z - radius, x + radius, y + radius, z + radius, &ix0, &ix1, &iy0, &iy1, &iz0,
                 &iz1);
    const float r2 = radius * radius;
    for (int ix = ix0; ix <= ix1; ++ix)
        for (int iy = iy0; iy <= iy1; ++iy)
            for (int iz = iz0; iz <= iz1; ++iz) {
                const std::vector<CKP_Triangle*>* cell = GetCell(ix, iy, iz);
                if (!cell)
                    continue;
                for (const CKP_Triangle* t : *cell)
                    for (CKP_Point* p : t->m_pPoints) {
                        if (p->m_nTag == 0 && m_MathCore.SquaredDistance(p, x, y, z) < r2) {
                            p->m_nTag = 2;
                            out.push_back(p);
                        }
                    }
            }
}

// Distance is measured to the centroid, not to the nearest part of the triangle: (0,0,0), (9,0,0),
// (0,9,0) has its centroid at (3,3,0), so a query at the origin with radius 4 leaves it out (18
// against 16). The result should be a cloud that does not own its objects, or its destructor would
// delete triangles belonging to the grid's cloud.
void CKP_TriangCloudGrid::FindTrianglesNear(float x, float y, float z, const CKP_Triangle* skip,
                                            CKP_TriangCloud* result, float radius) const
{
    int ix0, ix1, iy0, iy1, iz0, iz1;
    GetCellRange(x - radius, y - radius, z - radius, x + radius, y + radius, z + radius, &ix0, &ix1, &iy0, &iy1, &iz0,
                 &iz1);
    const float r2 = radius * radius;
    const float position[3] = {x, y, z};
    for (int ix = ix0; ix <= ix1; ++ix)
        for (int iy = iy0; iy <= iy1; ++iy)
            for (int iz = iz0; iz <= iz1; ++iz) {
                const std::vector<CKP_Triangle*>* cell = GetCell(ix, iy, iz);
                if (!cell)
                    continue;
                for (CKP_Triangle* t : *cell) {
                    if (t == skip)
                        continue;
                    float c[3];
                    t->GetCentroid(&c[0], &c[1], &c[2]);
                    if (!(m_MathCore.SquaredDistance(c, position) < r2))
                        continue;
                    // A triangle can be listed in several cells, hence the search for duplicates.
                    // It is linear in the result's size and also covers triangles held before the
                    // call.
                    const std::vector<CKP_Triangle*>& held = result->m_vTriangles;
                    if (std::find(held.begin(), held.end(), t) == held.end())
                        result->AddTriangle(t);
                }
            }
}

void CKP_TriangCloudGrid::FindTrianglesNear(const CKP_Triangle* triangle, CKP_TriangCloud* result, float radius) const
{
    float c[3];
    triangle->GetCentroid(&c[0], &c[1], &c[2]);
    FindTrianglesNear(c[0], c[1], c[2], triangle, result, radius);
}

void CKP_TriangCloudGrid::FindTrianglesNear(const CKP_Point* point, CKP_TriangCloud* result, float radius) const
{
    FindTrianglesNear(point->x, point->y, point->z, nullptr, result, radius);
}

void CKP_TriangCloudGrid::FindTrianglesNear(float x, float y, float z, CKP_TriangCloud* result, float radius) const
{
    FindTrianglesNear(x, y, z, nullptr, result, radius);
}
