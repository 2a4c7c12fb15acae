/*
 * Tracks a line once round a ring of inlay slices by dynamic programming on x alone; y is carried
 * along but not scored. Each pass starts from one slice: level 0 holds its start candidates, every
 * further slice adds a level, and the finished paths are traced back and rated by how well they
 * close. A weight belongs to a pair of node and predecessor, because the next point is predicted
 * from the last two. Levels, BridgePoints and the candidates' tags are shared by the steps of a
 * pass and reset before the next.
 */
#include "prepline/detection/CORVAPLTrackingEstimation.h"

#include <algorithm>
#include <cmath>

#include "prepline/detection/PLRingPasses.h"

namespace {

constexpr float ClassFactor = 0.4f;
constexpr float DistanceFactor = 0.6f;
constexpr float DistanceLimit = 1.5f;
constexpr int StartClass = 7;
constexpr int StepClass = 5;
constexpr int LookAhead = 3;
constexpr int32_t BridgeLimitTag = -3;

// S(d); -1 beyond the limit.
float Score(float d)
{
    if (d > DistanceLimit)
        return -1.0f;
    // Falls with the square of the distance: 10 at 0, 7.5 at 0.75, 0 at 1.5. A score of 0 still
    // counts as reachable; only the -1 above does not.
    const float r = std::min(1.0f, d / DistanceLimit);
    return (1.0f - r * r) * 10.0f;
}

}   // namespace

CORVAPLTrackingEstimation::CORVAPLTrackingEstimation() = default;

CORVAPLTrackingEstimation::~CORVAPLTrackingEstimation() = default;

float CORVAPLTrackingEstimation::DistanceScore(const CORVAPt& point, float value)
{
    return Score(std::fabs(point.x - value));
}

void CORVAPLTrackingEstimation::ReverseSliceOrder()
{
    ExchangeMirroredSlices([](CORVAPLInlaySlice& a, CORVAPLInlaySlice& b) {
        std::swap(a.Candidates, b.Candidates);
        std::swap(a.CandidateKinds, b.CandidateKinds);
    });
}

void CORVAPLTrackingEstimation::CollectKindCandidates(int slice, int minimumClass, std::vector<CORVAPt*>& candidates,
                                                      std::vector<float>& weights) const
{
    candidates.clear();
    weights.clear();
    CORVAPLInlaySlice& s = Slice(slice);
    if (!s.Candidates)
        return;
    const size_t n = std::min(s.Candidates->m_vPoints.size(), s.CandidateKinds.size());
    for (size_t i = 0; i < n; ++i)
        if (s.CandidateKinds[i] >= minimumClass) {
            // Points into the slice's own cloud, so the cloud must not be resized while a pass
            // holds nodes.
            candidates.push_back(&s.Candidates->m_vPoints[i]);
            weights.push_back(ClassFactor * static_cast<float>(s.CandidateKinds[i]));
        }
}

void CORVAPLTrackingEstimation::CollectCandidates(int slice, int minimumClass, const CORVAPt& predicted,
                                                  std::vector<CORVAPt*>& candidates, std::vector<float>& weights) const
{
    candidates.clear();
    weights.clear();
    CORVAPLInlaySlice& s = Slice(slice);
    if (!s.Candidates)
        return;
    const size_t n = std::min(s.Candidates->m_vPoints.size(), s.CandidateKinds.size());
    for (size_t i = 0; i < n; ++i) {
        const int kind = s.CandidateKinds[i];
        if (kind < minimumClass)
            continue;
        CORVAPt& c = s.Candidates->m_vPoints[i];
        const float score = DistanceScore(c, predicted.x);
        if (score < 0.0f)
            continue;
        candidates.push_back(&c);
        weights.push_back(ClassFactor * static_cast<float>(kind) + DistanceFactor * score);
    }
}

CORVAPt CORVAPLTrackingEstimation::Predict(const CORVAPt& r, int level, size_t entry, bool extrapolate) const
{
    CORVAPt p = r;
    if (extrapolate) {
        // An entry of a node stands for its predecessor one level earlier, hence level - 2. Half
        // the last step is added: after x 1.6 and 2.0 the prediction is 2.2.
        const CORVAPt& q = *Levels[static_cast<size_t>(level - 2)].nodes[entry]->point;
        p.x = r.x + (r.x - q.x) * 0.5f;
        p.y = r.y + (r.y - q.y) * 0.5f;
    }
    return p;
}

// Carries path j of node i on to every candidate in reach. Returns how many were in reach, whether
// or not a weight improved, because the caller bridges only when there were none.
int CORVAPLTrackingEstimation::ExtendPaths(int L, int slice, const CORVAPt& /*nodePoint*/, const CORVAPt& predicted,
                                           size_t previousSize, size_t i, int j)
{
    CollectCandidates(slice, StepClass, predicted, StepCandidates, StepWeights);
    const float b = Levels[static_cast<size_t>(L - 1)].nodes[i]->weights[static_cast<size_t>(j)];
    TrackLevel& level = Levels[static_cast<size_t>(L)];
    for (size_t c = 0; c < StepCandidates.size(); ++c) {
        CORVAPt* candidate = StepCandidates[c];
        // The tag holds the candidate's node index in this level, so several paths meet in one
        // node; -1 means no node yet.
        if (candidate->tag == -1) {
            auto created = std::make_unique<TrackNode>();
            created->point = candidate;
            created->weights.assign(previousSize, -1.0f);
            created->predecessors.assign(previousSize, -1);
            candidate->tag = static_cast<int32_t>(level.nodes.size());
            level.nodes.push_back(std::move(created));
        }
        TrackNode& target = *level.nodes[static_cast<size_t>(candidate->tag)];
        const float total = b + StepWeights[c];
        if (target.weights[i] < total) {
            target.weights[i] = total;
            target.predecessors[i] = L == 1 ? -1 : j;
        }
    }
    return static_cast<int>(StepCandidates.size());
}

CORVAPt CORVAPLTrackingEstimation::MakeBridgePoint(const CORVAPt& from, const CORVAPt& to, int steps)
{
    // The target lies steps + 1 slices beyond the start of the gap, and the bridge one slice
    // along: with steps 1 it sits halfway, with 3 a quarter of the way.
    const float f = 1.0f / static_cast<float>(steps + 1);
    CORVAPt bridge;
    bridge.x = from.x + (to.x - from.x) * f;
    bridge.y = from.y + (to.y - from.y) * f;
    bridge.z = 0.0f;
    float nx = from.nx + (to.nx - from.nx) * f;
    float ny = from.ny + (to.ny - from.ny) * f;
    const float length = std::sqrt(nx * nx + ny * ny);
    if (length > 0.0f) {
        nx /= length;
        ny /= length;
    }
    bridge.nx = nx;
    bridge.ny = ny;
    bridge.nz = 0.0f;
    bridge.colour = CORVAPt::DefaultColour;
    return bridge;
}

CORVAPt* CORVAPLTrackingEstimation::FindBridgeTarget(int slice, int minimumClass, int steps, const CORVAPt& r,
                                                     const CORVAPt& p, bool stopAtFirst, float& targetWeight)
{
    CORVAPt* made = nullptr;
    for (int t = 1; t <= steps; ++t) {
        CORVAPt predicted = p;
        // Carries the trend on: half of what the prediction added to r comes on top per slice.
        // With r.x 2.0 and p.x 2.2, t = 1 gives 2.3 and t = 2 gives 2.4.
        const float f = static_cast<float>(t) / 2.0f;
        predicted.x = p.x + (p.x - r.x) * f;
        predicted.y = p.y + (p.y - r.y) * f;
        CollectCandidates(slice + t, minimumClass, predicted, AheadCandidates, AheadWeights);
        const int best = BestWeightIndex(AheadWeights);
        if (best < 0)
            continue;
        const CORVAPt& g = *AheadCandidates[static_cast<size_t>(best)];
        // Each point has its own allocation, so node pointers to it survive growth of the vector.
        BridgePoints.push_back(std::make_unique<CORVAPt>(MakeBridgePoint(r, g, t)));
        made = BridgePoints.back().get();
        targetWeight = AheadWeights[static_cast<size_t>(best)];
        if (stopAtFirst)
            break;
    }
    return made;
}

int CORVAPLTrackingEstimation::BridgeGap(int L, int slice, const CORVAPt& r, const CORVAPt& predicted,
                                         size_t previousSize, size_t i, int j)
{
    // After a regular candidate three bridges may follow in a row, tagged -1, -2 and -3; after a
    // start point two, tagged -2 and -3. Then the path ends unless a candidate is in reach.
    if (r.tag == BridgeLimitTag)
        return 0;
    float targetWeight = 0.0f;
    CORVAPt* bridge = FindBridgeTarget(slice, StepClass, LookAhead, r, predicted, true, targetWeight);
    if (bridge == nullptr)
        return 0;
    // Bridges in a row count down to the limit; a start point keeps -1.
    bridge->tag = r.tag >= 0 ? -1 : r.tag - 1;
    auto created = std::make_unique<TrackNode>();
    created->point = bridge;
    created->weights.assign(previousSize, -1.0f);
    created->predecessors.assign(previousSize, -1);
    const float b = Levels[static_cast<size_t>(L - 1)].nodes[i]->weights[static_cast<size_t>(j)];
    // The bridge is credited with the weight of the candidate it aims at. Only entry i becomes
    // reachable, as no other node leads to this bridge.
    created->weights[i] = b + targetWeight;
    created->predecessors[i] = L == 1 ? -1 : j;
    Levels[static_cast<size_t>(L)].nodes.push_back(std::move(created));
    return 1;
}

int CORVAPLTrackingEstimation::AddGraphLevel(int start, int L, bool extrapolate)
{
    const int slice = ((start + L) % NumSlices() + NumSlices()) % NumSlices();
    const size_t previousSize = Levels[static_cast<size_t>(L - 1)].nodes.size();
    for (size_t i = 0; i < previousSize; ++i) {
        // The node stays where it is: level L - 1 does not grow while level L is built.
        const TrackNode& node = *Levels[static_cast<size_t>(L - 1)].nodes[i];
        const CORVAPt& r = *node.point;
        int reached = 0;
        for (size_t j = 0; j < node.weights.size(); ++j) {
            if (node.weights[j] < 0.0f)
                continue;
            const CORVAPt p = Predict(r, L, j, extrapolate);
            reached += ExtendPaths(L, slice, r, p, previousSize, i, static_cast<int>(j));
        }
        // Decided per node: a bridge is made even when other nodes reach candidates, and just for
        // the one entry BestWeightIndex picks.
        if (reached == 0) {
            const int g = BestWeightIndex(node.weights);
            if (g >= 0)
                BridgeGap(L, slice, r, Predict(r, L, static_cast<size_t>(g), extrapolate), previousSize, i, g);
        }
    }
    return Levels[static_cast<size_t>(L)].nodes.empty() ? -1 : 0;
}

std::vector<CORVAPt*> CORVAPLTrackingEstimation::TracePath(int lastLevel, const TrackNode& node, int entry) const
{
    return TraceTrackPath(Levels, lastLevel, node, entry);
}

// Rates the seam in x. D is the first point against its prediction from the last two, E the second
// point against its prediction across the seam. F takes back the distance share of a first step
// scored without extrapolation, so that E replaces it. With D 0, F 0.75 and E 0 the result is 6 -
// 4.5 + 6 = 7.5.
float CORVAPLTrackingEstimation::ClosingScore(const std::vector<CORVAPt*>& w)
{
    if (w.size() < 2)
        return -1.0f;
    const size_t a = w.size() - 1;
    const float D = std::fabs(w[0]->x - (w[a]->x + (w[a]->x - w[a - 1]->x) * 0.5f));
    const float F = std::fabs(w[1]->x - w[0]->x);
    const float E = std::fabs(w[1]->x - (w[0]->x + (w[0]->x - w[a]->x) * 0.5f));
    if (D > DistanceLimit || F > DistanceLimit || E > DistanceLimit)
        return -1.0f;
    const float term = DistanceFactor * Score(D) - DistanceFactor * Score(F) + DistanceFactor * Score(E);
    // A negative sum rejects the line just as a distance beyond the limit does: D 1.5, F 0, E 1.5
    // gives 0 - 6 + 0.
    return term < 0.0f ? -1.0f : term;
}

// Closes each reachable path of level a before comparing, since the seam can overturn the order of
// the open weights. Of equal totals the first stays; on -1 line and weight are untouched.
int CORVAPLTrackingEstimation::FindBestPL(int a, std::vector<CORVAPt*>& line, float& weight)
{
    bool found = false;
    float best = 0.0f;
    for (const auto& node : Levels[static_cast<size_t>(a)].nodes)
        for (size_t h = 0; h < node->weights.size(); ++h) {
            const float m = node->weights[h];
            if (m < 0.0f)
                continue;
            std::vector<CORVAPt*> w = TracePath(a, *node, static_cast<int>(h));
            const float closing = ClosingScore(w);
            if (closing < 0.0f)
                continue;
            const float total = m + closing;
            if (!found || total > best) {
                found = true;
                best = total;
                line = std::move(w);
            }
        }
    if (!found)
        return -1;
    weight = best;
    return 0;
}

int CORVAPLTrackingEstimation::TrackFromSlice(int start, std::vector<CORVAPt*>& line, float& weight)
{
    std::vector<CORVAPt*> starts;
    std::vector<float> weights;
    CollectKindCandidates(start, StartClass, starts, weights);
    if (starts.empty())
        return -1;
    AddStartLevel(start, starts, weights);
    const int n = NumSlices();
    // L = 1 has no level L - 2 to extrapolate from. One level without nodes ends the pass.
    for (int L = 1; L < n; ++L)
        if (AddGraphLevel(start, L, L > 1) != 0)
            return -1;
    return FindBestPL(n - 1, line, weight);
}

int CORVAPLTrackingEstimation::TrackPrepLine(std::vector<CORVAPLInlaySlice>& slices)
{
    Slices = &slices;
    const int n = NumSlices();
    // The closing needs two points.
    if (n < 2)
        return -1;
    BridgePoints.reserve(20 * static_cast<size_t>(n));
    RingPassHooks hooks;
    hooks.pass = [&](int start, std::vector<CORVAPt*>& line, float& weight) {
        // Nodes point at bridge points, so both go together; tags left from an earlier pass would
        // index nodes that are gone.
        BridgePoints.clear();
        Levels.clear();
        Levels.resize(static_cast<size_t>(n));
        ResetCandidateTags();
        return TrackFromSlice(start, line, weight) == 0;
    };
    hooks.reverse = [this] { ReverseSliceOrder(); };
    hooks.log = [this](const char* line) { Log("%s", line); };
    // The best line is copied out of each pass before its nodes and bridge
    // points go.
    const int result = RunRingPasses(slices, hooks);
    Levels.clear();
    BridgePoints.clear();
    return result;
}
