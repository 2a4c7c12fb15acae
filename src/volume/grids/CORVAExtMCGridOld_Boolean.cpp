// The older grid's Booleans: one merge of both grids' order chains from the
// other grid's box minimum (shifted) on, visiting every voxel of either grid
// there in (x, y, z) order until the other grid's chain ends (the
// subtraction also ends with this grid's). Each grid's state is that of its
// last visited voxel, carried on from column to column, never looked up
// again; this grid's state becomes outside when its chain is exhausted.
// Edge values decide the crossing points: no distances are compared and no
// point is dropped.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <tuple>
#include <vector>

#include "core/CORVAMonitor.h"
#include "core/CORVAPt.h"
#include "volume/grids/CORVAExtMCGridOld.h"

namespace {

enum class OldBoolean { Unite, Subtract };

// Axis 0 is x and 1 is y; whatever else is passed reads as z.
float& Value(CExtMCVoxel& v, int axis) { return axis == 0 ? v.ex : (axis == 1 ? v.ey : v.ez); }
float Value(const CExtMCVoxel& v, int axis) { return axis == 0 ? v.ex : (axis == 1 ? v.ey : v.ez); }
// The sign of ex alone decides: above 0 the voxel is outside (1), otherwise inside (-1), so an ex
// of exactly 0 counts as inside.
int StateOf(const CExtMCVoxel& v) { return v.ex > 0.0f ? 1 : -1; }

// 64-bit coordinates, because an int32 voxel coordinate plus an int32 offset can leave the 32-bit
// range. The comparison goes by x, then y, then z, which has to match the order of the chains.
struct Position {
    int64_t x, y, z;
    bool operator<(const Position& o) const { return std::tie(x, y, z) < std::tie(o.x, o.y, o.z); }
    bool operator==(const Position& o) const { return x == o.x && y == o.y && z == o.z; }
};

// Gives -1 for "no point" in three cases: the table is too short for the voxel, the entry is
// negative, or the entry lies beyond the point cloud. Callers can therefore index the cloud with a
// result of 0 or more.
int32_t EdgePoint(const CORVAExtMCGridOld& g, int32_t voxel, int axis)
{
    const size_t index = 3 * static_cast<size_t>(voxel) + static_cast<size_t>(axis);
    if (index >= g.edgePoints.size())
        return -1;
    const int32_t point = g.edgePoints[index];
    return point >= 0 && point < g.normalCloud.GetNumPoints() ? point : -1;
}

// Edits the first grid in place while reading the second, so the two must be different objects;
// RunOldBoolean sees to that. The counters and m_head carry over within the object, which is meant
// for one Run.
class OldBooleanWalk {
public:
    OldBooleanWalk(CORVAExtMCGridOld& grid, const CORVAExtMCGridOld& other, int32_t dx, int32_t dy, int32_t dz,
                   OldBoolean kind)
        : m_g(grid), m_o(other), m_kind(kind), m_offset{dx, dy, dz}
    {
        // Voxel offsets become lengths for moving points: with a cell size of 0.5, an offset of 4
        // voxels shifts points by 2.0.
        for (int a = 0; a < 3; ++a)
            m_shift[a] = static_cast<float>(m_offset[a]) * grid.cellSize;
    }

    void Run()
    {
        // CopyPoint writes to 3 * voxel + axis without a bounds check, so the table must cover the
        // existing voxels first; -1 marks an edge without a point.
        if (m_g.edgePoints.size() < 3 * m_g.voxels.size())
            m_g.edgePoints.resize(3 * m_g.voxels.size(), -1);
        const bool unite = m_kind == OldBoolean::Unite;
        const int64_t start[3] = {int64_t(m_o.minX) + m_offset[0], int64_t(m_o.minY) + m_offset[1],
                                  int64_t(m_o.minZ) + m_offset[2]};
        // The voxel before the start gives the state in which the walk enters; without one the
        // walk enters outside. The clamp is needed because the shifted start may not fit into 32
        // bits.
        const CExtMCVoxel* before =
            m_g.FindPreviousVoxel(static_cast<int32_t>(std::clamp<int64_t>(start[0], INT32_MIN, INT32_MAX)),
                                  static_cast<int32_t>(std::clamp<int64_t>(start[1], INT32_MIN, INT32_MAX)),
                                  static_cast<int32_t>(std::clamp<int64_t>(start[2], INT32_MIN, INT32_MAX)));
        int32_t cursor = before ? static_cast<int32_t>(before - m_g.voxels.data()) : -1;
        int thisState = before ? StateOf(*before) : 1;
        int otherState = 1;
        const CExtMCVoxel* head = m_g.FindVoxel(m_g.headX, m_g.headY, m_g.headZ);
        m_head = head ? static_cast<int32_t>(head - m_g.voxels.data()) : -1;
        int32_t nextA = cursor >= 0 ? m_g.voxels[static_cast<size_t>(cursor)].orderNext : m_head;
        const CExtMCVoxel* otherHead = m_o.FindVoxel(m_o.headX, m_o.headY, m_o.headZ);
        int32_t nextB = otherHead ? static_cast<int32_t>(otherHead - m_o.voxels.data()) : -1;
        // Each step after the first consumes at least one voxel of either chain, and the first may
        // find none at the box corner, so this is enough for ascending chains and stops the loop
        // on a cyclic one. Voxels added on the way don't count: they are linked in before nextA
        // and are not visited.
        const size_t stepLimit = m_g.voxels.size() + m_o.voxels.size() + 2;

        Position p{start[0], start[1], start[2]};
        for (size_t steps = 0; steps < stepLimit; ++steps) {
            ++m_iterations;
            const int32_t aHere = nextA >= 0 && PositionOf(m_g.voxels[static_cast<size_t>(nextA)]) == p ? nextA : -1;
            const int32_t bHere = nextB >= 0 && OtherPosition(nextB) == p ? nextB : -1;
            // Both states are brought up to date before Apply, so that a voxel at p counts with
            // its own state and not with that of its predecessor.
            if (aHere >= 0) {
                thisState = StateOf(m_g.voxels[static_cast<size_t>(aHere)]);
                nextA = m_g.voxels[static_cast<size_t>(aHere)].orderNext;
            }
            if (bHere >= 0) {
                otherState = StateOf(m_o.voxels[static_cast<size_t>(bHere)]);
                nextB = m_o.voxels[static_cast<size_t>(bHere)].orderNext;
            }
            // Apply returns this grid's voxel at p, found or added, or -1. The cursor thus stays
            // on this grid's last voxel up to p, behind which the next added one is linked.
            const int32_t target = Apply(aHere, bHere, thisState, otherState, cursor, p);
            if (target >= 0)
                cursor = target;
            // Advance: candidates after p (the chains ascend, so their next
            // voxels follow p).
            if (nextA < 0) {
                // Past its last voxel this grid is outside. A subtraction adds voxels only where
                // this grid is inside, so nothing is left for it to do, whereas a union still has
                // to take in the rest of the other chain.
                thisState = 1;
                if (!unite)
                    break;
            }
            if (nextB < 0)
                break;
            const Position b = OtherPosition(nextB);
            // The nearer of the two next voxels comes first: with a at (1, 0, 5) and b at (1, 0,
            // 3), p becomes (1, 0, 3). If both are at the same place, one step handles them
            // together.
            if (nextA >= 0) {
                const Position a = PositionOf(m_g.voxels[static_cast<size_t>(nextA)]);
                p = a < b ? a : b;
            } else {
                p = b;
            }
        }
    }

    // "changed" counts positions held by both grids, even if no value was taken there. "deleted"
    // counts voxels overwritten with a uniform state; they remain in the list and in the chain.
    int changed = 0, added = 0, deleted = 0;
    int Iterations() const { return m_iterations; }

private:
    static Position PositionOf(const CExtMCVoxel& v) { return {v.x, v.y, v.z}; }
    Position OtherPosition(int32_t b) const
    {
        const CExtMCVoxel& v = m_o.voxels[static_cast<size_t>(b)];
        return {int64_t(v.x) + m_offset[0], int64_t(v.y) + m_offset[1], int64_t(v.z) + m_offset[2]};
    }

    // Writes a copy of the other grid's point as voxel a's crossing on axis:
    // over its point there, else appended and entered.
    void CopyPoint(int32_t a, int axis, int32_t otherPoint, bool negate)
    {
        CORVAPt q = m_o.normalCloud.m_vPoints[static_cast<size_t>(otherPoint)];
        q.x += m_shift[0];
        q.y += m_shift[1];
        q.z += m_shift[2];
        // A subtraction turns the other body's surface into a wall of the cavity, which faces the
        // opposite way.
        if (negate) {
            q.nx = -q.nx;
            q.ny = -q.ny;
            q.nz = -q.nz;
        }
        // The tag encodes the owning edge in this grid, not in the other: voxel 7 on axis 2 gives
        // 23.
        q.tag = 3 * a + axis;
        const int32_t own = EdgePoint(m_g, a, axis);
        if (own >= 0) {
            m_g.normalCloud.m_vPoints[static_cast<size_t>(own)] = q;
            return;
        }
        // The entry is made before the point is added, because the current count is the index the
        // new point will get.
        m_g.edgePoints[3 * static_cast<size_t>(a) + static_cast<size_t>(axis)] = m_g.normalCloud.GetNumPoints();
        m_g.normalCloud.AddPoint(q);
    }

    int32_t Apply(int32_t aHere, int32_t bHere, int thisState, int otherState, int32_t cursor, const Position& p)
    {
        const bool unite = m_kind == OldBoolean::Unite;
        if (aHere >= 0 && bHere >= 0) {
            const CExtMCVoxel b = m_o.voxels[static_cast<size_t>(bHere)];
            for (int k = 0; k < 3; ++k) {
                CExtMCVoxel& a = m_g.voxels[static_cast<size_t>(aHere)];
                // A union takes the smaller value, a subtraction the larger of its own and the
                // negated other one. With a = -0.4 and b = -0.1, subtraction compares 0.1 with
                // -0.4 and takes 0.1, so that value turns from inside to outside. Equal values
                // leave this grid's value and point alone.
                const float value = unite ? Value(b, k) : -Value(b, k);
                const bool takes = unite ? value < Value(a, k) : value > Value(a, k);
                if (!takes)
                    continue;
                Value(a, k) = value;
                const int32_t pb = EdgePoint(m_o, bHere, k);
                if (pb >= 0)
                    CopyPoint(aHere, k, pb, !unite);
            }
            ++changed;
            return aHere;
        }
        if (aHere >= 0) {
            // The voxel lies within the other body, so its surface disappears: a union fills it
            // with minus a full cell, a subtraction empties it with plus a full cell. If the other
            // grid is outside here, the voxel stays as it is.
            if (otherState < 0) {
                CExtMCVoxel& a = m_g.voxels[static_cast<size_t>(aHere)];
                a.ex = a.ey = a.ez = unite ? -m_g.cellSize : m_g.cellSize;
                ++deleted;
            }
            return aHere;
        }
        // A voxel held by the other grid alone matters only where its surface will be seen:
        // outside this body for a union, inside it for a subtraction. This also ends a step at a
        // start position where neither grid has a voxel.
        if (bHere < 0 || thisState != (unite ? 1 : -1))
            return -1;
        constexpr int64_t lo = INT32_MIN, hi = INT32_MAX;
        if (p.x < lo || p.x > hi || p.y < lo || p.y > hi || p.z < lo || p.z > hi)
            return -1;
        const auto x = static_cast<int32_t>(p.x), y = static_cast<int32_t>(p.y), z = static_cast<int32_t>(p.z);
        const CExtMCVoxel b = m_o.voxels[static_cast<size_t>(bHere)];
        bool isNew = false;
        // Adding may move the voxel array, so pointers and references into it taken earlier can't
        // be used afterwards; the walk keeps indices for this reason.
        CExtMCVoxel* v = m_g.FindOrAddVoxel(x, y, z, isNew);
        const auto pos = static_cast<int32_t>(v - m_g.voxels.data());
        const float sign = unite ? 1.0f : -1.0f;
        v->ex = sign * b.ex;
        v->ey = sign * b.ey;
        v->ez = sign * b.ez;
        // The new voxel needs its three entries before CopyPoint reads and writes them below.
        m_g.edgePoints.resize(3 * m_g.voxels.size(), -1);
        // Linking behind the cursor keeps the chain ascending. With no voxel before p the new one
        // becomes the head, and the head coordinates must follow, since Run finds the start of the
        // chain through them.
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
        if (unite)
            WidenBox(x, y, z);
        for (int k = 0; k < 3; ++k) {
            const int32_t pb = EdgePoint(m_o, bHere, k);
            if (pb >= 0)
                CopyPoint(pos, k, pb, !unite);
        }
        ++added;
        return pos;
    }

    void WidenBox(int32_t x, int32_t y, int32_t z)
    {
        int32_t* mins[3] = {&m_g.minX, &m_g.minY, &m_g.minZ};
        int32_t* counts[3] = {&m_g.countX, &m_g.countY, &m_g.countZ};
        const int32_t c[3] = {x, y, z};
        // The box is stored as minimum and count, so its last index is min + count - 1. With min 2
        // and count 3, a coordinate of 6 gives lo 2, hi 6 and count 5. The sums are 64-bit and the
        // count is capped at INT32_MAX.
        for (int a = 0; a < 3; ++a) {
            const int64_t lo = std::min<int64_t>(*mins[a], c[a]);
            const int64_t hi = std::max<int64_t>(int64_t(*mins[a]) + *counts[a] - 1, c[a]);
            *mins[a] = static_cast<int32_t>(lo);
            *counts[a] = static_cast<int32_t>(std::min<int64_t>(hi - lo + 1, INT32_MAX));
        }
    }

    CORVAExtMCGridOld& m_g;
    const CORVAExtMCGridOld& m_o;
    OldBoolean m_kind;
    int64_t m_offset[3];
    float m_shift[3];
    // Index of this grid's first voxel in chain order, or -1 for an empty chain; the latter also
    // ends the chain when the first voxel is added.
    int32_t m_head = -1;
    int m_iterations = 0;
};

int RunOldBoolean(CORVAExtMCGridOld& grid, const CORVAExtMCGridOld& other, int32_t dx, int32_t dy, int32_t dz,
                  OldBoolean kind)
{
    if (other.voxels.empty())
        return 0;
    if (kind == OldBoolean::Subtract && grid.voxels.empty())
        return 0;
    // The walk would otherwise change the voxels and links it is still reading. The copy has
    // another address, so the recursion goes one level deep.
    if (&other == &grid) {
        const CORVAExtMCGridOld copy(other);
        return RunOldBoolean(grid, copy, dx, dy, dz, kind);
    }
    ScopedStopwatch time(grid.m_pMonitor, "");
    // Only a union arrives here with an empty grid. The box has to be set before the walk because
    // WidenBox extends whatever box it finds.
    if (grid.voxels.empty()) {
        // Takes over the other grid's box and head, shifted; its voxels all
        // arrive through the walk.
        grid.minX = other.minX + dx;
        grid.minY = other.minY + dy;
        grid.minZ = other.minZ + dz;
        grid.countX = other.countX;
        grid.countY = other.countY;
        grid.countZ = other.countZ;
        grid.headX = other.headX + dx;
        grid.headY = other.headY + dy;
        grid.headZ = other.headZ + dz;
    }
    OldBooleanWalk walk(grid, other, dx, dy, dz, kind);
    walk.Run();
    char label[160];
    std::snprintf(label, sizeof label, "Changed: %d, added: %d, deleted: %d, iter: %d, tot: %d", walk.changed,
                  walk.added, walk.deleted, walk.Iterations(), grid.GetNumVoxels());
    // The counts are known only after the walk, which is why the stopwatch starts with an empty
    // label.
    time.SetLabel(label);
    return 0;
}

}   // namespace

// The other grid is moved by (dx, dy, dz) voxels of this grid before it is merged in. The result
// is 0 in all cases, also when the other grid is empty and nothing happens.
int CORVAExtMCGridOld::UniteGrid(int32_t dx, int32_t dy, int32_t dz, const CORVAExtMCGridOld& other)
{
    return RunOldBoolean(*this, other, dx, dy, dz, OldBoolean::Unite);
}

// Takes the shifted other grid out of this one. If either grid is empty, this grid stays
// unchanged.
int CORVAExtMCGridOld::CombineGrid(int32_t dx, int32_t dy, int32_t dz, const CORVAExtMCGridOld& other)
{
    return RunOldBoolean(*this, other, dx, dy, dz, OldBoolean::Subtract);
}
