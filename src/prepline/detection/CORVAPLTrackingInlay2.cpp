/*
 * Tracks a line through a whole ring of slices or a part of it, with the same kind of layered
 * graph in two modes. The planar mode compares candidates with a predicted point in x and y; the
 * spatial mode rates the length and bend of a step in three dimensions. A pass needs a parameter
 * set and PrepareTracking with at least one level, then TrackFromSlice, TrackFromPoint or
 * TrackUpwardFrom, which seed level 0, set the slice range and end in BuildAndFind. Bridge points
 * belong to BridgePoints, so a path must be used before FinishTracking or the next
 * PrepareTracking.
 */
#include "prepline/detection/CORVAPLTrackingInlay2.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "objects/CObjPtCloud.h"
#include "pointcloud/CORVAPtCloudFunc.h"

namespace {

constexpr int StartKind = 7;
constexpr float RadiansToDegrees = 57.295776f;

float Distance3(const CORVAPt& a, const CORVAPt& b)
{
    const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// p + f (p - q) in the first two coordinates; the rest of p kept.
CORVAPt Extrapolate(const CORVAPt& p, const CORVAPt& q, float f)
{
    // With f = 0.5 the line is expected to go on by half its last step: from x = 1 to x = 2 the
    // prediction is 2.5.
    CORVAPt r = p;
    r.x = p.x + f * (p.x - q.x);
    r.y = p.y + f * (p.y - q.y);
    return r;
}

}   // namespace

CORVAPLTrackingInlay2::CORVAPLTrackingInlay2() = default;

CORVAPLTrackingInlay2::~CORVAPLTrackingInlay2() = default;

// The cast is unchecked, so part.cloud must be set and hold a CObjPtCloud.
CObjPtCloud& CORVAPLTrackingInlay2::PartCloud(SharedTrackPart& part) { return static_cast<CObjPtCloud&>(*part.cloud); }

const CObjPtCloud& CORVAPLTrackingInlay2::PartCloud(const SharedTrackPart& part)
{
    return static_cast<const CObjPtCloud&>(*part.cloud);
}

// ---- parameter sets ---------------------------------------------------------

void CORVAPLTrackingInlay2::UseRingParameters()
{
    // PosMinDiff has two roles. PlanarScore has dropped to 0 at this distance, though steps up to
    // MaxStep stay allowed; StepScore gives full length marks up to it and drops to 0 at MaxStep.
    // The three parameter sets assign the same six fields, so switching leaves nothing behind from
    // another set.
    MaxStep = 1.0f;
    PosMinDiff = 0.5f;
    AngleWeight = 0.1f;
    ScoreWeight = 0.7f;
    MaxBridges = 3;
    MaxAngle = 90.0f;
}

void CORVAPLTrackingInlay2::UseRidgeParameters()
{
    MaxStep = 0.5f;
    PosMinDiff = 0.3f;
    AngleWeight = 0.1f;
    ScoreWeight = 0.7f;
    MaxBridges = 1;
    MaxAngle = 90.0f;
}

void CORVAPLTrackingInlay2::UseUpwardParameters()
{
    MaxStep = 0.4f;
    PosMinDiff = 0.2f;
    AngleWeight = 0.1f;
    ScoreWeight = 0.7f;
    MaxBridges = 1;
    MaxAngle = 90.0f;
}

// ---- shared steps -----------------------------------------------------------

void CORVAPLTrackingInlay2::PrepareTracking(int levels)
{
    BridgePoints.clear();
    Levels.clear();
    // Later code keeps references into Levels while it adds nodes, so the vector should have its
    // size before a level is filled. A negative count gives no levels.
    Levels.resize(static_cast<size_t>(std::max(levels, 0)));
    ResetCandidateTags();
}

// Pointers to bridge points in earlier paths and in Levels dangle after this.
void CORVAPLTrackingInlay2::FinishTracking() { BridgePoints.clear(); }

void CORVAPLTrackingInlay2::CollectKindCandidates(int slice, std::vector<CORVAPt*>& points,
                                                  std::vector<float>& weights) const
{
    points.clear();
    weights.clear();
    const CORVAPLInlaySlice& s = Slice(slice);
    if (!s.Candidates)
        return;
    const size_t n = std::min(s.Candidates->m_vPoints.size(), s.CandidateKinds.size());
    for (size_t i = 0; i < n; ++i)
        if (s.CandidateKinds[i] >= StartKind) {
            points.push_back(&s.Candidates->m_vPoints[i]);
            // No step score exists for a start: kind 7 weighs 0.3 * 7 = 2.1 with ScoreWeight 0.7.
            weights.push_back((1.0f - ScoreWeight) * static_cast<float>(s.CandidateKinds[i]));
        }
}

bool CORVAPLTrackingInlay2::InRange(int slice) const
{
    // A negative RangeStart switches the limit off. An end below the start means the range runs
    // over the ring's seam: 95 to 4 covers 95 up to the last slice and 0 to 4.
    if (RangeStart < 0)
        return true;
    if (RangeEnd >= RangeStart)
        return slice >= RangeStart && slice <= RangeEnd;
    return slice >= RangeStart || slice <= RangeEnd;
}

void CORVAPLTrackingInlay2::ReverseSliceRange(int a, int b)
{
    // b is a count, not an end index: a = 10 and b = 5 exchange 10 with 14 and 11 with 13, while
    // 12 stays. Rotation and Translation are not exchanged, and a second call with the same
    // arguments restores the order.
    for (int i = 0; i < b / 2; ++i) {
        CORVAPLInlaySlice& x = Slice(a + i);
        CORVAPLInlaySlice& y = Slice(a + b - 1 - i);
        std::swap(x.Candidates, y.Candidates);
        std::swap(x.Section, y.Section);
        std::swap(x.Polyline, y.Polyline);
        std::swap(x.CandidateKinds, y.CandidateKinds);
    }
}

void CORVAPLTrackingInlay2::TransformPartToModel(SharedTrackPart& part)
{
    CORVAPtCloudFunc cloudFunc;
    std::vector<CORVAPt>& points = PartCloud(part).m_vPoints;
    const int n = static_cast<int>(SectionSlices->size());
    for (size_t i = 0; i < points.size(); ++i) {
        // Point i belongs to the frame of slice part.id + i around the ring: with n = 100 and id
        // 98, points 0 to 3 use slices 98, 99, 0 and 1. The added n brings a negative remainder
        // back into range, so id -1 starts at slice 99. SectionSlices must not be empty when the
        // part has points.
        const int index = static_cast<int>((static_cast<long long>(i) + part.id) % n + n) % n;
        const CORVAPLInlaySlice& slice = (*SectionSlices)[static_cast<size_t>(index)];
        CORVAPt model;
        cloudFunc.TransformPointInverse(points[i], model, slice.Rotation, slice.Translation);
        points[i] = model;
    }
}

void CORVAPLTrackingInlay2::TransformCandidatesToSlices()
{
    CORVAPtCloudFunc cloudFunc;
    // The clouds are overwritten in place, so this and TransformCandidatesToModel must alternate;
    // the same call twice in a row would apply the frame twice.
    for (CORVAPLInlaySlice& slice : *SectionSlices)
        if (slice.Candidates)
            cloudFunc.TransformCloud(*slice.Candidates, *slice.Candidates, slice.Rotation, slice.Translation);
}

void CORVAPLTrackingInlay2::TransformCandidatesToModel()
{
    CORVAPtCloudFunc cloudFunc;
    for (CORVAPLInlaySlice& slice : *SectionSlices)
        if (slice.Candidates)
            cloudFunc.TransformCloudInverse(*slice.Candidates, *slice.Candidates, slice.Rotation, slice.Translation);
}

bool CORVAPLTrackingInlay2::MakePolylineBridgePoint(const CORVAPLInlaySlice& slice, const CORVAPt& p,
                                                    const CORVAPt& target, CORVAPt& bridge) const
{
    if (!slice.Polyline || slice.Polyline->m_vPoints.empty())
        return false;
    CORVAPtCloudFunc cloudFunc;
    bool found = false;
    float bestAngle = std::numeric_limits<float>::max();
    // The polyline is stored in the slice's frame while p and target are in model space, hence the
    // inverse transform before directions are compared. The point with the least bend between p
    // and target is kept.
    for (const CORVAPt& local : slice.Polyline->m_vPoints) {
        CORVAPt r;
        cloudFunc.TransformPointInverse(local, r, slice.Rotation, slice.Translation);
        float a[3] = {r.x - p.x, r.y - p.y, r.z - p.z};
        float b[3] = {target.x - r.x, target.y - r.y, target.z - r.z};
        // A point that gives no usable direction keeps the largest value, so another one replaces
        // it, yet a polyline that is not empty still yields a result.
        float angle = std::numeric_limits<float>::max();
        if (m_MathCore.Normalize(a[0], a[1], a[2]) == 0 && m_MathCore.Normalize(b[0], b[1], b[2]) == 0)
            angle = m_MathCore.AngleBetweenVectors(a, b);
        if (!found || angle < bestAngle) {
            found = true;
            bestAngle = angle;
            bridge = r;
        }
    }
    float n[3] = {0.5f * (p.nx + target.nx), 0.5f * (p.ny + target.ny), 0.5f * (p.nz + target.nz)};
    m_MathCore.Normalize(n[0], n[1], n[2]);
    bridge.nx = n[0];
    bridge.ny = n[1];
    bridge.nz = n[2];
    return true;
}

// ---- scores -----------------------------------------------------------------

float CORVAPLTrackingInlay2::PlanarScore(const CORVAPt& c, const CORVAPt& r) const
{
    const float dx = c.x - r.x, dy = c.y - r.y;
    const float d = std::sqrt(dx * dx + dy * dy);
    if (d > MaxStep)
        return -1.0f;
    // With PosMinDiff 0.5, d = 0.25 scores (1 - 0.25) * 10 = 7.5. Between PosMinDiff and MaxStep
    // the score is 0, which still allows the step; only -1 refuses it.
    const float t = std::min(1.0f, d / PosMinDiff);
    return (1.0f - t * t) * 10.0f;
}

float CORVAPLTrackingInlay2::StepScore(const CORVAPt* q, const CORVAPt& p, const CORVAPt& c, int gap) const
{
    const float d = Distance3(p, c) / static_cast<float>(gap + 1);
    if (d > MaxStep)
        return -1.0f;
    const float width = MaxStep - PosMinDiff;
    // With MaxStep 1.0 and PosMinDiff 0.5, d = 0.75 gives m = 0.5. The width test prevents a
    // division by zero.
    const float m = width <= 0.0f ? 1.0f : 1.0f - std::min(std::max(d - PosMinDiff, 0.0f) / width, 1.0f);
    if (q == nullptr)
        return (1.0f - AngleWeight) * 10.0f * m;
    float u[3] = {p.x - q->x, p.y - q->y, p.z - q->z};
    float v[3] = {c.x - p.x, c.y - p.y, c.z - p.z};
    if (m_MathCore.Normalize(u[0], u[1], u[2]) != 0 || m_MathCore.Normalize(v[0], v[1], v[2]) != 0)
        return -1.0f;
    const float theta = m_MathCore.AngleBetweenVectors(u, v) * RadiansToDegrees;
    if (theta > MaxAngle)
        return -1.0f;
    const float t = theta / MaxAngle;
    // At AngleWeight 0.1 length dominates: 45 degrees with m = 0.5 gives (0.75 * 0.1 + 0.9 * 0.5)
    // * 10 = 5.25.
    return ((1.0f - t * t) * AngleWeight + (1.0f - AngleWeight) * m) * 10.0f;
}

float CORVAPLTrackingInlay2::ClosingScorePlanar(const std::vector<CORVAPt*>& path) const
{
    if (path.size() < 2)
        return -1.0f;
    const size_t k = path.size() - 1;
    // f1 rates the first point against the prediction from the last two. f2 is what the second
    // point earned at level 1, where no prediction was possible, and f3 is what it earns once the
    // last point is known to precede the first. The result replaces f2 by f3 and adds f1; it can
    // be negative without a refused step, for example 0.7 * (2 - 9 + 5) = -1.4.
    const float f1 = PlanarScore(*path[0], Extrapolate(*path[k], *path[k - 1], 0.5f));
    const float f2 = PlanarScore(*path[1], *path[0]);
    const float f3 = PlanarScore(*path[1], Extrapolate(*path[0], *path[k], 0.5f));
    if (f1 < 0.0f || f2 < 0.0f || f3 < 0.0f)
        return -1.0f;
    return ScoreWeight * f1 - ScoreWeight * f2 + ScoreWeight * f3;
}

float CORVAPLTrackingInlay2::ClosingScore(const std::vector<CORVAPt*>& path) const
{
    if (path.size() < 2)
        return -1.0f;
    const size_t k = path.size() - 1;
    // The same exchange as in the planar closing, but with StepScore: the step back to the start
    // is added, and the first step is rated again with its bend.
    const float f = StepScore(path[k - 1], *path[k], *path[0], 0);
    const float g = StepScore(nullptr, *path[0], *path[1], 0);
    const float h = StepScore(path[k], *path[0], *path[1], 0);
    if (f < 0.0f || g < 0.0f || h < 0.0f)
        return -1.0f;
    return ScoreWeight * f - ScoreWeight * g + ScoreWeight * h;
}

// ---- the graph --------------------------------------------------------------

CORVAPt CORVAPLTrackingInlay2::Predict(int L, const TrackNode& node, int entry, bool bend) const
{
    if (!bend)
        return *node.point;
    // entry names the node two levels back through which this state came, so different entries of
    // one node can give different predictions.
    const CORVAPt& q = *Levels[static_cast<size_t>(L - 2)].nodes[static_cast<size_t>(entry)]->point;
    return Extrapolate(*node.point, q, 0.5f);
}

void CORVAPLTrackingInlay2::CollectCandidatesPlanar(int slice, const CORVAPt& predicted, std::vector<CORVAPt*>& points,
                                                    std::vector<float>& weights) const
{
    points.clear();
    weights.clear();
    const CORVAPLInlaySlice& s = Slice(slice);
    if (!s.Candidates)
        return;
    std::vector<CORVAPt>& candidates = s.Candidates->m_vPoints;
    const size_t n = std::min(candidates.size(), s.CandidateKinds.size());
    for (size_t i = 0; i < n; ++i) {
        const int kind = s.CandidateKinds[i];
        if (kind < 1)
            continue;
        const float score = PlanarScore(candidates[i], predicted);
        if (score < 0.0f)
            continue;
        points.push_back(&candidates[i]);
        // With ScoreWeight 0.7, kind 7 and score 7.5 give 2.1 + 5.25 = 7.35.
        weights.push_back((1.0f - ScoreWeight) * static_cast<float>(kind) + ScoreWeight * score);
    }
}

void CORVAPLTrackingInlay2::CollectCandidates(int slice, const CORVAPt* q, const CORVAPt& p, int gap,
                                              std::vector<CORVAPt*>& points, std::vector<float>& weights) const
{
    points.clear();
    weights.clear();
    const CORVAPLInlaySlice& s = Slice(slice);
    if (!s.Candidates)
        return;
    std::vector<CORVAPt>& candidates = s.Candidates->m_vPoints;
    const size_t n = std::min(candidates.size(), s.CandidateKinds.size());
    for (size_t i = 0; i < n; ++i) {
        const int kind = s.CandidateKinds[i];
        if (kind < 1)
            continue;
        const float score = StepScore(q, p, candidates[i], gap);
        if (score < 0.0f)
            continue;
        points.push_back(&candidates[i]);
        weights.push_back((1.0f - ScoreWeight) * static_cast<float>(kind) + ScoreWeight * score);
    }
}

// The listed step candidates extend state (node i, entry j) of level L - 1.
int CORVAPLTrackingInlay2::ExtendPaths(int L, size_t i, int j, size_t previousCount)
{
    // Works on StepCandidates and StepWeights as the collecting call just before left them. A new
    // node gets one entry per node of the previous level, and its index goes into the candidate's
    // tag so that later paths find it. Entry i keeps the heaviest way through node i, the first of
    // equals, and j is remembered for tracing back.
    TrackLevel& level = Levels[static_cast<size_t>(L)];
    const float b = Levels[static_cast<size_t>(L - 1)].nodes[i]->weights[static_cast<size_t>(j)];
    for (size_t c = 0; c < StepCandidates.size(); ++c) {
        CORVAPt* candidate = StepCandidates[c];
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
        if (total > target.weights[i]) {
            target.weights[i] = total;
            target.predecessors[i] = L == 1 ? -1 : static_cast<int32_t>(j);
        }
    }
    return static_cast<int>(StepCandidates.size());
}

void CORVAPLTrackingInlay2::AddBridgeNode(int L, size_t i, int g, size_t previousCount, int k, const CORVAPt& p,
                                          const CORVAPt& t, float targetWeight)
{
    auto bridge = std::make_unique<CORVAPt>();
    // The bridge lies one slice step from p and the target k + 1 steps, so it sits halfway for k =
    // 1 and at a quarter for k = 3.
    const float f = 1.0f / static_cast<float>(k + 1);
    bridge->x = p.x + (t.x - p.x) * f;
    bridge->y = p.y + (t.y - p.y) * f;
    bridge->z = p.z + (t.z - p.z) * f;
    float n[3] = {p.nx + (t.nx - p.nx) * f, p.ny + (t.ny - p.ny) * f, p.nz + (t.nz - p.nz) * f};
    m_MathCore.Normalize(n[0], n[1], n[2]);
    bridge->nx = n[0];
    bridge->ny = n[1];
    bridge->nz = n[2];
    bridge->colour = CORVAPt::DefaultColour;
    // Counts bridges in a row: after a candidate with a node index the tag is -1, after a bridge
    // one less. The gap functions stop on this value.
    bridge->tag = p.tag < 0 ? p.tag - 1 : -1;
    const TrackNode& node = *Levels[static_cast<size_t>(L - 1)].nodes[i];
    auto created = std::make_unique<TrackNode>();
    created->point = bridge.get();
    created->weights.assign(previousCount, -1.0f);
    created->predecessors.assign(previousCount, -1);
    // The bridge takes the target's weight on top of the path's, and is reachable from node i
    // alone.
    created->weights[i] = node.weights[static_cast<size_t>(g)] + targetWeight;
    created->predecessors[i] = L == 1 ? -1 : g;
    BridgePoints.push_back(std::move(bridge));
    Levels[static_cast<size_t>(L)].nodes.push_back(std::move(created));
}

void CORVAPLTrackingInlay2::BridgeGapPlanar(int L, int slice, size_t i, int g, const CORVAPt& r, size_t previousCount)
{
    const CORVAPt& p = *Levels[static_cast<size_t>(L - 1)].nodes[i]->point;
    // With MaxBridges 3 a point tagged -3 ends the run, with MaxBridges 1 one tagged -1. A start
    // whose tag is still negative is counted like a bridge.
    if (g < 0 || p.tag + MaxBridges == 0)
        return;
    const int n = NumSlices();
    for (int k = 1; k <= MaxBridges; ++k) {
        const int ahead = (slice + k) % n;
        // Looking ahead stops at the end of the range, so the last slice of a partial planar range
        // needs a real candidate and cannot be bridged.
        if (!InRange(ahead))
            return;
        CORVAPt predicted = r;
        // r is the prediction for the slice being bridged; each slice further adds half of r - p.
        // With p.x = 2 and r.x = 2.5, k = 1 looks at 2.75 and k = 2 at 3.0. At level 1 r equals p
        // and the prediction stays there.
        predicted.x = r.x + (r.x - p.x) * (0.5f * static_cast<float>(k));
        predicted.y = r.y + (r.y - p.y) * (0.5f * static_cast<float>(k));
        CollectCandidatesPlanar(ahead, predicted, AheadCandidates, AheadWeights);
        const int best = BestWeightIndex(AheadWeights);
        if (best >= 0) {
            AddBridgeNode(L, i, g, previousCount, k, p, *AheadCandidates[static_cast<size_t>(best)],
                          AheadWeights[static_cast<size_t>(best)]);
            return;
        }
    }
}

void CORVAPLTrackingInlay2::BridgeGap(int L, int slice, size_t i, int g, size_t previousCount)
{
    const CORVAPt& p = *Levels[static_cast<size_t>(L - 1)].nodes[i]->point;
    if (g < 0 || p.tag + MaxBridges == 0)
        return;
    const int n = NumSlices();
    for (int k = 1; k <= MaxBridges; ++k) {
        const int ahead = (slice + k) % n;
        if (!InRange(ahead))
            return;
        // The gap k makes StepScore divide by k + 1, so the reach grows with the slices skipped;
        // no bend is rated.
        CollectCandidates(ahead, nullptr, p, k, AheadCandidates, AheadWeights);
        const int best = BestWeightIndex(AheadWeights);
        if (best >= 0) {
            AddBridgeNode(L, i, g, previousCount, k, p, *AheadCandidates[static_cast<size_t>(best)],
                          AheadWeights[static_cast<size_t>(best)]);
            return;
        }
    }
}

bool CORVAPLTrackingInlay2::AddGraphLevelPlanar(int s, int L, bool bend)
{
    const int slice = ((s + L) % NumSlices() + NumSlices()) % NumSlices();
    const TrackLevel& previous = Levels[static_cast<size_t>(L - 1)];
    const size_t previousCount = previous.nodes.size();
    for (size_t i = 0; i < previousCount; ++i) {
        const TrackNode& node = *previous.nodes[i];
        int found = 0;
        for (size_t j = 0; j < node.weights.size(); ++j) {
            if (node.weights[j] < 0.0f)
                continue;
            CollectCandidatesPlanar(slice, Predict(L, node, static_cast<int>(j), bend), StepCandidates, StepWeights);
            found += ExtendPaths(L, i, static_cast<int>(j), previousCount);
        }
        if (found == 0) {
            const int g = BestWeightIndex(node.weights);
            // One bridge per node at most, continuing its heaviest state with that state's own
            // prediction. It is made only when none of the node's states found a candidate.
            if (g >= 0)
                BridgeGapPlanar(L, slice, i, g, Predict(L, node, g, bend), previousCount);
        }
    }
    if (Levels[static_cast<size_t>(L)].nodes.empty()) {
        Log("Graph aborted in level %d, slice %d\n", L, slice);
        return false;
    }
    return true;
}

bool CORVAPLTrackingInlay2::AddGraphLevel(int s, int L, bool bend)
{
    const int slice = ((s + L) % NumSlices() + NumSlices()) % NumSlices();
    const TrackLevel& previous = Levels[static_cast<size_t>(L - 1)];
    const size_t previousCount = previous.nodes.size();
    for (size_t i = 0; i < previousCount; ++i) {
        const TrackNode& node = *previous.nodes[i];
        int found = 0;
        for (size_t j = 0; j < node.weights.size(); ++j) {
            if (node.weights[j] < 0.0f)
                continue;
            // The states of one node share p but differ in the point before it, so candidates are
            // collected anew for each state: a bend may be allowed from one and refused from
            // another.
            const CORVAPt* q = bend ? Levels[static_cast<size_t>(L - 2)].nodes[j]->point : nullptr;
            CollectCandidates(slice, q, *node.point, 0, StepCandidates, StepWeights);
            found += ExtendPaths(L, i, static_cast<int>(j), previousCount);
        }
        if (found == 0)
            BridgeGap(L, slice, i, BestWeightIndex(node.weights), previousCount);
    }
    if (Levels[static_cast<size_t>(L)].nodes.empty()) {
        Log("Graph aborted in level %d, slice %d\n", L, slice);
        return false;
    }
    return true;
}

bool CORVAPLTrackingInlay2::FindBestPL(int K, std::vector<CORVAPt*>& path, float& weight, bool closed)
{
    float best = -1.0f;
    const TrackNode* bestNode = nullptr;
    int bestEntry = -1;
    for (const auto& node : Levels[static_cast<size_t>(K)].nodes)
        for (size_t j = 0; j < node->weights.size(); ++j) {
            if (node->weights[j] < 0.0f)
                continue;
            float total = node->weights[j];
            if (closed) {
                // A negative closing drops the line, whether a step was refused or the term itself
                // fell below zero. Open lines are compared by path weight alone.
                const float closing = ClosingScorePlanar(TraceTrackPath(Levels, K, *node, static_cast<int>(j)));
                if (closing < 0.0f)
                    continue;
                total += closing;
            }
            if (total > best) {
                best = total;
                bestNode = node.get();
                bestEntry = static_cast<int>(j);
            }
        }
    if (bestNode == nullptr || best < 0.0f)
        return false;
    path = TraceTrackPath(Levels, K, *bestNode, bestEntry);
    weight = best;
    Log("  best weight = %f\n", best);
    return true;
}

int CORVAPLTrackingInlay2::BuildAndFind(int s, int count, bool spatial, bool closed, std::vector<CORVAPt*>& path,
                                        float& weight)
{
    if (static_cast<int>(Levels.size()) < count)
        Levels.resize(static_cast<size_t>(count));
    int last = 0;
    for (int L = 1; L < count; ++L) {
        const bool ok = spatial ? AddGraphLevel(s, L, L > 1) : AddGraphLevelPlanar(s, L, L > 1);
        if (!ok) {
            Log("AddGraphLevel failed, level = %d\n", L);
            // A level that stays empty ends the line early instead of failing: if level 6 is
            // empty, the search runs on level 5 and path holds six points. Callers must therefore
            // go by the path's size, not by count. Failure at level 1 leaves no line and gives -1.
            break;
        }
        last = L;
    }
    if (last == 0)
        return -1;
    if (!FindBestPL(last, path, weight, closed)) {
        Log("FindBestPL failed!\n");
        return -1;
    }
    return 0;
}

int CORVAPLTrackingInlay2::TrackFromSlice(int s, int n, std::vector<CORVAPt*>& path, float& weight)
{
    std::vector<CORVAPt*> starts;
    std::vector<float> weights;
    CollectKindCandidates(s, starts, weights);
    if (starts.empty())
        return -1;
    AddStartLevel(s, starts, weights);
    return TrackPlanarFromStartLevel(s, n, path, weight);
}

int CORVAPLTrackingInlay2::TrackFromPoint(int s, int n, CORVAPt* start, float startWeight, std::vector<CORVAPt*>& path,
                                          float& weight)
{
    AddStartNode(start, startWeight);
    return TrackPlanarFromStartLevel(s, n, path, weight);
}

void CORVAPLTrackingInlay2::AddStartNode(CORVAPt* start, float startWeight)
{
    // A single entry makes level 1 extend the start exactly once, and predecessor -1 ends the
    // trace. startWeight must not be negative, since such entries are skipped as unreached. The
    // point is not owned and has to outlive the graph.
    auto node = std::make_unique<TrackNode>();
    node->point = start;
    node->weights.push_back(startWeight);
    node->predecessors.push_back(-1);
    Levels[0].nodes.push_back(std::move(node));
}

int CORVAPLTrackingInlay2::TrackPlanarFromStartLevel(int s, int n, std::vector<CORVAPt*>& path, float& weight)
{
    const int total = NumSlices();
    // A line over all slices is closed and needs no range limit. Otherwise the range may cross the
    // seam: 100 slices, s = 95 and n = 10 give RangeStart 95 and RangeEnd 4.
    const bool closed = n == total;
    if (closed) {
        RangeStart = -1;
    } else {
        RangeStart = ((s % total) + total) % total;
        RangeEnd = ((s + n - 1) % total + total) % total;
    }
    if (n < 2)
        return -1;
    return BuildAndFind(s, n, false, closed, path, weight);
}

int CORVAPLTrackingInlay2::TrackUpwardFrom(int s, int n, CORVAPt* start, float startWeight, std::vector<CORVAPt*>& path,
                                           float& weight)
{
    AddStartNode(start, startWeight);
    // Here n is the end of the range, not a count: s = 3 and n = 10 track slices 3 to 9 in seven
    // levels. s must not be negative, as that would switch the range limit off. The line is
    // spatial and stays open.
    RangeStart = s;
    RangeEnd = n - 1;
    if (n - s < 2)
        return -1;
    return BuildAndFind(s, n - s, true, false, path, weight);
}
