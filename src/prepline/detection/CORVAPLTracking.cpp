#include "prepline/detection/CORVAPLTracking.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"

CORVAPLTracking::CORVAPLTracking() = default;

CORVAPLTracking::~CORVAPLTracking() = default;

void CORVAPLTracking::CollectStartPoints(const CORVAPLSlice& slice, int minScore)
{
    m_vFoundPoints.clear();
    m_vFoundWeights.clear();
    if (!slice.CandidateCloud)
        return;
    std::vector<CORVAPt>& candidates = slice.CandidateCloud->m_vPoints;
    const size_t n = std::min(candidates.size(), slice.CandidateLabels.size());
    if (m_bMarkedStarts) {
        for (int index : slice.BorderCandidates)
            if (index >= 0 && static_cast<size_t>(index) < n) {
                m_vFoundPoints.push_back(&candidates[static_cast<size_t>(index)]);
                m_vFoundWeights.push_back(static_cast<float>(slice.CandidateLabels[static_cast<size_t>(index)]) *
                                          ScoreFactor);
            }
        return;
    }
    for (size_t i = 0; i < n; ++i) {
        const int score = slice.CandidateLabels[i];
        if (m_bGapCandidatesOnly) {
            if (score == -5) {
                m_vFoundPoints.push_back(&candidates[i]);
                m_vFoundWeights.push_back(GapStartWeight);
            }
        } else if (score >= minScore) {
            m_vFoundPoints.push_back(&candidates[i]);
            m_vFoundWeights.push_back(static_cast<float>(score) * ScoreFactor);
        }
    }
}

void CORVAPLTracking::FilterByXExtension(std::vector<TrackLine*>& lines, bool useMedian)
{
    const size_t count = lines.size();
    if (count < 3)
        return;
    std::vector<double> meanX;
    meanX.reserve(count);
    for (const TrackLine* line : lines) {
        double sum = 0.0;
        for (const CORVAPt* p : line->points)
            sum += p->x;
        meanX.push_back(line->points.empty() ? 0.0 : sum / static_cast<double>(line->points.size()));
    }
    const auto [lo, hi] = std::minmax_element(meanX.begin(), meanX.end());
    const double extension = *hi - *lo;
    if (extension < 0.1) {
        Log("X-Extension: %.6f, not significant\n", extension);
        return;
    }
    double threshold = 0.0;
    if (useMedian) {
        std::vector<double> sorted(meanX);
        std::sort(sorted.begin(), sorted.end());
        threshold = sorted[count / 2];
    } else {
        threshold = std::accumulate(meanX.begin(), meanX.end(), 0.0) / static_cast<double>(count);
    }
    std::vector<TrackLine*> kept;
    for (size_t i = 0; i < count; ++i)
        if (meanX[i] <= threshold)
            kept.push_back(lines[i]);
    Log("X-Extension: %.6f, filtered %d/%d lines\n", extension, static_cast<int>(count - kept.size()),
        static_cast<int>(count));
    lines = std::move(kept);
}

TrackLine* CORVAPLTracking::RateHeightGroup(int number, std::vector<TrackLine*>& group, float b, float a)
{
    if (m_bPlanarDistance)
        FilterByXExtension(group, false);
    TrackLine* best = nullptr;
    for (TrackLine* line : group)
        if (best == nullptr || line->weight > best->weight)
            best = line;
    if (best == nullptr)
        return nullptr;
    // A window without height has no group bonus (it would divide by zero).
    double t = 0.0;
    const double range = static_cast<double>(m_fUpperHeight) - static_cast<double>(m_fLowerHeight);
    if (range != 0.0)
        t = ((static_cast<double>(a) + static_cast<double>(b)) / 2.0 - static_cast<double>(m_fLowerHeight)) / range;
    best->levelWeight = t > 0.85 || range == 0.0 ? 0.0f : static_cast<float>(t * NumSlices());
    Log("Level: %d, Lines: %d, Weight: %.3f, LevelWeight: %.3f, AllWeight: %.3f\n", number,
        static_cast<int>(group.size()), best->weight, best->levelWeight, best->weight + best->levelWeight);
    return best;
}

void CORVAPLTracking::RateHeightGroups(std::vector<TrackLine*>& lines, std::vector<TrackLine*>& best)
{
    std::stable_sort(lines.begin(), lines.end(),
                     [](const TrackLine* l, const TrackLine* r) { return l->meanHeight > r->meanHeight; });
    int number = 0;
    size_t first = 0;
    for (size_t i = 1; i <= lines.size(); ++i) {
        if (i < lines.size() && !(lines[i]->meanHeight < lines[i - 1]->meanHeight - 1.0f))
            continue;
        std::vector<TrackLine*> group(lines.begin() + static_cast<std::ptrdiff_t>(first),
                                      lines.begin() + static_cast<std::ptrdiff_t>(i));
        if (TrackLine* line = RateHeightGroup(number, group, group.front()->meanHeight, group.back()->meanHeight))
            best.push_back(line);
        ++number;
        first = i;
    }
}

bool CORVAPLTracking::FindBestPL(int lastLevel, TrackLine& result)
{
    std::vector<std::unique_ptr<TrackLine>> lines;
    for (const auto& node : m_vLevels[static_cast<size_t>(lastLevel)].nodes)
        for (size_t j = 0; j < node->weights.size(); ++j) {
            if (node->weights[j] < 0.0f)
                continue;
            auto line = std::make_unique<TrackLine>();
            line->points = TracePath(lastLevel, *node, static_cast<int>(j));
            const float closing = ClosingScore(line->points);
            if (closing < 0.0f)
                continue;
            line->weight = node->weights[j] + closing;
            line->meanHeight = MeanHeight(line->points);
            lines.push_back(std::move(line));
        }
    if (lines.empty())
        return false;
    std::vector<TrackLine*> all;
    for (const auto& line : lines)
        all.push_back(line.get());
    std::vector<TrackLine*> best;
    RateHeightGroups(all, best);
    const TrackLine* winner = nullptr;
    for (const TrackLine* line : best)
        if (winner == nullptr || line->weight + line->levelWeight > winner->weight + winner->levelWeight)
            winner = line;
    if (winner == nullptr)
        return false;
    result.points = winner->points;
    result.weight = winner->weight + winner->levelWeight;
    return true;
}

int CORVAPLTracking::TrackFromSlice(int start, TrackLine& result)
{
    CollectStartPoints(Slice(start), 7);
    if (m_vFoundPoints.empty())
        return -1;
    Log("Tracking from %d with %d startpoints\n", start, static_cast<int>(m_vFoundPoints.size()));
    TrackLevel& first = m_vLevels[0];
    for (size_t i = 0; i < m_vFoundPoints.size(); ++i) {
        auto node = std::make_unique<TrackNode>();
        node->point = m_vFoundPoints[i];
        node->weights.push_back(m_vFoundWeights[i]);
        node->predecessors.push_back(-1);
        first.nodes.push_back(std::move(node));
    }
    const int n = NumSlices();
    for (int L = 1; L < n; ++L)
        if (!AddGraphLevel(start, L))
            return -1;
    return FindBestPL(n - 1, result) ? 0 : -1;
}

int CORVAPLTracking::TrackPrepLine(std::vector<CORVAPLSlice>& slices, float upperHeight, float lowerHeight,
                                   bool gapCandidatesOnly, int startSlice)
{
    m_pSlices = &slices;
    m_fUpperHeight = upperHeight;
    m_fLowerHeight = lowerHeight;
    m_bGapCandidatesOnly = gapCandidatesOnly;
    const int n = NumSlices();
    // The closing step needs two points.
    if (n < 2)
        return -1;
    m_vBridgePoints.clear();
    m_vBridgePoints.reserve(20 * static_cast<size_t>(n));
    std::vector<std::unique_ptr<TrackLine>> results;
    const int runs = startSlice >= 0 ? 1 : 3;
    const auto run = [&](int k, int start, bool reverse, int reportedStart) {
        if (m_pApp)
            m_pApp->SetProgress((m_nProgressFrom + (m_nProgressTo - m_nProgressFrom) * k / 5) * 10);
        m_vLevels.clear();
        m_vLevels.resize(static_cast<size_t>(n));
        ResetCandidateTags();
        TrackLine line;
        if (TrackFromSlice(start, line) != 0)
            return;
        auto result = std::make_unique<TrackLine>();
        result->weight = line.weight;
        result->reverse = reverse;
        result->startSlice = reportedStart;
        if (reverse) {
            result->points.push_back(line.points[0]);
            for (int i = n - 1; i >= 1; --i)
                result->points.push_back(line.points[static_cast<size_t>(i)]);
        } else {
            result->points = std::move(line.points);
        }
        results.push_back(std::move(result));
    };
    std::vector<int> starts;
    for (int k = 0; k < runs; ++k)
        starts.push_back(startSlice >= 0 ? startSlice : k * (n / 3));
    for (int k = 0; k < runs; ++k)
        run(k, starts[static_cast<size_t>(k)], false, starts[static_cast<size_t>(k)]);
    ReverseSliceOrder();
    Log("***Reverse direction***\n");
    // Slice s of the ring is slice N - s - 1 of the reversed one.
    for (int k = 0; k < runs; ++k)
        run(k + 3, n - starts[static_cast<size_t>(k)] - 1, true, starts[static_cast<size_t>(k)]);
    ReverseSliceOrder();
    m_vLevels.clear();

    std::vector<TrackLine*> candidates;
    for (const auto& result : results)
        candidates.push_back(result.get());
    if (m_bPlanarDistance)
        FilterByXExtension(candidates, true);
    const TrackLine* winner = nullptr;
    for (const TrackLine* line : candidates)
        if (line->weight > -1.0f && (winner == nullptr || line->weight > winner->weight))
            winner = line;
    int status = -1;
    if (winner != nullptr && static_cast<int>(winner->points.size()) == n) {
        for (int k = 0; k < n; ++k)
            Slice(winner->startSlice + k).TrackedPoint = *winner->points[static_cast<size_t>(k)];
        if (winner->reverse)
            Log("***Best PL starts at %d (reverse), weight: %.3f\n", winner->startSlice, winner->weight);
        else
            Log("***Best PL starts at %d, weight: %.3f\n", winner->startSlice, winner->weight);
        status = 0;
    }
    m_vBridgePoints.clear();
    return status;
}
