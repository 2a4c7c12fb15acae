/*
 * Finds one line round the ring in up to two rounds of the same cycle: set the pass parameters,
 * track parts, favour those of a chosen start, take a complete part if there is one, else join the
 * parts. The first round's parts, once filtered and published, become the candidates of the
 * second, so the order of these steps is fixed. TrackedPoint is written here only through
 * WritePart, after a winner is known.
 */
#include "prepline/detection/CORVAPLTracking2.h"

#include <algorithm>
#include <cmath>

#include "objects/CObjPtCloud.h"

CORVAPLTracking2::CORVAPLTracking2() = default;
CORVAPLTracking2::~CORVAPLTracking2() = default;

void CORVAPLTracking2::SetPassParameters(int pass)
{
    m_fMaxDistance = 0.6f;
    m_fDistanceScale = 0.5f;
    m_fExtrapolation = 0.5f;
    m_fClosenessWeight = 0.8f;
    // Only the look-ahead differs between the passes; every value other than 1 gets the long one.
    m_nLookAhead = pass == 1 ? 3 : 15;
    m_nStartCount = 4;
    m_bPlanarDistance = true;
    m_bGapCandidatesOnly = false;
}

bool CORVAPLTracking2::Covers(const TrackPart& part, int s) const { return TrackPartCovers(part, s, NumSlices()); }

void CORVAPLTracking2::ClearPartsAtStart(std::vector<std::unique_ptr<TrackPart>>& parts, int s) const
{
    std::vector<std::unique_ptr<TrackPart>> kept;
    for (auto& part : parts) {
        // The sign is the mark of a part from the chosen start: -12.5 becomes 10012.5. signbit
        // also catches -0.0, which a test for less than zero would miss.
        if (std::signbit(part->weight)) {
            part->weight = -part->weight + 10000.0f;
            kept.push_back(std::move(part));
        } else if (!Covers(*part, s)) {
            kept.push_back(std::move(part));
        }
    }
    parts = std::move(kept);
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
    // Freed only now, since every slice's points are gathered from the whole set of parts.
    parts.clear();
}

int CORVAPLTracking2::BestPartIndex(const std::vector<std::unique_ptr<TrackPart>>& parts, bool completeOnly) const
{
    const int n = NumSlices();
    int best = -1;
    for (size_t i = 0; i < parts.size(); ++i) {
        const TrackPart& part = *parts[i];
        // The negated comparison also refuses a NaN weight. Of equal weights the earlier part
        // stays.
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
        // Has to run before BestPartIndex: a marked part still carrying, say, -12.5 would fail its
        // limit of -1.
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
        // Without a chosen start, a part goes when both its ends are at most 0.5 below the upper
        // height, or above it. With an upper height of 10, ends at 9.6 and 9.7 drop it, while 9.6
        // and 9.2 keep it.
        if (startSlice < 0 && m_fUpperHeight - part->points.front().y <= 0.5f &&
            m_fUpperHeight - part->points.back().y <= 0.5f)
            continue;
        kept.push_back(std::move(part));
    }
    parts = std::move(kept);
    Log("Pass1, connected and filtered:\n");
    LogParts(parts);
    // Must precede PreparePass2, which empties the list.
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
    // Only the heaviest part is measured; a longer, lighter one does not step in. As the part may
    // not exceed the ring, a ring of fewer than 134 slices ends here with -1.
    if (best < 0 || parts[static_cast<size_t>(best)]->length < MinimumFinalLength)
        return -1;
    TrackPart& part = *parts[static_cast<size_t>(best)];
    FillGap(part);
    WritePart(part);
    return 0;
}
