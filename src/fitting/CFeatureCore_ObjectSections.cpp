// The region-offset estimate (the size of the rounding at a quarter, half and
// three quarters of the guide) and the ordered cross-sections of an object at
// the guide samples.

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/CMathVector.h"
#include "core/CORVAPoint.h"
#include "fitting/CFeatureCore.h"
#include "objects/CCalcBSplineCurve.h"
#include "objects/CObjBSplineCurve.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjTriangCloud.h"
#include "objects/CSTLDuplexPoint.h"
#include "objects/CSTLDuplexTriangle.h"
#include "platform/Services.h"

namespace {

// Estimates the size of a rounding as a percentage of the largest guide distance, and builds the
// cross-sections of an object at the guide samples. The estimate takes three temporary sections,
// fits a curve to each, and lets FindCurveCrossings measure how far the curve reaches from its
// point nearest the sample. BuildObjectSections leaves its result in m_pSections, through a grid
// and chaining for points or directly from the corners of a triangle cloud. Both rely on the guide
// distances measured beforehand. The estimate replaces the stored guide samples with its own
// three, so other samples have to be made again after it.
constexpr int kMostPoolValues = 6;

void PointOf(const CObjPointCloud& cloud, int i, double out[3])
{
    const CORVAPoint* p = cloud.GetPoint(i);
    out[0] = p->x;
    out[1] = p->y;
    out[2] = p->z;
}

}   // namespace

int CFeatureCore::EstimateRegionOffset()
{
    orvena::platform::WaitCursor wait;
    const double s = GetEdgeAnalysisSpacing();
    const float nu = static_cast<float>(2.0 * s);
    // This is the limit that 100 percent would give, and it stays in force after the return.
    m_fDistanceLimit = m_fLargestGuideDistance;

    // Three samples at a quarter, half and three quarters of the guide: the
    // samples of three sections sit at the quarters of four equal parts.
    SampleGuidePolyline(3);

    SetEdgeAnalysisRadius(2.0 * nu, 0.0);
    BuildPointGrid(2);
    m_pSections = BuildSections(nu);
    ReleasePointGrid();
    ChainSections();

    std::vector<double> pool;
    pool.reserve(kMostPoolValues);
    const int sections = GetPolylineCount(m_pSections);
    // A section adds up to two values, so the loop goes on only while two more fit; three sections
    // fill the pool exactly.
    for (int j = 1; j <= sections && static_cast<int>(pool.size()) + 2 <= kMostPoolValues; ++j) {
        const FeaturePolyline* line = GetPolylineAt(m_pSections, j);
        // Sections with fewer than six points are passed over, as are those where a later step
        // fails; the remaining ones still decide the result.
        if (!line || line->count <= 5)
            continue;
        CObjPointCloud c2(0, 1);
        CObjBSplineCurve b2(0);
        if (!FitOrientedSection(*line, j, s, c2, b2))
            continue;
        const int n = c2.GetNumPoints();
        CMathVector params(n);
        if (c2.ComputeChordParameters(params) != 0)
            continue;
        double sample[3] = {}, dir[3] = {};
        GetSample(j, sample, dir);
        // Looks for the fitted point closest to the sample; its index k selects the curve
        // parameter and is also where the crossing search starts.
        int k = 0;
        double best = 0.0;
        for (int i = 0; i < n; ++i) {
            double p[3];
            PointOf(c2, i, p);
            const double d = Distance(p, sample);
            if (i == 0 || d < best) {
                best = d;
                k = i;
            }
        }
        const double t = params.GetData()[k];
        CMathVector centre(3), axis(3), point(3), tangent(3);
        double radius = 0.0;
        if (b2.GetCalculator().GetOsculatingCircle(t, centre, axis, radius) != 0)
            continue;
        b2.GetCalculator().EvaluatePointAndTangent(t, point, tangent);
        const double o[3] = {centre.GetData()[0], centre.GetData()[1], centre.GetData()[2]};
        const double d[3] = {tangent.GetData()[0], tangent.GetData()[1], tangent.GetData()[2]};
        double values[2] = {0.0, 0.0};
        // The line runs through the centre of the osculating circle, parallel to the tangent. On a
        // circle of radius 1 it meets the curve a quarter turn to either side, at squared distance
        // 2 from the start point.
        const int found = FindCurveCrossings(c2, k, o, d, values);
        for (int v = 0; v < found; ++v)
            pool.push_back(values[v]);
    }

    int percent = 0;
    if (!pool.empty() && m_fLargestGuideDistance > 0.0f) {
        SortValues(pool.data(), static_cast<int>(pool.size()));
        // The middle entry keeps a single odd section from deciding the result; for six values it
        // is index 3. The values are still squared, which does not change their order.
        const double value = pool[pool.size() / 2];
        // With a value of 2 and a largest distance of 5, the root 1.414 gives 28.28, so 28 is
        // returned. An empty pool or a largest distance of 0 leaves the percentage at 0.
        percent = static_cast<int>(std::floor(std::sqrt(value) * 100.0 / m_fLargestGuideDistance));
    }
    ClearPolylineList(&m_pSections);
    m_pSections = nullptr;
    // Every loaded point leaves with tag 0, so marks set before this call do not survive it.
    for (int i = 0; i < m_nPoints; ++i)
        m_Points[static_cast<std::size_t>(i)].tag = 0;
    return percent;
}

// Searches the curve's segments from start towards both ends and takes the first crossing on each
// side. The return value tells how many entries of out are filled, from the front: a hit on the
// backward side alone lies in out[0].
int CFeatureCore::FindCurveCrossings(const CObjPointCloud& curve, int start, const double o[3], const double t[3],
                                     double out[2])
{
    const int n = curve.GetNumPoints();
    if (start < 0 || start >= n)
        return 0;
    double pk[3];
    PointOf(curve, start, pk);
    // The crossing of the line o + lambda t with the segment a -> b, as the
    // squared distance from p_k to the midpoint of their closest approach.
    auto cross = [&](const double a[3], const double b[3], double& value) {
        const double e[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        double w1[3], w2[3], w3[3];
        Cross(t, e, w1);
        Cross(t, w1, w2);
        Cross(e, w1, w3);
        const double ao[3] = {a[0] - o[0], a[1] - o[1], a[2] - o[2]};
        const double mu = -Dot(ao, w2) / Dot(e, w2);
        // Written as a negated range test so that a NaN is rejected too. That happens when the
        // segment is parallel to the line: the cross products vanish and mu becomes 0 / 0.
        if (!(mu >= 0.0 && mu <= 1.0))
            return false;
        const double lambda = Dot(ao, w3) / Dot(t, w3);
        double M[3];
        // In space the two lines may pass each other without touching, so the midpoint between
        // their closest points stands for the crossing; if they do meet, it is the crossing
        // itself.
        for (int k = 0; k < 3; ++k)
            M[k] = ((a[k] + mu * e[k]) + (o[k] + lambda * t[k])) / 2.0;
        if (!std::isfinite(M[0]) || !std::isfinite(M[1]) || !std::isfinite(M[2]))
            return false;
        const double dm[3] = {pk[0] - M[0], pk[1] - M[1], pk[2] - M[2]};
        value = Dot(dm, dm);
        return true;
    };
    int found = 0;
    for (int i = start; i < n - 1; ++i) {
        double a[3], b[3];
        PointOf(curve, i, a);
        PointOf(curve, i + 1, b);
        if (cross(a, b, out[found])) {
            ++found;
            break;
        }
    }
    for (int i = start; i >= 1; --i) {
        double a[3], b[3];
        PointOf(curve, i - 1, a);
        PointOf(curve, i, b);
        if (cross(a, b, out[found])) {
            ++found;
            break;
        }
    }
    return found;
}

void CFeatureCore::BuildObjectSections(CORVAObject* object, float neighbourhood)
{
    orvena::platform::WaitCursor wait;
    // A triangle cloud needs neither grid nor neighbourhood. Any other object, and a null pointer
    // as well, takes the path over the loaded points.
    if (auto* triangles = dynamic_cast<CObjTriangCloud*>(object)) {
        ClearPolylineList(&m_pSections);
        m_pSections = BuildTriangleSections(*triangles);
        return;
    }
    const double s = GetEdgeAnalysisSpacing();
    SetEdgeAnalysisRadius(2.0 * neighbourhood, 0.0);
    BuildPointGrid(2);
    m_pSections = BuildSections(neighbourhood);
    ReleasePointGrid();
    FeaturePolyline* chains = nullptr;
    const int sections = GetPolylineCount(m_pSections);
    for (int i = 1; i <= sections; ++i) {
        // Sections of one or two points are not chained and so do not reach the result.
        if (GetPolylinePointCount(m_pSections, i) <= 2)
            continue;
        // The cell grid serves one section at a time and is released before the next is built.
        BuildSectionCellGrid(i, static_cast<float>(2.0 * s));
        if (!m_SectionCellList.empty())
            ChainSection(&chains, i, static_cast<float>(5.0 * s));
        FreeSectionCellGrid();
    }
    // The raw sections are read by the chaining up to here, so they can be cleared only after the
    // loop; m_pSections then takes over the chained list.
    ClearPolylineList(&m_pSections);
    m_pSections = chains;
}

FeaturePolyline* CFeatureCore::BuildTriangleSections(const CObjTriangCloud& triangles)
{
    FeaturePolyline* list = nullptr;
    const int samples = GetSampleCount();
    const int points = triangles.GetNumPoints();
    // Squared, because it is compared with squared distances; this spares a root per point.
    const float bound = m_fLargestGuideDistance * m_fLargestGuideDistance;
    int nearest = -1;
    for (int i = 1; i <= samples; ++i) {
        // Each sample gets its polyline even if no corners follow, so polyline i always belongs to
        // sample i and the append below finds its number.
        AddPolyline(&list);
        double P[3] = {}, T[3] = {};
        GetSample(i, P, T);
        const float Pf[3] = {static_cast<float>(P[0]), static_cast<float>(P[1]), static_cast<float>(P[2])};
        float best = bound;
        for (int k = 0; k < points; ++k) {
            const CSTLDuplexPoint* p = triangles.GetPoint(k);
            const float d[3] = {p->x - Pf[0], p->y - Pf[1], p->z - Pf[2]};
            const float d2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
            if (d2 < best) {
                best = d2;
                nearest = k;
            }
        }
        if (nearest < 0)
            continue;
        const CSTLDuplexPoint* p = triangles.GetPoint(nearest);
        if (p->triangles.empty() || !p->triangles.front())
            continue;
        CSTLDuplexPoint *a = nullptr, *b = nullptr, *c = nullptr;
        // Only the first triangle listed at the nearest point supplies the section, which
        // therefore holds at most three points.
        p->triangles.front()->GetPoints(a, b, c);
        for (const CSTLDuplexPoint* corner : {a, b, c}) {
            if (!corner)
                continue;
            double rec[RecordSize] = {};
            rec[0] = corner->x;
            rec[1] = corner->y;
            rec[2] = corner->z;
            AppendPolylinePoint(list, i, rec);
        }
    }
    return list;
}
