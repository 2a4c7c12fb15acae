#include "prepline/detection/CORVAPLTracking2.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "objects/CObjPtCloud.h"

CORVAPLTracking2::CORVAPLTracking2() = default;
CORVAPLTracking2::~CORVAPLTracking2() = default;

void CORVAPLTracking2::SetPassParameters(int pass)
{
    m_fMaxDistance = 0.6f;
    m_fDistanceScale = 0.5f;
    m_fExtrapolation = 0.5f;
    m_fClosenessWeight = 0.8f;
    m_nLookAhead = pass == 1 ? 3 : 15;
    m_nStartCount = 4;
    m_bPlanarDistance = true;
    m_bGapCandidatesOnly = false;
}

bool CORVAPLTracking2::Covers(const TrackPart& part, int s) const { return TrackPartCovers(part, s, NumSlices()); }

void CORVAPLTracking2::CollectStartPoints(const CORVAPLSlice& slice, std::vector<CORVAPt*>& points,
                                          std::vector<float>& weights)
{
    points.clear();
    weights.clear();
    if (!slice.CandidateCloud)
        return;
    std::vector<CORVAPt>& candidates = slice.CandidateCloud->m_vPoints;
    const size_t n = std::min(candidates.size(), slice.CandidateLabels.size());
    for (size_t i = 0; i < n; ++i)
        if (slice.CandidateLabels[i] >= 5) {
            points.push_back(&candidates[i]);
            weights.push_back((1.0f - m_fClosenessWeight) * static_cast<float>(slice.CandidateLabels[i]));
        }
}

bool CORVAPLTracking2::FindBestPL(int a, std::vector<CORVAPt*>& path, float& total)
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

bool CORVAPLTracking2::TrackFromPoint(int start, CORVAPt* point, float weight, std::vector<CORVAPt*>& path,
                                      float& total)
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

void CORVAPLTracking2::TrackParts(std::vector<std::unique_ptr<TrackPart>>& parts, int startSlice)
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
        CollectStartPoints(Slice(slice), points, weights);
        Log(reverse ? "Tracking backward from %d with %d startpoints\n"
                    : "Tracking forward from %d with %d startpoints\n",
            slice, static_cast<int>(points.size()));
        for (size_t p = 0; p < points.size(); ++p) {
            m_vLevels.clear();
            m_vLevels.resize(static_cast<size_t>(n));
            ResetCandidateTags();
            std::vector<CORVAPt*> path;
            float total = 0.0f;
            if (TrackFromPoint(slice, points[p], weights[p], path, total))
                parts.push_back(MakeTrackPart(path, startSlice >= 0 && startIndex == 0 ? -total : total, reverse,
                                              reportedSlice, n));
            m_vBridgePoints.clear();
        }
    };
    for (size_t i = 0; i < starts.size(); ++i)
        trackStart(starts[i], i, false, starts[i]);
    ReverseSliceOrder();
    Log("***Reverse direction***\n");
    for (size_t i = 0; i < starts.size(); ++i)
        trackStart(n - starts[i] - 1, i, true, starts[i]);
    ReverseSliceOrder();
    m_vLevels.clear();
}

void CORVAPLTracking2::ClearPartsAtStart(std::vector<std::unique_ptr<TrackPart>>& parts, int s) const
{
    std::vector<std::unique_ptr<TrackPart>> kept;
    for (auto& part : parts) {
        if (std::signbit(part->weight)) {
            part->weight = -part->weight + 10000.0f;
            kept.push_back(std::move(part));
        } else if (!Covers(*part, s)) {
            kept.push_back(std::move(part));
        }
    }
    parts = std::move(kept);
}

void CORVAPLTracking2::ConnectParts(std::vector<std::unique_ptr<TrackPart>>& parts) const
{
    ConnectTrackParts(parts, NumSlices());
}

void CORVAPLTracking2::ProfileXAtHeight(const CObjPtCloud* profile, float e, float& x, float& z)
{
    x = 0.0f;
    z = 0.0f;
    if (profile == nullptr || profile->m_vPoints.empty())
        return;
    const std::vector<CORVAPt>& P = profile->m_vPoints;
    for (size_t i = 1; i < P.size(); ++i) {
        const CORVAPt& previous = P[i - 1];
        const CORVAPt& current = P[i];
        if (previous.y > e && e >= current.y) {
            x = previous.x + (current.x - previous.x) * (previous.y - e) / (previous.y - current.y);
            z = current.z;
            return;
        }
    }
    x = P.front().x;
    for (const CORVAPt& p : P)
        x = std::max(x, p.x);
    z = P.back().z;
}

void CORVAPLTracking2::FillGap(TrackPart& part)
{
    const int n = NumSlices();
    const int count = n - part.length;
    if (count > 0 && !part.points.empty()) {
        const float a = part.points.back().y;
        const float b = part.points.front().y;
        for (int i = 1; i <= count; ++i) {
            const float e = a + (b - a) * static_cast<float>(i) / static_cast<float>(count + 1);
            CORVAPt p;
            ProfileXAtHeight(Slice(part.endSlice + i).ProfileCloud.get(), e, p.x, p.z);
            p.y = e;
            part.points.push_back(p);
        }
    }
    Log("Filled from %d to %d\n", (part.endSlice + 1) % n, (part.endSlice + std::max(count, 0)) % n);
    part.length = n;
}

void CORVAPLTracking2::PublishParts(const std::vector<std::unique_ptr<TrackPart>>& parts)
{
    PublishTrackParts(m_pApp, parts, NumSlices(), [this](int slice, const float*& rotation, const float*& translation) {
        const CORVAPLSlice& s = Slice(slice);
        rotation = s.SliceRotation;
        translation = s.SliceTranslation;
    });
}

void CORVAPLTracking2::PreparePass2(std::vector<std::unique_ptr<TrackPart>>& parts)
{
    const int n = NumSlices();
    for (int i = 0; i < n; ++i) {
        CORVAPLSlice& slice = (*m_pSlices)[static_cast<size_t>(i)];
        if (!slice.CandidateCloud)
            slice.CandidateCloud = std::make_unique<CObjPtCloud>();
        slice.CandidateCloud->Clear();
        slice.CandidateLabels.clear();
        for (const CORVAPt& p : CollectPartPoints(parts, i, n)) {
            slice.CandidateCloud->AddPoint(p);
            slice.CandidateLabels.push_back(9);
        }
    }
    parts.clear();
}

int CORVAPLTracking2::BestPartIndex(const std::vector<std::unique_ptr<TrackPart>>& parts, bool completeOnly) const
{
    const int n = NumSlices();
    int best = -1;
    for (size_t i = 0; i < parts.size(); ++i) {
        const TrackPart& part = *parts[i];
        if ((completeOnly ? part.length != n : part.length > n) || !(part.weight > -1.0f))
            continue;
        if (best < 0 || part.weight > parts[static_cast<size_t>(best)]->weight)
            best = static_cast<int>(i);
    }
    return best;
}

void CORVAPLTracking2::WritePart(const TrackPart& part)
{
    for (int k = 0; k < part.length && k < static_cast<int>(part.points.size()); ++k)
        Slice(part.startSlice + k).TrackedPoint = part.points[static_cast<size_t>(k)];
    if (part.reverse)
        Log("***Best PL starts at %d (reverse), weight: %.3f\n", part.startSlice, part.weight);
    else
        Log("***Best PL starts at %d, weight: %.3f\n", part.startSlice, part.weight);
}

int CORVAPLTracking2::TrackPrepLine(std::vector<CORVAPLSlice>& slices, float upperHeight, float lowerHeight,
                                    int startSlice)
{
    m_pSlices = &slices;
    m_fUpperHeight = upperHeight;
    m_fLowerHeight = lowerHeight;
    const int n = NumSlices();
    // The closing step needs two points.
    if (n < 2)
        return -1;
    std::vector<std::unique_ptr<TrackPart>> parts;

    SetPassParameters(1);
    TrackParts(parts, startSlice);
    Log("\nTracking pass 1:\n");
    LogParts(parts);
    if (startSlice >= 0) {
        ClearPartsAtStart(parts, startSlice);
        Log("\nParts cleared:\n");
        LogParts(parts);
    }
    if (const int complete = BestPartIndex(parts, true); complete >= 0) {
        WritePart(*parts[static_cast<size_t>(complete)]);
        return 0;
    }
    ConnectParts(parts);
    std::vector<std::unique_ptr<TrackPart>> kept;
    for (auto& part : parts) {
        if (part->length < MinimumPartLength)
            continue;
        if (startSlice < 0 && m_fUpperHeight - part->points.front().y <= 0.5f &&
            m_fUpperHeight - part->points.back().y <= 0.5f)
            continue;
        kept.push_back(std::move(part));
    }
    parts = std::move(kept);
    Log("Pass1, connected and filtered:\n");
    LogParts(parts);
    PublishParts(parts);
    PreparePass2(parts);

    SetPassParameters(2);
    TrackParts(parts, startSlice);
    Log("\nTracking pass 2:\n");
    LogParts(parts);
    if (startSlice >= 0) {
        ClearPartsAtStart(parts, startSlice);
        Log("\nParts cleared:\n");
        LogParts(parts);
    }
    if (const int complete = BestPartIndex(parts, true); complete >= 0) {
        WritePart(*parts[static_cast<size_t>(complete)]);
        return 0;
    }
    ConnectParts(parts);
    Log("Pass2, connected:\n");
    LogParts(parts);
    const int best = BestPartIndex(parts, false);
    if (best < 0 || parts[static_cast<size_t>(best)]->length < MinimumFinalLength)
        return -1;
    TrackPart& part = *parts[static_cast<size_t>(best)];
    FillGap(part);
    WritePart(part);
    return 0;
}
