#pragma once
// Open-addressing map from integer cell coordinates to a cell number, with the
// key stored in the slot so that a lookup touches one cache line. The grids
// of the point clouds use it beside their own cell records to find a cell
// fast; it never decides which cells exist.

#include <cstdint>
#include <vector>

#include "core/BitCount.h"

namespace orvena::objects::detail {

class CellHashTable {
public:
    void Reset(size_t cells)
    {
        size_t capacity = 16;
        while (capacity < 2 * cells)
            capacity *= 2;
        m_slots.assign(capacity, Slot{0, 0, 0, -1});
        m_mask = static_cast<uint32_t>(capacity - 1);
    }
    void Clear()
    {
        m_slots.clear();
        m_mask = 0;
    }
    bool Empty() const { return m_slots.empty(); }

    // The table must have room (Reset with at least the final count).
    void Insert(int i, int j, int k, int32_t cell)
    {
        for (uint32_t h = Hash(i, j, k) & m_mask;; h = (h + 1) & m_mask)
            if (m_slots[h].cell < 0) {
                m_slots[h] = Slot{i, j, k, cell};
                return;
            }
    }
    int32_t Find(int i, int j, int k) const
    {
        for (uint32_t h = Hash(i, j, k) & m_mask;; h = (h + 1) & m_mask) {
            const Slot& s = m_slots[h];
            if (s.cell < 0)
                return -1;
            if (s.i == i && s.j == j && s.k == k)
                return s.cell;
        }
    }

private:
    struct Slot {
        int32_t i, j, k, cell;
    };
    static uint32_t Hash(int i, int j, int k)
    {
        uint64_t h = static_cast<uint32_t>(i) * 0x9E3779B97F4A7C15ull;
        h ^= static_cast<uint32_t>(j) * 0xC2B2AE3D27D4EB4Full + (h >> 29);
        h ^= static_cast<uint32_t>(k) * 0x165667B19E3779F9ull + (h >> 31);
        return static_cast<uint32_t>(h ^ (h >> 32));
    }
    std::vector<Slot> m_slots;
    uint32_t m_mask = 0;
};

}   // namespace orvena::objects::detail

namespace orvena::objects::detail {

// Lookup of the occupied cells of an nx·ny·nz index box, numbered in linear
// order ((i·ny + j)·nz + k). While the box is moderate (one bit per cell) it
// is a bitmap with a running count per 64-bit word: the number of a cell is
// the count of occupied cells before it, two small arrays that stay in cache.
// Larger boxes use the hash table.
class CellLookup {
public:
    // `linear` holds the linear indices of the occupied cells, ascending.
    void Build(const int32_t* n, const std::vector<int64_t>& linear, int64_t maxBits)
    {
        m_n[0] = n[0];
        m_n[1] = n[1];
        m_n[2] = n[2];
        m_bits.clear();
        m_base.clear();
        m_table.Clear();
        const int64_t boxCells = int64_t(n[0]) * n[1] * n[2];
        if (boxCells <= maxBits) {
            const size_t words = static_cast<size_t>((boxCells + 63) / 64);
            m_bits.assign(words, 0);
            for (int64_t c : linear)
                m_bits[static_cast<size_t>(c >> 6)] |= uint64_t(1) << (c & 63);
            m_base.assign(words, 0);
            int32_t running = 0;
            for (size_t w = 0; w < words; ++w) {
                m_base[w] = running;
                running += orvena::core::PopCount64(m_bits[w]);
            }
            return;
        }
        m_table.Reset(linear.size());
        for (size_t c = 0; c < linear.size(); ++c) {
            int64_t l = linear[c];
            int k = static_cast<int>(l % n[2]);
            int64_t ij = l / n[2];
            m_table.Insert(static_cast<int>(ij / n[1]), static_cast<int>(ij % n[1]), k, static_cast<int32_t>(c));
        }
    }
    // With the bitmap, the number of occupied cells before linear index l
    // (0 <= l <= the box's cell count): the cells of a run of linear indices
    // [a, b] are the numbers Rank(a) .. Rank(b + 1) - 1.
    bool HasRank() const { return !m_bits.empty(); }
    int32_t Rank(int64_t l) const
    {
        const auto w = static_cast<size_t>(l >> 6);
        if (w >= m_bits.size())
            return m_base.back() + orvena::core::PopCount64(m_bits.back());
        return m_base[w] + orvena::core::PopCount64(m_bits[w] & ((uint64_t(1) << (l & 63)) - 1));
    }
    // Number of cell (i, j, k) of the box, or -1 when it holds nothing.
    int32_t Find(int i, int j, int k) const
    {
        if (!m_bits.empty()) {
            const size_t l = (static_cast<size_t>(i) * m_n[1] + j) * m_n[2] + k;
            const uint64_t word = m_bits[l >> 6];
            const uint64_t bit = uint64_t(1) << (l & 63);
            if (!(word & bit))
                return -1;
            return m_base[l >> 6] + orvena::core::PopCount64(word & (bit - 1));
        }
        if (m_table.Empty())
            return -1;
        return m_table.Find(i, j, k);
    }

private:
    int32_t m_n[3] = {0, 0, 0};
    std::vector<uint64_t> m_bits;
    std::vector<int32_t> m_base;
    CellHashTable m_table;
};

}   // namespace orvena::objects::detail
