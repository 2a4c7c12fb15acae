/*
 * Chooses one point per slice of a closed ring by growing a layered graph and taking the heaviest
 * line that closes. TrackPrepLine derives PosMinDiff from the frames and hands a pass to
 * RunRingPasses. The pass empties the graph, seeds level 0, adds the other levels with
 * AddGraphLevel and lets FindBestPL compare the closed lines. StepScore is the shared measure for
 * collecting, bridging and closing. Paths hold plain pointers into the slices' candidates and into
 * BridgePoints, which the next pass clears.
 */
#include "prepline/detection/CORVAPLTrackingInlay.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "prepline/detection/PLRingPasses.h"

namespace {

constexpr float KindFactor = 0.3f;
constexpr float StepFactor = 0.7f;
constexpr float StepLimit = 0.5f;
constexpr int StartKind = 7;
constexpr int StepKind = 5;
// A bridge's tag is negative and falls by one with each further bridge in a row; a point at -3
// gets no bridge after it.
constexpr int32_t BridgeLimitTag = -3;

float Distance(const CORVAPt& a, const CORVAPt& b)
{
    return std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + (b.z - a.z) * (b.z - a.z));
}

}   // namespace

CORVAPLTrackingInlay::CORVAPLTrackingInlay() = default;

CORVAPLTrackingInlay::~CORVAPLTrackingInlay() = default;

float CORVAPLTrackingInlay::StepScore(const CORVAPt* q, const CORVAPt& p, const CORVAPt& c, int gap) const
{
    // A step across skipped slices is rated by its length per slice step: 1.2 over gap 2 counts as
    // 0.4.
    const float d = Distance(p, c) / static_cast<float>(gap + 1);
    if (d > StepLimit)
        return -1.0f;
    // At PosMinDiff 0.5 the ramp has no width: every allowed step scores fully.
    const float width = StepLimit - PosMinDiff;
    // m is 1 up to PosMinDiff and falls linearly to 0 at StepLimit: with PosMinDiff 0.3, d = 0.4
    // gives 0.5. Above the limit PosMinDiff also yields 1, as the numerator is then 0. The test
    // for zero width avoids 0 / 0.
    const float m = width == 0.0f ? 1.0f : 1.0f - std::min(std::max(d - PosMinDiff, 0.0f) / width, 1.0f);
    if (q == nullptr)
        return 1.9999999f * m;
    float u[3] = {p.x - q->x, p.y - q->y, p.z - q->z};
    float v[3] = {c.x - p.x, c.y - p.y, c.z - p.z};
    if (m_MathCore.Normalize(u[0], u[1], u[2]) != 0 || m_MathCore.Normalize(v[0], v[1], v[2]) != 0)
        return -1.0f;
    const float theta = m_MathCore.AngleBetweenVectors(u, v) * 57.295776f;
    if (theta > 90.0f)
        return -1.0f;
    // A bend of 45 degrees with m = 0.5 gives 10 * (0.8 * 0.75 + 0.2 * 0.5) = 7.
    const float bend = theta / 90.0f;
    return 10.0f * (0.8f * (1.0f - bend * bend) + 0.19999999f * m);
}

bool CORVAPLTrackingInlay::ClosingTerm(const std::vector<CORVAPt*>& path, float& term) const
{
    if (path.size() < 2)
        return false;
    // The ring's last bend, and the first step rated with the bend the
    // closed ring gives it instead of without.
    const size_t k = path.size() - 1;
    const float f = StepScore(path[k - 1], *path[k], *path[0], 0);
    const float g = StepScore(nullptr, *path[0], *path[1], 0);
    const float h = StepScore(path[k], *path[0], *path[1], 0);
    if (f < 0.0f || g < 0.0f || h < 0.0f)
        return false;
    // g and h contain the same length share, so h is not below g and, rounding aside, the term is
    // not negative. With f = 7, g = 1 and h = 7 it is 0.7 * 13 = 9.1.
    term = StepFactor * f - StepFactor * g + StepFactor * h;
    return true;
}

float CORVAPLTrackingInlay::ClosingScore(const std::vector<CORVAPt*>& path) const
{
    float term = 0.0f;
    return ClosingTerm(path, term) ? term : -1.0f;
}

// The frames and TrackPoint keep their places. That is enough here, since steps are measured on
// the points as they stand and PosMinDiff is set before the passes. A second call restores the
// order.
void CORVAPLTrackingInlay::ReverseSliceOrder()
{
    ExchangeMirroredSlices([](CORVAPLInlaySlice& a, CORVAPLInlaySlice& b) {
        std::swap(a.Candidates, b.Candidates);
        std::swap(a.Section, b.Section);
        std::swap(a.Polyline, b.Polyline);
        std::swap(a.CandidateKinds, b.CandidateKinds);
    });
}

void CORVAPLTrackingInlay::CollectCandidates(const CORVAPLInlaySlice& slice, const CORVAPt* q, const CORVAPt& p,
                                             int gap, std::vector<CORVAPt*>& points, std::vector<float>& weights) const
{
    points.clear();
    weights.clear();
    if (!slice.Candidates)
        return;
    std::vector<CORVAPt>& candidates = slice.Candidates->m_vPoints;
    const size_t n = std::min(candidates.size(), slice.CandidateKinds.size());
    for (size_t i = 0; i < n; ++i) {
        const int kind = slice.CandidateKinds[i];
        if (kind < StepKind)
            continue;
        const float score = StepScore(q, p, candidates[i], gap);
        if (score < 0.0f)
            continue;
        points.push_back(&candidates[i]);
        weights.push_back(KindFactor * static_cast<float>(kind) + StepFactor * score);
    }
}

// Entry j of a node's weights is the best weight of a path that ends in this node and came through
// node j of the level before; -1 marks a pair not reached. Extending the entries of node i
// therefore fills entry i of the candidates' nodes.
bool CORVAPLTrackingInlay::AddGraphLevel(int start, int L, bool bend)
{
    const int slice = ((start + L) % NumSlices() + NumSlices()) % NumSlices();
    TrackLevel& previous = Levels[static_cast<size_t>(L - 1)];
    TrackLevel& level = Levels[static_cast<size_t>(L)];
    const size_t previousCount = previous.nodes.size();
    for (size_t i = 0; i < previousCount; ++i) {
        const TrackNode& node = *previous.nodes[i];
        const CORVAPt& p = *node.point;
        int found = 0;
        for (size_t j = 0; j < node.weights.size(); ++j) {
            const float b = node.weights[j];
            if (b < 0.0f)
                continue;
            // The entry index is also a node index two levels back, which gives the point before
            // p. Level 1 has no such level, so bend must be false there.
            const CORVAPt* q = bend ? Levels[static_cast<size_t>(L - 2)].nodes[j]->point : nullptr;
            CollectCandidates((*Slices)[static_cast<size_t>(slice)], q, p, 0, StepCandidates, StepWeights);
            found += static_cast<int>(StepCandidates.size());
            for (size_t c = 0; c < StepCandidates.size(); ++c) {
                CORVAPt* candidate = StepCandidates[c];
                // The tag is the candidate's node index in this level, so paths arriving from
                // different nodes share one node. A negative tag means it has no node yet.
                if (candidate->tag < 0) {
                    auto created = std::make_unique<TrackNode>();
                    created->point = candidate;
                    created->weights.assign(previousCount, -1.0f);
                    created->predecessors.assign(previousCount, -1);
                    candidate->tag = static_cast<int32_t>(level.nodes.size());
                    level.nodes.push_back(std::move(created));
                }
                TrackNode& target = *level.nodes[static_cast<size_t>(candidate->tag)];
                const float total = b + StepWeights[c];
                // Entries that reach the candidate through the same node i compete for one slot:
                // 20 + 7 against 22 + 6 leaves 28.
                if (total > target.weights[i]) {
                    target.weights[i] = total;
                    target.predecessors[i] = L == 1 ? -1 : static_cast<int32_t>(j);
                }
            }
        }
        if (found == 0)
            BridgeGap(L, slice, node, previousCount, i, BestWeightIndex(node.weights));
    }
    if (level.nodes.empty()) {
        Log("Graph aborted in level %d, slice %d\n", L, slice);
        return false;
    }
    return true;
}

void CORVAPLTrackingInlay::BridgeGap(int L, int slice, const TrackNode& node, size_t previousCount, size_t i, int g)
{
    const CORVAPt& p = *node.point;
    if (p.tag == BridgeLimitTag || g < 0)
        return;
    // The first slice ahead with a reachable candidate gives the target.
    const CORVAPt* target = nullptr;
    float targetWeight = 0.0f;
    for (int k = 1; k <= 3 && target == nullptr; ++k) {
        // The target lies k + 1 slice steps from p, so the total reach grows from 1.0 at k = 1 to
        // 2.0 at k = 3. No bend is rated, as the point in between is not chosen yet.
        CollectCandidates(Slice(slice + k), nullptr, p, k, AheadCandidates, AheadWeights);
        const int best = BestWeightIndex(AheadWeights);
        if (best >= 0) {
            target = AheadCandidates[static_cast<size_t>(best)];
            targetWeight = AheadWeights[static_cast<size_t>(best)];
        }
    }
    const CORVAPLInlaySlice& here = (*Slices)[static_cast<size_t>(slice)];
    // A slice without a polyline has no point to bridge with.
    if (target == nullptr || !here.Polyline || here.Polyline->m_vPoints.empty())
        return;
    const CORVAPt* chosen = nullptr;
    float chosenAngle = std::numeric_limits<float>::max();
    for (const CORVAPt& r : here.Polyline->m_vPoints) {
        float a[3] = {r.x - p.x, r.y - p.y, r.z - p.z};
        float b[3] = {target->x - r.x, target->y - r.y, target->z - r.z};
        // The least bend from p through r to the target wins. A point without a usable direction
        // keeps the largest value and is taken only if it comes first and nothing better follows.
        float angle = std::numeric_limits<float>::max();
        if (m_MathCore.Normalize(a[0], a[1], a[2]) == 0 && m_MathCore.Normalize(b[0], b[1], b[2]) == 0)
            angle = m_MathCore.AngleBetweenVectors(a, b);
        if (chosen == nullptr || angle < chosenAngle) {
            chosen = &r;
            chosenAngle = angle;
        }
    }
    auto bridge = std::make_unique<CORVAPt>(*chosen);
    float n[3] = {0.5f * (p.nx + target->nx), 0.5f * (p.ny + target->ny), 0.5f * (p.nz + target->nz)};
    m_MathCore.Normalize(n[0], n[1], n[2]);
    bridge->nx = n[0];
    bridge->ny = n[1];
    bridge->nz = n[2];
    bridge->tag = p.tag < 0 ? p.tag - 1 : -1;
    auto created = std::make_unique<TrackNode>();
    created->point = bridge.get();
    created->weights.assign(previousCount, -1.0f);
    created->predecessors.assign(previousCount, -1);
    // The bridge is credited with the target's weight, and the target earns its own again when a
    // later level reaches it. Entry i alone is set, since the bridge continues node i.
    created->weights[i] = node.weights[static_cast<size_t>(g)] + targetWeight;
    created->predecessors[i] = L == 1 ? -1 : g;
    BridgePoints.push_back(std::move(bridge));
    Levels[static_cast<size_t>(L)].nodes.push_back(std::move(created));
}

// Lines are compared after closing, because the closing term can change the winner: 90 + 5 loses
// to 88 + 9. path and weight stay untouched when no line closes.
bool CORVAPLTrackingInlay::FindBestPL(int K, std::vector<CORVAPt*>& path, float& weight)
{
    bool found = false;
    float best = 0.0f;
    for (const auto& node : Levels[static_cast<size_t>(K)].nodes)
        for (size_t j = 0; j < node->weights.size(); ++j) {
            if (node->weights[j] < 0.0f)
                continue;
            std::vector<CORVAPt*> points = TraceTrackPath(Levels, K, *node, static_cast<int>(j));
            float closing = 0.0f;
            if (!ClosingTerm(points, closing))
                continue;
            const float total = node->weights[j] + closing;
            if (!found || total > best) {
                found = true;
                best = total;
                path = std::move(points);
            }
        }
    if (!found)
        return false;
    weight = best;
    Log("  best weight = %f\n", best);
    return true;
}

bool CORVAPLTrackingInlay::TrackFromSlice(int start, std::vector<CORVAPt*>& path, float& weight)
{
    const CORVAPLInlaySlice& first = Slice(start);
    std::vector<CORVAPt*> starts;
    std::vector<float> weights;
    if (first.Candidates) {
        const size_t n = std::min(first.Candidates->m_vPoints.size(), first.CandidateKinds.size());
        for (size_t i = 0; i < n; ++i)
            if (first.CandidateKinds[i] >= StartKind) {
                starts.push_back(&first.Candidates->m_vPoints[i]);
                // No step leads to a start yet, so it is weighted by kind alone, 2.1 for kind 7;
                // the closing term adds the step back to it.
                weights.push_back(KindFactor * static_cast<float>(first.CandidateKinds[i]));
            }
    }
    if (starts.empty())
        return false;
    AddStartLevel(start, starts, weights);
    const int n = NumSlices();
    for (int L = 1; L < n; ++L)
        if (!AddGraphLevel(start, L, L > 1)) {
            Log("AddGraphLevel failed, level = %d\n", L);
            return false;
        }
    if (!FindBestPL(n - 1, path, weight)) {
        Log("FindBestPL failed!\n");
        return false;
    }
    return true;
}

int CORVAPLTrackingInlay::TrackPrepLine(std::vector<CORVAPLInlaySlice>& slices)
{
    Slices = &slices;
    const int n = NumSlices();
    // The closing needs two points.
    if (n < 2)
        return -1;
    std::vector<CORVAPt> origins(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const float zero[3] = {0.0f, 0.0f, 0.0f};
        float o[3];
        m_MathCore.InverseTransformPoint(zero, o, slices[static_cast<size_t>(i)].Rotation,
                                         slices[static_cast<size_t>(i)].Translation);
        origins[static_cast<size_t>(i)].x = o[0];
        origins[static_cast<size_t>(i)].y = o[1];
        origins[static_cast<size_t>(i)].z = o[2];
    }
    float total = 0.0f;
    for (int i = 0; i < n; ++i)
        total += Distance(origins[static_cast<size_t>(i)], origins[static_cast<size_t>((i + 1) % n)]);
    // Twice the mean distance between neighbouring slice origins, last to first included: a total
    // of 20 over 100 slices gives 0.4. From a mean of 0.25 on, length no longer lowers the score
    // of an allowed step.
    PosMinDiff = 2.0f * total / static_cast<float>(n);
    Log("PosMinDiff = %f\n", PosMinDiff);
    BridgePoints.reserve(20 * static_cast<size_t>(n));

    RingPassHooks hooks;
    hooks.pass = [&](int start, std::vector<CORVAPt*>& path, float& weight) {
        BridgePoints.clear();
        Levels.clear();
        // The levels exist before the pass starts, because AddGraphLevel holds references to two
        // of them while filling one. Tags are reset as well, since old ones would index nodes that
        // are gone.
        Levels.resize(static_cast<size_t>(n));
        ResetCandidateTags();
        return TrackFromSlice(start, path, weight);
    };
    hooks.reverse = [this] { ReverseSliceOrder(); };
    hooks.log = [this](const char* line) { Log("%s", line); };
    const int result = RunRingPasses(slices, hooks);
    Levels.clear();
    BridgePoints.clear();
    return result;
}
