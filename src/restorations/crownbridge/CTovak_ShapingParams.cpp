// Moving ring points along their rings: arc-length fractions, their circular
// smoothing, spacing transfer, phase alignment and the blend of the last
// rings' spacing. A fraction is the arc length from point 0 over the closed
// length, in [0, 1).

#include <algorithm>
#include <cmath>

#include "objects/CObjTriMesh.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "restorations/crownbridge/CTovak_Shaping.h"
#include "restorations/crownbridge/CTovak_ShapingVec.h"

using namespace tovak_shaping;

namespace {

// Sub-spacing shifts tried by the phase alignment.
constexpr int Phases = 10;
// Rings at most that the last ring's spacing is blended into.
constexpr int BlendedRings = 10;

// N + 1 cumulative fractions (the last 1) of a closed ring.
std::vector<double> CumulativeFractions(const CTovak_Shaping::CRing& ring)
{
    const int n = ring.GetNumPoints();
    std::vector<double> t(static_cast<size_t>(n) + 1, 0.0);
    // The modulo adds the closing link from point n - 1 back to point 0. A square with sides of 1
    // gives 0, 0.25, 0.5, 0.75, 1.
    for (int k = 1; k <= n; ++k)
        t[static_cast<size_t>(k)] = t[static_cast<size_t>(k) - 1] +
                                    std::sqrt(static_cast<double>(Distance2(ring.Point(k - 1), ring.Point(k % n))));
    const double total = t[static_cast<size_t>(n)];
    for (double& v : t)
        v = total > 0.0 ? v / total : 0.0;
    // Set exactly, so that the last interval ends at 1 despite rounding, and also when all points
    // coincide and the total is 0.
    t[static_cast<size_t>(n)] = 1.0;
    return t;
}

// The ring's points at the fractions, positions and normals interpolated.
void TakeAtFractions(CTovak_Shaping::CRing& ring, const std::vector<float>& fractions, bool project)
{
    CORVAPtCloudFunc func;
    CObjPtCloud taken;
    std::vector<int> segments;
    func.ResampleClosedPolylineAtFractions(ring.m_Points, taken, fractions, segments);
    // Flags and tangents are not resampled and stay with their index, so a result of another size
    // would no longer fit them. The ring is then left as it was.
    if (taken.GetNumPoints() != ring.GetNumPoints())
        return;
    ring.m_Points.DeleteSearchGrids();
    ring.m_Points.m_vPoints = std::move(taken.m_vPoints);
    // Interpolated points lie on the straight links between ring points and can be off the
    // surface.
    if (project)
        for (int i = 0; i < ring.GetNumPoints(); ++i)
            ring.ProjectPointOntoMesh(ring.Point(i));
}

}   // namespace

// Drops the closing 1, leaving one value per point with point 0 at 0.
void CTovak_Shaping::CRing::GetArcLengthFractions(std::vector<float>& fractions) const
{
    const std::vector<double> t = CumulativeFractions(*this);
    const int n = GetNumPoints();
    fractions.assign(static_cast<size_t>(n), 0.0f);
    for (int k = 1; k < n; ++k)
        fractions[static_cast<size_t>(k)] = static_cast<float>(t[static_cast<size_t>(k)]);
}

// Circular moving average over 2 * halfWidth + 1 neighbours. The values must ascend around the
// ring with at most one drop at the seam, and the window must stay below one turn. A halfWidth of
// 0 only fits the size to the ring.
void CTovak_Shaping::CRing::SmoothFractions(std::vector<float>& fractions, int iterations, int halfWidth) const
{
    const int n = GetNumPoints();
    fractions.resize(static_cast<size_t>(n), 0.0f);
    if (n == 0 || halfWidth <= 0)
        return;
    std::vector<float> old;
    for (int it = 0; it < iterations; ++it) {
        // Each pass reads the previous pass only, so the result does not depend on where the loop
        // starts.
        old = fractions;
        for (int i = 0; i < n; ++i) {
            const float f0 = old[static_cast<size_t>(Wrap(i - halfWidth, n))];
            double sum = f0;
            for (int j = i - halfWidth + 1; j <= i + halfWidth; ++j) {
                const float f = old[static_cast<size_t>(Wrap(j, n))];
                // Values below the window's first one lie past the seam and are lifted by a full
                // turn. For 0, 0.25, 0.5, 0.75 with halfWidth 1, point 0 averages 0.75, 1 and 1.25
                // to 1, which wraps to 0; without the lift it would get 0.33.
                sum += f < f0 ? f + 1.0 : f;
            }
            double mean = sum / (2 * halfWidth + 1);
            if (mean >= 1.0)
                mean -= 1.0;
            fractions[static_cast<size_t>(i)] = static_cast<float>(mean);
        }
    }
}

// Sends each fraction of the reference through this ring's own index-to-fraction curve. An evenly
// spaced ring thus takes over the reference's spacing, and an evenly spaced reference changes
// nothing before the smoothing. Rings of different size are left alone.
void CTovak_Shaping::CRing::AdoptSpacing(const CRing& reference)
{
    const int n = GetNumPoints();
    if (n == 0 || reference.GetNumPoints() != n)
        return;
    const std::vector<double> tS = CumulativeFractions(reference);
    const std::vector<double> tR = CumulativeFractions(*this);
    std::vector<float> f(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        // The fraction read as a fractional index: with n = 4 and 0.375, u is 1.5 and v lies
        // halfway between tR[1] and tR[2].
        const double u = n * tS[static_cast<size_t>(i)];
        int j = static_cast<int>(u);
        if (j < 0 || j >= n)
            j = 0;
        const double v = tR[static_cast<size_t>(j)] +
                         (tR[static_cast<size_t>(j) + 1] - tR[static_cast<size_t>(j)]) * (u - j);
        f[static_cast<size_t>(i)] = static_cast<float>(std::clamp(v, 0.0, 1.0));
    }
    // A quarter of the ring to each side, so 21 values for n = 40. Below 4 points the half width
    // is 0 and nothing is smoothed.
    SmoothFractions(f, 1, static_cast<int>(n * 0.25));
    TakeAtFractions(*this, f, true);
}

// Respaces the ring evenly at ten shifts and keeps the one whose links from the reference points
// are closest to perpendicular to the reference's tangents. Own uneven spacing is lost, and the
// points are not projected onto the mesh here.
void CTovak_Shaping::CRing::AlignPhase(const CRing& reference)
{
    const int n = GetNumPoints();
    if (n == 0 || reference.GetNumPoints() != n)
        return;
    // The tangents are recomputed on a copy because the reference is const.
    CRing s(reference);
    s.ComputeTangents(0, 3);
    CORVAPtCloudFunc func;
    std::vector<float> fractions(static_cast<size_t>(n));
    std::vector<int> segments;
    CObjPtCloud best;
    double bestError = 0.0;
    for (int k = 0; k < Phases; ++k) {
        // For n = 100 the points are 0.01 apart and the shifts run from 0 to 0.009. They stay
        // below one spacing, so the largest fraction is 0.999 and no point passes the seam.
        for (int j = 0; j < n; ++j)
            fractions[static_cast<size_t>(j)] = static_cast<float>(j) / n + static_cast<float>(k) / (Phases * n);
        CObjPtCloud taken;
        func.ResampleClosedPolylineAtFractions(m_Points, taken, fractions, segments);
        if (taken.GetNumPoints() != n)
            continue;
        double error = 0.0;
        for (int j = 0; j < n; ++j) {
            float link[3], sp[3], tp[3];
            Pos(s.Point(j), sp);
            Pos(taken.m_vPoints[static_cast<size_t>(j)], tp);
            Sub3(tp, sp, link);
            Normalise(link);
            const float angle = m_pMathCore->AngleBetweenVectors(link, s.Tangent(j));
            const double e = angle - M_PI / 2.0;
            error += e * e;
        }
        // The strict comparison keeps the smaller shift on a tie. If no shift gave n points, best
        // stays empty and the ring is unchanged.
        if (best.GetNumPoints() == 0 || error < bestError) {
            best.m_vPoints = std::move(taken.m_vPoints);
            bestError = error;
        }
    }
    if (best.GetNumPoints() == n) {
        m_Points.DeleteSearchGrids();
        m_Points.m_vPoints = std::move(best.m_vPoints);
    }
}

// Leads the spacing of the rings before the last one gradually over to that of the last. With 2 or
// 3 rings c is 1 and the loop is empty, so 0 is returned with nothing changed.
int CTovak_Shaping::BlendLastRingParameters(std::vector<CRing>& rings)
{
    const int K = static_cast<int>(rings.size());
    if (K < 2)
        return -1;
    const int c = std::min(K / 2, BlendedRings);
    CRing& last = rings.back();
    const int n = last.GetNumPoints();
    std::vector<float> T;
    // Taken once, in the last ring's original numbering. That ring may be renumbered only in the
    // final pass, or T and g would no longer match its points.
    last.GetArcLengthFractions(T);
    for (int i = K - c; i <= K - 2; ++i) {
        CRing& ring = rings[static_cast<size_t>(i)];
        if (ring.GetNumPoints() != n || n == 0)
            continue;
        // The last ring may start elsewhere, so its point nearest to this ring's point 0 becomes
        // the common start.
        int g = 0;
        float nearest = 0.0f;
        for (int k = 0; k < n; ++k) {
            const float d = Distance2(last.Point(k), ring.Point(0));
            if (k == 0 || d < nearest) {
                nearest = d;
                g = k;
            }
        }
        // T read from g onwards and measured from there. With T = 0, 0.1, 0.5, 0.8 and g = 2 the
        // result is 0, 0.3, 0.5, 0.6: ascending again and starting at 0, as F does.
        std::vector<float> rebased(static_cast<size_t>(n));
        for (int k = g; k < n; ++k)
            rebased[static_cast<size_t>(k - g)] = T[static_cast<size_t>(k)] - T[static_cast<size_t>(g)];
        for (int k = 0; k < g; ++k)
            rebased[static_cast<size_t>(n - g + k)] = T[static_cast<size_t>(k)] + 1.0f - T[static_cast<size_t>(g)];
        std::vector<float> F;
        ring.GetArcLengthFractions(F);
        // Quadratic weight of the last ring's spacing. For K = 30, c is 10 and w rises from 0.01
        // at ring 20 to 0.81 at ring 28; the last ring itself would have 1.
        const float w = std::pow(static_cast<float>(c + i - K + 1) / static_cast<float>(c), 2.0f);
        std::vector<float> blended(static_cast<size_t>(n));
        for (int k = 0; k < n; ++k)
            blended[static_cast<size_t>(k)] = w * rebased[static_cast<size_t>(k)] +
                                              (1.0f - w) * F[static_cast<size_t>(k)];
        TakeAtFractions(ring, blended, true);
        // Finally the last ring is renumbered to start at g, with flags and tangents moved along,
        // so that its indices line up with the ring before it. This is left out if that ring was
        // skipped for its size.
        if (i == K - 2) {
            const CRing kept(last);
            for (int k = 0; k < n; ++k) {
                const int from = (g + k) % n;
                last.Point(k) = kept.Point(from);
                last.m_vFlags[static_cast<size_t>(k)] = kept.m_vFlags[static_cast<size_t>(from)];
                Copy3(kept.Tangent(from), &last.m_vTangents[3 * static_cast<size_t>(k)]);
            }
            last.m_Points.DeleteSearchGrids();
        }
    }
    return 0;
}
