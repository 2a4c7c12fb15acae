/*
 * Holds the vectors and maps that a point removal and its ring fill work in, so that their
 * capacity can outlast a single try; the fill's own lists sit inside the removal's.
 */
#pragma once
// The working lists of one thread's point removals and ring fills, shared by
// the reducer's source files.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/RingTriangulation.h"
#include "mesh/resolution/CReduceSTLFunc.h"

struct CReduceSTLFunc::RingScratch : orvena::core::ring::Plane {
    // Borrowed pointers without initial values, like c: set them before Position or a fill reads
    // them.
    const CReducePoint* point;
    const std::vector<CReducePoint*>* ring;
    const std::vector<CReducePoint*>* tracked;
    int c;
    std::vector<double> weights;
    // With c x c x c entries, 64 corners take 262,144 floats, about 1 MB.
    std::vector<float> dense;
    std::unordered_map<uint64_t, float> sparse;
    std::unordered_map<const CReducePoint*, int> positions;
    std::vector<CReducePoint*> work, triangles, clipping;

    // A non-empty map answers alone, without a look at the ring, so entries left from an earlier
    // ring would give wrong indices.
    int Position(const CReducePoint* p) const
    {
        if (positions.empty()) {
            for (int i = 0; i < c; ++i)
                if ((*ring)[i] == p)
                    return i;
            return -1;
        }
        const auto it = positions.find(p);
        return it == positions.end() ? -1 : it->second;
    }
};

struct CReduceSTLFunc::WorkLists {
    std::vector<CReducePoint*> ring;
    std::vector<CReduceTriangle*> reached;
    std::vector<CReducePoint*> tracked;
    std::vector<CReducePoint*> corners;
    std::vector<CReducePoint*> half1, half2;
    std::vector<CReducePoint*> tracked1, tracked2;
    std::vector<CReduceTriangle*> records;
    std::vector<CReduceTriangle*> made;
    std::vector<CReduceTriangle*> pending;
    RingScratch fill;
};
