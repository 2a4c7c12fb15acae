#include "prepline/detection/CPLGraphSearch.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "core/CORVAMonitor.h"

CPLGraphSearch::CPLGraphSearch()
{
    m_vFoundPoints.reserve(20);
    m_vFoundWeights.reserve(20);
    m_vLookPoints.reserve(20);
    m_vLookWeights.reserve(20);
}

CPLGraphSearch::~CPLGraphSearch() = default;

void CPLGraphSearch::Log(const char* format, ...) const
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

CORVAPLSlice& CPLGraphSearch::Slice(int index) const
{
    const int n = NumSlices();
    return (*m_pSlices)[static_cast<size_t>(((index % n) + n) % n)];
}

float CPLGraphSearch::StepScore(const CORVAPt& c, const CORVAPt& p) const
{
    const float d = m_bPlanarDistance ? std::sqrt((c.x - p.x) * (c.x - p.x) + (c.y - p.y) * (c.y - p.y))
                                      : std::fabs(c.y - p.y);
    if (d > m_fMaxDistance)
        return -1.0f;
    const float t = std::min(1.0f, d / m_fDistanceScale);
    return 10.0f * (1.0f - t * t);
}

int CPLGraphSearch::BestWeightIndex(const std::vector<float>& values)
{
    int best = -1;
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i] >= 0.0f && (best < 0 || values[i] > values[static_cast<size_t>(best)]))
            best = static_cast<int>(i);
    return best;
}

float CPLGraphSearch::MeanHeight(const std::vector<CORVAPt*>& points)
{
    if (points.empty())
        return 0.0f;
    float sum = 0.0f;
    for (const CORVAPt* p : points)
        sum += p->y;
    return sum / static_cast<float>(points.size());
}

void CPLGraphSearch::ResetCandidateTags()
{
    for (CORVAPLSlice& slice : *m_pSlices)
        if (slice.CandidateCloud)
            for (CORVAPt& p : slice.CandidateCloud->m_vPoints)
                p.tag = -1;
}

void CPLGraphSearch::CollectCandidates(const CORVAPLSlice& slice, int minScore, const CORVAPt& predicted,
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
        weights.push_back((1.0f - m_fClosenessWeight) * static_cast<float>(score) + m_fClosenessWeight * closeness);
    }
}

CORVAPt CPLGraphSearch::Predict(const CORVAPt& P, const CORVAPt* Q) const
{
    CORVAPt p = P;
    if (Q) {
        p.x = P.x + m_fExtrapolation * (P.x - Q->x);
        p.y = P.y + m_fExtrapolation * (P.y - Q->y);
    }
    return p;
}

bool CPLGraphSearch::AddGraphLevel(int start, int L)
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
        if (!found && node.point->tag != -m_nLookAhead)
            BridgeGap(start, L, static_cast<int>(i));
    }
    return !level.nodes.empty();
}

void CPLGraphSearch::BridgeGap(int start, int L, int nodeIndex)
{
    TrackLevel& previous = m_vLevels[static_cast<size_t>(L - 1)];
    const TrackNode& node = *previous.nodes[static_cast<size_t>(nodeIndex)];
    const int best = BestWeightIndex(node.weights);
    if (best < 0)
        return;
    const CORVAPt& P = *node.point;
    const CORVAPt* Q = L == 1 ? nullptr : m_vLevels[static_cast<size_t>(L - 2)].nodes[static_cast<size_t>(best)]->point;
    const CORVAPt p = Predict(P, Q);
    for (int k = 1; k <= m_nLookAhead; ++k) {
        CORVAPt q = p;
        q.x = p.x + (p.x - P.x) * static_cast<float>(k) * m_fExtrapolation;
        q.y = p.y + (p.y - P.y) * static_cast<float>(k) * m_fExtrapolation;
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

std::vector<CORVAPt*> CPLGraphSearch::TracePath(int lastLevel, const TrackNode& last, int entry) const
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

float CPLGraphSearch::ClosingScore(const std::vector<CORVAPt*>& points) const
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
    return m_fClosenessWeight * s1 - m_fClosenessWeight * s2 + m_fClosenessWeight * s3;
}

void CPLGraphSearch::ReverseSliceOrder()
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
