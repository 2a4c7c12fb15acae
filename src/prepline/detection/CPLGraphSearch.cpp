/*
 * Searches the slices for the heaviest chain of candidate points, one level per slice, beginning
 * at a given point. A search state is a node together with the node before it, so each step can be
 * judged against a position extrapolated from the last two points. BuildLevels adds level after
 * level, and AddGraphLevel calls BridgeGap for nodes that reach no candidate. A candidate's tag
 * holds its node number within its level, so tags have to be reset before a new search. TracePath
 * then follows the stored predecessors back, and ClosingScore rates how well the two ends of a
 * chain join.
 */
#include "prepline/detection/CPLGraphSearch.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>

#include "objects/MeshObjectUtils.h"
#include "prepline/detection/PLTrackerSupport.h"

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
    va_list args;
    va_start(args, format);
    LogLineTo(m_pMonitor, m_pLogLines, format, args);
    va_end(args);
}

// Callers pass sums such as start + L + k without wrapping them; RingElement has to map them onto
// the ring.
CORVAPLSlice& CPLGraphSearch::Slice(int index) const { return RingElement(*m_pSlices, index); }

int CPLGraphSearch::SliceCount() const { return static_cast<int>(m_pSlices->size()); }

CObjPtCloud* CPLGraphSearch::SliceCandidates(int index) const { return Slice(index).CandidateCloud.get(); }

const std::vector<int32_t>* CPLGraphSearch::SliceCandidateKinds(int index) const
{
    return &Slice(index).CandidateLabels;
}

// The score falls from 10 at distance 0 to 0 at m_fDistanceScale: with a scale of 2, a distance of
// 1 gives 10 * (1 - 0.25) = 7.5. Beyond m_fMaxDistance the result is -1, meaning out of reach,
// which differs from a reachable step worth 0.
float CPLGraphSearch::StepScore(const CORVAPt& c, const CORVAPt& p) const
{
    const float d = m_bPlanarDistance ? std::sqrt((c.x - p.x) * (c.x - p.x) + (c.y - p.y) * (c.y - p.y))
                                      : std::fabs(c.y - p.y);
    if (d > m_fMaxDistance)
        return -1.0f;
    const float t = std::min(1.0f, d / m_fDistanceScale);
    return 10.0f * (1.0f - t * t);
}

int CPLGraphSearch::BestWeightIndex(const std::vector<float>& values) { return BestNonNegativeIndex(values); }

float CPLGraphSearch::MeanHeight(const std::vector<CORVAPt*>& points)
{
    if (points.empty())
        return 0.0f;
    float sum = 0.0f;
    for (const CORVAPt* p : points)
        sum += p->y;
    return sum / static_cast<float>(points.size());
}

// A tag of -1 means "no node yet". AddGraphLevel uses any tag from 0 upwards as an index into the
// current level, so a tag left from an earlier search would select a wrong node.
void CPLGraphSearch::ResetCandidateTags()
{
    const int n = NumSlices();
    for (int s = 0; s < n; ++s)
        if (CObjPtCloud* cloud = SliceCandidates(s))
            for (CORVAPt& p : cloud->m_vPoints)
                p.tag = -1;
}

// Fills two parallel lists with the candidates within reach of `predicted`. The weight mixes label
// and closeness: with a closeness weight of 0.4, label 8 and closeness 7.5 it is 0.6 * 8 + 0.4 *
// 7.5 = 7.8. The points refer into the slice's cloud.
void CPLGraphSearch::CollectCandidates(int index, int minScore, const CORVAPt& predicted, std::vector<CORVAPt*>& points,
                                       std::vector<float>& weights)
{
    points.clear();
    weights.clear();
    CObjPtCloud* cloud = SliceCandidates(index);
    const std::vector<int32_t>* labels = SliceCandidateKinds(index);
    if (cloud == nullptr || labels == nullptr)
        return;
    std::vector<CORVAPt>& candidates = cloud->m_vPoints;
    const size_t n = std::min(candidates.size(), labels->size());
    // The step distance is never below the height difference (less a few
    // units in the last place), so a candidate whose height alone lies a
    // little beyond the largest step is out of reach without the exact test;
    // the rest, and every value that is not finite, take the exact test.
    const float reach = m_fMaxDistance * 1.0001f + 1e-6f;
    for (size_t i = 0; i < n; ++i) {
        int score = (*labels)[i];
        // In this mode only the label -5 is accepted and is rated as a 5; minScore plays no part.
        if (m_bGapCandidatesOnly) {
            if (score != -5)
                continue;
            score = 5;
        } else if (score < minScore) {
            continue;
        }
        if (std::fabs(candidates[i].y - predicted.y) > reach)
            continue;
        const float closeness = StepScore(candidates[i], predicted);
        if (closeness < 0.0f)
            continue;
        points.push_back(&candidates[i]);
        weights.push_back((1.0f - m_fClosenessWeight) * static_cast<float>(score) + m_fClosenessWeight * closeness);
    }
}

// Continues the step from Q to P by the extrapolation factor: with factor 1, P.x = 4 and Q.x = 3
// give 5. Without Q the prediction is P itself. The remaining fields come from P.
CORVAPt CPLGraphSearch::Predict(const CORVAPt& P, const CORVAPt* Q) const
{
    CORVAPt p = P;
    if (Q) {
        p.x = P.x + m_fExtrapolation * (P.x - Q->x);
        p.y = P.y + m_fExtrapolation * (P.y - Q->y);
    }
    return p;
}

// The states of the previous level are rated in two passes. First, for
// every previous node apart (in parallel where it pays), the best total and
// its entry for every candidate of the slice, and the first entry that
// reached it: a node's column of weights depends on no other node. Then, in
// node order, the candidates reached get their level nodes in the order of
// one walk over (node, entry, candidate), and a node that reached nothing is
// bridged, so that node numbers and bridges are those of that walk.
bool CPLGraphSearch::AddGraphLevel(int start, int L)
{
    CObjPtCloud* const cloud = SliceCandidates(start + L);
    const std::vector<int32_t>* const labels = SliceCandidateKinds(start + L);
    TrackLevel& previous = m_vLevels[static_cast<size_t>(L - 1)];
    TrackLevel& level = m_vLevels[static_cast<size_t>(L)];
    // Entry j of a node's weights and predecessors refers to node j of the level before it. The
    // level two back is therefore needed to find the point that entry j came from; level 1 has
    // none.
    const TrackLevel* before = L >= 2 ? &m_vLevels[static_cast<size_t>(L - 2)] : nullptr;
    const size_t previousCount = previous.nodes.size();
    const bool hasCandidates = cloud != nullptr && labels != nullptr;
    CORVAPt* const base = hasCandidates ? cloud->m_vPoints.data() : nullptr;
    const size_t m = hasCandidates ? std::min(cloud->m_vPoints.size(), labels->size()) : 0;
    struct Reach {
        float total = -1.0f;
        int32_t entry = -1;
        // The first entry of the node that reached the candidate; -1: none.
        int32_t first = -1;
    };
    // One row per previous node and one column per candidate, so each call of `rate` writes to a
    // row of its own.
    std::vector<Reach> reach(previousCount * m);
    // Bytes rather than std::vector<bool>, whose packed bits could not be written by several
    // threads at once.
    std::vector<uint8_t> found(previousCount, 0);
    // The qualifying candidates of the slice (CollectCandidates' choice), in
    // index order, with their coordinates and score terms side by side.
    std::vector<int32_t> ids;
    std::vector<float> xs, ys, terms;
    ids.reserve(m);
    xs.reserve(m);
    ys.reserve(m);
    terms.reserve(m);
    for (size_t c = 0; c < m; ++c) {
        int score = (*labels)[c];
        if (m_bGapCandidatesOnly) {
            if (score != -5)
                continue;
            score = 5;
        } else if (score < m_nMinStepScore) {
            continue;
        }
        ids.push_back(static_cast<int32_t>(c));
        xs.push_back(base[c].x);
        ys.push_back(base[c].y);
        terms.push_back((1.0f - m_fClosenessWeight) * static_cast<float>(score));
    }
    const size_t q = ids.size();
    const float reachLimit = m_fMaxDistance * 1.0001f + 1e-6f;
    // The step scores and weights of CollectCandidates and StepScore, term by term.
    const auto rate = [&](size_t i) {
        const TrackNode& node = *previous.nodes[i];
        Reach* row = reach.data() + i * m;
        for (size_t j = 0; j < node.weights.size(); ++j) {
            // A negative weight marks an entry that never reached this node.
            const float w = node.weights[j];
            if (w < 0.0f)
                continue;
            const CORVAPt* Q = before ? before->nodes[j]->point : nullptr;
            const CORVAPt p = Predict(*node.point, Q);
            for (size_t k = 0; k < q; ++k) {
                const float dy = ys[k] - p.y;
                if (std::fabs(dy) > reachLimit)
                    continue;
                const float dx = xs[k] - p.x;
                const float d = m_bPlanarDistance ? std::sqrt(dx * dx + dy * dy) : std::fabs(dy);
                if (d > m_fMaxDistance)
                    continue;
                const float t = std::min(1.0f, d / m_fDistanceScale);
                const float closeness = 10.0f * (1.0f - t * t);
                found[i] = 1;
                Reach& r = row[ids[k]];
                if (r.first < 0)
                    r.first = static_cast<int32_t>(j);
                // The bracketed sum is formed first, as in CollectCandidates, so that rounding
                // matches a weight taken from there and added later.
                const float total = w + (terms[k] + m_fClosenessWeight * closeness);
                // Being strict, this keeps the lowest entry among equal totals. On level 1 the
                // entry stays -1, which marks the beginning of the path.
                if (total > r.total) {
                    r.total = total;
                    r.entry = L == 1 ? -1 : static_cast<int32_t>(j);
                }
            }
        }
    };
    size_t states = 0;
    for (const auto& node : previous.nodes)
        states += node->weights.size();
    const int threads = orvena::objects::MeshLoopThreads(states * q, 20000);
    // Both branches give the same result, since an iteration changes only its own row and its own
    // element of `found`.
    if (threads > 1) {
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads)
        for (size_t i = 0; i < previousCount; ++i)
            rate(i);
    } else {
        for (size_t i = 0; i < previousCount; ++i)
            rate(i);
    }

    std::vector<size_t> created;
    created.reserve(m);
    for (size_t i = 0; i < previousCount; ++i) {
        const Reach* row = reach.data() + i * m;
        created.clear();
        // Takes only candidates that no earlier node has turned into a level node.
        for (size_t c = 0; c < m; ++c)
            if (row[c].first >= 0 && base[c].tag < 0)
                created.push_back(c);
        // Orders new nodes by the entry that first reached them, and by index among equals:
        // candidates 2, 5, 7 with first entries 1, 0, 1 become nodes in the order 5, 2, 7.
        std::stable_sort(created.begin(), created.end(),
                         [row](size_t a, size_t b) { return row[a].first < row[b].first; });
        for (const size_t c : created) {
            auto node = std::make_unique<TrackNode>();
            node->point = base + c;
            // One slot for each previous node; -1 stands until that node is found to reach this
            // one.
            node->weights.assign(previousCount, -1.0f);
            node->predecessors.assign(previousCount, -1);
            // Read before the node is added, so it is the node's own index.
            base[c].tag = static_cast<int32_t>(level.nodes.size());
            level.nodes.push_back(std::move(node));
        }
        for (size_t c = 0; c < m; ++c) {
            if (row[c].first < 0)
                continue;
            TrackNode& target = *level.nodes[static_cast<size_t>(base[c].tag)];
            target.weights[i] = row[c].total;
            target.predecessors[i] = row[c].entry;
        }
        // Bridge points count downwards in their tags. With a look-ahead of 3, bridges following a
        // candidate node get -1, -2 and -3, and the last of these is not bridged again.
        if (!found[i] && previous.nodes[i]->point->tag != -m_nLookAhead)
            BridgeGap(start, L, static_cast<int>(i));
    }
    return !level.nodes.empty();
}

// Expects m_vLevels to be empty of nodes and to hold at least NumSlices() levels. Returns the last
// level that received a node, 0 when not even the first step succeeded. Stopping below n means a
// slice is visited at most once.
int CPLGraphSearch::BuildLevels(int start, CORVAPt* point, float weight)
{
    auto node = std::make_unique<TrackNode>();
    node->point = point;
    node->weights.push_back(weight);
    node->predecessors.push_back(-1);
    m_vLevels[0].nodes.push_back(std::move(node));
    const int n = NumSlices();
    int last = 0;
    for (int L = 1; L < n; ++L) {
        if (!AddGraphLevel(start, L))
            break;
        last = L;
    }
    return last;
}

void CPLGraphSearch::LogParts(const TrackPartList& parts) const
{
    for (size_t i = 0; i < parts.size(); ++i) {
        const TrackPart& p = *parts[i];
        Log("Part %d: Start: %d, End: %d, Length: %d, Weight: %f\n", static_cast<int>(i + 1), p.startSlice, p.endSlice,
            p.length, p.weight);
    }
    Log("\n");
}

// Invents a point on level L for a node that reached nothing there, provided a candidate is found
// in one of the next m_nLookAhead slices. Only the node's best entry is continued. If nothing is
// found, no node is added and this branch ends.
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
    // The first slice ahead with a usable candidate decides; later ones are not compared with it.
    for (int k = 1; k <= m_nLookAhead; ++k) {
        CORVAPt q = p;
        // Carries the predicted step on by k further slices. With factor 1 and P.x = 2, p.x = 3,
        // the search for k = 1 is centred on 4.
        q.x = p.x + (p.x - P.x) * static_cast<float>(k) * m_fExtrapolation;
        q.y = p.y + (p.y - P.y) * static_cast<float>(k) * m_fExtrapolation;
        CollectCandidates(start + L + k, m_nMinStepScore, q, m_vLookPoints, m_vLookWeights);
        const int c = BestWeightIndex(m_vLookWeights);
        if (c < 0)
            continue;
        const CORVAPt& C = *m_vLookPoints[static_cast<size_t>(c)];
        // P lies on level L - 1 and C on level L + k, which is k + 1 steps away, and the bridge is
        // one step along. For k = 2, P.x = 1 and C.x = 4 it is placed at 2.
        const float share = 1.0f / static_cast<float>(k + 1);
        auto bridge = std::make_unique<CORVAPt>();
        bridge->x = P.x + (C.x - P.x) * share;
        bridge->y = P.y + (C.y - P.y) * share;
        bridge->z = 0.0f;
        float nx = P.nx + (C.nx - P.nx) * share;
        float ny = P.ny + (C.ny - P.ny) * share;
        const float length = std::sqrt(nx * nx + ny * ny);
        // Opposite normals can cancel out; the zero vector is then kept instead of dividing by
        // zero.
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
        // The bridge is credited with the weight of the candidate ahead that justified it. Its
        // other entries stay at -1, as only this node leads to it.
        created->weights[static_cast<size_t>(nodeIndex)] = node.weights[static_cast<size_t>(best)] +
                                                           m_vLookWeights[static_cast<size_t>(c)];
        created->predecessors[static_cast<size_t>(nodeIndex)] = L == 1 ? -1 : best;
        // The node keeps only a raw pointer, while this list owns the point. The points are
        // allocated singly, so growth of the list does not move them, but it must not be cleared
        // while the levels are in use.
        m_vBridgePoints.push_back(std::move(bridge));
        m_vLevels[static_cast<size_t>(L)].nodes.push_back(std::move(created));
        return;
    }
}

std::vector<CORVAPt*> CPLGraphSearch::TracePath(int lastLevel, const TrackNode& last, int entry) const
{
    return TraceTrackPath(m_vLevels, lastLevel, last, entry);
}

// Rates the step from the last point to the first. The second point was first scored without a
// predecessor, so that share (s2) is taken out and replaced by one that predicts across the
// closure (s3). With a closeness weight of 0.5 and scores 8, 6 and 9 the result is 4 - 3 + 4.5 =
// 5.5. A step out of reach gives -1.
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

// Exchanges only the candidate data; the other slice members, such as rotation and translation,
// stay in place. While reversed, the candidates at index i therefore belong to the frame of slice
// n - 1 - i. A second call restores the order, and with an odd count the middle slice is
// untouched.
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
