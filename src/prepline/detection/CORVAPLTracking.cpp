#include "prepline/detection/CORVAPLTracking.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <numeric>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"

CORVAPLTracking::CORVAPLTracking()
{
    m_vFoundPoints.reserve(20);
    m_vFoundWeights.reserve(20);
    m_vLookPoints.reserve(20);
    m_vLookWeights.reserve(20);
}

CORVAPLTracking::~CORVAPLTracking() = default;

void CORVAPLTracking::Log(const char* format, ...) const
{
    if (m_pMonitor == nullptr)
        return;
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    m_pMonitor->Log(buffer);
}

CORVAPLSlice& CORVAPLTracking::Slice(int index) const
{
    const int n = NumSlices();
    return (*m_pSlices)[static_cast<size_t>(((index % n) + n) % n)];
}

float CORVAPLTracking::StepScore(const CORVAPt& c, const CORVAPt& p) const
{
    const float d = m_bPlanarDistance ? std::sqrt((c.x - p.x) * (c.x - p.x) + (c.y - p.y) * (c.y - p.y))
                                      : std::fabs(c.y - p.y);
    if (d > StepLimit)
        return -1.0f;
    const float t = std::min(1.0f, 2.0f * d);
    return 10.0f * (1.0f - t * t);
}

int CORVAPLTracking::BestWeightIndex(const std::vector<float>& values)
{
    int best = -1;
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i] >= 0.0f && (best < 0 || values[i] > values[static_cast<size_t>(best)]))
            best = static_cast<int>(i);
    return best;
}

float CORVAPLTracking::MeanHeight(const std::vector<CORVAPt*>& points)
{
    if (points.empty())
        return 0.0f;
    float sum = 0.0f;
    for (const CORVAPt* p : points)
        sum += p->y;
    return sum / static_cast<float>(points.size());
}

void CORVAPLTracking::ResetCandidateTags()
{
    for (CORVAPLSlice& slice : *m_pSlices)
        if (slice.CandidateCloud)
            for (CORVAPt& p : slice.CandidateCloud->m_vPoints)
                p.tag = -1;
}

void CORVAPLTracking::CollectCandidates(const CORVAPLSlice& slice, int minScore, const CORVAPt& predicted,
                                        std::vector<CORVAPt*>& points, std::vector<float>& weights)
{
    points.clear();
    weights.clear();
    if (!slice.CandidateCloud)
        return;
    std::vector<CORVAPt>& candidates = slice.CandidateCloud->m_vPoints;
    const size_t n = std::min(candidates.size(), slice.CandidateLabels.size());
    for (size_t i = 0; i < n; ++i) {
        int score = slice.CandidateLabels[i];
        if (m_bGapCandidatesOnly) {
            if (score != -5)
                continue;
            score = 5;
        } else if (score < minScore) {
            continue;
        }
        const float closeness = StepScore(candidates[i], predicted);
        if (closeness < 0.0f)
            continue;
        points.push_back(&candidates[i]);
        weights.push_back(static_cast<float>(score) * ScoreFactor + 0.8f * closeness);
    }
}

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

CORVAPt CORVAPLTracking::Predict(const CORVAPt& P, const CORVAPt* Q)
{
    CORVAPt p = P;
    if (Q) {
        p.x = P.x + 0.5f * (P.x - Q->x);
        p.y = P.y + 0.5f * (P.y - Q->y);
    }
    return p;
}

bool CORVAPLTracking::AddGraphLevel(int start, int L)
{
    const CORVAPLSlice& slice = Slice(start + L);
    TrackLevel& previous = m_vLevels[static_cast<size_t>(L - 1)];
    TrackLevel& level = m_vLevels[static_cast<size_t>(L)];
    const size_t previousCount = previous.nodes.size();
    for (size_t i = 0; i < previousCount; ++i) {
        TrackNode& node = *previous.nodes[i];
        bool found = false;
        for (size_t j = 0; j < node.weights.size(); ++j) {
            const float w = node.weights[j];
            if (w < 0.0f)
                continue;
            const CORVAPt* Q = L == 1 ? nullptr : m_vLevels[static_cast<size_t>(L - 2)].nodes[j]->point;
            const CORVAPt p = Predict(*node.point, Q);
            CollectCandidates(slice, 1, p, m_vFoundPoints, m_vFoundWeights);
            found = found || !m_vFoundPoints.empty();
            for (size_t c = 0; c < m_vFoundPoints.size(); ++c) {
                CORVAPt* candidate = m_vFoundPoints[c];
                if (candidate->tag < 0) {
                    auto created = std::make_unique<TrackNode>();
                    created->point = candidate;
                    created->weights.assign(previousCount, -1.0f);
                    created->predecessors.assign(previousCount, -1);
                    candidate->tag = static_cast<int32_t>(level.nodes.size());
                    level.nodes.push_back(std::move(created));
                }
                TrackNode& target = *level.nodes[static_cast<size_t>(candidate->tag)];
                const float total = w + m_vFoundWeights[c];
                if (total > target.weights[i]) {
                    target.weights[i] = total;
                    target.predecessors[i] = L == 1 ? -1 : static_cast<int32_t>(j);
                }
            }
        }
        if (!found && node.point->tag != BridgeLimitTag)
            BridgeGap(start, L, static_cast<int>(i));
    }
    return !level.nodes.empty();
}

void CORVAPLTracking::BridgeGap(int start, int L, int nodeIndex)
{
    TrackLevel& previous = m_vLevels[static_cast<size_t>(L - 1)];
    const TrackNode& node = *previous.nodes[static_cast<size_t>(nodeIndex)];
    const int best = BestWeightIndex(node.weights);
    if (best < 0)
        return;
    const CORVAPt& P = *node.point;
    const CORVAPt* Q = L == 1 ? nullptr : m_vLevels[static_cast<size_t>(L - 2)].nodes[static_cast<size_t>(best)]->point;
    const CORVAPt p = Predict(P, Q);
    for (int k = 1; k <= 3; ++k) {
        CORVAPt q = p;
        q.x = p.x + (p.x - P.x) * 0.5f * static_cast<float>(k);
        q.y = p.y + (p.y - P.y) * 0.5f * static_cast<float>(k);
        CollectCandidates(Slice(start + L + k), 1, q, m_vLookPoints, m_vLookWeights);
        const int c = BestWeightIndex(m_vLookWeights);
        if (c < 0)
            continue;
        const CORVAPt& C = *m_vLookPoints[static_cast<size_t>(c)];
        const float share = 1.0f / static_cast<float>(k + 1);
        auto bridge = std::make_unique<CORVAPt>();
        bridge->x = P.x + (C.x - P.x) * share;
        bridge->y = P.y + (C.y - P.y) * share;
        bridge->z = 0.0f;
        float nx = P.nx + (C.nx - P.nx) * share;
        float ny = P.ny + (C.ny - P.ny) * share;
        const float length = std::sqrt(nx * nx + ny * ny);
        if (length > 0.0f) {
            nx /= length;
            ny /= length;
        }
        bridge->nx = nx;
        bridge->ny = ny;
        bridge->nz = 0.0f;
        bridge->tag = P.tag >= 0 ? -1 : P.tag - 1;
        auto created = std::make_unique<TrackNode>();
        created->point = bridge.get();
        created->weights.assign(previous.nodes.size(), -1.0f);
        created->predecessors.assign(previous.nodes.size(), -1);
        created->weights[static_cast<size_t>(nodeIndex)] = node.weights[static_cast<size_t>(best)] +
                                                           m_vLookWeights[static_cast<size_t>(c)];
        created->predecessors[static_cast<size_t>(nodeIndex)] = L == 1 ? -1 : best;
        m_vBridgePoints.push_back(std::move(bridge));
        m_vLevels[static_cast<size_t>(L)].nodes.push_back(std::move(created));
        return;
    }
}

std::vector<CORVAPt*> CORVAPLTracking::TracePath(int lastLevel, const TrackNode& last, int entry) const
{
    std::vector<CORVAPt*> points(static_cast<size_t>(lastLevel) + 1, nullptr);
    const TrackNode* node = &last;
    int e = entry;
    for (int L = lastLevel; L >= 1; --L) {
        points[static_cast<size_t>(L)] = node->point;
        const int predecessor = node->predecessors[static_cast<size_t>(e)];
        node = m_vLevels[static_cast<size_t>(L - 1)].nodes[static_cast<size_t>(e)].get();
        e = predecessor;
    }
    points[0] = node->point;
    return points;
}

float CORVAPLTracking::ClosingScore(const std::vector<CORVAPt*>& points) const
{
    const size_t n = points.size();
    if (n < 2)
        return -1.0f;
    const CORVAPt& P0 = *points[0];
    const CORVAPt& P1 = *points[1];
    const CORVAPt& Pm = *points[n - 2];
    const CORVAPt& Pl = *points[n - 1];
    const CORVAPt fromEnd = Predict(Pl, &Pm);
    const CORVAPt acrossClosure = Predict(P0, &Pl);
    const float s1 = StepScore(P0, fromEnd);
    const float s2 = StepScore(P1, P0);
    const float s3 = StepScore(P1, acrossClosure);
    if (s1 < 0.0f || s2 < 0.0f || s3 < 0.0f)
        return -1.0f;
    return 0.8f * s1 - 0.8f * s2 + 0.8f * s3;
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

void CORVAPLTracking::ReverseSliceOrder()
{
    const int n = NumSlices();
    for (int i = 0; i < n / 2; ++i) {
        CORVAPLSlice& a = (*m_pSlices)[static_cast<size_t>(i)];
        CORVAPLSlice& b = (*m_pSlices)[static_cast<size_t>(n - 1 - i)];
        std::swap(a.CandidateCloud, b.CandidateCloud);
        std::swap(a.CandidateLabels, b.CandidateLabels);
        std::swap(a.BorderCandidates, b.BorderCandidates);
    }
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
