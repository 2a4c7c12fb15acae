// The guide polyline of the section analyses: its storage, the distance of
// every loaded point to it, the distance limit and the resampling into
// equally spaced samples with the local guide direction.

#include <cmath>

#include "fitting/CFeatureCore.h"

namespace {

// Holds the guide as a polyline and derives from it the distances, the limit and the samples that
// the section analyses use. SetGuidePolyline stores the points and their total length;
// MeasureDistanceToGuide then gives each loaded point its distance and keeps the largest, which
// SetDistanceLimitPercent scales. SampleGuidePolyline divides the stored length, so both it and
// the measuring need the guide set first. The geometry runs in single precision on a copy of the
// guide's nodes.
float LengthF(const float a[3], const float b[3])
{
    const float d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

// The guide's points rounded to single precision, in order.
std::vector<std::array<float, 3>> GuidePoints(const FeaturePolyline* guide)
{
    std::vector<std::array<float, 3>> out;
    if (!guide)
        return out;
    out.reserve(guide->count);
    for (const FeaturePolylineNode* p = guide->first; p; p = p->next)
        out.push_back({static_cast<float>(p->rec[0]), static_cast<float>(p->rec[1]), static_cast<float>(p->rec[2])});
    return out;
}

}   // namespace

// Only nulls the list pointers and frees nothing, so lists that still exist must go through
// ClearSectionLists first.
void CFeatureCore::ResetSectionState()
{
    m_fDistanceLimit = 0.0f;
    m_fLargestGuideDistance = 0.0f;
    m_fGuideLength = 0.0f;
    m_pGuide = nullptr;
    m_pSamples = nullptr;
    m_pSections = nullptr;
    m_pFirstFlank = nullptr;
    m_pSecondFlank = nullptr;
    m_pTheoreticalEdge = nullptr;
}

void CFeatureCore::ClearSectionLists()
{
    ClearPolylineList(&m_pGuide);
    ClearPolylineList(&m_pSamples);
    ClearPolylineList(&m_pSections);
    ClearPolylineList(&m_pFirstFlank);
    ClearPolylineList(&m_pSecondFlank);
    ClearPolylineList(&m_pTheoreticalEdge);
    m_pGuide = m_pSamples = m_pSections = nullptr;
    m_pFirstFlank = m_pSecondFlank = m_pTheoreticalEdge = nullptr;
}

void CFeatureCore::SetGuidePolyline(float* const* points, int count)
{
    if (m_pGuide)
        RemovePolyline(&m_pGuide, 1);
    // The length is summed segment by segment in point order, the same way SampleGuidePolyline
    // walks it; null points or fewer than two give 0.
    float length = 0.0f;
    for (int i = 0; points && i + 1 < count; ++i)
        length += LengthF(points[i], points[i + 1]);
    m_fGuideLength = length;
    AddPolyline(&m_pGuide);
    for (int i = 0; points && i < count; ++i) {
        double rec[RecordSize] = {};
        for (int k = 0; k < 3; ++k)
            rec[k] = points[i][k];
        AppendPolylinePoint(m_pGuide, 1, rec);
    }
}

void CFeatureCore::MeasureDistanceToGuide()
{
    const std::vector<std::array<float, 3>> g = GuidePoints(m_pGuide);
    m_fLargestGuideDistance = 0.0f;
    for (int i = 0; i < m_nPoints; ++i) {
        FeaturePoint& p = m_Points[static_cast<std::size_t>(i)];
        const float q[3] = {static_cast<float>(p.pos[0]), static_cast<float>(p.pos[1]), static_cast<float>(p.pos[2])};
        // Without a guide every point is at distance 0.
        float best = 0.0f;
        if (g.size() == 1) {
            best = LengthF(q, g[0].data());
        } else {
            // The nearest place on the whole guide is the smallest of the distances to its
            // segments, each taken as a bounded piece and not as an endless line.
            for (std::size_t j = 0; j + 1 < g.size(); ++j) {
                const float* a = g[j].data();
                const float* b = g[j + 1].data();
                const float e[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
                const float ee = e[0] * e[0] + e[1] * e[1] + e[2] * e[2];
                // Position of the foot point along the segment, 0 at a and 1 at b. With a =
                // (0,0,0), b = (4,0,0) and q = (7,4,0), t is 1.75, so the foot becomes b and the
                // distance 5. Two equal guide points would divide by zero, hence t = 0.
                const float t = ee > 0.0f ? ((q[0] - a[0]) * e[0] + (q[1] - a[1]) * e[1] + (q[2] - a[2]) * e[2]) / ee
                                          : 0.0f;
                float f[3];
                for (int k = 0; k < 3; ++k)
                    f[k] = t <= 0.0f ? a[k] : t >= 1.0f ? b[k] : a[k] + t * e[k];
                const float d = LengthF(q, f);
                // The first segment must seed best, because its starting value 0 would beat every
                // real distance.
                if (j == 0 || d < best)
                    best = d;
            }
        }
        p.value[2] = best;
        if (i == 0 || best > m_fLargestGuideDistance)
            m_fLargestGuideDistance = best;
    }
}

void CFeatureCore::SetDistanceLimitPercent(int percent)
{
    // Needs the largest distance from MeasureDistanceToGuide: 25 percent of 8 gives 2. The cast
    // comes before the division, which in integers would drop the fraction.
    m_fDistanceLimit = static_cast<float>(percent) / 100.0f * m_fLargestGuideDistance;
}

void CFeatureCore::SampleGuidePolyline(int count)
{
    if (m_pSamples)
        RemovePolyline(&m_pSamples, 1);
    AddPolyline(&m_pSamples);
    if (count < 1)
        return;
    const std::vector<std::array<float, 3>> g = GuidePoints(m_pGuide);
    if (g.size() < 2)
        return;
    // Samples lie only inside the guide, not at its ends: length 8 with count 3 gives parts of 2
    // and samples at 2, 4 and 6.
    const float part = m_fGuideLength / static_cast<float>(count + 1);
    std::size_t j = 0;
    float e = LengthF(g[0].data(), g[1].data());
    float sigma = e;
    for (int i = 1; i <= count; ++i) {
        const float a = part * static_cast<float>(i);
        // sigma is the guide length up to the end of segment j. As a only grows, j never has to go
        // back; the size check keeps j + 1 valid when rounding leaves sigma just below a.
        while (sigma < a && j + 2 < g.size()) {
            ++j;
            e = LengthF(g[j].data(), g[j + 1].data());
            sigma += e;
        }
        const float* from = g[j].data();
        const float* to = g[j + 1].data();
        double rec[RecordSize] = {};
        // A guide of zero length puts every sample on its end, without a
        // direction.
        const float back = e > 0.0f ? (sigma - a) / e : 0.0f;
        for (int k = 0; k < 3; ++k) {
            rec[k] = static_cast<double>(to[k] - back * (to[k] - from[k]));
            rec[3 + k] = e > 0.0f ? static_cast<double>((to[k] - from[k]) / e) : 0.0;
        }
        AppendPolylinePoint(m_pSamples, 1, rec);
    }
}
