// Connection and closing of the preparation line's parts: the slice distances
// on the ring of slices, the plain and steep connection passes and joins, the
// closings of a part on itself and the seam test.
//
// In a join, a is the part that is extended and b the part whose points move
// into it; b is left empty. Every tolerance is a multiple of the slice arc
// y * 2pi / n at a profile point.

#include <algorithm>
#include <cmath>

#include "core/CORVAMonitor.h"
#include "objects/CKP_Point.h"
#include "registration/matchlib/CKP_PointCloud.h"
#include "registration/matchlib/CKP_SliceData.h"

namespace {

constexpr float kTwoPi = 6.2831855f;

int32_t Count(const PrepLinePart* part) { return static_cast<int32_t>(part->m_Points.size()); }

// The part's last slice, start + count - 1, not reduced.
int32_t LastSlice(const PrepLinePart* part) { return part->m_iStartSlice + Count(part) - 1; }

void DropBack(PrepLinePart* part, int32_t count)
{
    for (int32_t i = 0; i < count && !part->m_Points.empty(); ++i) {
        part->m_Points.pop_back();
        part->m_Indices.pop_back();
    }
}

void Append(PrepLinePart* to, const PrepLinePart* from, int32_t first)
{
    for (int32_t i = first; i < Count(from); ++i) {
        to->m_Points.push_back(from->m_Points[static_cast<size_t>(i)]);
        to->m_Indices.push_back(from->m_Indices[static_cast<size_t>(i)]);
    }
}

void Empty(PrepLinePart* part)
{
    part->m_Points.clear();
    part->m_Indices.clear();
}

}   // namespace

// ---- distances on the ring of slices ----

int32_t CKP_SliceData::SliceDistance(int32_t a, int32_t b) const
{
    const int32_t n = static_cast<int32_t>(m_Slices.size());
    if (n == 0)
        return 0;
    a = ((a % n) + n) % n;
    b = ((b % n) + n) % n;
    const int32_t d = b - a;
    return std::min({std::abs(d), std::abs(d - n), std::abs(d + n)});
}

int32_t CKP_SliceData::SignedSliceDistance(int32_t a, int32_t b) const
{
    const int32_t n = static_cast<int32_t>(m_Slices.size());
    if (n == 0)
        return 0;
    const int32_t d = SliceDistance(a, b);
    const int32_t ar = ((a % n) + n) % n;
    const int32_t br = ((b % n) + n) % n;
    return (ar + d) % n == br ? d : -d;
}

int32_t CKP_SliceData::ForwardSliceDistance(int32_t a, int32_t b) const
{
    const int32_t n = static_cast<int32_t>(m_Slices.size());
    if (n == 0)
        return 0;
    a = ((a % n) + n) % n;
    b = ((b % n) + n) % n;
    return ((b - a) % n + n) % n;
}

bool CKP_SliceData::IsSliceInRange(int32_t first, int32_t last, int32_t s) const
{
    const int32_t n = static_cast<int32_t>(m_Slices.size());
    if (n == 0)
        return false;
    s = ((s % n) + n) % n;
    if (last >= n && s < first)
        s += n;
    return first <= s && s <= last;
}

int32_t CKP_SliceData::MinForwardDistance(int32_t a, int32_t b, int32_t c) const
{
    return std::min(ForwardSliceDistance(c, a), ForwardSliceDistance(b, c));
}

// ---- the whole stage ----

PrepLinePart* CKP_SliceData::ConnectParts(std::vector<PrepLinePart*>& parts, float overlongFactor, int32_t maxGap,
                                          float joinFactor, int32_t window)
{
    const int32_t n = static_cast<int32_t>(m_Slices.size());
    const auto closeParts = [&]() {
        for (PrepLinePart* part : parts) {
            if (Count(part) > n)
                CloseOverlongPart(part, maxGap, overlongFactor, window);
            if (Count(part) < n && Count(part) >= n - maxGap)
                CloseShortPart(part, maxGap, joinFactor, window);
        }
    };

    ConnectPartsPass(parts, maxGap, joinFactor, window);
    closeParts();
    int32_t chosen = FindClosedPart(parts);
    if (chosen < 0) {
        ConnectPartsSteepPass(parts, maxGap, joinFactor, window);
        closeParts();
        chosen = FindClosedPart(parts);
        if (chosen < 0)
            return nullptr;
    }
    PrepLinePart* part = parts[static_cast<size_t>(chosen)];
    CloseSeam(part, maxGap, joinFactor, window);
    if (IsClosureGapAcceptable(part, 10.0f))
        return part;
    if (m_pMonitor)
        m_pMonitor->Log("\n*** Big Gap in PL\n\n");
    return nullptr;
}

// ---- connection passes ----

namespace {

// Every ordered pair of distinct parts keyed by the squared distance from the
// end of k to the start of l; pairs with an empty part get emptyKey.
std::vector<CKP_SliceData::PartPair> FormPairs(const CKP_MathCore& math, const std::vector<PrepLinePart*>& parts,
                                               float emptyKey)
{
    std::vector<CKP_SliceData::PartPair> pairs;
    const int32_t m = static_cast<int32_t>(parts.size());
    for (int32_t k = 0; k < m; ++k) {
        for (int32_t l = 0; l < m; ++l) {
            if (k == l)
                continue;
            const PrepLinePart* a = parts[static_cast<size_t>(k)];
            const PrepLinePart* b = parts[static_cast<size_t>(l)];
            CKP_SliceData::PartPair pair;
            pair.k = k;
            pair.l = l;
            pair.key = (a->m_Points.empty() || b->m_Points.empty())
                           ? emptyKey
                           : math.SquaredDistance(a->m_Points.back(), b->m_Points.front());
            pairs.push_back(pair);
        }
    }
    return pairs;
}

// The largest key among the pairs of non-empty parts (0 when there is none).
float LargestKey(const CKP_MathCore& math, const std::vector<PrepLinePart*>& parts)
{
    float largest = 0.0f;
    for (const PrepLinePart* a : parts) {
        for (const PrepLinePart* b : parts) {
            if (a == b || a->m_Points.empty() || b->m_Points.empty())
                continue;
            largest = std::max(largest, math.SquaredDistance(a->m_Points.back(), b->m_Points.front()));
        }
    }
    return largest;
}

// One walk of a pass over the sorted pairs: numbers the two parts of a pair
// and joins them; true as soon as a join changed a part's point count.
template <typename Join>
bool WalkPairs(const std::vector<PrepLinePart*>& parts, const std::vector<CKP_SliceData::PartPair>& pairs, Join join)
{
    for (const CKP_SliceData::PartPair& pair : pairs) {
        PrepLinePart* a = parts[static_cast<size_t>(pair.k)];
        PrepLinePart* b = parts[static_cast<size_t>(pair.l)];
        a->m_iPartNo = pair.k;
        b->m_iPartNo = pair.l;
        const size_t countA = a->m_Points.size();
        const size_t countB = b->m_Points.size();
        join(a, b);
        if (a->m_Points.size() != countA || b->m_Points.size() != countB)
            return true;
    }
    return false;
}

void RemoveEmptyParts(const CKP_SliceData& data, std::vector<PrepLinePart*>& parts)
{
    for (auto it = parts.begin(); it != parts.end();) {
        if ((*it)->m_Points.empty()) {
            data.DestroyPart(*it);
            it = parts.erase(it);
        } else {
            ++it;
        }
    }
}

}   // namespace

void CKP_SliceData::ConnectPartsPass(std::vector<PrepLinePart*>& parts, int32_t maxGap, float joinFactor,
                                     int32_t window)
{
    const auto join = [&](PrepLinePart* a, PrepLinePart* b) { ConnectPair(a, b, maxGap, joinFactor, window); };
    for (;;) {
        std::vector<PartPair> pairs = FormPairs(m_KPMath, parts, LargestKey(m_KPMath, parts) + 1.0f);
        SortPairs(pairs);
        const bool changed = WalkPairs(parts, pairs, join);
        RemoveEmptyParts(*this, parts);
        if (!changed)
            return;
    }
}

// The largest key is taken once; emptied parts stay (skipped by the joins)
// until a whole walk changes nothing.
void CKP_SliceData::ConnectPartsSteepPass(std::vector<PrepLinePart*>& parts, int32_t maxGap, float joinFactor,
                                          int32_t window)
{
    const auto join = [&](PrepLinePart* a, PrepLinePart* b) { ConnectPairSteep(a, b, maxGap, joinFactor, window); };
    const float emptyKey = LargestKey(m_KPMath, parts) + 1.0f;
    for (;;) {
        std::vector<PartPair> pairs = FormPairs(m_KPMath, parts, emptyKey);
        SortPairs(pairs);
        if (!WalkPairs(parts, pairs, join))
            break;
    }
    RemoveEmptyParts(*this, parts);
}

// ---- joins of two parts ----

namespace {

// Step 2 of a pair join, the same for both kinds: false when nothing is to be
// done (an empty part, one part inside the other, a part already closed).
bool PairMayJoin(const CKP_SliceData& data, const PrepLinePart* a, const PrepLinePart* b, int32_t n)
{
    if (a->m_Points.empty() || b->m_Points.empty())
        return false;
    const int32_t firstA = a->m_iStartSlice;
    const int32_t lastA = LastSlice(a);
    const int32_t firstB = b->m_iStartSlice;
    const int32_t lastB = LastSlice(b);
    if (data.IsSliceInRange(firstA, lastA, firstB) && data.IsSliceInRange(firstA, lastA, lastB) &&
        !data.IsSliceInRange(firstB, lastB, lastA + 1))
        return false;
    if (data.IsSliceInRange(firstB, lastB, firstA) && data.IsSliceInRange(firstB, lastB, lastA) &&
        !data.IsSliceInRange(firstA, lastA, lastB + 1))
        return false;
    return Count(a) != n && Count(b) != n;
}

}   // namespace

void CKP_SliceData::ConnectPair(PrepLinePart* a, PrepLinePart* b, int32_t maxGap, float joinFactor, int32_t window)
{
    const int32_t n = static_cast<int32_t>(m_Slices.size());
    if (!PairMayJoin(*this, a, b, n))
        return;
    if (IsSliceInRange(a->m_iStartSlice, LastSlice(a), b->m_iStartSlice)) {
        int32_t dropped = 0;
        ConnectOverlapping(a, b, joinFactor, maxGap, window, dropped);
    }
    const int32_t d = SliceDistance(LastSlice(a), b->m_iStartSlice);
    if (d >= 1 && d <= maxGap)
        ConnectNonOverlapping(a, b, maxGap, joinFactor, window);
}

void CKP_SliceData::ConnectPairSteep(PrepLinePart* a, PrepLinePart* b, int32_t maxGap, float joinFactor, int32_t window)
{
    const int32_t n = static_cast<int32_t>(m_Slices.size());
    if (!PairMayJoin(*this, a, b, n))
        return;
    if (IsSliceInRange(a->m_iStartSlice, LastSlice(a), b->m_iStartSlice)) {
        int32_t dropped = 0;
        ConnectSteepOverlapping(a, b, joinFactor, maxGap, window, dropped);
    }
    const int32_t d = SliceDistance(LastSlice(a), b->m_iStartSlice);
    if (d >= 1 && d <= maxGap)
        ConnectSteepNonOverlapping(a, b, maxGap, window);
}

namespace {

// The candidate entries of a join: a's entries firstA .. lastA, b's entries
// firstB .. lastB.
struct CandidateRange {
    int32_t firstA, lastA, firstB, lastB;
};

// The candidates of an overlapping join with `overlap` slices of overlap.
CandidateRange OverlapRange(const PrepLinePart* a, const PrepLinePart* b, int32_t window, int32_t overlap)
{
    return {std::max(0, Count(a) - window - overlap - 1), Count(a) - 1, 0, std::min(Count(b) - 1, window + overlap)};
}

// The candidates of a non-overlapping join: a's last and b's first window + 1.
CandidateRange EndRange(const PrepLinePart* a, const PrepLinePart* b, int32_t window)
{
    return {std::max(0, Count(a) - window - 1), Count(a) - 1, 0, std::min(Count(b) - 1, window)};
}

const CKP_Point* At(const PrepLinePart* part, int32_t i) { return part->m_Points[static_cast<size_t>(i)]; }

float Arc(const CKP_Point* point, int32_t n) { return point->y * kTwoPi / static_cast<float>(n); }

// The pair (a's entry, b's entry) of the range whose slices lie at most maxGap
// apart, that passes `test` and has the smallest |dx|, the first found among
// equals (a's entry ascending, then b's); false when none qualifies.
template <typename Test>
bool ChoosePair(const CKP_SliceData& data, const PrepLinePart* a, const PrepLinePart* b, const CandidateRange& range,
                int32_t maxGap, Test test, int32_t& bestA, int32_t& bestB)
{
    bool found = false;
    float best = 0.0f;
    for (int32_t j = range.firstA; j <= range.lastA; ++j) {
        for (int32_t k = range.firstB; k <= range.lastB; ++k) {
            if (data.SliceDistance(a->m_iStartSlice + j, b->m_iStartSlice + k) > maxGap || !test(j, k))
                continue;
            const float dx = std::fabs(At(a, j)->x - At(b, k)->x);
            if (!found || dx < best) {
                found = true;
                best = dx;
                bestA = j;
                bestB = k;
            }
        }
    }
    return found;
}

// The plain test: |dx| below 2 * factor slice arcs at a's point.
bool PlainPairQualifies(const PrepLinePart* a, const PrepLinePart* b, int32_t j, int32_t k, float factor, int32_t n)
{
    return std::fabs(At(a, j)->x - At(b, k)->x) < 2.0f * factor * Arc(At(a, j), n);
}

// The steep tests at a's entry i and b's entry j: the axial slopes over two
// slices at a's end (e) and b's start (h), in slice arcs at a's point. An
// overlapping join needs one steep end and, when b's point lies above a's,
// one of the two direction conditions; a non-overlapping one needs both ends
// steep and both conditions.
bool SteepPairQualifies(const PrepLinePart* a, const PrepLinePart* b, int32_t i, int32_t j, int32_t n, bool overlapping)
{
    if (i < 2 || Count(b) < j + 3)
        return false;
    const float arc = Arc(At(a, i), n);
    const float ax = At(a, i)->x;
    const float bx = At(b, j)->x;
    const float e = (ax - At(a, i - 2)->x) / (2.0f * arc);
    const float h = (bx - At(b, j + 2)->x) / (2.0f * arc);
    if (overlapping) {
        if (std::fabs(e) < 0.5f && std::fabs(h) < 0.5f)
            return false;
    } else if (!(std::fabs(e) >= 0.5f && std::fabs(h) >= 0.5f)) {
        return false;
    }
    if (!(std::fabs(ax - bx) <= 25.0f * arc))
        return false;
    if (bx > ax)
        return overlapping ? (e > 0.0f || h < 0.0f) : (e > 0.0f && h < 0.0f);
    return e < 0.0f && h > 0.0f;
}

void LogJoin(CORVAMonitor* monitor, const char* kind, const PrepLinePart* a, const PrepLinePart* b)
{
    if (monitor)
        monitor->LogFormat("Connected %s parts %i(%i - %i) with %i(%i - %i) ", kind, a->m_iPartNo, a->m_iStartSlice,
                           LastSlice(a), b->m_iPartNo, b->m_iStartSlice, LastSlice(b));
}

void LogJoined(CORVAMonitor* monitor, const PrepLinePart* a)
{
    if (monitor)
        monitor->LogFormat("to new part with %i pts\n", Count(a));
}

// The end of an overlapping join at a's entry j and b's entry k: a ends at
// j's slice, or at k's slice when that lies at or before it; the slices
// between are filled, b's point and its remaining entries follow, b is
// emptied. Returns the number of entries dropped from a's end.
int32_t JoinOverlapping(CKP_SliceData& data, PrepLinePart* a, PrepLinePart* b, int32_t j, int32_t k)
{
    const int32_t lastA = LastSlice(a);
    const int32_t sA = a->m_iStartSlice + j;
    const int32_t v = b->m_iStartSlice + k;
    const CKP_Point* p = At(a, j);
    CKP_Point* q = b->m_Points[static_cast<size_t>(k)];
    const int32_t dropped = std::max(data.SignedSliceDistance(v, lastA), data.SignedSliceDistance(sA, lastA));
    DropBack(a, dropped);
    const int32_t c = data.SignedSliceDistance(sA + 1, v);
    if (c >= 1)
        data.FillGap(a->m_Points, a->m_Indices, p, q, sA + 1, c);
    if (c >= 0) {
        a->m_Points.push_back(q);
        a->m_Indices.push_back(b->m_Indices[static_cast<size_t>(k)]);
    }
    Append(a, b, k + 1);
    Empty(b);
    return dropped;
}

// The end of a non-overlapping join at a's entry j and b's entry i: a's
// entries after j dropped, the slices up to b's point filled, b's entries
// from i appended, b emptied.
void JoinNonOverlapping(CKP_SliceData& data, PrepLinePart* a, PrepLinePart* b, int32_t j, int32_t i)
{
    const int32_t sA = a->m_iStartSlice + j;
    const CKP_Point* p = At(a, j);
    const CKP_Point* q = At(b, i);
    DropBack(a, Count(a) - 1 - j);
    const int32_t w = data.SignedSliceDistance(sA + 1, b->m_iStartSlice + i);
    if (w >= 1)
        data.FillGap(a->m_Points, a->m_Indices, p, q, sA + 1, w);
    Append(a, b, i);
    Empty(b);
}

}   // namespace

bool CKP_SliceData::ConnectOverlapping(PrepLinePart* a, PrepLinePart* b, float factor, int32_t maxGap, int32_t window,
                                       int32_t& dropped)
{
    const int32_t n = static_cast<int32_t>(m_Slices.size());
    if (Count(a) == n || Count(b) == n || Count(a) < 3 || Count(b) < 3)
        return false;
    const int32_t overlap = SliceDistance(LastSlice(a), b->m_iStartSlice);
    const auto test = [&](int32_t j, int32_t k) { return PlainPairQualifies(a, b, j, k, factor, n); };
    int32_t j = 0;
    int32_t k = 0;
    if (!ChoosePair(*this, a, b, OverlapRange(a, b, window, overlap), maxGap, test, j, k))
        return false;
    LogJoin(m_pMonitor, "overlapping", a, b);
    dropped = JoinOverlapping(*this, a, b, j, k);
    LogJoined(m_pMonitor, a);
    return true;
}

bool CKP_SliceData::ConnectSteepOverlapping(PrepLinePart* a, PrepLinePart* b, float /*factor*/, int32_t maxGap,
                                            int32_t window, int32_t& dropped)
{
    const int32_t n = static_cast<int32_t>(m_Slices.size());
    if (Count(a) == n || Count(b) == n || Count(a) < 3 || Count(b) < 3)
        return false;
    const int32_t overlap = SliceDistance(LastSlice(a), b->m_iStartSlice);
    if (overlap > 5)
        return false;
    const auto test = [&](int32_t i, int32_t j) { return SteepPairQualifies(a, b, i, j, n, true); };
    int32_t i = 0;
    int32_t j = 0;
    if (!ChoosePair(*this, a, b, OverlapRange(a, b, window, overlap), maxGap, test, i, j))
        return false;
    LogJoin(m_pMonitor, "steep overlapping", a, b);
    dropped = JoinOverlapping(*this, a, b, i, j);
    LogJoined(m_pMonitor, a);
    return true;
}

bool CKP_SliceData::ConnectNonOverlapping(PrepLinePart* a, PrepLinePart* b, int32_t maxGap, float factor,
                                          int32_t window)
{
    const int32_t n = static_cast<int32_t>(m_Slices.size());
    if (Count(a) < 3 || Count(b) < 3 || ForwardSliceDistance(LastSlice(a), b->m_iStartSlice) > maxGap)
        return false;
    const auto test = [&](int32_t j, int32_t i) { return PlainPairQualifies(a, b, j, i, factor, n); };
    int32_t j = 0;
    int32_t i = 0;
    if (!ChoosePair(*this, a, b, EndRange(a, b, window), maxGap, test, j, i))
        return false;
    LogJoin(m_pMonitor, "non-overlapping", a, b);
    JoinNonOverlapping(*this, a, b, j, i);
    LogJoined(m_pMonitor, a);
    return true;
}

bool CKP_SliceData::ConnectSteepNonOverlapping(PrepLinePart* a, PrepLinePart* b, int32_t maxGap, int32_t window)
{
    const int32_t n = static_cast<int32_t>(m_Slices.size());
    const auto test = [&](int32_t j, int32_t i) { return SteepPairQualifies(a, b, j, i, n, false); };
    int32_t j = 0;
    int32_t i = 0;
    if (a->m_Points.empty() || b->m_Points.empty() ||
        !ChoosePair(*this, a, b, EndRange(a, b, window), maxGap, test, j, i))
        return false;
    LogJoin(m_pMonitor, "steep non-overlapping", a, b);
    JoinNonOverlapping(*this, a, b, j, i);
    LogJoined(m_pMonitor, a);
    return true;
}

// ---- closings of one part ----

void CKP_SliceData::CloseOverlongPart(PrepLinePart* part, int32_t maxGap, float factor, int32_t window)
{
    const int32_t n = static_cast<int32_t>(m_Slices.size());
    PrepLinePart copy;
    CopyPart(part, &copy);
    int32_t dropped = 0;
    if (!ConnectOverlapping(part, &copy, factor, maxGap, window, dropped) &&
        !ConnectSteepOverlapping(part, &copy, factor, maxGap, window, dropped))
        return;
    DropBack(part, dropped);
    while (Count(part) > n) {
        part->m_Points.pop_front();
        part->m_Indices.pop_front();
        part->m_iStartSlice = (part->m_iStartSlice + 1) % n;
    }
}

void CKP_SliceData::CloseShortPart(PrepLinePart* part, int32_t maxGap, float factor, int32_t window)
{
    const int32_t n = static_cast<int32_t>(m_Slices.size());
    PrepLinePart copy;
    CopyPart(part, &copy);
    if (!ConnectNonOverlapping(part, &copy, maxGap, factor, window))
        ConnectSteepNonOverlapping(part, &copy, maxGap, window);
    if (Count(part) >= n) {
        if (m_pMonitor)
            m_pMonitor->LogFormat("Closed to short Prepline %i\n", part->m_iPartNo);
        DropBack(part, Count(part) - n);
    }
}

void CKP_SliceData::CloseSeam(PrepLinePart* part, int32_t maxGap, float factor, int32_t window)
{
    const int32_t n = static_cast<int32_t>(m_Slices.size());
    PrepLinePart copy;
    CopyPart(part, &copy);
    ConnectNonOverlapping(part, &copy, maxGap, factor, window);
    for (int32_t i = 0; i <= window && n + i < Count(part); ++i) {
        part->m_Points[static_cast<size_t>(i)] = part->m_Points[static_cast<size_t>(n + i)];
        part->m_Indices[static_cast<size_t>(i)] = part->m_Indices[static_cast<size_t>(n + i)];
    }
    DropBack(part, Count(part) - n);
}

// ---- choice of the closed part and the seam test ----

int32_t CKP_SliceData::FindClosedPart(const std::vector<PrepLinePart*>& parts)
{
    const int32_t n = static_cast<int32_t>(m_Slices.size());
    int32_t chosen = -1;
    float best = 0.0f;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (Count(parts[i]) != n)
            continue;
        float sum = 0.0f;
        for (const CKP_Point* p : parts[i]->m_Points)
            sum += p->x;
        if (chosen < 0 || sum < best) {
            chosen = static_cast<int32_t>(i);
            best = sum;
        }
    }
    if (chosen < 0 && m_pMonitor)
        m_pMonitor->Log("\n*** No closed PL\n\n");
    return chosen;
}

bool CKP_SliceData::IsClosureGapAcceptable(const PrepLinePart* part, float factor) const
{
    const int32_t n = static_cast<int32_t>(m_Slices.size());
    const CKP_PointCloud* profile = m_Slices.at(static_cast<size_t>(part->m_iStartSlice))->m_pProfile;
    const float r = profile->GetPointObject(part->m_Indices.front())->y;
    const float arc = r * kTwoPi / static_cast<float>(n);
    const CKP_Point* first = part->m_Points.front();
    const CKP_Point* last = part->m_Points.back();
    if (std::fabs(first->x - last->x) <= factor * arc)
        return true;
    const float a = (first->x - part->m_Points.at(2)->x) / (2.0f * arc);
    const float b = (last->x - part->m_Points.at(static_cast<size_t>(n - 3))->x) / (2.0f * arc);
    if (!(std::fabs(a) >= 0.5f && std::fabs(b) >= 0.5f))
        return false;
    if (last->x > first->x)
        return a > 0.0f && b < 0.0f;
    return a < 0.0f && b > 0.0f;
}

// ---- gap filling ----

void CKP_SliceData::FillGap(std::deque<CKP_Point*>& points, std::deque<int32_t>& indices, const CKP_Point* p,
                            const CKP_Point* q, int32_t f, int32_t c)
{
    const int32_t n = static_cast<int32_t>(m_Slices.size());
    const float dx = (q->x - p->x) / static_cast<float>(c);
    const float dy = (q->y - p->y) / static_cast<float>(c);
    float x = p->x;
    float y = p->y;
    for (int32_t i = 0; i < c; ++i) {
        x += dx;
        y += dy;
        int32_t index = -1;
        CKP_Point* nearest = FindNearestProfilePoint(((f + i) % n + n) % n, x, y, index);
        points.push_back(nearest);
        indices.push_back(index);
    }
}

// ---- sorting of the pairs ----

void CKP_SliceData::SortPairs(std::vector<PartPair>& pairs) const
{
    std::stable_sort(pairs.begin(), pairs.end(), [](const PartPair& a, const PartPair& b) { return a.key < b.key; });
}

int32_t CKP_SliceData::PartitionPairs(std::vector<PartPair>& pairs, int32_t lo, int32_t hi) const
{
    const PartPair pivot = pairs.at(static_cast<size_t>(hi));
    int32_t store = lo;
    for (int32_t i = lo; i < hi; ++i) {
        if (PairKeyNotGreater(pairs[static_cast<size_t>(i)], pivot)) {
            std::swap(pairs[static_cast<size_t>(i)], pairs[static_cast<size_t>(store)]);
            ++store;
        }
    }
    std::swap(pairs[static_cast<size_t>(store)], pairs[static_cast<size_t>(hi)]);
    return store;
}

bool CKP_SliceData::PairKeyNotGreater(const PartPair& a, const PartPair& b) const
{
    return m_KPMath.IsNotGreater(a.key, b.key);
}

void CKP_SliceData::DestroyPart(PrepLinePart* part) const { delete part; }
