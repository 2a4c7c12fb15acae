#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "core/CORVAMonitor.h"
#include "core/CORVAPt.h"
#include "objects/CObjSphere.h"
#include "volume/grids/CORVAExtMCGrid.h"

// Grid Booleans. Both operations walk the other grid's voxels column by
// column in (x, y, z) order; in each column they merge them with this grid's
// voxels between the other grid's first and last voxel there. A grid's state
// at a node without a voxel is that of the voxel before it in order, and
// every column of a complete grid ends outside, so columns the other grid
// does not touch keep their content. This grid's predecessor of a column's
// first position comes from FindPreviousVoxel; the walk then follows the
// order chain, which already holds the voxels it added.

namespace {

enum class BooleanKind { Unite, Subtract };

// Two crossings on one edge closer than this (world units) count as one.
constexpr float kSameCrossing = 0.0001f;

struct BooleanCounts {
    int changed = 0;
    int added = 0;
    int deleted = 0;
    int iterations = 0;
};

int StateOf(const CExtMCVoxel& v) { return v.ex > 0.0f ? 1 : -1; }

struct Box {
    int64_t lo[3];
    int64_t hi[3];   // last coordinate, inclusive
};

Box GridBox(const CORVAExtMCGrid& g, int64_t dx = 0, int64_t dy = 0, int64_t dz = 0)
{
    Box b{};
    const int64_t mins[3] = {g.minX, g.minY, g.minZ};
    const int64_t counts[3] = {g.countX, g.countY, g.countZ};
    const int64_t offsets[3] = {dx, dy, dz};
    for (int a = 0; a < 3; ++a) {
        b.lo[a] = mins[a] + offsets[a];
        b.hi[a] = mins[a] + counts[a] - 1 + offsets[a];
    }
    return b;
}

int32_t Saturate(int64_t v)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

void SetGridBox(CORVAExtMCGrid& g, const Box& b)
{
    int32_t* mins[3] = {&g.minX, &g.minY, &g.minZ};
    int32_t* counts[3] = {&g.countX, &g.countY, &g.countZ};
    for (int a = 0; a < 3; ++a) {
        *mins[a] = Saturate(b.lo[a]);
        *counts[a] = Saturate(std::max<int64_t>(0, b.hi[a] - *mins[a] + 1));
    }
}

int32_t PositionOf(const CORVAExtMCGrid& g, const CExtMCVoxel* v)
{
    return v ? static_cast<int32_t>(v - g.voxels.data()) : -1;
}

int32_t HeadPosition(const CORVAExtMCGrid& g)
{
    if (g.voxels.empty())
        return -1;
    return PositionOf(g, g.FindVoxel(g.headX, g.headY, g.headZ));
}

// The edge-point entry of a grid, -1 when the table or the cloud does not hold it.
int32_t EdgePoint(const CORVAExtMCGrid& g, int32_t voxel, int axis)
{
    const size_t index = 3 * static_cast<size_t>(voxel) + static_cast<size_t>(axis);
    if (index >= g.edgePoints.size())
        return -1;
    const int32_t point = g.edgePoints[index];
    return point >= 0 && point < g.normalCloud.GetNumPoints() ? point : -1;
}

// Appends a copy of the point, moved by shift (world units), as the crossing
// on the voxel's edge along axis.
void CopyPoint(CORVAExtMCGrid& g, int32_t voxel, int axis, const CORVAPt& source, bool negateNormal,
               const float* shift = nullptr)
{
    CORVAPt p = source;
    if (shift) {
        p.x += shift[0];
        p.y += shift[1];
        p.z += shift[2];
    }
    if (negateNormal) {
        p.nx = -p.nx;
        p.ny = -p.ny;
        p.nz = -p.nz;
    }
    p.tag = 3 * voxel + axis;
    g.edgePoints[3 * static_cast<size_t>(voxel) + static_cast<size_t>(axis)] = g.normalCloud.GetNumPoints();
    g.normalCloud.AddPoint(p);
}

template <typename T>
void ReserveGrowing(std::vector<T>& v, size_t needed)
{
    if (v.capacity() < needed)
        v.reserve(std::max(needed, v.capacity() + v.capacity() / 2));
}

class BooleanWalk {
public:
    BooleanWalk(CORVAExtMCGrid& grid, const CORVAExtMCGrid& other, int32_t dx, int32_t dy, int32_t dz, BooleanKind kind)
        : m_g(grid), m_o(other), m_kind(kind)
    {
        m_offset[0] = dx;
        m_offset[1] = dy;
        m_offset[2] = dz;
        // The operand's crossing points move with its voxels.
        for (int a = 0; a < 3; ++a)
            m_shift[a] = static_cast<float>(m_offset[a]) * grid.cellSize;
    }

    BooleanCounts Run()
    {
        // Edge slots for every voxel, so that the walk may read and write them.
        if (m_g.edgePoints.size() < 3 * m_g.voxels.size())
            m_g.edgePoints.resize(3 * m_g.voxels.size(), -1);
        // At most one new voxel and three copied points per voxel of the
        // operand: the tables grow at most once here, and geometrically, so
        // that repeated small operations (tool strokes) do not copy them each
        // time.
        const size_t most = m_g.voxels.size() + m_o.voxels.size();
        const size_t otherPoints = static_cast<size_t>(m_o.normalCloud.GetNumPoints());
        ReserveGrowing(m_g.voxels, most);
        ReserveGrowing(m_g.edgePoints, 3 * most);
        ReserveGrowing(m_g.normalCloud.m_vPoints,
                       m_g.normalCloud.m_vPoints.size() + std::min(otherPoints, 3 * m_o.voxels.size()));

        const Box ownBox = GridBox(m_g);
        const Box otherBox = GridBox(m_o, m_offset[0], m_offset[1], m_offset[2]);
        // While the walk runs, the box covers both grids, so that every voxel
        // lies inside it and the predecessor search sees them all.
        Box walkBox = ownBox;
        for (int a = 0; a < 3; ++a) {
            walkBox.lo[a] = std::min(ownBox.lo[a], otherBox.lo[a]);
            walkBox.hi[a] = std::max(ownBox.hi[a], otherBox.hi[a]);
        }
        SetGridBox(m_g, walkBox);
        m_addedBox = ownBox;
        m_head = HeadPosition(m_g);
        // Following the chain costs at most this grid's voxel count over the
        // whole walk; with an operand much smaller than this grid, a few
        // steps per column and then the column index.
        const size_t ownCount = m_g.voxels.size();
        m_stepLimit = 16 * m_o.voxels.size() >= ownCount ? ownCount : 32;
        const int32_t firstNew = m_g.GetNumVoxels();

        const auto otherCount = static_cast<size_t>(m_o.GetNumVoxels());
        size_t steps = 0;
        int otherPrevious = 1;
        std::vector<int32_t> column;
        column.reserve(64);
        for (int32_t b = HeadPosition(m_o); b >= 0;) {
            column.clear();
            const CExtMCVoxel& first = m_o.voxels[static_cast<size_t>(b)];
            const int32_t cx = first.x, cy = first.y;
            int32_t q = b;
            // The step count guards against a chain that runs in a circle.
            while (q >= 0 && steps < otherCount) {
                const CExtMCVoxel& v = m_o.voxels[static_cast<size_t>(q)];
                if (v.x != cx || v.y != cy)
                    break;
                column.push_back(q);
                q = v.orderNext;
                ++steps;
            }
            if (column.empty())
                break;
            const int otherStart = otherPrevious;
            otherPrevious = StateOf(m_o.voxels[static_cast<size_t>(column.back())]);
            WalkColumn(column, otherStart);
            b = steps < otherCount ? q : -1;
        }

        LinkNewVoxels(firstNew);
        if (m_kind == BooleanKind::Unite)
            SetGridBox(m_g, m_addedBox);
        else
            SetGridBox(m_g, ownBox);
        return m_counts;
    }

private:
    // Appends the voxels from store position first on to the ends of their
    // hash chains, in store order, as FindOrAddVoxel would have.
    void LinkNewVoxels(int32_t first)
    {
        const auto count = static_cast<size_t>(m_g.GetNumVoxels());
        const auto begin = static_cast<size_t>(first);
        if (begin >= count)
            return;
        std::vector<CExtMCVoxel>& store = m_g.voxels;
        const auto linkAtEnd = [&](size_t j, int32_t tail) {
            const int32_t bucket = m_g.HashIndex(store[j].x, store[j].y, store[j].z);
            if (tail < 0)
                m_g.hashHeads[static_cast<size_t>(bucket)] = static_cast<int32_t>(j);
            else
                store[static_cast<size_t>(tail)].hashNext = static_cast<int32_t>(j);
        };
        if (count - begin < begin / 64 + 64) {
            // Few new voxels: walk their chains.
            for (size_t j = begin; j < count; ++j) {
                int32_t tail = -1;
                const int32_t bucket = m_g.HashIndex(store[j].x, store[j].y, store[j].z);
                for (int32_t q = m_g.hashHeads[static_cast<size_t>(bucket)]; q >= 0;
                     q = store[static_cast<size_t>(q)].hashNext)
                    tail = q;
                linkAtEnd(j, tail);
            }
            return;
        }
        // Many: the chain ends of the old voxels in one pass over the store.
        std::vector<int32_t> tails(m_g.hashHeads.size(), -1);
        for (size_t i = 0; i < begin; ++i)
            if (store[i].hashNext < 0)
                tails[static_cast<size_t>(m_g.HashIndex(store[i].x, store[i].y, store[i].z))] = static_cast<int32_t>(i);
        for (size_t j = begin; j < count; ++j) {
            const auto bucket = static_cast<size_t>(m_g.HashIndex(store[j].x, store[j].y, store[j].z));
            linkAtEnd(j, tails[bucket]);
            tails[bucket] = static_cast<int32_t>(j);
        }
    }

    void WalkColumn(const std::vector<int32_t>& column, int otherState)
    {
        const CExtMCVoxel& first = m_o.voxels[static_cast<size_t>(column.front())];
        const int64_t X = int64_t(first.x) + m_offset[0];
        const int64_t Y = int64_t(first.y) + m_offset[1];
        const int64_t zFirst = int64_t(first.z) + m_offset[2];
        const int64_t zLast = int64_t(m_o.voxels[static_cast<size_t>(column.back())].z) + m_offset[2];
        constexpr int64_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
        if (X < lo || X > hi || Y < lo || Y > hi || zFirst < lo || zLast > hi)
            return;
        const auto x = static_cast<int32_t>(X), y = static_cast<int32_t>(Y);

        int32_t cursor = FindPredecessor(x, y, static_cast<int32_t>(zFirst));
        int thisState = cursor >= 0 ? StateOf(m_g.voxels[static_cast<size_t>(cursor)]) : 1;
        int32_t nextA = cursor >= 0 ? m_g.voxels[static_cast<size_t>(cursor)].orderNext : m_head;

        size_t i = 0;
        for (;;) {
            bool aValid = false;
            int64_t aZ = 0;
            if (nextA >= 0) {
                const CExtMCVoxel& a = m_g.voxels[static_cast<size_t>(nextA)];
                aValid = a.x == x && a.y == y && a.z <= zLast;
                aZ = a.z;
            }
            const bool bValid = i < column.size();
            if (!aValid && !bValid)
                break;
            const int64_t bZ = bValid ? int64_t(m_o.voxels[static_cast<size_t>(column[i])].z) + m_offset[2] : 0;
            const int64_t z = aValid && bValid ? std::min(aZ, bZ) : (aValid ? aZ : bZ);
            const int32_t aHere = aValid && aZ == z ? nextA : -1;
            const int32_t bHere = bValid && bZ == z ? column[i] : -1;
            ++m_counts.iterations;
            if (aHere >= 0) {
                thisState = StateOf(m_g.voxels[static_cast<size_t>(aHere)]);
                nextA = m_g.voxels[static_cast<size_t>(aHere)].orderNext;
            }
            if (bHere >= 0) {
                otherState = StateOf(m_o.voxels[static_cast<size_t>(bHere)]);
                ++i;
            }
            const int32_t target = ApplyVoxelRule(aHere, bHere, thisState, otherState, cursor, x, y,
                                                  static_cast<int32_t>(z));
            if (target >= 0) {
                ApplyEdgeRules(target, bHere, thisState, otherState, x, y, static_cast<int32_t>(z));
                cursor = target;
            }
        }
        m_lastCursor = cursor;
    }

    // The voxel of this grid just before (x, y, z), -1 when none. Every
    // position the walk has yet to visit follows the last column's cursor, so
    // the predecessor is reached by following the order chain from there;
    // when the gap is long (a small operand on a large grid) the column index
    // answers instead. Both give the same voxel.
    int32_t FindPredecessor(int32_t x, int32_t y, int32_t z)
    {
        int32_t cursor = m_lastCursor;
        int32_t next = cursor >= 0 ? m_g.voxels[static_cast<size_t>(cursor)].orderNext : m_head;
        for (size_t steps = 0; next >= 0; ++steps) {
            const CExtMCVoxel& v = m_g.voxels[static_cast<size_t>(next)];
            if (std::tie(v.x, v.y, v.z) >= std::tie(x, y, z))
                return cursor;
            if (steps >= m_stepLimit)
                return PositionOf(m_g, m_g.FindPreviousVoxel(x, y, z));
            cursor = next;
            next = v.orderNext;
        }
        return cursor;
    }

    // The voxel of this grid at the position after the rule (-1 when none).
    int32_t ApplyVoxelRule(int32_t aHere, int32_t bHere, int thisState, int otherState, int32_t cursor, int32_t x,
                           int32_t y, int32_t z)
    {
        const bool unite = m_kind == BooleanKind::Unite;
        if (aHere >= 0 && bHere >= 0) {
            CExtMCVoxel& a = m_g.voxels[static_cast<size_t>(aHere)];
            const CExtMCVoxel& b = m_o.voxels[static_cast<size_t>(bHere)];
            if (unite) {
                a.ex = std::min(a.ex, b.ex);
                a.ey = std::min(a.ey, b.ey);
                a.ez = std::min(a.ez, b.ez);
            } else {
                a.ex = std::max(a.ex, -b.ex);
                a.ey = std::max(a.ey, -b.ey);
                a.ez = std::max(a.ez, -b.ez);
            }
            ++m_counts.changed;
            return aHere;
        }
        if (aHere >= 0) {
            if (otherState < 0) {
                CExtMCVoxel& a = m_g.voxels[static_cast<size_t>(aHere)];
                const float value = unite ? -m_g.cellSize : m_g.cellSize;
                a.ex = a.ey = a.ez = value;
                ++m_counts.deleted;
            }
            return aHere;
        }
        if (bHere < 0 || thisState != (unite ? 1 : -1))
            return -1;
        // A voxel of the other grid where this grid has none: it becomes the
        // content here, linked after the last voxel before it.
        const CExtMCVoxel b = m_o.voxels[static_cast<size_t>(bHere)];
        // The merged walk shows that this grid has no voxel here; the new
        // voxel joins its hash chain when the walk ends (LinkNewVoxels).
        const int32_t pos = m_g.GetNumVoxels();
        m_g.voxels.emplace_back();
        CExtMCVoxel* v = &m_g.voxels.back();
        v->x = x;
        v->y = y;
        v->z = z;
        const float sign = unite ? 1.0f : -1.0f;
        v->ex = sign * b.ex;
        v->ey = sign * b.ey;
        v->ez = sign * b.ez;
        m_g.edgePoints.resize(3 * m_g.voxels.size(), -1);
        if (cursor >= 0) {
            CExtMCVoxel& c = m_g.voxels[static_cast<size_t>(cursor)];
            v->orderNext = c.orderNext;
            c.orderNext = pos;
        } else {
            v->orderNext = m_head;
            m_head = pos;
            m_g.headX = x;
            m_g.headY = y;
            m_g.headZ = z;
        }
        const int32_t c[3] = {x, y, z};
        for (int a = 0; a < 3; ++a) {
            m_addedBox.lo[a] = std::min<int64_t>(m_addedBox.lo[a], c[a]);
            m_addedBox.hi[a] = std::max<int64_t>(m_addedBox.hi[a], c[a]);
        }
        ++m_counts.added;
        return pos;
    }

    void ApplyEdgeRules(int32_t target, int32_t bHere, int thisState, int otherState, int32_t x, int32_t y, int32_t z)
    {
        const bool unite = m_kind == BooleanKind::Unite;
        const int32_t node[3] = {x, y, z};
        for (int k = 0; k < 3; ++k) {
            const int32_t pa = EdgePoint(m_g, target, k);
            const int32_t pb = bHere >= 0 ? EdgePoint(m_o, bHere, k) : -1;
            bool drop = false, copy = false;
            if (pa >= 0 && pb >= 0) {
                const float nodeCoord = static_cast<float>(node[k]) * m_g.cellSize;
                const CORVAPt& A = m_g.normalCloud.m_vPoints[static_cast<size_t>(pa)];
                const CORVAPt& B = m_o.normalCloud.m_vPoints[static_cast<size_t>(pb)];
                const float ca[3] = {A.x, A.y, A.z}, cb[3] = {B.x, B.y, B.z};
                float a = ca[k] - nodeCoord;
                const float b = cb[k] + m_shift[k] - nodeCoord;
                if (std::fabs(a - b) < kSameCrossing) {
                    const int decider = unite ? otherState : thisState;
                    a += decider > 0 ? m_g.tolerance : -m_g.tolerance;
                }
                drop = (otherState > 0 && a > b) || (otherState < 0 && a < b);
                if (unite)
                    copy = (thisState > 0 && a > b) || (thisState < 0 && a < b);
                else
                    copy = (thisState > 0 && b > a) || (thisState < 0 && a > b);
            } else if (pb >= 0) {
                copy = unite ? thisState > 0 : thisState < 0;
            } else if (pa >= 0) {
                drop = otherState < 0;
            }
            if (drop)
                m_g.edgePoints[3 * static_cast<size_t>(target) + static_cast<size_t>(k)] = -1;
            if (copy)
                CopyPoint(m_g, target, k, m_o.normalCloud.m_vPoints[static_cast<size_t>(pb)], !unite, m_shift);
        }
    }

    CORVAExtMCGrid& m_g;
    const CORVAExtMCGrid& m_o;
    BooleanKind m_kind;
    int64_t m_offset[3] = {0, 0, 0};
    float m_shift[3] = {0.0f, 0.0f, 0.0f};
    int32_t m_head = -1;
    // This grid's voxel at or before the last position visited.
    int32_t m_lastCursor = -1;
    size_t m_stepLimit = 0;
    Box m_addedBox{};
    BooleanCounts m_counts;
};

// A grid whose head coordinates name no voxel has no order chain to walk:
// new voxels could not be placed, and existing ones would be added twice.
bool HasOrderChain(const CORVAExtMCGrid& g) { return g.voxels.empty() || HeadPosition(g) >= 0; }

int RefuseBrokenGrid()
{
    if (CORVAMonitor* monitor = GetMonitor())
        monitor->LogString("Grid Boolean: a grid's first voxel is missing, nothing combined\n");
    return -1;
}

std::string CountsLabel(const BooleanCounts& c, int total)
{
    char text[160];
    std::snprintf(text, sizeof text, "Changed: %d, added: %d, deleted: %d, iter: %d, tot: %d", c.changed, c.added,
                  c.deleted, c.iterations, total);
    return text;
}

}   // namespace

int CORVAExtMCGrid::UniteGrid(int32_t dx, int32_t dy, int32_t dz, const CORVAExtMCGrid& other)
{
    if (other.voxels.empty())
        return 0;
    if (&other == this) {
        // The walk reads the operand while it changes this grid.
        const CORVAExtMCGrid copy(other);
        return UniteGrid(dx, dy, dz, copy);
    }
    if (!HasOrderChain(*this) || !HasOrderChain(other))
        return RefuseBrokenGrid();
    ScopedStopwatch stopwatch(GetMonitor(), "");
    if (voxels.empty()) {
        // An empty grid takes the operand's box, head and cell size; its
        // voxels all arrive through the walk.
        const Box shifted = GridBox(other, dx, dy, dz);
        SetGridBox(*this, shifted);
        headX = Saturate(int64_t(other.headX) + dx);
        headY = Saturate(int64_t(other.headY) + dy);
        headZ = Saturate(int64_t(other.headZ) + dz);
        cellSize = other.cellSize;
        tolerance = other.tolerance;
        edgePoints.clear();
    }
    const BooleanCounts counts = BooleanWalk(*this, other, dx, dy, dz, BooleanKind::Unite).Run();
    stopwatch.SetLabel(CountsLabel(counts, GetNumVoxels()));
    return 0;
}

int CORVAExtMCGrid::SubtractGrid(int32_t dx, int32_t dy, int32_t dz, const CORVAExtMCGrid& other)
{
    if (other.voxels.empty() || voxels.empty())
        return 0;
    if (&other == this) {
        const CORVAExtMCGrid copy(other);
        return SubtractGrid(dx, dy, dz, copy);
    }
    if (!HasOrderChain(*this) || !HasOrderChain(other))
        return RefuseBrokenGrid();
    ScopedStopwatch stopwatch(GetMonitor(), "");
    const BooleanCounts counts = BooleanWalk(*this, other, dx, dy, dz, BooleanKind::Subtract).Run();
    stopwatch.SetLabel(CountsLabel(counts, GetNumVoxels()));
    return 0;
}

int CORVAExtMCGrid::SubtractSphere(const float* centre, float radius)
{
    CObjSphere sphere(0);
    sphere.SetCenter(centre[0], centre[1], centre[2]);
    sphere.SetRadius(radius);
    CORVAExtMCGrid tool;
    tool.ScanConvertObject(&sphere, cellSize);
    return SubtractGrid(0, 0, 0, tool);
}

int CORVAExtMCGrid::ReplaceRegion(const CORVAExtMCGrid& other)
{
    if (voxels.empty() || other.voxels.empty())
        return 0;
    if (&other == this)
        return 0;
    const Box own = GridBox(*this);
    Box inner = GridBox(other);
    for (int a = 0; a < 3; ++a) {
        inner.lo[a] += 1;
        inner.hi[a] -= 1;
    }
    bool emptyInner = false;
    for (int a = 0; a < 3; ++a) {
        emptyInner = emptyInner || inner.lo[a] > inner.hi[a];
        if (inner.lo[a] <= inner.hi[a] && (inner.lo[a] < own.lo[a] || inner.hi[a] > own.hi[a]))
            return -1;
    }
    if (emptyInner)
        return 0;
    ScopedStopwatch stopwatch(GetMonitor(), "");
    if (edgePoints.size() < 3 * voxels.size())
        edgePoints.resize(3 * voxels.size(), -1);

    const auto inside = [&inner](const CExtMCVoxel& v) {
        const int64_t c[3] = {v.x, v.y, v.z};
        for (int a = 0; a < 3; ++a)
            if (c[a] < inner.lo[a] || c[a] > inner.hi[a])
                return false;
        return true;
    };
    const auto before = [](const CExtMCVoxel& u, const CExtMCVoxel& v) {
        return std::tie(u.x, u.y, u.z) < std::tie(v.x, v.y, v.z);
    };
    const auto copyPoints = [this, &other](int32_t target, int32_t source) {
        for (int k = 0; k < 3; ++k) {
            const int32_t pb = EdgePoint(other, source, k);
            if (pb < 0)
                continue;
            const int32_t pa = EdgePoint(*this, target, k);
            if (pa < 0) {
                CopyPoint(*this, target, k, other.normalCloud.m_vPoints[static_cast<size_t>(pb)], false);
            } else {
                CORVAPt p = other.normalCloud.m_vPoints[static_cast<size_t>(pb)];
                p.tag = 3 * target + k;
                normalCloud.m_vPoints[static_cast<size_t>(pa)] = p;
            }
        }
    };

    // Both order chains merged; a new voxel goes after the last voxel of
    // this grid that the walk passed.
    BooleanCounts counts;
    const size_t limit = voxels.size() + other.voxels.size();
    size_t steps = 0;
    int32_t a = HeadPosition(*this), b = HeadPosition(other), cursor = -1;
    while ((a >= 0 || b >= 0) && steps++ < limit) {
        const CExtMCVoxel* va = a >= 0 ? &voxels[static_cast<size_t>(a)] : nullptr;
        const CExtMCVoxel* vb = b >= 0 ? &other.voxels[static_cast<size_t>(b)] : nullptr;
        const bool takeA = va && (!vb || !before(*vb, *va));
        const bool takeB = vb && (!va || !before(*va, *vb));
        const int32_t aHere = takeA ? a : -1;
        const int32_t bHere = takeB ? b : -1;
        const CExtMCVoxel& at = takeA ? *va : *vb;
        if (takeA)
            a = va->orderNext;
        if (takeB)
            b = vb->orderNext;
        if (!inside(at)) {
            if (aHere >= 0)
                cursor = aHere;
            continue;
        }
        ++counts.iterations;
        if (aHere >= 0 && bHere >= 0) {
            CExtMCVoxel& v = voxels[static_cast<size_t>(aHere)];
            const CExtMCVoxel& s = other.voxels[static_cast<size_t>(bHere)];
            v.ex = s.ex;
            v.ey = s.ey;
            v.ez = s.ez;
            copyPoints(aHere, bHere);
            ++counts.changed;
            cursor = aHere;
        } else if (aHere >= 0) {
            const bool in = cursor >= 0 && StateOf(voxels[static_cast<size_t>(cursor)]) < 0;
            CExtMCVoxel& v = voxels[static_cast<size_t>(aHere)];
            v.ex = v.ey = v.ez = in ? -cellSize : cellSize;
            for (int k = 0; k < 3; ++k)
                edgePoints[3 * static_cast<size_t>(aHere) + static_cast<size_t>(k)] = -1;
            ++counts.deleted;
            cursor = aHere;
        } else {
            const CExtMCVoxel s = other.voxels[static_cast<size_t>(bHere)];
            bool added = false;
            CExtMCVoxel* v = FindOrAddVoxel(s.x, s.y, s.z, added);
            const int32_t pos = PositionOf(*this, v);
            v->ex = s.ex;
            v->ey = s.ey;
            v->ez = s.ez;
            edgePoints.resize(3 * voxels.size(), -1);
            if (cursor >= 0) {
                CExtMCVoxel& c = voxels[static_cast<size_t>(cursor)];
                v->orderNext = c.orderNext;
                c.orderNext = pos;
            } else {
                v->orderNext = HeadPosition(*this);
                headX = s.x;
                headY = s.y;
                headZ = s.z;
            }
            copyPoints(pos, bHere);
            ++counts.added;
            cursor = pos;
        }
    }
    stopwatch.SetLabel(CountsLabel(counts, GetNumVoxels()));
    return 0;
}
