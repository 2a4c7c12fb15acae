#pragma once
// nanoflann's view of packed x, y, z floats and its k-d tree over them, for
// the benches that time nanoflann as a peer (bench only, never linked into
// the program).

#include <cstddef>
#include <cstdint>
#include <vector>

#include <nanoflann.hpp>

namespace orvena::bench {

struct PackedCloud {
    const std::vector<float>* xyz;
    size_t kdtree_get_point_count() const { return xyz->size() / 3; }
    float kdtree_get_pt(size_t i, size_t dim) const { return (*xyz)[3 * i + dim]; }
    template <class Box>
    bool kdtree_get_bbox(Box&) const
    {
        return false;
    }
};

using KdTree =
    nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<float, PackedCloud>, PackedCloud, 3, uint32_t>;

}   // namespace orvena::bench
