/*
 * Puts points along a curve into order in two stages: thinned samples are chained into one
 * polyline, then each input point near it gets a bin and a parameter, and sorting by these gives
 * the output. SortCommand uses SortCloudInPlane, which runs SortCloud in the frame of the fitted
 * plane. SortCloud has to build a cloud's grid before the stage that queries it. Sample tags
 * change meaning on the way, from chain state to index in the polyline. Segment bin k, for k from
 * 1 to the last sample's index, covers the segment from sample k - 1 to sample k; the classifying
 * methods must agree on this.
 */
#include "pointcloud/CORVASortPoints.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "core/CCalcFitPlane.h"
#include "core/CORVAMonitor.h"
#include "objects/CORVAObject.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/ObjectCommand.h"
#include "objects/grids/CORVACloudGrid.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "pointcloud/PtCloudFuncSupport.h"

namespace {

// Sample tags while the chains grow.
constexpr int kUnchained = 1;
constexpr int kChained = 3;

float DistanceXY(const CORVAPt& a, const CORVAPt& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

// Signed length of the projection of p - origin on the direction a -> b in
// the XY plane. Samples lie more than a sample radius apart, so a zero-length
// direction only comes from points that differ in z alone; it projects to 0
// rather than to a NaN that would spoil the ordering of the bins.
float ProjectOnDirectionXY(const CORVAPt& p, const CORVAPt& origin, const CORVAPt& a, const CORVAPt& b)
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (!(length > 0.0f))
        return 0.0f;
    return ((p.x - origin.x) * dx + (p.y - origin.y) * dy) / length;
}

// A result of 0 for a zero-length direction makes ClassifyAtVertex choose the corner bin.
float SafeDivide(float value, float length) { return length > 0.0f ? value / length : 0.0f; }

}   // namespace

CORVASortPoints::CORVASortPoints() = default;
CORVASortPoints::~CORVASortPoints() = default;

int CORVASortPoints::SortCloud(CObjPtCloud& input, CObjPtCloud& output, float maxStep, float sampleRadius)
{
    const int n = input.GetNumPoints();
    CObjPtCloud samples;
    samples.ReservePoints(n);
    output.ReservePoints(output.GetNumPoints() + n);
    CORVAPtCloudFunc cloudFunc;
    // Modes 0, 0: every sample is a copy of its seed point.
    cloudFunc.SpaceSample(input, samples, sampleRadius, 0, 0);
    input.DeleteSearchGrids();

    CObjPtCloud sorted;
    // BuildNearestNeighbourChains only takes the cached grid; with none, each sample would stay a
    // chain of its own.
    samples.GetCloudGrid(3.0f * sampleRadius);
    BuildNearestNeighbourChains(samples, sorted, maxStep);
    samples.DeleteSearchGrids();

    sorted.GetCloudGrid(3.0f * sampleRadius);
    // With the command's sample radius of 5 d, input points are looked up within about 8.66 d of a
    // sample.
    AssignInputPoints(sorted, input, output, std::sqrt(3.0f) * sampleRadius);

    output.ComputeBoundingBox();
    // Computed by the sampling above when the input had none; its grid goes.
    output.m_fAvgPointDistance = input.GetAveragePointDistance();
    input.DeleteSearchGrids();
    return 0;
}

int CORVASortPoints::SortCloudInPlane(CObjPtCloud& input, CObjPtCloud& output, float maxStep, float sampleRadius)
{
    CCalcFitPlane fit;
    float centre[3], normal[3];
    if (fit.FitPlane(input, centre, normal) != 0)
        return -1;
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const float up[3] = {0.0f, 0.0f, 1.0f};
    float R[9], t[3];
    m_pMathCore->ComputeAlignmentTransform(centre, origin, normal, up, R, t, false);

    CORVAPtCloudFunc cloudFunc;
    CObjPtCloud local;
    cloudFunc.TransformCloud(input, local, R, t);
    CObjPtCloud sorted;
    // The result is not checked because SortCloud returns 0 on every path. The lengths go in
    // unscaled, as a change of frame keeps distances.
    SortCloud(local, sorted, maxStep, sampleRadius);
    cloudFunc.TransformCloudInverse(sorted, output, R, t);
    return 0;
}

void CORVASortPoints::SortCommand(const std::vector<CORVAObject*>& clouds)
{
    orvena::document::ObjectCommand command{
        .undoLabel = "Sort",
        .showsStatus = false,
        .resultStatus = "Sorted",
        .failureMessage = "Error in Sort Object %s",
        .finishResult = [](CORVAObject& result) { result.SetDisplayMode(dispPolyline); },
    };
    orvena::document::RunObjectCommand<CObjPtCloud>(*this, command, clouds,
                                                    [this](CObjPtCloud& cloud) -> std::unique_ptr<CORVAObject> {
                                                        const float d = cloud.GetAveragePointDistance();
                                                        auto result = std::make_unique<CObjPtCloud>();
                                                        // An average distance of 0.1 mm gives a maximum step
                                                        // of 1.5 mm and a sample radius of 0.5 mm.
                                                        if (SortCloudInPlane(cloud, *result, CommandMaxStepFactor * d,
                                                                             CommandSampleRadiusFactor * d) != 0)
                                                            return nullptr;
                                                        // The points keep their normals, so the result keeps the flag
                                                        // that says they are valid.
                                                        result->m_bHasNormals = cloud.m_bHasNormals;
                                                        return result;
                                                    });
}

// A chain grows only at its tail, so a seed in the middle of the curve leaves several pieces. Take
// samples at x = 2.1, 0, 1, 3, 4 in this order and a maximum step of 2: the first chain takes 2.1,
// 3, 4 and stops because 1 is 3 away, the second takes 0, 1. JoinChains then links 2.1 to 1,
// giving 0, 1, 2.1, 3, 4.
void CORVASortPoints::BuildNearestNeighbourChains(CObjPtCloud& samples, CObjPtCloud& output, float maxStep)
{
    std::vector<CORVAPt>& pts = samples.m_vPoints;
    for (CORVAPt& p : pts)
        p.tag = kUnchained;
    CORVACloudGrid* grid = samples.GetCachedCloudGrid();
    std::vector<std::vector<int>> chains;
    for (size_t i = 0; i < pts.size(); ++i) {
        if (pts[i].tag != kUnchained)
            continue;
        pts[i].tag = kChained;
        std::vector<int> chain{static_cast<int>(i)};
        while (grid) {
            CORVAPt* next = grid->FindNearestMarkedNeighbour(chain.back(), maxStep);
            if (!next)
                break;
            // Marked before the next search, or the chain could come back to this sample and never
            // end.
            next->tag = kChained;
            // The subtraction needs the grid to hand out pointers into pts, so pts must not be
            // resized while the chains grow.
            chain.push_back(static_cast<int>(next - pts.data()));
        }
        chains.push_back(std::move(chain));
    }
    JoinChains(samples, chains);
    if (!chains.empty()) {
        output.ReservePoints(output.GetNumPoints() + static_cast<int>(chains.front().size()));
        for (int index : chains.front())
            output.AddPoint(pts[static_cast<size_t>(index)]);
    }
    orvena::pointcloud::FinishOutput(output);
}

// There is no length limit here: gaps wider than the maximum step are bridged too, so every sample
// ends up in the one chain. A round with k chains measures 3k(k - 1) pairs, 270 for 10 chains, and
// removes one chain.
void CORVASortPoints::JoinChains(const CObjPtCloud& samples, std::vector<std::vector<int>>& chains)
{
    enum class Pair { HeadHead, HeadTail, TailTail };
    const std::vector<CORVAPt>& pts = samples.m_vPoints;
    auto head = [&](size_t c) -> const CORVAPt& { return pts[static_cast<size_t>(chains[c].front())]; };
    auto tail = [&](size_t c) -> const CORVAPt& { return pts[static_cast<size_t>(chains[c].back())]; };
    while (chains.size() > 1) {
        float best = std::numeric_limits<float>::infinity();
        size_t bestC = 0, bestD = 1;
        Pair bestPair = Pair::HeadHead;
        bool found = false;
        // Three passes, each over all ordered pairs; the first pair found
        // stays unless a later one is strictly closer.
        for (Pair kind : {Pair::HeadHead, Pair::HeadTail, Pair::TailTail}) {
            for (size_t c = 0; c < chains.size(); ++c) {
                // Both orders of a pair are needed for HeadTail, where the head of c to the tail
                // of d is a different gap from the reverse.
                for (size_t d = 0; d < chains.size(); ++d) {
                    if (c == d)
                        continue;
                    const CORVAPt& a = kind == Pair::TailTail ? tail(c) : head(c);
                    const CORVAPt& b = kind == Pair::HeadHead ? head(d) : tail(d);
                    const float d2 = orvena::pointcloud::SquaredDistance(a, b);
                    if (!found || d2 < best) {
                        found = true;
                        best = d2;
                        bestC = c;
                        bestD = d;
                        bestPair = kind;
                    }
                }
            }
        }
        std::vector<int>& c = chains[bestC];
        std::vector<int>& d = chains[bestD];
        // The merged list ends up in d, with c turned so that the chosen ends meet. For c = 5, 6
        // and d = 7, 8, HeadHead gives 6, 5, 7, 8, HeadTail 7, 8, 5, 6 and TailTail 7, 8, 6, 5.
        switch (bestPair) {
        case Pair::HeadHead: {
            std::vector<int> merged(c.rbegin(), c.rend());
            merged.insert(merged.end(), d.begin(), d.end());
            d = std::move(merged);
            break;
        }
        case Pair::HeadTail:
            d.insert(d.end(), c.begin(), c.end());
            break;
        case Pair::TailTail:
            d.insert(d.end(), c.rbegin(), c.rend());
            break;
        }
        chains.erase(chains.begin() + static_cast<std::ptrdiff_t>(bestC));
    }
}

void CORVASortPoints::AssignInputPoints(CObjPtCloud& sorted, CObjPtCloud& input, CObjPtCloud& output, float radius)
{
    std::vector<CORVAPt>& S = sorted.m_vPoints;
    const int m = static_cast<int>(S.size());
    CORVACloudGrid* grid = sorted.GetCachedCloudGrid();
    if (m < 2 || !grid)
        return;
    // The tag turns a sample found by the grid back into its index; ClassifyAtLastVertex relies on
    // it as well.
    for (int i = 0; i < m; ++i)
        S[static_cast<size_t>(i)].tag = i;
    std::vector<Placement> placements;
    placements.reserve(input.m_vPoints.size());
    for (size_t i = 0; i < input.m_vPoints.size(); ++i) {
        const CORVAPt& p = input.m_vPoints[i];
        const CORVAPt* nearest = grid->FindNearestPoint(p.x, p.y, p.z, radius);
        if (!nearest)
            continue;
        const int j = FindNearestSegment(p, nearest->tag, sorted);
        Placement placement{0, 0.0f, static_cast<int>(i)};
        if (j == 0) {
            // The first vertex has no incoming segment, so the sign alone decides. With S[0] at
            // (0, 0) and S[1] at (10, 0), x = -2 gets key 0 and parameter -2, x = 3 gets key 2 and
            // parameter 3.
            const float g = ProjectOnSegment2D(p, S[0], S[1]);
            placement.key = g < 0.0f ? 0 : 2;
            placement.parameter = g;
        } else if (j == m - 1) {
            // Doubling turns the bin number into a key: with 4 samples, 6 on the last segment and
            // 8 beyond the end.
            placement.key = 2 * ClassifyAtLastVertex(p, S[static_cast<size_t>(m - 2)], S[static_cast<size_t>(m - 1)],
                                                     placement.parameter);
        } else {
            ClassifyAtVertex(p, S[static_cast<size_t>(j - 1)], S[static_cast<size_t>(j)], S[static_cast<size_t>(j + 1)],
                             j, placement);
        }
        placements.push_back(placement);
    }
    EmitOrderedPoints(placements, input, output);
}

float CORVASortPoints::ProjectOnSegment2D(const CORVAPt& p, const CORVAPt& a, const CORVAPt& b)
{
    return ProjectOnDirectionXY(p, a, a, b);
}

int CORVASortPoints::ClassifyAtLastVertex(const CORVAPt& p, const CORVAPt& previous, const CORVAPt& last,
                                          float& parameter)
{
    // With previous at (0, 0) and last at (10, 0) with tag 3, x = 12 returns 4 with parameter 2,
    // and x = 9 returns 3 with parameter 9.
    const float beyond = ProjectOnDirectionXY(p, last, previous, last);
    if (beyond >= 0.0f) {
        parameter = beyond;
        return last.tag + 1;
    }
    parameter = ProjectOnSegment2D(p, previous, last);
    return last.tag;
}

// Tries up to three segments before and two after the nearest sample, since that sample need not
// be an end of the nearest segment. The result is a vertex index: the start of the winning
// segment, or the nearest sample itself.
int CORVASortPoints::FindNearestSegment(const CORVAPt& p, int nearest, const CObjPtCloud& sorted)
{
    const std::vector<CORVAPt>& S = sorted.m_vPoints;
    const int m = static_cast<int>(S.size());
    const int b = nearest;
    // Distance from segment k (S_k to S_k+1) in the XY plane: from its line
    // when the foot falls strictly inside, else from the nearer end.
    auto distance = [&](int k, bool& toEnd) {
        const CORVAPt& A = S[static_cast<size_t>(k)];
        const CORVAPt& B = S[static_cast<size_t>(k + 1)];
        const float dx = B.x - A.x, dy = B.y - A.y;
        const float ax = p.x - A.x, ay = p.y - A.y;
        const float along = ax * dx + ay * dy;
        const float beyond = dx * (p.x - B.x) + dy * (p.y - B.y);
        // The signs differ only when the foot lies between A and B. For A (0, 0) and B (10, 0),
        // the point (3, 4) gives 30 and -70, so its distance is 4; (12, 0) gives 120 and 20, so
        // the nearer end counts, at 2.
        if (along * beyond < 0.0f) {
            toEnd = false;
            const float length2 = dx * dx + dy * dy;
            float length;
            if (length2 <= 0.0f) {
                if (m_pMonitor)
                    m_pMonitor->Log("discriminant <= 0!!\n");
                length = 1e-5f;
            } else {
                length = std::sqrt(length2);
            }
            return std::fabs(dx * ay - dy * ax) / length;
        }
        toEnd = true;
        return std::min(DistanceXY(p, A), DistanceXY(p, B));
    };
    bool found = false;
    float best = 0.0f;
    int bestSegment = -1;
    bool bestToEnd = false;
    auto consider = [&](int k) {
        bool toEnd = false;
        const float d = distance(k, toEnd);
        if (!found || d < best) {
            found = true;
            best = d;
            bestSegment = k;
            bestToEnd = toEnd;
        }
    };
    for (int k = b - 1; k >= b - 3 && k >= 0; --k)
        consider(k);
    // The last segment is never a forward candidate.
    const int forwardEnd = std::min(b + 2, m - 2);
    for (int k = b; k < forwardEnd; ++k)
        consider(k);
    // Happens only for the first of two samples: nothing lies behind it and the one segment ahead
    // is excluded.
    if (!found)
        return b;
    // In the outer corner of sample b, segments b - 1 and b both measure the distance to that
    // sample, and b - 1 stays because it was tried first. Returning b has the point classified at
    // that corner, not at the vertex before it.
    if (bestSegment == b - 1 && bestToEnd)
        return b;
    return bestSegment;
}

void CORVASortPoints::ClassifyAtVertex(const CORVAPt& p, const CORVAPt& previous, const CORVAPt& vertex,
                                       const CORVAPt& next, int j, Placement& placement)
{
    // The incoming length is taken in space, every other length in the XY
    // plane.
    const float ix = vertex.x - previous.x, iy = vertex.y - previous.y, iz = vertex.z - previous.z;
    const float lengthIn = std::sqrt(ix * ix + iy * iy + iz * iz);
    const float ox = next.x - vertex.x, oy = next.y - vertex.y;
    const float lengthOut = std::sqrt(ox * ox + oy * oy);
    const float px = p.x - vertex.x, py = p.y - vertex.y;
    // a and b are the components of p - vertex along the incoming and outgoing directions; their
    // signs choose the bin.
    const float a = SafeDivide(ix * px + iy * py, lengthIn);
    const float b = SafeDivide(ox * px + oy * py, lengthOut);
    if (a < 0.0f && b < 0.0f) {
        placement.key = 2 * j;
        // Measured from the previous vertex, the same starting point as for points that reach this
        // bin from there.
        placement.parameter = SafeDivide((p.x - previous.x) * ix + (p.y - previous.y) * iy, lengthIn);
    } else if (b > 0.0f && (a > 0.0f || a < 0.0f)) {
        // On the inner side of a sharp bend, with a < 0 and b > 0, the point lies beside both
        // segments; the outgoing one gets it.
        placement.key = 2 * (j + 1);
        placement.parameter = b;
    } else {
        // The outer corner of the vertex, or one of the perpendiculars
        // through it.
        placement.key = 2 * j + 1;
        // The sum of the cosines to both directions grows on the way round the corner. For
        // directions (1, 0, 0) and (0, 1, 0), the XY offsets (0, -2), (1, -1) and (3, 0) give -1,
        // 0 and 1. A point on the vertex itself gets 0.
        placement.parameter = SafeDivide(a + b, std::sqrt(px * px + py * py));
    }
}

void CORVASortPoints::EmitOrderedPoints(std::vector<Placement>& placements, const CObjPtCloud& input,
                                        CObjPtCloud& output)
{
    // Points with equal key and parameter keep their input order. A NaN parameter would break the
    // strict weak ordering the sort requires, which is why divisions by a zero length yield 0
    // above.
    std::stable_sort(placements.begin(), placements.end(), [](const Placement& u, const Placement& v) {
        return u.key != v.key ? u.key < v.key : u.parameter < v.parameter;
    });
    output.ReservePoints(output.GetNumPoints() + static_cast<int>(placements.size()));
    for (const Placement& placement : placements)
        output.AddPoint(input.m_vPoints[static_cast<size_t>(placement.index)]);
}
