/*
 * Generates the edge-group rows by joining positive corners into components and collecting the
 * crossed edges around each one, then overwrites the pinned rows. The finished table is built once
 * on first use, and the mask form is derived from it, so a pinned group order carries over to the
 * masks.
 */
#include "volume/grids/DualMCTable.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace orvena::volume {

namespace {

struct PinnedRow {
    uint8_t config;
    std::initializer_list<std::initializer_list<int32_t>> groups;
};

// Rows whose group order is fixed; their groups are exactly the rule's.
const PinnedRow kPinnedRows[] = {
    {1, {{0, 8, 3}}},
    {3, {{1, 3, 8, 9}}},
    {5, {{0, 8, 3}, {1, 2, 10}}},
    {60, {{3, 11, 10, 1}, {8, 7, 5, 9}}},
    {165, {{11, 7, 6}, {4, 5, 9}, {1, 2, 10}, {0, 3, 8}}},
    {195, {{5, 7, 10, 11}, {3, 8, 9, 1}}},
    {250, {{0, 1, 2, 3, 8, 10}}},
    {254, {{0, 3, 8}}},
};

// Filling all 16 entries with -2 makes whatever lies behind the last group read as the end of the
// row.
DualMCRow EmptyRow()
{
    DualMCRow row;
    row.fill(-2);
    return row;
}

DualMCRow BuildTable(std::array<DualMCRow, 256>& table)
{
    for (int c = 0; c < 256; ++c)
        table[static_cast<size_t>(c)] = GenerateDualMCRow(static_cast<uint8_t>(c));
    for (const PinnedRow& pinned : kPinnedRows) {
        DualMCRow row = EmptyRow();
        size_t n = 0;
        for (const auto& group : pinned.groups) {
            // The group before ended with -2, which becomes the separator now that another
            // follows. Row 5 goes from 0, 8, 3, -2 to 0, 8, 3, -1, 1, 2, 10, -2. Row 165 needs 12
            // edges and 4 markers, exactly the 16 entries.
            if (n > 0)
                row[n - 1] = -1;
            for (int32_t e : group)
                row[n++] = e;
            row[n++] = -2;
        }
        table[pinned.config] = row;
    }
    return table[0];
}

}   // namespace

DualMCRow GenerateDualMCRow(uint8_t config)
{
    DualMCRow row = EmptyRow();
    if (config == 0 || config == 255)
        return row;
    // Components of the positive corners over the cube edges, labelled by
    // their lowest corner (a corner's label is only final after the loop).
    int label[8];
    for (int i = 0; i < 8; ++i)
        label[i] = (config >> i) & 1 ? i : -1;
    // One pass is not enough, as a corner can get a lower label after its other edges were
    // visited. Labels only go down, so the loop ends.
    for (bool changed = true; changed;) {
        changed = false;
        for (const auto& e : DualMCEdgeCorners) {
            const int a = e[0], b = e[1];
            if (label[a] < 0 || label[b] < 0 || label[a] == label[b])
                continue;
            label[a] = label[b] = std::min(label[a], label[b]);
            changed = true;
        }
    }
    size_t n = 0;
    for (int root = 0; root < 8; ++root) {
        if (label[root] != root)
            continue;
        if (n > 0)
            row[n - 1] = -1;
        for (int32_t e = 0; e < 12; ++e) {
            const int a = DualMCEdgeCorners[e][0], b = DualMCEdgeCorners[e][1];
            // A crossed edge has exactly one positive corner.
            if ((label[a] == root) != (label[b] == root) && (label[a] < 0 || label[b] < 0))
                row[n++] = e;
        }
        row[n++] = -2;
    }
    return row;
}

const std::array<DualMCRow, 256>& DualMCTable()
{
    static std::array<DualMCRow, 256> table;
    // Initialising this second static fills the table exactly once, before a caller gets the
    // reference, also when several threads make the first call together.
    static const DualMCRow built = BuildTable(table);
    (void)built;
    return table;
}

const std::array<DualMCGroups, 256>& DualMCGroupTable()
{
    static const std::array<DualMCGroups, 256> groups = [] {
        std::array<DualMCGroups, 256> out{};
        const auto& table = DualMCTable();
        for (size_t c = 0; c < 256; ++c) {
            const DualMCRow& row = table[c];
            if (row[0] < 0)
                continue;
            DualMCGroups& g = out[c];
            g.count = 1;
            for (int32_t entry : row) {
                if (entry == -2)
                    break;
                // count - 1 is the group being filled. Row 5 gives count 2 with masks 265 (edges
                // 0, 3, 8) and 1030 (edges 1, 2, 10).
                if (entry == -1)
                    ++g.count;
                else
                    g.masks[g.count - 1] = static_cast<uint16_t>(g.masks[g.count - 1] | (1u << entry));
            }
        }
        return out;
    }();
    return groups;
}

}   // namespace orvena::volume
