// The prep-line trackers of the slice data: seeds, the tracking of parts
// through the slices, the candidate choice and the publication of the line.
//
// Profile points are in the slice frame: x along the stump axis, y the
// distance from it. Tags during a tracker run: 0 free, 2 taken by a part.
// Every tolerance is a multiple of the slice arc y * 2pi / n.

#include "registration/matchlib/CKP_SliceData.h"

#include <algorithm>
#include <cmath>

#include "core/CORVAMonitor.h"
#include "objects/document/CORVAView.h"
#include "registration/matchlib/CKP_PointCloud.h"

namespace {

// 2pi in single precision, as the slicing uses it.
constexpr float kTwoPi = 6.2831855f;
constexpr int32_t kFree = 0;
constexpr int32_t kTaken = 2;

int32_t WrapSlice(int32_t s, int32_t n)
{
    // The C++ remainder takes the sign of the dividend, so a step back from slice 0 needs the
    // correction: with n = 72, -1 % 72 is -1 and becomes 71, while 73 becomes 1. n must not be 0.
    const int32_t r = s % n;
    return r < 0 ? r + n : r;
}

}   // namespace

CKP_SliceData::TrackerConstants CKP_SliceData::GetTrackerConstants(int tracker, int32_t n)
{
    TrackerConstants c;
    c.m_fWindowFactor = tracker == 2 ? 6.0f : 3.0f;
    // The cast truncates: with 72 slices trackers 1 and 2 get 3 weak choices, tracker 3 gets 7.
    // Below 20 slices the factor 0.05 gives 0, and ChooseCandidate then refuses m_Candidates2
    // altogether.
    c.m_iWeakChoiceLimit = static_cast<int32_t>(n * (tracker == 3 ? 0.1 : 0.05));
    // Truncated as well: 72 slices give a gap of 3 for tracker 2 and of 2 for the others.
    c.m_iLargestGap = static_cast<int32_t>(n / (tracker == 2 ? 20.0 : 30.0));
    c.m_fJoinFactor = tracker == 2 ? 2.0f : 1.5f;
    c.m_fOverlongFactor = 5.0f;
    c.m_iSearchWindow = 2;
    c.m_fSeedFactor = 2.0f;
    return c;
}

int CKP_SliceData::TrackPrepLine1(CKP_PointCloud* output) { return RunTracker(1, output); }

int CKP_SliceData::TrackPrepLine2(CKP_PointCloud* output) { return RunTracker(2, output); }

int CKP_SliceData::TrackPrepLine3(CKP_PointCloud* output) { return RunTracker(3, output); }

// Collects parts from seeds, connects them and publishes the resulting line. Returns 0 when
// ConnectParts delivers a closed part and -1 when trackers 1 or 2 get none. Tracker 3 falls back
// to the longest part and returns that part's point count, even if the part was too short to be
// used and output ends up empty.
int CKP_SliceData::RunTracker(int tracker, CKP_PointCloud* output)
{
    const int32_t n = TrackedSliceCount();
    ResetProfileTags();
    const TrackerConstants c = GetTrackerConstants(tracker, n);

    std::vector<PrepLinePart*> parts;
    int32_t seedSlice = 0, seedIndex = 0, prevIndex = 0, nextIndex = 0;
    // The loop ends because TrackPart tags at least the seed as taken, so each round leaves fewer
    // free candidates. A seed that cannot be continued still yields a part of one point.
    while (FindSeed(c.m_fSeedFactor, seedSlice, seedIndex, prevIndex, nextIndex)) {
        auto* part = new PrepLinePart;
        part->m_iStartSlice = seedSlice;
        part->m_iSeedSlice = seedSlice;
        part->m_iPrevIndex = prevIndex;
        part->m_iNextIndex = nextIndex;
        parts.push_back(part);
        TrackPart(part, seedIndex, c.m_fWindowFactor, c.m_iWeakChoiceLimit);
    }

    if (m_pMonitor) {
        m_pMonitor->LogFormat("***Tracker%i statistics\n", tracker);
        m_pMonitor->LogFormat("Found %i single prepline parts\n", static_cast<int>(parts.size()));
        m_pMonitor->Log("Parts before connecting:\n");
        for (size_t i = 0; i < parts.size(); ++i)
            m_pMonitor->LogFormat("Prepline part %i consists of %i points\n", static_cast<int>(i),
                                  static_cast<int>(parts[i]->m_Points.size()));
    }

    PrepLinePart* closed = ConnectParts(parts, c.m_fOverlongFactor, c.m_iLargestGap, c.m_fJoinFactor,
                                        c.m_iSearchWindow);

    int result = 0;
    PrepLinePart* chosen = closed;
    if (!closed) {
        if (tracker != 3) {
            for (PrepLinePart* part : parts)
                delete part;
            // This exit comes before the slices go through SliceToWorld and before output is
            // touched, so the caller finds the contents of output as they were.
            return -1;
        }
        int32_t longest = 0;
        chosen = SelectLongestPart(parts, longest);
        // The count is taken even when chosen is null, which happens when the longest part covers
        // too few slices.
        result = longest;
    }

    PrepLinePart linePart;
    if (chosen) {
        // Copying and smoothing come before the SliceToWorld calls below; the tracking and the
        // choice of the part above likewise rely on x and y in the slice frame.
        CopyPart(chosen, &linePart);
        SmoothPart(&linePart);
    }
    // Slices with at most one raw point have no profile.
    for (OneSlice* slice : m_Slices) {
        if (slice->m_pProfile)
            SliceToWorld(slice->m_pProfile, slice->m_Direction);
        if (slice->m_pRawPoints)
            SliceToWorld(slice->m_pRawPoints, slice->m_Direction);
    }
    if (chosen) {
        PublishPrepLine(&linePart);
        for (const CKP_Point* p : linePart.m_Points)
            output->AddPoint(p->x, p->y, p->z);
    } else if (output->OwnsPoints()) {
        // Emptied; the points of an owning cloud are freed with it.
        output->DeleteAllPoints();
    } else {
        output->Clear();
    }
    // Must stay last: ShowParts deletes the parts, so a pointer obtained from SelectLongestPart is
    // dangling afterwards. The result is already held in a local.
    ShowParts(output, parts);
    return result;
}

// Tags left by an earlier run would hide their points from FindSeed and ChooseCandidate, which
// accept free points only.
void CKP_SliceData::ResetProfileTags()
{
    for (OneSlice* slice : m_Slices) {
        if (!slice->m_pProfile)
            continue;
        for (int i = 0; i < slice->m_pProfile->GetNumPoints(); ++i)
            slice->m_pProfile->GetPointObject(i)->m_nTag = kFree;
    }
}

// Finds the first free candidate, in slice order, that has exactly one free candidate near its x
// in both neighbouring slices. That uniqueness gives TrackPart an unambiguous starting direction
// either way. The four outputs are written only on success.
bool CKP_SliceData::FindSeed(float seedFactor, int32_t& seedSlice, int32_t& seedIndex, int32_t& prevIndex,
                             int32_t& nextIndex)
{
    const int32_t n = TrackedSliceCount();
    for (int32_t s = 0; s < n; ++s) {
        for (const int32_t index : m_Slices[static_cast<size_t>(s)]->m_Candidates) {
            const CKP_Point* p = TrackedProfilePoint(s, index);
            if (p->m_nTag != kFree)
                continue;
            // With y = 10, 72 slices and a factor of 2 the tolerance is about 0.873 * 2 = 1.75. At
            // y = 0 it is 0, and since the comparison is strict such a candidate cannot become a
            // seed.
            const float tolerance = SliceArc(p) * seedFactor;
            int32_t before = -1, after = -1;
            if (CountCandidatesNear(WrapSlice(s - 1, n), p->x, tolerance, before) != 1)
                continue;
            if (CountCandidatesNear(WrapSlice(s + 1, n), p->x, tolerance, after) != 1)
                continue;
            seedSlice = s;
            seedIndex = index;
            prevIndex = before;
            nextIndex = after;
            return true;
        }
    }
    return false;
}

// Compares x alone and ignores y. index receives the last match, so it identifies the neighbour
// only when the count is 1; without a match it keeps the caller's value.
int32_t CKP_SliceData::CountCandidatesNear(int32_t slice, float x, float tolerance, int32_t& index)
{
    int32_t count = 0;
    for (const int32_t candidate : m_Slices.at(static_cast<size_t>(slice))->m_Candidates) {
        const CKP_Point* p = TrackedProfilePoint(slice, candidate);
        if (p->m_nTag == kFree && std::fabs(p->x - x) < tolerance) {
            ++count;
            index = candidate;
        }
    }
    return count;
}

// Grows the part from its seed, first forwards, then backwards, until no usable point follows.
// m_Points and m_Indices stay parallel, and entry i belongs to slice m_iStartSlice + i, wrapped;
// PublishPrepLine and ShowParts depend on this. A pass may go right round the stump and on into
// slices it has already visited, so a part can hold more than n points.
void CKP_SliceData::TrackPart(PrepLinePart* part, int32_t seedIndex, float windowFactor, int32_t weakChoiceLimit)
{
    const int32_t n = TrackedSliceCount();
    const int32_t s0 = part->m_iSeedSlice;
    // Reset once for the part, not for each pass: weak choices at the end of the forward pass
    // still count when the backward pass begins.
    m_iWeakChoices = 0;

    // One pass in direction `step` (+1 forward, -1 backward); `taken` holds the
    // points of this pass, the newest last.
    auto pass = [&](int32_t step, CKP_Point* neighbour, bool appendSeed) {
        std::vector<const CKP_Point*> taken;
        CKP_Point* p0 = TrackedProfilePoint(s0, seedIndex);
        int32_t index0 = seedIndex;
        float dx = 0.0f, dy = 0.0f;
        for (;;) {
            if (!taken.empty() || appendSeed) {
                if (step > 0) {
                    part->m_Points.push_back(p0);
                    part->m_Indices.push_back(index0);
                } else {
                    part->m_Points.push_front(p0);
                    part->m_Indices.push_front(index0);
                    // A point put in front shifts the part's first slice back by one; without this
                    // the indices would be assigned to the wrong slices. With a seed in slice 0 of
                    // 72, the first backward point moves the start to 71.
                    part->m_iStartSlice = WrapSlice(part->m_iStartSlice - 1, n);
                }
            }
            // Tagged before the search for the next point, so that a pass coming round to this
            // slice again cannot pick the same point.
            p0->m_nTag = kTaken;
            taken.push_back(p0);
            const size_t k = taken.size() - 1;   // points taken before p0
            // The slice follows from the number of points taken: from seed slice 10 of 72 the
            // forward pass looks in slice 11 after one point and is back in slice 10 after 72.
            const int32_t w = WrapSlice(s0 + step * static_cast<int32_t>(taken.size()), n);

            const CKP_Point* p1 = k >= 1 ? taken[k - 1] : neighbour;
            if (k == 0) {
                // With only the seed taken, the step comes from the neighbour on the side the pass
                // moves away from, so it already points in the direction of travel.
                dy = p0->y - p1->y;
                dx = p0->x - p1->x;
            } else if (k == 1) {
                // dy still holds the step into the seed, so this is the mean of the first two
                // steps: 0.4 followed by 0.2 gives 0.3.
                dy = ((p0->y - p1->y) + dy) / 2.0f;
                dx = ((p0->x - p1->x) + dx) / 2.0f;
            } else if (k == 2) {
                const CKP_Point* p2 = taken[k - 2];
                dy = (p0->y - p1->y) + (p2->y - p1->y) / 2.0f;
                dx = (p0->x - p1->x) + (p2->x - p1->x) / 2.0f;
            } else {
                const CKP_Point* p2 = taken[k - 2];
                const CKP_Point* p3 = taken[k - 3];
                dy = ((p0->y - p1->y) + (p2->y - p1->y) + (p3->y - p2->y)) / 3.0f;
                dx = ((p0->x - p1->x) + (p2->x - p1->x) + (p3->x - p2->x)) / 3.0f;
            }
            const float x0 = p0->x, y0 = p0->y;
            const float tolerance = SliceArc(p0) * windowFactor;

            int32_t index = -1;
            CKP_Point* next = ChooseCandidate(w, x0, y0, dx, dy, tolerance, index, weakChoiceLimit);
            if (!next) {
                // Bridge one or two slices without a candidate: the point of
                // slice w nearest to the position interpolated towards the
                // candidate found beyond it.
                int32_t beyond = -1;
                // The look-ahead uses the same step and tolerance as the search in w, and changes
                // m_iWeakChoices just like a real choice. The point found beyond is neither tagged
                // nor stored; it merely supplies the position for w. One slice ahead that is the
                // midpoint, two ahead a third of the way: x0 = 3 and d2 at 6 give 4.
                if (const CKP_Point* d = ChooseCandidate(WrapSlice(w + step, n), x0, y0, dx, dy, tolerance, beyond,
                                                         weakChoiceLimit))
                    next = FindNearestProfilePoint(w, (x0 + d->x) / 2.0f, (y0 + d->y) / 2.0f, index);
                else if (const CKP_Point* d2 = ChooseCandidate(WrapSlice(w + 2 * step, n), x0, y0, dx, dy, tolerance,
                                                               beyond, weakChoiceLimit))
                    next = FindNearestProfilePoint(w, (2.0f * x0 + d2->x) / 3.0f, (2.0f * y0 + d2->y) / 3.0f, index);
            }
            // ChooseCandidate returns free points only, so the tag test matters for a bridged
            // point, which is picked from the profile by position.
            if (!next || next->m_nTag == kTaken)
                return;
            p0 = next;
            index0 = index;
        }
    };

    pass(+1, TrackedProfilePoint(WrapSlice(s0 - 1, n), part->m_iPrevIndex), true);
    TrackedProfilePoint(s0, seedIndex)->m_nTag = kFree;
    // The backward pass starts from the seed again, now with the next slice's candidate as
    // neighbour. appendSeed is false because the forward pass has already stored the seed.
    pass(-1, TrackedProfilePoint(WrapSlice(s0 + 1, n), part->m_iNextIndex), false);
}

// Picks the continuation in one slice. Free points of m_Candidates inside the x window come first,
// and the one nearest to the predicted position wins in x and y. Only when there are none does
// m_Candidates2 get a turn, judged by x alone and limited in number. On null, index is left
// unchanged.
CKP_Point* CKP_SliceData::ChooseCandidate(int32_t slice, float x, float y, float dx, float dy, float tolerance,
                                          int32_t& index, int32_t weakChoiceLimit)
{
    const OneSlice* s = m_Slices.at(static_cast<size_t>(slice));
    // The window spans the current and the predicted x, widened on both sides: x = 10, dx = -0.5
    // and a tolerance of 2 give 7.5 to 12, both ends excluded.
    const float lo = std::min(x, x + dx) - tolerance;
    const float hi = std::max(x, x + dx) + tolerance;
    const float tx = x + dx, ty = y + dy;

    auto gather = [&](const std::vector<int32_t>& list) {
        std::vector<int32_t> inside;
        for (const int32_t candidate : list) {
            const CKP_Point* p = TrackedProfilePoint(slice, candidate);
            if (p->m_nTag == kFree && p->x > lo && p->x < hi)
                inside.push_back(candidate);
        }
        return inside;
    };

    const std::vector<int32_t> first = gather(s->m_Candidates);
    if (!first.empty()) {
        // A choice from m_Candidates ends the run of weak ones, so the limit applies to weak
        // choices in succession, not to their total over the part.
        m_iWeakChoices = 0;
        int32_t best = first[0];
        if (first.size() > 1) {
            // The address of x is passed as a coordinate pair, which relies on y following x
            // directly in CKP_Point.
            float bestDistance = m_KPMath.SquaredDistance2D(&TrackedProfilePoint(slice, best)->x, tx, ty);
            for (size_t i = 1; i < first.size(); ++i) {
                const float d = m_KPMath.SquaredDistance2D(&TrackedProfilePoint(slice, first[i])->x, tx, ty);
                if (d < bestDistance) {
                    bestDistance = d;
                    best = first[i];
                }
            }
        }
        index = best;
        return TrackedProfilePoint(slice, best);
    }

    const std::vector<int32_t> second = gather(s->m_Candidates2);
    // With a limit of 3, three weak choices in succession are granted and the fourth search
    // returns null, which makes TrackPart try its bridges or end the pass.
    if (second.empty() || m_iWeakChoices >= weakChoiceLimit)
        return nullptr;
    ++m_iWeakChoices;
    int32_t best = second[0];
    float bestDistance = std::fabs(TrackedProfilePoint(slice, best)->x - tx);
    for (size_t i = 1; i < second.size(); ++i) {
        const float d = std::fabs(TrackedProfilePoint(slice, second[i])->x - tx);
        if (d < bestDistance) {
            bestDistance = d;
            best = second[i];
        }
    }
    index = best;
    return TrackedProfilePoint(slice, best);
}

// Writes the profile index of each line point into its slice. Slices the part does not reach keep
// the m_iPrepLineIndex they had.
void CKP_SliceData::PublishPrepLine(const PrepLinePart* part)
{
    const int32_t n = TrackedSliceCount();
    // Capped at n so that an overlong part does not wrap round and overwrite the slices it began
    // with. With start 70 and n = 72, entry 3 goes to slice 1.
    const int32_t count = std::min(static_cast<int32_t>(part->m_Indices.size()), n);
    for (int32_t i = 0; i < count; ++i)
        m_Slices[static_cast<size_t>(WrapSlice(part->m_iStartSlice + i, n))]->m_iPrepLineIndex =
            part->m_Indices[static_cast<size_t>(i)];
}

// Logs and draws the parts, then deletes them and empties the vector. View and monitor are both
// optional, but the deletion happens either way, so callers must not use the parts afterwards.
void CKP_SliceData::ShowParts(CKP_PointCloud* output, std::vector<PrepLinePart*>& parts)
{
    const int32_t n = TrackedSliceCount();
    if (m_pView)
        m_pView->AddTemporaryKPCloud(*output, 1, 0xFFFFu);
    if (m_pMonitor)
        m_pMonitor->Log("Parts after connecting:\n");
    for (size_t i = 0; i < parts.size(); ++i) {
        const PrepLinePart* part = parts[i];
        const int32_t count = static_cast<int32_t>(part->m_Points.size());
        if (m_pMonitor)
            m_pMonitor->LogFormat("Prepline part %i consists of %i points\n", static_cast<int>(i),
                                  static_cast<int>(count));
        // An empty part has no front or back point to mark.
        if (!m_pView || count == 0)
            continue;
        for (int32_t j = 0; j + 1 < count; ++j) {
            const CKP_Point& p = *part->m_Points[static_cast<size_t>(j)];
            if (WrapSlice(j + part->m_iStartSlice, n) == part->m_iSeedSlice)
                m_pView->AddMarkerPointKP(p, 5.0f, 9);
            m_pView->AddMarkerLineKP(p, *part->m_Points[static_cast<size_t>(j + 1)], 2.0f, 7);
        }
        m_pView->AddMarkerPointKP(*part->m_Points.front(), 2.5f, 4);
        m_pView->AddMarkerPointKP(*part->m_Points.back(), 2.5f, 0);
    }
    if (m_pView) {
        for (const OneSlice* slice : m_Slices) {
            const CKP_PointCloud* profile = slice->m_pProfile;
            if (!profile)
                continue;
            for (int i = 0; i < profile->GetNumPoints(); ++i)
                m_pView->AddMarkerPointKP(*profile->GetPointObject(i), 1.0f, 11);
            for (const int32_t index : slice->m_Candidates2)
                m_pView->AddMarkerPointKP(*profile->GetPointObject(index), 3.0f, 6);
            for (const int32_t index : slice->m_Candidates)
                m_pView->AddMarkerPointKP(*profile->GetPointObject(index), 3.5f, 0);
        }
    }
    for (PrepLinePart* part : parts)
        delete part;
    parts.clear();
}

// Returns the part with the most points, the earlier one on a tie, after passing it on for closing
// if its size differs from n. count is the size before closing and is set even when null is
// returned.
PrepLinePart* CKP_SliceData::SelectLongestPart(std::vector<PrepLinePart*>& parts, int32_t& count)
{
    const int32_t n = TrackedSliceCount();
    PrepLinePart* longest = nullptr;
    count = 0;
    for (PrepLinePart* part : parts) {
        const int32_t size = static_cast<int32_t>(part->m_Points.size());
        if (!longest || size > count) {
            longest = part;
            count = size;
        }
    }
    // The part must cover more than half of the slices: with n = 72, 37 points are enough and 36
    // are not.
    if (!longest || count == 0 || count < n / 2 + 1)
        return nullptr;
    if (count > n)
        CloseOverlongPart(longest, 0, static_cast<float>(n), 0);
    else if (count < n)
        CloseShortPart(longest, n - count + 1, static_cast<float>(n), 0);
    return longest;
}

// Arc length that one slice spans at the point's distance from the axis: y = 10 with 72 slices
// gives about 0.873. Tolerances built on it therefore widen with the radius and narrow with finer
// slicing.
float CKP_SliceData::SliceArc(const CKP_Point* point) const
{
    return point->y * kTwoPi / static_cast<float>(TrackedSliceCount());
}

// Mirrors p through q, which continues the step from p to q by the same amount: p = (1, 2) and q =
// (3, 5) give (5, 8).
void CKP_SliceData::ReflectPoint(const CKP_Point* p, const CKP_Point* q, float& x, float& y) const
{
    x = 2.0f * q->x - p->x;
    y = 2.0f * q->y - p->y;
}

// The two lists are parallel, entry i of values belonging to candidate i; surplus entries of the
// longer list are ignored. Equal distances keep the earlier candidate. Empty lists give 0, which
// the caller cannot tell from a stored 0.
float CKP_SliceData::NearestCandidateValue(const std::vector<CKP_Point*>& candidates, const std::vector<float>& values,
                                           float x, float y) const
{
    float value = 0.0f;
    float best = 0.0f;
    const size_t count = std::min(candidates.size(), values.size());
    for (size_t i = 0; i < count; ++i) {
        const float d = m_KPMath.SquaredDistance2D(&candidates[i]->x, x, y);
        if (i == 0 || d < best) {
            best = d;
            value = values[i];
        }
    }
    return value;
}

// Same pairing, tie and empty rules as NearestCandidateValue, but y plays no part, so a candidate
// at a quite different radius can win.
float CKP_SliceData::NearestCandidateValueByX(const std::vector<CKP_Point*>& candidates,
                                              const std::vector<float>& values, float x) const
{
    float value = 0.0f;
    float best = 0.0f;
    const size_t count = std::min(candidates.size(), values.size());
    for (size_t i = 0; i < count; ++i) {
        const float d = std::fabs(candidates[i]->x - x);
        if (i == 0 || d < best) {
            best = d;
            value = values[i];
        }
    }
    return value;
}

// An out-of-range slice throws through at(). The slice must have a profile, since the pointer is
// not tested here; the callers above pass indices that come from the slice's own candidate lists.
CKP_Point* CKP_SliceData::TrackedProfilePoint(int32_t slice, int32_t index) const
{
    return m_Slices.at(static_cast<size_t>(slice))->m_pProfile->GetPointObject(index);
}
