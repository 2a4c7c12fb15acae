/*
 * Turns start points of a few slices into tracked parts, each the best path that one graph run
 * reaches. Every run begins with empty levels and reset candidate tags, and its bridge points live
 * only until its path has become a part. The backward runs use the same code on a ring whose order
 * is reversed for their duration. Joining parts and filling the gap of a part are separate steps
 * that work on the finished parts.
 */
#include "prepline/detection/CPLPartTracker.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "objects/CObjPtCloud.h"

CPLPartTracker::CPLPartTracker() = default;
CPLPartTracker::~CPLPartTracker() = default;

const CObjPtCloud* CPLPartTracker::SliceProfile(int index) const { return Slice(index).ProfileCloud.get(); }

void CPLPartTracker::CollectStartPoints(int index, std::vector<CORVAPt*>& points, std::vector<float>& weights)
{
    points.clear();
    weights.clear();
    CObjPtCloud* cloud = SliceCandidates(index);
    const std::vector<int32_t>* kinds = SliceCandidateKinds(index);
    if (cloud == nullptr || kinds == nullptr)
        return;
    std::vector<CORVAPt>& candidates = cloud->m_vPoints;
    const size_t n = std::min(candidates.size(), kinds->size());
    for (size_t i = 0; i < n; ++i)
        if ((*kinds)[i] >= 5) {
            points.push_back(&candidates[i]);
            // A start point has no prediction to be close to, so it gets the label's share alone:
            // with a closeness weight of 0.8, label 5 gives 0.2 * 5 = 1.
            weights.push_back((1.0f - m_fClosenessWeight) * static_cast<float>((*kinds)[i]));
        }
}

// Rates each state of level a by its weight, the closing score if the path covers the ring, and a
// height bonus from its lowest point. A false return may still have overwritten path, but leaves
// total as it was.
bool CPLPartTracker::FindBestPL(int a, std::vector<CORVAPt*>& path, float& total)
{
    const int n = NumSlices();
    bool rated = false;
    float best = 0.0f;
    for (const auto& node : m_vLevels[static_cast<size_t>(a)].nodes)
        for (size_t j = 0; j < node->weights.size(); ++j) {
            float w = node->weights[j];
            if (w < 0.0f)
                continue;
            std::vector<CORVAPt*> points = TracePath(a, *node, static_cast<int>(j));
            if (a + 1 == n) {
                const float closing = ClosingScore(points);
                if (closing < 0.0f)
                    continue;
                w += closing;
            }
            float minY = std::numeric_limits<float>::max();
            for (const CORVAPt* p : points)
                minY = std::min(minY, p->y);
            // A window without height gives no height bonus (it would divide by zero).
            if (m_fUpperHeight != m_fLowerHeight)
                w += (minY - m_fLowerHeight) / (m_fUpperHeight - m_fLowerHeight) * static_cast<float>(a + 1);
            // The rated flag lets the first path in even when its bonus pulled it below zero; a
            // best value still negative after the loop counts as a failure.
            if (!rated || w > best) {
                rated = true;
                best = w;
                path = std::move(points);
            }
        }
    if (!rated || best < 0.0f)
        return false;
    total = best;
    return true;
}

bool CPLPartTracker::TrackFromPoint(int start, CORVAPt* point, float weight, std::vector<CORVAPt*>& path, float& total)
{
    const int last = BuildLevels(start, point, weight);
    if (last == 0)
        return false;
    if (!FindBestPL(last, path, total)) {
        Log("FindBestPL failed!\n");
        return false;
    }
    return true;
}

void CPLPartTracker::TrackParts(std::vector<std::unique_ptr<TrackPart>>& parts, int startSlice)
{
    const int n = NumSlices();
    m_vBridgePoints.reserve(20 * static_cast<size_t>(n));
    parts.reserve(parts.size() + 2 * static_cast<size_t>(m_nStartCount));
    std::vector<int> starts;
    if (startSlice >= 0)
        starts.push_back(startSlice);
    for (int m = 0; m < m_nStartCount; ++m)
        starts.push_back(m * (n / m_nStartCount));
    const auto trackStart = [&](int slice, size_t startIndex, bool reverse, int reportedSlice) {
        std::vector<CORVAPt*> points;
        std::vector<float> weights;
        CollectStartPoints(slice, points, weights);
        Log(reverse ? "Tracking backward from %d with %d startpoints\n"
                    : "Tracking forward from %d with %d startpoints\n",
            slice, static_cast<int>(points.size()));
        for (size_t p = 0; p < points.size(); ++p) {
            m_vLevels.clear();
            m_vLevels.resize(static_cast<size_t>(n));
            // Tags still hold the node indices of the previous run, which would point into levels
            // that have just been cleared.
            ResetCandidateTags();
            std::vector<CORVAPt*> path;
            float total = 0.0f;
            if (TrackFromPoint(slice, points[p], weights[p], path, total))
                parts.push_back(MakeTrackPart(path, startSlice >= 0 && startIndex == 0 ? -total : total, reverse,
                                              reportedSlice, n));
            // The path may point at bridge points, so they can be freed only once the part has
            // been made from it.
            m_vBridgePoints.clear();
        }
    };
    for (size_t i = 0; i < starts.size(); ++i)
        trackStart(starts[i], i, false, starts[i]);
    ReverseSliceOrder();
    Log("***Reverse direction***\n");
    for (size_t i = 0; i < starts.size(); ++i)
        trackStart(n - starts[i] - 1, i, true, starts[i]);
    // The second exchange undoes the first; leaving the function between the two would hand the
    // caller a reversed ring.
    ReverseSliceOrder();
    m_vLevels.clear();
}

void CPLPartTracker::ConnectParts(std::vector<std::unique_ptr<TrackPart>>& parts) const
{
    ConnectTrackParts(parts, NumSlices());
}

// Takes the first downward crossing, interpolating x but copying z from the segment's lower point.
// From (x 1, y 5) to (x 2, y 3), height 4.5 gives x = 1 + 0.5 / 2 = 1.25. A null or empty profile
// gives zeros.
void CPLPartTracker::ProfileXAtHeight(const CObjPtCloud* profile, float e, float& x, float& z)
{
    x = 0.0f;
    z = 0.0f;
    if (profile == nullptr || profile->m_vPoints.empty())
        return;
    const std::vector<CORVAPt>& P = profile->m_vPoints;
    for (size_t i = 1; i < P.size(); ++i) {
        const CORVAPt& previous = P[i - 1];
        const CORVAPt& current = P[i];
        // The strict first comparison keeps the divisor above zero, so level segments are passed
        // over.
        if (previous.y > e && e >= current.y) {
            x = previous.x + (current.x - previous.x) * (previous.y - e) / (previous.y - current.y);
            z = current.z;
            return;
        }
    }
    // Without a crossing, the largest x of the profile and the z of its last point stand in.
    x = P.front().x;
    for (const CORVAPt& p : P)
        x = std::max(x, p.x);
    z = P.back().z;
}

void CPLPartTracker::FillGap(TrackPart& part)
{
    const int n = NumSlices();
    const int count = n - part.length;
    if (count > 0 && !part.points.empty()) {
        const float a = part.points.back().y;
        const float b = part.points.front().y;
        for (int i = 1; i <= count; ++i) {
            // Dividing by count + 1 keeps both end heights from being repeated: three missing
            // slices between heights 4 and 8 get 5, 6 and 7.
            const float e = a + (b - a) * static_cast<float>(i) / static_cast<float>(count + 1);
            CORVAPt p;
            ProfileXAtHeight(SliceProfile(part.endSlice + i), e, p.x, p.z);
            p.y = e;
            part.points.push_back(p);
        }
    }
    Log("Filled from %d to %d\n", (part.endSlice + 1) % n, (part.endSlice + std::max(count, 0)) % n);
    part.length = n;
}
