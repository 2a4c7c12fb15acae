/*
 * Tracks one height curve around a ring of slices, picking one candidate point per slice, in up to
 * two passes. TrackEquator drives everything: it binds the caller's slices, tracks parts through
 * their candidates and stops as soon as one part covers the whole ring. Otherwise the connected
 * parts of pass 1 become the candidates of pass 2, which searches with wider limits. The overrides
 * for slice access and scoring read the bound slices and the current pass parameters, so both must
 * be set before tracking starts. The result is written into the TrackPoint of the slices.
 */
#include "analysis/curves/CORVATrackEquator.h"

#include <algorithm>
#include <cmath>

#include "objects/CObjPtCloud.h"
#include "prepline/detection/PLTrackerSupport.h"

CORVATrackEquator::CORVATrackEquator() { m_nStartCount = 8; }
CORVATrackEquator::~CORVATrackEquator() = default;

// Indices go through RingElement instead of straight into the vector, so WritePart can pass
// startSlice + k unreduced. The slices must be bound; only SliceCount tolerates a null pointer.
CORVAPLInlaySlice& CORVATrackEquator::EquatorSlice(int index) const { return RingElement(*m_pEquatorSlices, index); }

int CORVATrackEquator::SliceCount() const { return m_pEquatorSlices ? static_cast<int>(m_pEquatorSlices->size()) : 0; }

const CObjPtCloud* CORVATrackEquator::SliceProfile(int index) const { return EquatorSlice(index).Polyline.get(); }

CObjPtCloud* CORVATrackEquator::SliceCandidates(int index) const { return EquatorSlice(index).Candidates.get(); }

const std::vector<int32_t>* CORVATrackEquator::SliceCandidateKinds(int index) const
{
    return &EquatorSlice(index).CandidateKinds;
}

// Mirrors only the candidates and their kinds, which have to move together because they are
// parallel arrays. Polyline, rotation, translation and TrackPoint stay at their index, and a
// second call restores the order.
void CORVATrackEquator::ReverseSliceOrder()
{
    const int n = NumSlices();
    for (int i = 0; i < n / 2; ++i) {
        CORVAPLInlaySlice& a = (*m_pEquatorSlices)[static_cast<size_t>(i)];
        CORVAPLInlaySlice& b = (*m_pEquatorSlices)[static_cast<size_t>(n - 1 - i)];
        std::swap(a.Candidates, b.Candidates);
        std::swap(a.CandidateKinds, b.CandidateKinds);
    }
}

// The graph search measures closeness by heights only (the prediction's y)
// and steps onto candidates of kind 2 and more.
void CORVATrackEquator::SetPassParameters(int pass)
{
    // Pass 2 accepts larger height jumps and looks further ahead, as its candidates are only the
    // points of parts kept from pass 1.
    m_fMaxDistance = pass == 1 ? 0.6f : 1.5f;
    m_fDistanceScale = 0.5f;
    m_fExtrapolation = 0.5f;
    m_fClosenessWeight = 0.8f;
    m_nLookAhead = pass == 1 ? 3 : 25;
    m_nStartCount = pass == 1 ? 8 : 4;
    m_bPlanarDistance = false;
    m_bGapCandidatesOnly = false;
    m_nMinStepScore = 2;
}

// Falls quadratically from 10 at the predicted height to 0 at m_fDistanceScale: a difference of
// 0.25 gives t = 0.5 and a score of 7.5. In pass 2 a difference between 0.5 and 1.5 scores 0 but
// is still allowed; only beyond m_fMaxDistance does -1 forbid the step.
float CORVATrackEquator::StepScore(const CORVAPt& candidate, float height) const
{
    const float d = std::fabs(candidate.y - height);
    if (d > m_fMaxDistance)
        return -1.0f;
    const float t = std::min(1.0f, d / m_fDistanceScale);
    return 10.0f * (1.0f - t * t);
}

float CORVATrackEquator::ClosingScore(const std::vector<CORVAPt*>& points) const
{
    const size_t n = points.size();
    if (n < 2)
        return -1.0f;
    const float y0 = points[0]->y;
    const float ym = points[n - 2]->y;
    const float yl = points[n - 1]->y;
    // The first point is checked against the height extrapolated past the end: heights 1.0 and 1.2
    // at the end predict 1.3. One forbidden step among the three rejects the closure.
    const float s1 = StepScore(*points[0], yl + m_fExtrapolation * (yl - ym));
    const float s2 = StepScore(*points[1], y0);
    const float s3 = StepScore(*points[1], y0 + m_fExtrapolation * (y0 - yl));
    if (s1 < 0.0f || s2 < 0.0f || s3 < 0.0f)
        return -1.0f;
    return m_fClosenessWeight * (s1 - s2 + s3);
}

int CORVATrackEquator::BestPart(const std::vector<std::unique_ptr<TrackPart>>& parts, bool completeOnly) const
{
    const int n = NumSlices();
    int best = -1;
    for (size_t i = 0; i < parts.size(); ++i) {
        const TrackPart& part = *parts[i];
        // The negated comparison also drops a NaN weight. Without completeOnly, parts up to n
        // slices long qualify; equal weights keep the earlier part.
        if ((completeOnly ? part.length != n : part.length > n) || !(part.weight > -1.0f))
            continue;
        if (HeightExtent(part.points) > MaximumHeightSpan)
            continue;
        if (best < 0 || part.weight > parts[static_cast<size_t>(best)]->weight)
            best = static_cast<int>(i);
    }
    return best;
}

void CORVATrackEquator::PublishParts(const std::vector<std::unique_ptr<TrackPart>>& parts)
{
    PublishTrackParts(m_pApp, parts, NumSlices(), [this](int slice, const float*& rotation, const float*& translation) {
        const CORVAPLInlaySlice& s = EquatorSlice(slice);
        rotation = s.Rotation;
        translation = s.Translation;
    });
}

void CORVATrackEquator::PreparePass2(std::vector<std::unique_ptr<TrackPart>>& parts)
{
    const int n = NumSlices();
    for (int i = 0; i < n; ++i) {
        CORVAPLInlaySlice& slice = (*m_pEquatorSlices)[static_cast<size_t>(i)];
        if (!slice.Candidates)
            slice.Candidates = std::make_unique<CObjPtCloud>();
        // Overwrites the candidates in the caller's slices, so they stay replaced after tracking,
        // even when it fails.
        slice.Candidates->Clear();
        slice.CandidateKinds.clear();
        const std::vector<CORVAPt> points = CollectPartPoints(parts, i, n);
        size_t outermost = 0;
        for (size_t k = 0; k < points.size(); ++k) {
            slice.Candidates->AddPoint(points[k]);
            slice.CandidateKinds.push_back(2);
            if (points[k].x > points[outermost].x)
                outermost = k;
        }
        // A slice without part points has no kinds to index. Elsewhere the point with the largest
        // x, the first among equals, is raised from 2 to 5.
        if (!points.empty())
            slice.CandidateKinds[outermost] = 5;
    }
    parts.clear();
}

void CORVATrackEquator::WritePart(const TrackPart& part)
{
    for (int k = 0; k < part.length && k < static_cast<int>(part.points.size()); ++k)
        EquatorSlice(part.startSlice + k).TrackPoint = part.points[static_cast<size_t>(k)];
    if (part.reverse)
        Log("***Best equator starts at %d (reverse), weight: %.3f\n", part.startSlice, part.weight);
    else
        Log("***Best equator starts at %d, weight: %.3f\n", part.startSlice, part.weight);
}

int CORVATrackEquator::TrackEquator(std::vector<CORVAPLInlaySlice>& slices)
{
    // The pointer remains set after the return, so the vector must outlive later slice access.
    m_pEquatorSlices = &slices;
    const int n = NumSlices();
    // The closing step needs two points.
    if (n < 2)
        return -1;
    std::vector<std::unique_ptr<TrackPart>> parts;

    SetPassParameters(1);
    TrackParts(parts, -1);
    Log("\nTracking pass 1:\n");
    LogParts(parts);
    if (const int complete = BestPart(parts, true); complete >= 0) {
        WritePart(*parts[static_cast<size_t>(complete)]);
        return 0;
    }
    ConnectParts(parts);
    // Filtering follows connecting, so short parts that were joined into a long enough one
    // survive.
    std::erase_if(parts, [](const std::unique_ptr<TrackPart>& part) { return part->length < MinimumPartLength; });
    Log("Pass1, connected and filtered:\n");
    LogParts(parts);
    PublishParts(parts);
    PreparePass2(parts);

    SetPassParameters(2);
    TrackParts(parts, -1);
    Log("\nTracking pass 2:\n");
    LogParts(parts);
    if (const int complete = BestPart(parts, true); complete >= 0) {
        WritePart(*parts[static_cast<size_t>(complete)]);
        return 0;
    }
    ConnectParts(parts);
    Log("Pass2, connected:\n");
    LogParts(parts);
    const int best = BestPart(parts, false);
    if (best < 0 || parts[static_cast<size_t>(best)]->length < MinimumFinalLength)
        return -1;
    TrackPart& part = *parts[static_cast<size_t>(best)];
    // The part may still be shorter than the ring here, so the gap is filled before its points are
    // written.
    FillGap(part);
    WritePart(part);
    return 0;
}
