/*
 * Stores sparse grid voxels in one array and reaches them by three routes: hash chains for lookup
 * by coordinates, an index of (x, y) columns for queries in sorted order, and a chain threaded
 * through the voxels in ascending (x, y, z). Links are store positions, not pointers, so they
 * survive a copy or a move of the array. The column index catches up when a query needs it and is
 * dropped by assignment, Reset and RemoveVoxel. The sorted chain and edgePoints are snapshots:
 * adding or removing voxels does not update them, so BuildOrder and BuildEdgePoints have to run
 * after the voxels are in place.
 */
#include "volume/grids/CORVAExtMCGridAlt.h"

#include <algorithm>
#include <iterator>
#include <tuple>

#include "core/CORVAMonitor.h"

CORVAExtMCGridAlt::CORVAExtMCGridAlt()
{
    tolerance = 0.01f * cellSize;
    // -1 marks an empty bucket, as it ends a chain in hashNext.
    hashHeads.assign(static_cast<size_t>(hashSize), -1);
    voxels.reserve(ReservedVoxels);
}

// Members go in reverse order of declaration; the reference mesh is not owned.
CORVAExtMCGridAlt::~CORVAExtMCGridAlt() = default;

CORVAExtMCGridAlt& CORVAExtMCGridAlt::operator=(const CORVAExtMCGridAlt& other)
{
    if (this == &other)
        return *this;
    cellSize = other.cellSize;
    tolerance = other.tolerance;
    std::copy(other.minPt, other.minPt + 3, minPt);
    countX = other.countX;
    countY = other.countY;
    countZ = other.countZ;
    voxels = other.voxels;
    hashHeads = other.hashHeads;
    hashSize = other.hashSize;
    hashDim = other.hashDim;
    workList = other.workList;
    normalCloud = other.normalCloud;
    vertexCubes = other.vertexCubes;
    headX = other.headX;
    headY = other.headY;
    headZ = other.headZ;
    edgePoints = other.edgePoints;
    referenceMesh = other.referenceMesh;
    // The index still describes the old voxels; with equal counts the catch-up would see nothing
    // to do. The next ordered query rebuilds it.
    ClearColumnIndex();
    return *this;
}

// Empties the buckets without resizing them. The head coordinates and workList keep their old
// values until BuildOrder sets them again.
void CORVAExtMCGridAlt::Reset(float newCellSize, const float* newMinPt, int32_t newCountX, int32_t newCountY,
                              int32_t newCountZ)
{
    cellSize = newCellSize;
    tolerance = 0.01f * cellSize;
    std::copy(newMinPt, newMinPt + 3, minPt);
    countX = newCountX;
    countY = newCountY;
    countZ = newCountZ;
    voxels.clear();
    normalCloud.Clear();
    vertexCubes.clear();
    edgePoints.clear();
    std::fill(hashHeads.begin(), hashHeads.end(), -1);
    ClearColumnIndex();
}

int32_t CORVAExtMCGridAlt::HashIndex(int32_t x, int32_t y, int32_t z) const
{
    // Each term lies in 0 .. 63, so the result stays below 262144, which hashHeads must cover
    // whatever hashDim says. (65, 2, 3) gives 3 + 64 * (2 + 64 * 1) = 4227, the same bucket as (1,
    // 2, 3), hence the full coordinate comparison in the chain walks.
    return (z & 63) + 64 * ((y & 63) + 64 * (x & 63));
}

const CExtMCVoxel* CORVAExtMCGridAlt::FindVoxel(int32_t x, int32_t y, int32_t z) const
{
    if (!InBox(x, y, z) || hashHeads.empty())
        return nullptr;
    for (int32_t p = hashHeads[static_cast<size_t>(HashIndex(x, y, z))]; p >= 0;) {
        const CExtMCVoxel& v = voxels[static_cast<size_t>(p)];
        if (v.x == x && v.y == y && v.z == z)
            return &v;
        p = v.hashNext;
    }
    return nullptr;
}

CExtMCVoxel* CORVAExtMCGridAlt::FindVoxel(int32_t x, int32_t y, int32_t z)
{
    return const_cast<CExtMCVoxel*>(static_cast<const CORVAExtMCGridAlt*>(this)->FindVoxel(x, y, z));
}

// Returns nullptr with added false for coordinates outside the box. A pointer obtained earlier may
// dangle after an addition, since push_back can move the store; positions stay valid.
CExtMCVoxel* CORVAExtMCGridAlt::FindOrAddVoxel(int32_t x, int32_t y, int32_t z, bool& added)
{
    added = false;
    if (!InBox(x, y, z) || hashHeads.empty())
        return nullptr;
    int32_t* link = &hashHeads[static_cast<size_t>(HashIndex(x, y, z))];
    while (*link >= 0) {
        CExtMCVoxel& v = voxels[static_cast<size_t>(*link)];
        if (v.x == x && v.y == y && v.z == z)
            return &v;
        link = &v.hashNext;
    }
    // The link lives in the store or the heads: written before the store may move.
    *link = GetNumVoxels();
    CExtMCVoxel v;
    v.x = x;
    v.y = y;
    v.z = z;
    voxels.push_back(v);
    added = true;
    return &voxels.back();
}

CExtMCVoxel* CORVAExtMCGridAlt::GetVoxel(int32_t position)
{
    return position >= 0 && position < GetNumVoxels() ? &voxels[static_cast<size_t>(position)] : nullptr;
}

const CExtMCVoxel* CORVAExtMCGridAlt::GetVoxel(int32_t position) const
{
    return position >= 0 && position < GetNumVoxels() ? &voxels[static_cast<size_t>(position)] : nullptr;
}

void CORVAExtMCGridAlt::ClearColumnIndex()
{
    m_columns.clear();
    m_indexed = 0;
}

void CORVAExtMCGridAlt::UpdateColumnIndex() const
{
    // Relies on voxels only being appended between calls: m_indexed is the first store position
    // not yet entered. Whatever reorders the store has to clear the index first.
    for (; m_indexed < voxels.size(); ++m_indexed) {
        const CExtMCVoxel& v = voxels[m_indexed];
        if (!InBox(v.x, v.y, v.z))
            continue;
        Column& column = m_columns[int64_t(v.x) * countY + v.y];
        const std::pair<int32_t, int32_t> entry(v.z, static_cast<int32_t>(m_indexed));
        // Voxels arriving in ascending z are appended cheaply; others are inserted where they keep
        // the column sorted.
        if (column.empty() || column.back().first < v.z)
            column.push_back(entry);
        else
            column.insert(std::upper_bound(column.begin(), column.end(), entry), entry);
    }
}

const CExtMCVoxel* CORVAExtMCGridAlt::FindPreviousVoxel(int32_t x, int32_t y, int32_t z) const
{
    // The walk back from the start clamped into the box meets the voxels
    // before (x, y, z) in (x, y, z) order from the nearest on: the largest
    // voxel below the start, which the column index gives at once.
    if (countX <= 0 || countY <= 0 || countZ <= 0 || x < 0)
        return nullptr;
    UpdateColumnIndex();
    // Columns before `before` count whole; in column `own` only z below z.
    int64_t before = 0;
    int64_t own = -1;
    // Keys are x * countY + y. With countY = 10, a start at x = 2, y = 3 gives own = before = 23;
    // y = 12 gives before = 30, so all of plane 2 counts, and y = -1 gives 20, so only lower
    // planes do.
    if (x >= countX) {
        before = int64_t(countX) * countY;
    } else if (y < 0) {
        before = int64_t(x) * countY;
    } else if (y >= countY) {
        before = int64_t(x) * countY + countY;
    } else {
        own = int64_t(x) * countY + y;
        before = own;
    }
    if (own >= 0 && z > 0) {
        const auto found = m_columns.find(own);
        if (found != m_columns.end()) {
            const Column& col = found->second;
            const auto it =
                std::lower_bound(col.begin(), col.end(), z,
                                 [](const std::pair<int32_t, int32_t>& e, int32_t value) { return e.first < value; });
            if (it != col.begin())
                return &voxels[static_cast<size_t>(std::prev(it)->second)];
        }
    }
    // Steps back to the last column with a key below `before`. A column is created only together
    // with its first entry, so back() always has one to return, the highest z.
    auto it = m_columns.lower_bound(before);
    if (it == m_columns.begin())
        return nullptr;
    --it;
    return &voxels[static_cast<size_t>(it->second.back().second)];
}

// Walks the sorted chain from `from`, or from the head when it is null, to the first voxel
// strictly after (i, j, k); `from` itself can be the answer. On -1 the outputs are untouched.
// BuildOrder must have run.
int CORVAExtMCGridAlt::FindNextOrderedVoxel(const CExtMCVoxel* from, int32_t i, int32_t j, int32_t k, int32_t& x,
                                            int32_t& y, int32_t& z) const
{
    const CExtMCVoxel* v = from;
    if (!v) {
        if (!InBox(headX, headY, headZ))
            return -1;
        v = FindVoxel(headX, headY, headZ);
    }
    // A chain longer than the store is broken (a loop): stop there.
    for (size_t steps = 0; v && steps <= voxels.size(); ++steps) {
        if (std::tie(v->x, v->y, v->z) > std::tie(i, j, k)) {
            x = v->x;
            y = v->y;
            z = v->z;
            return 0;
        }
        v = GetVoxel(v->orderNext);
    }
    return -1;
}

// Fills the gap with the last record to keep the store dense. With five voxels, removing position
// 1 moves record 4 there, and the link that read 4 then reads 1. The orderNext links are not
// adjusted.
int CORVAExtMCGridAlt::RemoveVoxel(int32_t x, int32_t y, int32_t z)
{
    if (!InBox(x, y, z) || !FindVoxel(x, y, z))
        return -1;
    ClearColumnIndex();
    // Unlink the voxel from its chain.
    int32_t* link = &hashHeads[static_cast<size_t>(HashIndex(x, y, z))];
    while (*link >= 0) {
        CExtMCVoxel& v = voxels[static_cast<size_t>(*link)];
        if (v.x == x && v.y == y && v.z == z)
            break;
        link = &v.hashNext;
    }
    // Unlinking comes before the move: if both voxels share a chain, the walk below must not pass
    // through the record about to be overwritten, and the copy must carry the updated hashNext.
    const int32_t hole = *link;
    *link = voxels[static_cast<size_t>(hole)].hashNext;
    const int32_t last = GetNumVoxels() - 1;
    if (hole != last) {
        // The chain that leads to the last record is redirected to its new place.
        const CExtMCVoxel& moved = voxels[static_cast<size_t>(last)];
        int32_t* to = &hashHeads[static_cast<size_t>(HashIndex(moved.x, moved.y, moved.z))];
        while (*to >= 0 && *to != last)
            to = &voxels[static_cast<size_t>(*to)].hashNext;
        if (*to != last) {
            if (m_pMonitor)
                m_pMonitor->LogString("Error deleting voxel!\n");
            return 0;
        }
        *to = hole;
        voxels[static_cast<size_t>(hole)] = moved;
    }
    voxels.pop_back();
    return 0;
}

// Column keys ascend by x, then y, and entries by z, so concatenating the columns yields (x, y, z)
// order.
std::vector<int32_t> CORVAExtMCGridAlt::OrderedPositions() const
{
    UpdateColumnIndex();
    std::vector<int32_t> order;
    order.reserve(voxels.size());
    for (const auto& column : m_columns)
        for (const auto& entry : column.second)
            order.push_back(entry.second);
    return order;
}

// Overwrites workList with the sorted positions. The last voxel keeps orderNext -1, and an empty
// grid leaves the head at -1.
void CORVAExtMCGridAlt::BuildOrder()
{
    headX = headY = headZ = -1;
    workList = OrderedPositions();
    for (CExtMCVoxel& v : voxels)
        v.orderNext = -1;
    for (size_t i = 0; i + 1 < workList.size(); ++i)
        voxels[static_cast<size_t>(workList[i])].orderNext = workList[i + 1];
    if (!workList.empty()) {
        const CExtMCVoxel& head = voxels[static_cast<size_t>(workList.front())];
        headX = head.x;
        headY = head.y;
        headZ = head.z;
    }
}

void CORVAExtMCGridAlt::BuildEdgePoints()
{
    edgePoints.assign(3 * voxels.size(), -1);
    const std::vector<CORVAPt>& points = normalCloud.m_vPoints;
    for (size_t i = 0; i < points.size(); ++i) {
        const auto tag = static_cast<size_t>(points[i].tag);
        // Tag 7 is the y edge of voxel 2 (3 * 2 + 1). Tags outside the table are skipped; of
        // several points with one tag, the last wins.
        if (points[i].tag >= 0 && tag < edgePoints.size())
            edgePoints[tag] = static_cast<int32_t>(i);
    }
}
