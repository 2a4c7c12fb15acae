/*
 * Stores oriented points with a box and a centroid that the caller supplies, and answers radius
 * queries through a uniform grid laid over that box. The box has to be set before the first query,
 * because GetGrid builds the grid from it then and keeps it until DeleteGrid. Build sorts the
 * points into cells; the queries share ForEachNear, which visits the cells around a position and
 * leaves the exact distance test to its caller. Nothing here computes the box or the centroid from
 * the points.
 */
#include "registration/matchlib/CKP_PointNormalCloud.h"

#include <algorithm>
#include <cmath>

#include "objects/CKP_Point.h"

// --- CKP_PointNormalCloud -------------------------------------------------------

CKP_PointNormalCloud::CKP_PointNormalCloud(int ownsPoints) : m_bOwnsPoints(ownsPoints != 0) {}

CKP_PointNormalCloud::~CKP_PointNormalCloud()
{
    // An owning cloud keeps m_vMade empty, so no point is deleted by both loops. In a borrowing
    // cloud only the second loop frees anything.
    if (m_bOwnsPoints)
        for (CKP_PointNormal* p : m_vPoints)
            delete p;
    for (CKP_PointNormal* p : m_vMade)
        delete p;
    delete m_pGrid;
}

CKP_PointNormal* CKP_PointNormalCloud::GetPointObject(int index) const
{
    // The bounds check of at() covers negative indices too: -1 turns into a huge std::size_t and
    // raises the same exception.
    return m_vPoints.at(static_cast<std::size_t>(index));
}

void CKP_PointNormalCloud::GetPoint(int index, float& x, float& y, float& z) const
{
    GetPointObject(index)->GetPosition(x, y, z);
}

void CKP_PointNormalCloud::AddPoint(float x, float y, float z, float nx, float ny, float nz)
{
    CKP_PointNormal* p = new CKP_PointNormal(x, y, z, nx, ny, nz);
    m_vPoints.push_back(p);
    // A cloud of borrowed pointers still frees what it made itself.
    if (!m_bOwnsPoints)
        m_vMade.push_back(p);
}

void CKP_PointNormalCloud::AddPointObject(CKP_PointNormal* point) { m_vPoints.push_back(point); }

// Points made by AddPoint in a borrowing cloud stay in m_vMade and are still freed with the cloud.
// An owning cloud loses track of its points here, so the caller must hold them elsewhere.
void CKP_PointNormalCloud::ClearPoints() { m_vPoints.clear(); }

void CKP_PointNormalCloud::DeletePoints()
{
    // Points that are both listed and in m_vMade must leave m_vMade before the deletion below, or
    // the destructor would delete them a second time. Points made here but no longer listed, after
    // ClearPoints, stay in m_vMade.
    if (!m_vMade.empty()) {
        std::vector<CKP_PointNormal*> listed = m_vPoints;
        // Sorting a copy allows a binary search for each made point and leaves the cloud's own
        // order alone until the list is emptied.
        std::sort(listed.begin(), listed.end());
        std::erase_if(m_vMade, [&](CKP_PointNormal* p) { return std::binary_search(listed.begin(), listed.end(), p); });
    }
    for (CKP_PointNormal* p : m_vPoints)
        delete p;
    m_vPoints.clear();
}

void CKP_PointNormalCloud::SetBoundingBox(float xMin, float xMax, float yMin, float yMax, float zMin, float zMax)
{
    const float box[6] = {xMin, xMax, yMin, yMax, zMin, zMax};
    for (int axis = 0; axis < 3; ++axis) {
        float lo = box[2 * axis], hi = box[2 * axis + 1];
        // A flat axis, such as that of a planar cloud, would otherwise give cells of zero width.
        // With lo = hi = 2 the stored range becomes 1.9999 to 2.0001, and the getters return these
        // widened values.
        if (static_cast<double>(hi) - static_cast<double>(lo) < 1e-6) {
            lo -= 1e-4f;
            hi += 1e-4f;
        }
        m_fBox[2 * axis] = lo;
        m_fBox[2 * axis + 1] = hi;
    }
}

void CKP_PointNormalCloud::GetBoundingBox(float& xMin, float& xMax, float& yMin, float& yMax, float& zMin,
                                          float& zMax) const
{
    xMin = m_fBox[0];
    xMax = m_fBox[1];
    yMin = m_fBox[2];
    yMax = m_fBox[3];
    zMin = m_fBox[4];
    zMax = m_fBox[5];
}

void CKP_PointNormalCloud::GetMinCorner(float& xMin, float& yMin, float& zMin) const
{
    xMin = m_fBox[0];
    yMin = m_fBox[2];
    zMin = m_fBox[4];
}

void CKP_PointNormalCloud::SetCentroid(float x, float y, float z)
{
    m_fCentroid[0] = x;
    m_fCentroid[1] = y;
    m_fCentroid[2] = z;
}

void CKP_PointNormalCloud::GetCentroid(float& x, float& y, float& z) const
{
    x = m_fCentroid[0];
    y = m_fCentroid[1];
    z = m_fCentroid[2];
}

void CKP_PointNormalCloud::OrientNormalsOutward()
{
    // Needs SetCentroid first, as the centroid is otherwise the origin. With the centroid at (0,
    // 0, 0), a point at (1, 0, 0) with normal (-1, 0, 0) gives a dot product of -1 and is turned
    // to (1, 0, 0); a product of zero leaves the normal as it is. The point objects are changed in
    // place, so other clouds listing them see the new normals.
    for (CKP_PointNormal* p : m_vPoints) {
        const float v[3] = {p->x - m_fCentroid[0], p->y - m_fCentroid[1], p->z - m_fCentroid[2]};
        const float n[3] = {p->nx, p->ny, p->nz};
        if (m_MathCore.Dot(v, n) < 0.0f)
            p->SetNormal(-p->nx, -p->ny, -p->nz);
    }
}

CKP_PointNormalCloudGrid* CKP_PointNormalCloud::GetGrid()
{
    if (!m_pGrid) {
        m_pGrid = new CKP_PointNormalCloudGrid(this);
        m_pGrid->Build();
    }
    return m_pGrid;
}

void CKP_PointNormalCloud::DeleteGrid()
{
    delete m_pGrid;
    m_pGrid = nullptr;
}

bool CKP_PointNormalCloud::SignedDistance(float x, float y, float z, float radius, float& distance)
{
    // May build the grid, which is why the method is not const. The radius limits the straight
    // distance to the point, while the result is measured along its normal: for a point at the
    // origin with normal (0, 0, 1), the query (3, 0, 2) with radius 5 yields 2.
    const CKP_PointNormal* p = GetGrid()->FindClosest(x, y, z, radius);
    if (!p)
        return false;
    distance = (x - p->x) * p->nx + (y - p->y) * p->ny + (z - p->z) * p->nz;
    return true;
}

// --- CKP_PointNormalCloudGrid ---------------------------------------------------

CKP_PointNormalCloudGrid::CKP_PointNormalCloudGrid(CKP_PointNormalCloud* cloud) : m_pCloud(cloud) {}

void CKP_PointNormalCloudGrid::ComputeDimensions()
{
    const int n = m_pCloud->GetNumPoints();
    float* b = m_fBox;
    m_pCloud->GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    const float ex = std::fabs(b[1] - b[0]), ey = std::fabs(b[3] - b[2]), ez = std::fabs(b[5] - b[4]);
    const float mean = (ex + ey + ez) / 3.0f;
    // Near-cubic cells of about ten points: the smallest k with
    // (k rx)(k ry)(k rz) >= n / 10. An axis without extent (a box never set,
    // or coordinates too large for the widening to show in a float) has no
    // share in the product, so that the search ends.
    float f[3] = {0.0f, 0.0f, 0.0f};
    // Integer division: 1005 points give a target of 100 cells, and fewer than ten give 0, which
    // skips the search.
    const float target = static_cast<float>(n / 10);
    if (target > 0.0f && mean > 0.0f && std::isfinite(mean)) {
        // Extents relative to their mean keep the cells close to cubes. A box of 3 x 2 x 1 has
        // ratios 1.5, 1 and 0.5; for 1000 points k = 5 gives 93.75, still below 100, and k = 6
        // gives 162, so the grid becomes 9 x 6 x 3 with cells of side 1/3.
        const float r[3] = {ex / mean, ey / mean, ez / mean};
        for (int k = 1;; ++k) {
            float product = 1.0f;
            for (int axis = 0; axis < 3; ++axis) {
                f[axis] = static_cast<float>(k) * r[axis];
                if (r[axis] > 0.0f)
                    product *= f[axis];
            }
            if (!(product < target))
                break;
        }
    }
    // At least one cell along each axis: fewer than ten points would give
    // none at all.
    m_nX = std::max(1, static_cast<int>(std::ceil(f[0])));
    m_nY = std::max(1, static_cast<int>(std::ceil(f[1])));
    m_nZ = std::max(1, static_cast<int>(std::ceil(f[2])));
    m_fDX = ex / static_cast<float>(m_nX);
    m_fDY = ey / static_cast<float>(m_nY);
    m_fDZ = ez / static_cast<float>(m_nZ);
}

void CKP_PointNormalCloudGrid::Build()
{
    // Has to come first: CellIndexOf below relies on the box, cell counts and cell sizes it
    // stores.
    ComputeDimensions();
    m_nCells = m_nX * m_nY * m_nZ;
    // A counting sort into one array: each cell's points lie together, in
    // the cloud's order, and the cells follow one another by linear index.
    const int n = m_pCloud->GetNumPoints();
    std::vector<int> cellOf(static_cast<std::size_t>(n));
    m_vStart.assign(static_cast<std::size_t>(m_nCells) + 1, 0);
    for (int i = 0; i < n; ++i) {
        const CKP_PointNormal* p = m_pCloud->GetPointObject(i);
        const int c = CellIndexOf(p->x, p->y, p->z);
        cellOf[static_cast<std::size_t>(i)] = c;
        // Counting one place further on lets the running sum turn counts into start offsets. Cells
        // with 2, 0 and 3 points end up as m_vStart = {0, 2, 2, 5}, where the extra last entry
        // closes the last cell.
        ++m_vStart[static_cast<std::size_t>(c) + 1];
    }
    for (int c = 0; c < m_nCells; ++c)
        m_vStart[static_cast<std::size_t>(c) + 1] += m_vStart[static_cast<std::size_t>(c)];
    m_vPoints.resize(static_cast<std::size_t>(n));
    // A copy of the starts serves as the write position of each cell, so m_vStart itself stays
    // intact for the queries.
    std::vector<int> fill(m_vStart.begin(), m_vStart.end() - 1);
    for (int i = 0; i < n; ++i) {
        int& slot = fill[static_cast<std::size_t>(cellOf[static_cast<std::size_t>(i)])];
        m_vPoints[static_cast<std::size_t>(slot++)] = m_pCloud->GetPointObject(i);
    }
    // A rebuild takes its points from the cloud alone, so one given only to the grid's AddPoint is
    // dropped here.
    m_vAdded.clear();
}

int CKP_PointNormalCloudGrid::CellOf(float v, float lo, float d, int n) const
{
    if (!(d > 0.0f))
        return 0;
    // The limits are tested on the float, before the conversion, since converting a value outside
    // the range of int is undefined. With lo = 0, d = 0.5 and n = 4, v = 1.2 falls into cell 2, v
    // = 2 on the upper face into cell 3 instead of 4, and v = -0.1 into cell 0. The negated test
    // also sends NaN to cell 0.
    const float f = std::floor((v - lo) / d);
    if (f > static_cast<float>(n - 1))
        return n - 1;
    if (!(f >= 0.0f))
        return 0;
    return static_cast<int>(f);
}

int CKP_PointNormalCloudGrid::CellIndexOf(float x, float y, float z) const
{
    const int ix = CellOf(x, m_fBox[0], m_fDX, m_nX);
    const int iy = CellOf(y, m_fBox[2], m_fDY, m_nY);
    const int iz = CellOf(z, m_fBox[4], m_fDZ, m_nZ);
    return (ix * m_nY + iy) * m_nZ + iz;
}

template <typename Visit>
void CKP_PointNormalCloudGrid::ForEachNear(float x, float y, float z, float radius, Visit&& visit) const
{
    if (m_vStart.empty())
        return;
    const float low[3] = {x - radius, y - radius, z - radius};
    const float high[3] = {x + radius, y + radius, z + radius};
    int range[6];
    // Points outside the box were clamped into border cells, and the query corners are clamped the
    // same way, so such points are still visited.
    GetCellRange(low, high, range[0], range[1], range[2], range[3], range[4], range[5]);
    auto near = [&](CKP_PointNormal* p) {
        const float dx = p->x - x, dy = p->y - y, dz = p->z - z;
        visit(p, dx * dx + dy * dy + dz * dz);
    };
    for (int ix = range[0]; ix <= range[1]; ++ix)
        for (int iy = range[2]; iy <= range[3]; ++iy) {
            const int row = (ix * m_nY + iy) * m_nZ;
            // Without added points a whole z-run is read in one pass; otherwise it goes cell by
            // cell, so that added points keep their place in the visiting order.
            if (m_vAdded.empty()) {
                // The cells of a z-run lie one after another in the array.
                const int end = m_vStart[static_cast<std::size_t>(row + range[5]) + 1];
                for (int k = m_vStart[static_cast<std::size_t>(row + range[4])]; k < end; ++k)
                    near(m_vPoints[static_cast<std::size_t>(k)]);
                continue;
            }
            for (int iz = range[4]; iz <= range[5]; ++iz) {
                const std::size_t c = static_cast<std::size_t>(row + iz);
                for (int k = m_vStart[c]; k < m_vStart[c + 1]; ++k)
                    near(m_vPoints[static_cast<std::size_t>(k)]);
                for (CKP_PointNormal* p : m_vAdded[c])
                    near(p);
            }
        }
}

CKP_PointNormal* CKP_PointNormalCloudGrid::FindClosest(float x, float y, float z, float radius) const
{
    CKP_PointNormal* closest = nullptr;
    // Squared, so a point about a million units away or farther is not found, however large the
    // radius. Of equally near points the first one visited wins.
    float best = 1e12f;
    ForEachNear(x, y, z, radius, [&](CKP_PointNormal* p, float d2) {
        if (d2 < best) {
            best = d2;
            closest = p;
        }
    });
    // The visited cells reach beyond the sphere, so the nearest point seen may still lie outside
    // the radius; then no visited point lies inside it.
    return closest && radius * radius >= best ? closest : nullptr;
}

void CKP_PointNormalCloudGrid::FindInRadius(float x, float y, float z, CKP_PointNormalCloud* output, float radius) const
{
    const float r2 = radius * radius;
    // Results are appended to what the output already lists. They are borrowed pointers, so an
    // output that owns its points would delete objects belonging to another cloud.
    ForEachNear(x, y, z, radius, [&](CKP_PointNormal* p, float d2) {
        if (d2 < r2)
            output->AddPointObject(p);
    });
}

void CKP_PointNormalCloudGrid::FindInRadius(const CKP_Point* point, CKP_PointNormalCloud* output, float radius) const
{
    FindInRadius(point->x, point->y, point->z, output, radius);
}

void CKP_PointNormalCloudGrid::CollectIndicesInRadius(const CKP_PointNormal& query, std::vector<int>& output,
                                                      float radius) const
{
    const float r2 = radius * radius;
    ForEachNear(query.x, query.y, query.z, radius, [&](CKP_PointNormal* p, float d2) {
        if (d2 < r2)
            output.push_back(p->index);
    });
}

void CKP_PointNormalCloudGrid::AddPoint(CKP_PointNormal* point)
{
    if (m_vStart.empty())
        return;
    // Added points follow the built ones of their cell, in the order added.
    if (m_vAdded.empty())
        m_vAdded.resize(static_cast<std::size_t>(m_nCells));
    // Only the pointer is stored, so the point must outlive its use by the grid. It does not join
    // the cloud and is not counted by GetNumPoints.
    m_vAdded[static_cast<std::size_t>(CellIndexOf(point->x, point->y, point->z))].push_back(point);
}

int CKP_PointNormalCloudGrid::GetCellIndex(int ix, int iy, int iz) const
{
    ix = std::max(0, std::min(ix, m_nX - 1));
    iy = std::max(0, std::min(iy, m_nY - 1));
    iz = std::max(0, std::min(iz, m_nZ - 1));
    return (ix * m_nY + iy) * m_nZ + iz;
}

void CKP_PointNormalCloudGrid::GetCellRange(const float* low, const float* high, int& ixMin, int& ixMax, int& iyMin,
                                            int& iyMax, int& izMin, int& izMax) const
{
    // Both ends are inclusive, and a box wholly outside the grid still yields the border cells
    // nearest to it.
    ixMin = CellOf(low[0], m_fBox[0], m_fDX, m_nX);
    ixMax = CellOf(high[0], m_fBox[0], m_fDX, m_nX);
    iyMin = CellOf(low[1], m_fBox[2], m_fDY, m_nY);
    iyMax = CellOf(high[1], m_fBox[2], m_fDY, m_nY);
    izMin = CellOf(low[2], m_fBox[4], m_fDZ, m_nZ);
    izMax = CellOf(high[2], m_fBox[4], m_fDZ, m_nZ);
}

void CKP_PointNormalCloudGrid::GetDimensions(int& nx, int& ny, int& nz) const
{
    nx = m_nX;
    ny = m_nY;
    nz = m_nZ;
}

void CKP_PointNormalCloudGrid::GetCellSizes(float& dx, float& dy, float& dz) const
{
    dx = m_fDX;
    dy = m_fDY;
    dz = m_fDZ;
}

int CKP_PointNormalCloudGrid::GetNumPoints() const { return m_pCloud->GetNumPoints(); }
