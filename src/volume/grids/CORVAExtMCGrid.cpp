/*
 * Stores voxels of an integer grid in one append-only array and finds them in two ways. Exact
 * lookups by cell go through hash buckets whose chains link array positions. Searches for the
 * nearest earlier voxel in x, y, z order use a second index of planes, rows and sorted columns.
 * That index is built lazily by const queries, which catch up with voxels appended since the last
 * one, so whatever shortens or replaces the array has to clear it first. Both structures refer to
 * voxels by position and not by address, because the array may reallocate as it grows.
 */
#include "volume/grids/CORVAExtMCGrid.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "core/CORVAPt.h"
#include "objects/CORVAMeshTri.h"

namespace {

// Held as int64_t so that std::max and std::min can compare them directly with the 64-bit range
// bounds used below.
constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

// Maps -5 to 5 and INT32_MIN to 2147483648, a value int32_t cannot hold.
uint32_t AbsBits(int32_t v)
{
    // Two's-complement negation in unsigned arithmetic: defined for INT32_MIN too.
    return v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
}

// The z = 0 ring comes first and the z = 1 ring second, so corner i + 4 lies directly above corner
// i. The triangle table depends on this order.
constexpr float kCubeCorners[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                      {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
// Two triangles per face, wound counter-clockwise seen from outside: {0, 2, 1} has its normal
// along -z and {4, 5, 6} along +z. Swapping two indices would turn that facet inwards.
constexpr int32_t kCubeTriangles[12][3] = {{0, 2, 1}, {3, 2, 0}, {0, 1, 5}, {5, 4, 0}, {1, 2, 6}, {6, 5, 1},
                                           {2, 7, 6}, {7, 2, 3}, {0, 7, 3}, {4, 7, 0}, {4, 5, 6}, {6, 7, 4}};

}   // namespace

CORVAExtMCGrid::CORVAExtMCGrid()
{
    // -1 marks an empty bucket; zero would point at the first voxel.
    hashHeads.assign(static_cast<size_t>(hashSize), -1);
    if (voxels.capacity() < ReservedVoxels)
        voxels.reserve(ReservedVoxels);
    BuildCubeTemplate();
}

// Delegates to assignment so the member list is kept in one place; a new field has to be added
// there by hand to be copied.
CORVAExtMCGrid::CORVAExtMCGrid(const CORVAExtMCGrid& other) : CORVABase(other) { *this = other; }

CORVAExtMCGrid& CORVAExtMCGrid::operator=(const CORVAExtMCGrid& other)
{
    if (this == &other)
        return *this;
    cellSize = other.cellSize;
    tolerance = other.tolerance;
    minX = other.minX;
    minY = other.minY;
    minZ = other.minZ;
    countX = other.countX;
    countY = other.countY;
    countZ = other.countZ;
    voxels = other.voxels;
    // The heads and the hashNext links inside the voxels are array positions, so they stay valid
    // in the copy as long as both containers are copied together.
    hashHeads = other.hashHeads;
    hashSize = other.hashSize;
    hashDim = other.hashDim;
    normalCloud = other.normalCloud;
    vertexCubes = other.vertexCubes;
    headX = other.headX;
    headY = other.headY;
    headZ = other.headZ;
    edgePoints = other.edgePoints;
    BuildCubeTemplate();
    // The index is derived from the store; it is rebuilt when first asked.
    ClearColumnIndex();
    return *this;
}

CORVAExtMCGrid::~CORVAExtMCGrid() = default;

void CORVAExtMCGrid::Reset(float newCellSize, int32_t newMinX, int32_t newMinY, int32_t newMinZ, int32_t newCountX,
                           int32_t newCountY, int32_t newCountZ)
{
    cellSize = newCellSize;
    minX = newMinX;
    minY = newMinY;
    minZ = newMinZ;
    countX = newCountX;
    countY = newCountY;
    countZ = newCountZ;
    tolerance = 0.01f * cellSize;
    voxels.clear();
    // The old heads would index into the emptied array, so they are reset along with it.
    hashHeads.assign(static_cast<size_t>(hashSize), -1);
    normalCloud.Clear();
    vertexCubes.clear();
    edgePoints.clear();
    ClearColumnIndex();
}

// Builds a bucket number from the low bits of the three magnitudes. The mask works only if hashDim
// is a power of two, and hashHeads needs hashDim cubed entries. With hashDim 8, cell (1, -2, 3)
// gives (1 * 8 + 2) * 8 + 3 = 83. Cell (1, 2, 3) lands there too, so lookups must compare the full
// coordinates.
int32_t CORVAExtMCGrid::HashIndex(int32_t x, int32_t y, int32_t z) const
{
    const uint32_t mask = static_cast<uint32_t>(hashDim - 1);
    const uint32_t dim = static_cast<uint32_t>(hashDim);
    return static_cast<int32_t>(((AbsBits(x) & mask) * dim + (AbsBits(y) & mask)) * dim + (AbsBits(z) & mask));
}

// Returns the existing voxel, or appends one and links it at the tail of its chain, so chains run
// in ascending position. The pointer is valid only until the array next reallocates. The caller
// must not change x, y or z through it, because the bucket and the column index are derived from
// them.
CExtMCVoxel* CORVAExtMCGrid::FindOrAddVoxel(int32_t x, int32_t y, int32_t z, bool& added)
{
    const int32_t bucket = HashIndex(x, y, z);
    int32_t last = -1;
    for (int32_t pos = hashHeads[static_cast<size_t>(bucket)]; pos >= 0;
         pos = voxels[static_cast<size_t>(pos)].hashNext) {
        CExtMCVoxel& v = voxels[static_cast<size_t>(pos)];
        if (v.x == x && v.y == y && v.z == z) {
            added = false;
            return &v;
        }
        last = pos;
    }
    const auto newPos = static_cast<int32_t>(voxels.size());
    CExtMCVoxel v;
    v.x = x;
    v.y = y;
    v.z = z;
    voxels.push_back(v);
    // The tail is reached again by position, since push_back may have moved the voxels. A negative
    // last means the chain was empty and the bucket head has to be set.
    if (last < 0)
        hashHeads[static_cast<size_t>(bucket)] = newPos;
    else
        voxels[static_cast<size_t>(last)].hashNext = newPos;
    added = true;
    return &voxels.back();
}

const CExtMCVoxel* CORVAExtMCGrid::FindVoxel(int32_t x, int32_t y, int32_t z) const
{
    for (int32_t pos = hashHeads[static_cast<size_t>(HashIndex(x, y, z))]; pos >= 0;
         pos = voxels[static_cast<size_t>(pos)].hashNext) {
        const CExtMCVoxel& v = voxels[static_cast<size_t>(pos)];
        if (v.x == x && v.y == y && v.z == z)
            return &v;
    }
    return nullptr;
}

CExtMCVoxel* CORVAExtMCGrid::FindVoxel(int32_t x, int32_t y, int32_t z)
{
    // std::as_const selects the const overload; without it this call would recurse forever.
    return const_cast<CExtMCVoxel*>(std::as_const(*this).FindVoxel(x, y, z));
}

const CExtMCVoxel* CORVAExtMCGrid::GetVoxel(int32_t position) const
{
    // The unsigned cast rejects negative positions with the same test: -1 becomes 4294967295,
    // which is past the end. FindPreviousVoxel relies on this to turn "not found" into nullptr.
    if (static_cast<uint32_t>(position) >= voxels.size())
        return nullptr;
    return &voxels[static_cast<size_t>(position)];
}

CExtMCVoxel* CORVAExtMCGrid::GetVoxel(int32_t position)
{
    return const_cast<CExtMCVoxel*>(std::as_const(*this).GetVoxel(position));
}

// Resetting the count makes the next query index from position 0. The mutex is not taken here, so
// no query may be running at the same time.
void CORVAExtMCGrid::ClearColumnIndex()
{
    m_columns.clear();
    m_planes.clear();
    m_columnTable.clear();
    m_lastColumn = -1;
    m_indexedCount.store(0, std::memory_order_release);
}

namespace {

// Each coordinate passes through uint32_t first, otherwise a negative y would sign-extend over the
// x half. For example (1, -1) packs to 0x00000001FFFFFFFF.
uint64_t PackColumn(int32_t x, int32_t y) { return (uint64_t(uint32_t(x)) << 32) | uint64_t(uint32_t(y)); }

size_t ColumnHash(uint64_t key, size_t mask)
{
    // A 64-bit mix (the finaliser of splitmix64) spreads both halves of the key.
    key ^= key >> 30;
    key *= 0xBF58476D1CE4E5B9ull;
    key ^= key >> 27;
    key *= 0x94D049BB133111EBull;
    key ^= key >> 31;
    return static_cast<size_t>(key) & mask;
}

}   // namespace

int32_t CORVAExtMCGrid::FindIndexColumn(int32_t x, int32_t y) const
{
    if (m_columnTable.empty())
        return -1;
    const uint64_t key = PackColumn(x, y);
    const size_t mask = m_columnTable.size() - 1;
    // Linear probing, wrapping at the table end. It stops because AddIndexColumn keeps the table
    // at most half full, so a free slot is always met.
    for (size_t slot = ColumnHash(key, mask);; slot = (slot + 1) & mask) {
        const ColumnSlot& entry = m_columnTable[slot];
        if (entry.column < 0)
            return -1;
        if (entry.key == key)
            return entry.column;
    }
}

// The caller must have checked that the column is absent, since no duplicate test is made here.
// Registers the new column in both the hash table and the sorted plane and row lists.
int32_t CORVAExtMCGrid::AddIndexColumn(int32_t x, int32_t y) const
{
    const auto column = static_cast<int32_t>(m_columns.size());
    m_columns.emplace_back();
    // Grows before the table would be more than half full. The first column allocates 1024 slots;
    // the 513th makes 1026 > 1024 and moves to bit_ceil(2052) = 4096. Sizes stay powers of two, as
    // the masks require, and entries are rehashed because their slot depends on the size.
    if (2 * m_columns.size() > m_columnTable.size()) {
        const size_t size = std::max<size_t>(1024, std::bit_ceil(4 * m_columns.size()));
        std::vector<ColumnSlot> table(size);
        for (const ColumnSlot& entry : m_columnTable) {
            if (entry.column < 0)
                continue;
            size_t slot = ColumnHash(entry.key, size - 1);
            while (table[slot].column >= 0)
                slot = (slot + 1) & (size - 1);
            table[slot] = entry;
        }
        m_columnTable.swap(table);
    }
    const uint64_t key = PackColumn(x, y);
    const size_t mask = m_columnTable.size() - 1;
    size_t slot = ColumnHash(key, mask);
    while (m_columnTable[slot].column >= 0)
        slot = (slot + 1) & mask;
    m_columnTable[slot] = ColumnSlot{key, column};

    // Planes stay sorted by x and rows by y, because the range searches use binary search and walk
    // backwards from the upper bound.
    auto plane = std::lower_bound(m_planes.begin(), m_planes.end(), x,
                                  [](const IndexPlane& p, int32_t value) { return p.x < value; });
    if (plane == m_planes.end() || plane->x != x)
        plane = m_planes.insert(plane, IndexPlane{x, {}});
    auto& rows = plane->rows;
    const auto row = std::lower_bound(rows.begin(), rows.end(), y,
                                      [](const IndexRow& r, int32_t value) { return r.y < value; });
    rows.insert(row, IndexRow{y, column});
    return column;
}

// Indexes the voxels appended since the last call. The acquire load pairs with the release store
// at the end, so a thread that sees the full count also sees the finished index and skips the
// lock. Concurrent queries are serialised here, but appending voxels during a query is not
// covered.
void CORVAExtMCGrid::UpdateColumnIndex() const
{
    if (m_indexedCount.load(std::memory_order_acquire) == voxels.size())
        return;
    std::lock_guard<std::mutex> lock(m_indexMutex);
    // Read again under the lock, since another thread may have done the work while this one
    // waited; the loop then has nothing left to do.
    size_t done = m_indexedCount.load(std::memory_order_relaxed);
    for (; done < voxels.size(); ++done) {
        const CExtMCVoxel& v = voxels[done];
        // Consecutive voxels often share a column.
        const uint64_t key = PackColumn(v.x, v.y);
        if (m_lastColumn < 0 || key != m_lastColumnKey) {
            m_lastColumn = FindIndexColumn(v.x, v.y);
            if (m_lastColumn < 0)
                m_lastColumn = AddIndexColumn(v.x, v.y);
            m_lastColumnKey = key;
        }
        Column& column = m_columns[static_cast<size_t>(m_lastColumn)];
        const std::pair<int32_t, int32_t> entry(v.z, static_cast<int32_t>(done));
        // Entries are ordered by z, then position. Voxels arriving in ascending z are simply
        // appended; a late z = 3 in a column holding 1, 2, 5 is inserted before 5.
        if (column.empty() || column.back() < entry)
            column.push_back(entry);
        else
            column.insert(std::upper_bound(column.begin(), column.end(), entry), entry);
    }
    m_indexedCount.store(done, std::memory_order_release);
}

namespace {

// Store position of the voxel with the largest z in [lo, hi] of a column, -1 if none.
int32_t LastInRange(const std::vector<std::pair<int32_t, int32_t>>& column, int64_t lo, int64_t hi)
{
    // After clamping, a non-empty range fits int32_t, so the cast of hi below keeps its value.
    lo = std::max(lo, kInt32Min);
    hi = std::min(hi, kInt32Max);
    if (hi < lo || column.empty())
        return -1;
    // Finds the first entry above hi and steps back one. For z values 1, 4, 9 and the range 2 to 8
    // it stops at 9 and steps back to 4, which is returned; with lo = 5 the result is -1.
    auto it = std::upper_bound(column.begin(), column.end(), static_cast<int32_t>(hi),
                               [](int32_t value, const std::pair<int32_t, int32_t>& e) { return value < e.first; });
    if (it == column.begin())
        return -1;
    --it;
    return it->first >= lo ? it->second : -1;
}

}   // namespace

int32_t CORVAExtMCGrid::LastInPlane(const IndexPlane& plane, int64_t yLo, int64_t yHi, int64_t zLo, int64_t zHi) const
{
    yLo = std::max(yLo, kInt32Min);
    yHi = std::min(yHi, kInt32Max);
    if (yHi < yLo)
        return -1;
    const auto& rows = plane.rows;
    auto it = std::upper_bound(rows.begin(), rows.end(), static_cast<int32_t>(yHi),
                               [](int32_t value, const IndexRow& r) { return value < r.y; });
    // Rows are tried from the highest y down, so the first hit has the largest y and, within that
    // row, the largest z.
    while (it != rows.begin()) {
        --it;
        if (it->y < yLo)
            return -1;
        const int32_t pos = LastInRange(m_columns[static_cast<size_t>(it->column)], zLo, zHi);
        if (pos >= 0)
            return pos;
    }
    return -1;
}

// Returns the position of the last stored voxel before the start in x, y, z order, or -1. Three
// stages go from nearest to farthest: the start column below z, the start plane below y, then the
// lower planes. With a box of 0 to 3 on each axis and start (2, 1, 0), the first stage is skipped,
// the second searches row y = 0 of plane 2, and the third planes 1 and 0.
int32_t CORVAExtMCGrid::FindPreviousPosition(int32_t x, int32_t y, int32_t z) const
{
    UpdateColumnIndex();
    // Computed in 64 bits because the sum of minimum and count may exceed int32_t.
    const int64_t lastX = int64_t(minX) + countX - 1;
    const int64_t lastY = int64_t(minY) + countY - 1;
    const int64_t lastZ = int64_t(minZ) + countZ - 1;
    const int64_t cx = std::min<int64_t>(x, lastX);
    const int64_t cy = std::min<int64_t>(y, lastY);
    const int64_t cz = std::min<int64_t>(z, lastZ);
    // The cell walk visits, after wrapping to a new column, the last z and
    // then every z down to minZ (only the last one when the box is empty on
    // the axis); likewise for y when it wraps to a new x.
    const int64_t fullZLo = std::min<int64_t>(minZ, lastZ);
    const int64_t fullYLo = std::min<int64_t>(minY, lastY);

    // A box starting at INT32_MIN with a count of zero puts the clamped start below the int32_t
    // range, where the casts below would change its value.
    const bool startInRange = cx >= kInt32Min && cy >= kInt32Min;
    // The start column below the start.
    if (startInRange && cz - 1 >= minZ) {
        const int32_t column = FindIndexColumn(static_cast<int32_t>(cx), static_cast<int32_t>(cy));
        if (column >= 0) {
            const int32_t pos = LastInRange(m_columns[static_cast<size_t>(column)], minZ, cz - 1);
            if (pos >= 0)
                return pos;
        }
    }
    // Callers step back one from the result to reach the last plane with x <= bound. With planes
    // 1, 3, 7 and bound 3 it returns plane 7, and the step back gives 3.
    const auto planeBefore = [this](int64_t bound) {
        // First plane with x > bound.
        if (bound < kInt32Min)
            return m_planes.begin();
        if (bound >= kInt32Max)
            return m_planes.end();
        return std::upper_bound(m_planes.begin(), m_planes.end(), static_cast<int32_t>(bound),
                                [](int32_t value, const IndexPlane& p) { return value < p.x; });
    };
    // The rest of the start plane: rows minY .. cy - 1, whole columns.
    if (startInRange && cy - 1 >= minY) {
        auto plane = planeBefore(cx);
        // The plane before the bound may have a smaller x when nothing is stored at cx, so
        // equality is checked.
        if (plane != m_planes.begin() && (plane - 1)->x == cx) {
            const int32_t pos = LastInPlane(*(plane - 1), minY, cy - 1, fullZLo, lastZ);
            if (pos >= 0)
                return pos;
        }
    }
    // Whole planes cx - 1 down to minX, rows fullYLo .. lastY.
    if (cx - 1 < minX)
        return -1;
    for (auto plane = planeBefore(cx - 1); plane != m_planes.begin();) {
        --plane;
        // Planes are sorted, so once one lies below minX the remaining ones do too.
        if (plane->x < minX)
            return -1;
        const int32_t pos = LastInPlane(*plane, fullYLo, lastY, fullZLo, lastZ);
        if (pos >= 0)
            return pos;
    }
    return -1;
}

const CExtMCVoxel* CORVAExtMCGrid::FindPreviousVoxel(int32_t x, int32_t y, int32_t z) const
{
    return GetVoxel(FindPreviousPosition(x, y, z));
}

CExtMCVoxel* CORVAExtMCGrid::FindPreviousVoxel(int32_t x, int32_t y, int32_t z)
{
    return GetVoxel(FindPreviousPosition(x, y, z));
}

void CORVAExtMCGrid::BuildCubeTemplate()
{
    // Assignment rebuilds the template on an object that already has one, so old vertices and
    // triangles are dropped first.
    cubeTemplate.Clear();
    for (const auto& corner : kCubeCorners) {
        CORVAPt p;
        p.x = corner[0];
        p.y = corner[1];
        p.z = corner[2];
        p.colour = CORVAPt::DefaultColour;
        p.tag = 0;
        cubeTemplate.AddVertex(p);
    }
    // The indices refer to vertices by the order in which they were just added.
    for (const auto& t : kCubeTriangles)
        cubeTemplate.m_vTriangles.emplace_back(t[0], t[1], t[2]);
    cubeTemplate.ComputeBoundingBox();
    cubeTemplate.GetMeshGrid(0.1f);
}

void CORVAExtMCGrid::TruncateVoxels(size_t n)
{
    if (n >= voxels.size())
        return;
    voxels.resize(n);
    // Keeps at most three entries per remaining voxel; the min prevents resize from growing a
    // shorter list. For n = 10, 45 entries become 30 and 12 stay 12.
    edgePoints.resize(std::min(edgePoints.size(), 3 * n));
    // The index may hold positions at or past n, and its count would exceed the array size.
    ClearColumnIndex();
}

// Largest per-axis difference between two points of three floats each: (0, 0, 0) and (1, -3, 2)
// give 3.
float MaxNormDistance(const float* a, const float* b)
{
    return std::max({std::fabs(a[0] - b[0]), std::fabs(a[1] - b[1]), std::fabs(a[2] - b[2])});
}
