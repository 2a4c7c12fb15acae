#pragma once
// The graph records the preparation-line trackers share.
//
// A tracker searches a layered graph: level L holds the nodes found in the
// L-th slice of a run. Node entry k is the best accumulated weight of a path
// that reaches the node from node k of the previous level (-1: none) and,
// in parallel, the entry of node k that this path used (the index of the
// node two levels back; -1 in level 1). Keeping the previous node in the
// state lets every step predict the next point from the last two.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/CORVAPt.h"

struct TrackNode {
    TrackNode()
    {
        weights.reserve(10);
        predecessors.reserve(10);
    }
    // The point the node stands for: a slice's candidate or a bridge point;
    // not owned.
    CORVAPt* point = nullptr;
    std::vector<float> weights;
    std::vector<int32_t> predecessors;
};

// The nodes of one level, owned.
struct TrackLevel {
    TrackLevel() { nodes.reserve(10); }
    std::vector<std::unique_ptr<TrackNode>> nodes;
};

// One complete line, a point per slice in slice order from its start slice.
struct TrackLine {
    float meanHeight = 0.0f;
    std::vector<CORVAPt*> points;
    float weight = 0.0f;
    float levelWeight = 0.0f;
    int32_t startSlice = 0;
    bool reverse = false;
};

// The points of the path that ends in state (node, entry) of lastLevel:
// point L belongs to level L; each state leads to node `entry` of the level
// below and to that node's predecessor entry, down to level 0.
inline std::vector<CORVAPt*> TraceTrackPath(const std::vector<TrackLevel>& levels, int lastLevel, const TrackNode& last,
                                            int entry)
{
    std::vector<CORVAPt*> points(static_cast<size_t>(lastLevel) + 1, nullptr);
    const TrackNode* node = &last;
    int e = entry;
    for (int L = lastLevel; L >= 1; --L) {
        points[static_cast<size_t>(L)] = node->point;
        const int predecessor = node->predecessors[static_cast<size_t>(e)];
        node = levels[static_cast<size_t>(L - 1)].nodes[static_cast<size_t>(e)].get();
        e = predecessor;
    }
    points[0] = node->point;
    return points;
}
