// Sections along the guide and the theoretical edge: every guide sample cuts
// the cloud with the plane normal to the guide; the cut is ordered into a
// chain, fitted with a smoothing cubic B-spline, and tangents taken at
// growing distances from the curvature peak meet in the theoretical edge.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <new>
#include <string>

#include "core/CMathVector.h"
#include "fitting/CFeatureCore.h"
#include "objects/CCalcBSplineCurve.h"
#include "objects/CObjBSplineCurve.h"
#include "objects/CObjPointCloud.h"
#include "platform/Services.h"

namespace {

// The number of tangent offsets tried per section and thus of polylines in each result list:
// polyline j collects the results of offset j over the sections.
constexpr int kResultPolylines = 100;
constexpr int kCurvePoints = 100;
constexpr int kPeakSamples = 1000;

// Returns the square of the distance, so the limits it is compared with are squared as well.
float Dist2F(const float a[3], const float b[3])
{
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
}

void ToFloat(const double* in, float out[3])
{
    for (int k = 0; k < 3; ++k)
        out[k] = static_cast<float>(in[k]);
}

// A section node: position, the mean squared distance m in the normal's x
// field, chain mark (value 0) and start mark (value 1) both 1.0.
void SectionRecord(const float pos[3], float m, double rec[12])
{
    // Later code tests only the sign of the two marks: a node goes to -1.0 in slot 6 once it is
    // chained, and in slot 7 when it is the start.
    std::fill(rec, rec + 12, 0.0);
    for (int k = 0; k < 3; ++k)
        rec[k] = pos[k];
    rec[3] = m;
    rec[6] = 1.0;
    rec[7] = 1.0;
}

void PointAndTangent(CObjBSplineCurve& curve, double t, double point[3], double tangent[3])
{
    CMathVector p(3), d(3);
    curve.GetCalculator().EvaluatePointAndTangent(t, p, d);
    for (int k = 0; k < 3; ++k) {
        point[k] = p.GetData()[k];
        tangent[k] = d.GetData()[k];
    }
}

}   // namespace

// Runs the whole computation: cut the cloud, order the cuts, fit each one, smooth the results. The
// three result lists are rebuilt from scratch on every call.
void CFeatureCore::ComputeTheoreticalEdge(float tolerance, float neighbourhood)
{
    orvena::platform::WaitCursor wait;
    ClearPolylineList(&m_pFirstFlank);
    ClearPolylineList(&m_pSecondFlank);
    ClearPolylineList(&m_pTheoreticalEdge);
    m_pFirstFlank = m_pSecondFlank = m_pTheoreticalEdge = nullptr;
    // The empty polylines must exist before the fits, because FitSectionEdge appends to polyline j
    // by number and adds no lines itself.
    for (int j = 0; j < kResultPolylines; ++j) {
        AddPolyline(&m_pFirstFlank);
        AddPolyline(&m_pSecondFlank);
        AddPolyline(&m_pTheoreticalEdge);
    }
    SetEdgeAnalysisRadius(2.0 * neighbourhood, 0.0);
    BuildPointGrid(2);
    m_pSections = BuildSections(neighbourhood);
    // The point grid serves only BuildSections; chaining builds a cell grid of its own for each
    // section.
    ReleasePointGrid();
    DumpSections(1);
    ChainSections();
    DumpSections(2);
    const int sections = GetPolylineCount(m_pSections);
    for (int i = 1; i <= sections; ++i)
        if (GetPolylinePointCount(m_pSections, i) > 5)
            FitSectionEdge(i, tolerance);
    for (FeaturePolyline* list : {m_pFirstFlank, m_pSecondFlank, m_pTheoreticalEdge})
        for (int j = 1; j <= kResultPolylines; ++j) {
            SmoothPolyline(list, j, 2, 3);
            SmoothPolyline(list, j, 1, 3);
        }
}

// Makes one polyline per guide sample, even if nothing is found there, so polyline i belongs to
// sample i. Points near the plane are tagged by side, then joined across it in pairs, and the
// crossing of each pair with the plane becomes a node. The caller owns the list returned.
FeaturePolyline* CFeatureCore::BuildSections(float neighbourhood)
{
    if (m_pSections) {
        for (int i = 0; i < m_nPoints; ++i)
            m_Points[static_cast<std::size_t>(i)].tag = 0;
        ClearPolylineList(&m_pSections);
        m_pSections = nullptr;
    }
    FeaturePolyline* list = nullptr;
    const float limit = m_fDistanceLimit;
    // Radius of the sphere around the sample that just holds a cylinder of radius limit reaching
    // neighbourhood to either side of the plane. With limit 3 and neighbourhood 4 it is 5.
    const float rs = std::sqrt(limit * limit + neighbourhood * neighbourhood);
    const double g2 = static_cast<double>(m_fLargestGuideDistance) * m_fLargestGuideDistance;
    SetValueSlot(2);
    int start = 1;
    const int samples = GetSampleCount();
    for (int i = 1; i <= samples; ++i) {
        double P[3] = {}, T[3] = {};
        GetSample(i, P, T);
        const float Pf[3] = {static_cast<float>(P[0]), static_cast<float>(P[1]), static_cast<float>(P[2])};
        const float Tf[3] = {static_cast<float>(T[0]), static_cast<float>(T[1]), static_cast<float>(T[2])};
        double best = g2;
        AddPolyline(&list);
        FeaturePolyline* section = GetPolylineAt(list, i);
        // E is the squared distance of the node from the guide sample and decides which node
        // becomes the start; m is only stored, for the choice within a cell later on.
        auto add = [&](const float pos[3], float m, float E) {
            double rec[RecordSize];
            SectionRecord(pos, m, rec);
            const int number = AppendPolylinePoint(list, i, rec);
            if (number > 0 && E < best) {
                best = E;
                start = number;
            }
        };
        SetEdgeAnalysisRadius(rs, -1.0);
        const int found = QueryNeighbours(P[0], P[1], P[2]);
        for (int j = 0; j < found; ++j) {
            FeaturePoint& q = *m_Neighbours[static_cast<std::size_t>(j)].point;
            if (q.value[2] > limit) {
                // Points passed over must lose the tag of an earlier sample, or
                // FindOppositePartner could still pick them as partners.
                q.tag = 0;
                continue;
            }
            // The signed distance from the point to the plane, measured along T. With P at the
            // origin and T = (0,0,1), a point at z = -0.2 gives c = 0.2 and the tag 1; one at z =
            // 0.2 gets -1.
            const double c = Dot(P, T) - Dot(q.pos, T);
            if (std::fabs(c) > neighbourhood) {
                q.tag = 0;
            } else if (c < 0.0) {
                q.tag = -1;
            } else if (c > 0.0) {
                q.tag = 1;
            } else {
                q.tag = 0;
                float qf[3];
                ToFloat(q.pos, qf);
                const float E = Dist2F(qf, Pf);
                // A point exactly in the plane is a node as it stands and needs no partner.
                add(qf, E, E);
            }
        }
        // Only the radius changes here. No new query is made, so the list m_Neighbours still holds
        // the found points tagged above, and every tag is set before the first pair is sought.
        SetEdgeAnalysisRadius(2.0 * neighbourhood, -1.0);
        for (int j = 0; j < found; ++j) {
            float Q[3];
            if (!FindOppositePartner(j, Q))
                continue;
            float q[3];
            ToFloat(m_Neighbours[static_cast<std::size_t>(j)].point->pos, q);
            const float pq[3] = {Pf[0] - q[0], Pf[1] - q[1], Pf[2] - q[2]};
            const float Qq[3] = {Q[0] - q[0], Q[1] - q[1], Q[2] - q[2]};
            const float t = (pq[0] * Tf[0] + pq[1] * Tf[1] + pq[2] * Tf[2]) /
                            (Qq[0] * Tf[0] + Qq[1] * Tf[1] + Qq[2] * Tf[2]);
            const float I[3] = {q[0] + t * Qq[0], q[1] + t * Qq[1], q[2] + t * Qq[2]};
            const float E = Dist2F(I, Pf);
            const float F = Dist2F(Q, Pf);
            add(I, (E + F) / 2.0f, E);
        }
        FeaturePolylineNode* node = nullptr;
        // GetPolylineNodeAt clamps its number, so the result is compared with start before the
        // node is marked.
        if (section && GetPolylineNodeAt(list, i, start, node) == start && node)
            node->rec[7] = -1.0;
    }
    return list;
}

// Finds the nearest point tagged for the other side of the plane, copies its position to partner
// and returns 1; returns 0 if there is none. Only points tagged 1 or -1 may ask.
int CFeatureCore::FindOppositePartner(int neighbour, float partner[3])
{
    if (neighbour < 0 || neighbour >= m_nNeighbours || m_Cells.empty())
        return 0;
    FeaturePoint& q = *m_Neighbours[static_cast<std::size_t>(neighbour)].point;
    if (q.tag != 1 && q.tag != -1)
        return 0;
    const bool front = q.tag == 1;
    const double r = m_dRadius;
    const int n[3] = {m_nCellsX, m_nCellsY, m_nCellsZ};
    int lo[3], hi[3];
    for (int k = 0; k < 3; ++k) {
        const double a = std::floor((q.pos[k] - m_Box[k] - r) * m_dInvCellSize);
        const double b = std::floor((q.pos[k] - m_Box[k] + r) * m_dInvCellSize);
        // Clamped while still a double, so the cast cannot overflow and a range outside the box
        // falls back to the border cells.
        lo[k] = static_cast<int>(std::clamp(a, 0.0, n[k] - 1.0));
        hi[k] = static_cast<int>(std::clamp(b, 0.0, n[k] - 1.0));
    }
    float qf[3];
    ToFloat(q.pos, qf);
    const float g2 = m_fLargestGuideDistance * m_fLargestGuideDistance;
    // The search accepts only points nearer than the largest guide distance, compared as squares.
    float best = g2;
    FeaturePoint* winner = nullptr;
    for (int ix = lo[0]; ix <= hi[0]; ++ix)
        for (int iy = lo[1]; iy <= hi[1]; ++iy) {
            const std::size_t row = (static_cast<std::size_t>(ix) * m_nCellsY + iy) * m_nCellsZ;
            for (int iz = lo[2]; iz <= hi[2]; ++iz)
                for (FeaturePoint* p = m_Cells[row + iz]; p; p = p->cellNext) {
                    // The test is on the sign, so a point already used as a partner, tagged 2 or
                    // -2, can be picked again by another point.
                    if (front ? p->tag >= 0 : p->tag <= 0)
                        continue;
                    float pf[3];
                    ToFloat(p->pos, pf);
                    const float d2 = Dist2F(pf, qf);
                    if (d2 < best) {
                        best = d2;
                        winner = p;
                    }
                }
        }
    if (!winner)
        return 0;
    // The winner keeps its side but no longer passes the test for 1 or -1 at the top, so it starts
    // no search of its own. This keeps the same pair from being added a second time from the other
    // end.
    winner->tag = front ? -2 : 2;
    ToFloat(winner->pos, partner);
    return 1;
}

// Replaces the unordered sections by ordered chains. Sections of one or two points are left out,
// and a section whose grid could not be built gives no chain.
void CFeatureCore::ChainSections()
{
    if (!m_pSections)
        return;
    const double s = GetEdgeAnalysisSpacing();
    FeaturePolyline* chains = nullptr;
    const int sections = GetPolylineCount(m_pSections);
    for (int i = 1; i <= sections; ++i) {
        if (GetPolylinePointCount(m_pSections, i) <= 2)
            continue;
        BuildSectionCellGrid(i, static_cast<float>(2.0 * s));
        if (!m_SectionCellList.empty())
            ChainSection(&chains, i, static_cast<float>(5.0 * s));
        FreeSectionCellGrid();
    }
    // The chains hold copies of the nodes. The old sections can go only now, because the cell grid
    // works with pointers to their nodes.
    ClearPolylineList(&m_pSections);
    m_pSections = chains;
    const int count = GetPolylineCount(m_pSections);
    for (int j = 1; j <= count; ++j) {
        SmoothSectionPolyline(j, 2, 3);
        SmoothSectionPolyline(j, 1, 3);
    }
}

// Sorts the nodes of one section into cells and keeps one node per cell, which thins the section
// before chaining. On failure m_SectionCellList stays empty, and ChainSections tests for that.
void CFeatureCore::BuildSectionCellGrid(int section, float cellSize)
{
    FreeSectionCellGrid();
    const FeaturePolyline* line = GetPolylineAt(m_pSections, section);
    if (!line || !line->first)
        return;
    try {
        m_SectionNodes.clear();
        m_SectionNodes.reserve(line->count);
        for (FeaturePolylineNode* p = line->first; p; p = p->next)
            m_SectionNodes.push_back(p);
    } catch (const std::bad_alloc&) {
        m_SectionNodes.clear();
        return;
    }
    float* box = m_SectionBox;
    for (int k = 0; k < 3; ++k)
        box[k] = box[k + 3] = static_cast<float>(m_SectionNodes[0]->rec[k]);
    for (const FeaturePolylineNode* p : m_SectionNodes)
        for (int k = 0; k < 3; ++k) {
            const float v = static_cast<float>(p->rec[k]);
            box[k] = std::min(box[k], v);
            box[k + 3] = std::max(box[k + 3], v);
        }
    // A section that is flat along an axis gets some extent there, so the box has no side of
    // length zero.
    for (int k = 0; k < 3; ++k)
        if (box[k] == box[k + 3])
            box[k + 3] += 0.5f;
    const float h = cellSize == 0.0f ? static_cast<float>(GetEdgeAnalysisSpacing()) : cellSize;
    if (!(h > 0.0f))
        return;
    m_fInvSectionCellSize = 1.0f / h;
    double cells[3];
    // An extent of 7 with h = 2 gives 4 cells. An extent of 8 gives 4 as well, and a node on the
    // upper face computes index 4, which the clamp further down brings back to 3.
    for (int k = 0; k < 3; ++k)
        cells[k] = std::max(1.0, std::ceil(static_cast<double>((box[k + 3] - box[k]) / h)));
    // Cells beyond what a linear index can number count as not allocated.
    if (!(cells[0] * cells[1] * cells[2] < 4.0e18))
        return;
    m_nSectionCellsX = static_cast<int>(cells[0]);
    m_nSectionCellsY = static_cast<int>(cells[1]);
    m_nSectionCellsZ = static_cast<int>(cells[2]);
    const double total = cells[0] * cells[1] * cells[2];
    // The count stops at the largest 32-bit value, while cell indices are 64-bit. Only occupied
    // cells are stored, so a huge and nearly empty box costs no memory.
    m_nSectionCellCount = total < 2147483647.0 ? static_cast<int>(total) : 2147483647;
    const std::int64_t dims[3] = {m_nSectionCellsX, m_nSectionCellsY, m_nSectionCellsZ};

    // Each point's cell; a cell keeps its first point and then any point
    // whose m is strictly below the kept one.
    std::vector<std::pair<std::int64_t, std::int32_t>> byCell;
    try {
        byCell.reserve(m_SectionNodes.size());
        m_SectionCellList.reserve(m_SectionNodes.size());
    } catch (const std::bad_alloc&) {
        FreeSectionCellGrid();
        return;
    }
    m_nStartCellIndex = -1;
    for (std::size_t k = 0; k < m_SectionNodes.size(); ++k) {
        const double* rec = m_SectionNodes[k]->rec;
        std::int64_t idx[3];
        for (int a = 0; a < 3; ++a) {
            const float f = std::floor((static_cast<float>(rec[a]) - box[a]) * m_fInvSectionCellSize);
            idx[a] = static_cast<std::int64_t>(std::clamp(f, 0.0f, static_cast<float>(dims[a] - 1)));
        }
        const std::int64_t cell = (idx[0] * dims[1] + idx[1]) * dims[2] + idx[2];
        // Node numbers are 1-based, which leaves 0 free to mean an empty cell in SectionCellPoint.
        byCell.emplace_back(cell, static_cast<std::int32_t>(k + 1));
        if (rec[7] < 0.0)
            m_nStartCellIndex = cell;
        // Without a start mark the chain starts in the first point's cell.
        if (k == 0 && m_nStartCellIndex < 0)
            m_nStartCellIndex = cell;
    }
    // The sort brings the nodes of a cell together and leaves m_SectionCellList ascending, as the
    // binary search needs. Being stable, it keeps list order within a cell: of the m values 4, 2,
    // 2 the second node is kept.
    std::stable_sort(byCell.begin(), byCell.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const float unkept = m_fLargestGuideDistance * m_fLargestGuideDistance + 1.0f;
    for (std::size_t k = 0; k < byCell.size();) {
        const std::int64_t cell = byCell[k].first;
        std::int32_t number = byCell[k].second;
        float kept = unkept;
        bool first = true;
        for (; k < byCell.size() && byCell[k].first == cell; ++k) {
            const float m = static_cast<float>(m_SectionNodes[static_cast<std::size_t>(byCell[k].second - 1)]->rec[3]);
            // The first node of a cell is taken whatever its m, so every occupied cell has a node.
            if (first || m < kept) {
                number = byCell[k].second;
                kept = m;
            }
            first = false;
        }
        m_SectionCellList.emplace_back(cell, number);
    }
    m_nStartCell = m_nStartCellIndex < 2147483647 ? static_cast<int>(m_nStartCellIndex) : -1;
}

int CFeatureCore::SectionCellPoint(std::int64_t cell) const
{
    const auto it = std::lower_bound(m_SectionCellList.begin(), m_SectionCellList.end(), cell,
                                     [](const auto& entry, std::int64_t c) { return entry.first < c; });
    return it != m_SectionCellList.end() && it->first == cell ? it->second : 0;
}

// Adds one chain to the list: from the start node it walks forward and appends, then returns to
// the start and walks the other way, prepending. If the start is node 4, with 5 and 6 found
// forward and 3 and 2 backward, the chain reads 2, 3, 4, 5, 6.
void CFeatureCore::ChainSection(FeaturePolyline** list, int section, float step)
{
    if (!list || AddPolyline(list) == 0)
        return;
    const int chain = GetPolylineCount(*list);
    if (m_SectionCellList.empty() || m_nStartCellIndex < 0)
        return;
    // This is the node kept for the start cell, which need not be the marked node itself if
    // another in that cell has a smaller m.
    const int first = SectionCellPoint(m_nStartCellIndex);
    if (first < 1)
        return;
    auto node = [&](int number) { return m_SectionNodes[static_cast<std::size_t>(number - 1)]; };
    node(first)->rec[6] = -1.0;
    AppendPolylinePoint(*list, chain, node(first)->rec);
    int previous = -1, current = first, firstForward = -1;
    // Ends because every step marks a node as used and used nodes are not offered again.
    for (;;) {
        const int next = NextChainPoint(section, step, previous, node(current)->rec);
        if (next < 1)
            break;
        node(next)->rec[6] = -1.0;
        AppendPolylinePoint(*list, chain, node(next)->rec);
        if (firstForward < 0)
            firstForward = next;
        previous = current;
        current = next;
    }
    // Treating the first forward node as the previous one makes the direction test turn the walk
    // to the other side of the start.
    previous = firstForward;
    current = first;
    for (;;) {
        const int next = NextChainPoint(section, step, previous, node(current)->rec);
        if (next < 1)
            break;
        node(next)->rec[6] = -1.0;
        PrependPolylinePoint(*list, chain, node(next)->rec);
        previous = current;
        current = next;
    }
}

// Returns the number of the nearest unused kept node closer than step, or 0, and marks it as used.
// With previous below 1 there is no condition on direction.
int CFeatureCore::NextChainPoint(int section, float step, int previous, const double current[3])
{
    (void)section;
    if (m_SectionCellList.empty())
        return 0;
    float p[3];
    ToFloat(current, p);
    const std::int64_t dims[3] = {m_nSectionCellsX, m_nSectionCellsY, m_nSectionCellsZ};
    std::int64_t lo[3], hi[3];
    for (int k = 0; k < 3; ++k) {
        const float a = std::floor((p[k] - step - m_SectionBox[k]) * m_fInvSectionCellSize);
        const float b = std::floor((p[k] + step - m_SectionBox[k]) * m_fInvSectionCellSize);
        lo[k] = static_cast<std::int64_t>(std::clamp(a, 0.0f, static_cast<float>(dims[k] - 1)));
        hi[k] = static_cast<std::int64_t>(std::clamp(b, 0.0f, static_cast<float>(dims[k] - 1)));
    }
    float v[3] = {};
    const bool back = previous >= 1 && previous <= static_cast<int>(m_SectionNodes.size());
    if (back)
        ToFloat(m_SectionNodes[static_cast<std::size_t>(previous - 1)]->rec, v);
    float best = step * step;
    int winner = 0;
    for (std::int64_t ix = lo[0]; ix <= hi[0]; ++ix)
        for (std::int64_t iy = lo[1]; iy <= hi[1]; ++iy)
            for (std::int64_t iz = lo[2]; iz <= hi[2]; ++iz) {
                const int number = SectionCellPoint((ix * dims[1] + iy) * dims[2] + iz);
                if (number < 1)
                    continue;
                const double* rec = m_SectionNodes[static_cast<std::size_t>(number - 1)]->rec;
                if (!(rec[6] > 0.0))
                    continue;
                float c[3];
                ToFloat(rec, c);
                const float d2 = Dist2F(c, p);
                if (!(d2 < best))
                    continue;
                // Skips candidates on the side the chain came from. With p at the origin and v at
                // (-1,0,0), a candidate at (-1,1,0) gives 1 and is refused, while (1,1,0) gives -1
                // and passes; a right angle passes too.
                if (back &&
                    (v[0] - p[0]) * (c[0] - p[0]) + (v[1] - p[1]) * (c[1] - p[1]) + (v[2] - p[2]) * (c[2] - p[2]) >
                        0.0f)
                    continue;
                best = d2;
                winner = number;
            }
    if (winner > 0)
        m_SectionNodes[static_cast<std::size_t>(winner - 1)]->rec[6] = -1.0;
    return winner;
}

void CFeatureCore::FreeSectionCellGrid()
{
    // Swapping with an empty vector gives the memory back, which clear() would not do.
    std::vector<std::int32_t>().swap(m_SectionCells);
    std::vector<std::pair<std::int64_t, std::int32_t>>().swap(m_SectionCellList);
    m_nSectionCellsX = m_nSectionCellsY = m_nSectionCellsZ = m_nSectionCellCount = 0;
    m_nStartCellIndex = -1;
}

// Tells whether a section runs in the common sense (1) or has to be reversed (-1), so that
// neighbouring sections do not exchange their flanks. The sense is judged at the start node,
// against a normal built from the direction to the section's centre and the direction of the
// guide.
int CFeatureCore::GetSectionOrientation(int section)
{
    const int sections = GetPolylineCount(m_pSections);
    if (sections < 2)
        return 1;
    const FeaturePolyline* line = GetPolylineAt(m_pSections, section);
    if (!line || line->count < 2)
        return 1;
    std::vector<const double*> pts;
    pts.reserve(line->count);
    for (const FeaturePolylineNode* p = line->first; p; p = p->next)
        pts.push_back(p->rec);
    // The start is the last point with a start mark; the first without one.
    std::size_t a = 0;
    for (std::size_t k = 0; k < pts.size(); ++k)
        if (pts[k][7] < 0.0)
            a = k;
    float gc[3] = {0.0f, 0.0f, 0.0f};
    for (const double* p : pts)
        for (int k = 0; k < 3; ++k)
            gc[k] += static_cast<float>(p[k]);
    for (float& v : gc)
        v /= static_cast<float>(pts.size());
    const int samples = GetSampleCount();
    double s0[3] = {}, s1[3] = {}, d[3] = {};
    // The guide direction is the step to the next sample; the last section has none and uses the
    // step from the one before.
    if (section < sections && section + 1 <= samples) {
        GetSample(section, s0, d);
        GetSample(section + 1, s1, d);
    } else if (section >= 2 && section <= samples) {
        GetSample(section - 1, s0, d);
        GetSample(section, s1, d);
    }
    const double w[3] = {s1[0] - s0[0], s1[1] - s0[1], s1[2] - s0[2]};
    const double* A = pts[a];
    const double ga[3] = {gc[0] - A[0], gc[1] - A[1], gc[2] - A[2]};
    double N[3];
    Cross(ga, w, N);
    Normalize(N);
    if (a == 0) {
        const double* p2 = pts[1];
        // Here u points against the run of the section and below, from the previous node, along
        // it, which is why the two tests have opposite signs. With N = (1,0,0), a section running
        // towards -x gives 1 in both cases.
        const double u[3] = {A[0] - p2[0], A[1] - p2[1], A[2] - p2[2]};
        return Dot(u, N) > 0.0 ? 1 : -1;
    }
    const double* pb = pts[a - 1];
    const double u[3] = {A[0] - pb[0], A[1] - pb[1], A[2] - pb[2]};
    return Dot(u, N) < 0.0 ? 1 : -1;
}

// Fits twice: a close fit at a fifth of the tolerance to the raw nodes, then the final curve at
// full tolerance to points sampled from the first. Returns false as soon as a fit fails.
bool CFeatureCore::FitOrientedSection(const FeaturePolyline& line, int section, double tolerance,
                                      CObjPointCloud& samples, CObjBSplineCurve& curve)
{
    CObjPointCloud c1(0, 1);
    {
        std::vector<const double*> pts;
        for (const FeaturePolylineNode* p = line.first; p; p = p->next)
            pts.push_back(p->rec);
        if (GetSectionOrientation(section) < 0)
            std::reverse(pts.begin(), pts.end());
        for (const double* p : pts)
            c1.AddNewPoint(static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]));
    }
    CObjBSplineCurve b1(0);
    if (b1.GetCalculator().FitSmoothingToTolerance(c1, 3, tolerance / 5.0) != 0)
        return false;
    b1.GetCalculator().SampleToObject(kCurvePoints, samples);
    return curve.GetCalculator().FitSmoothingToTolerance(samples, 3, tolerance) == 0;
}

// Takes pairs of points at growing distance on both sides of the curvature peak and lets their
// tangents meet. A section without a fit or a peak adds no nodes, so a node's number in the
// results counts only the sections that succeeded.
void CFeatureCore::FitSectionEdge(int section, double tolerance)
{
    const FeaturePolyline* line = GetPolylineAt(m_pSections, section);
    if (!line)
        return;
    CObjPointCloud c2(0, 1);
    CObjBSplineCurve b2(0);
    if (!FitOrientedSection(*line, section, tolerance, c2, b2))
        return;
    double peak = 0.0, before = 0.0, after = 0.0;
    if (b2.GetCalculator().FindCurvaturePeak(kPeakSamples, peak, before, after) != 0)
        return;
    // Offset 51 reaches the parameter before: with peak 0.5 and before 0.4, delta is 0.002 and h
    // is 0.1. Offset 100 goes to h = 0.198, that is 0.302 and 0.698.
    const double delta = (peak - before) / 50.0;
    for (int j = 1; j <= kResultPolylines; ++j) {
        const double h = (j - 1) * delta;
        double A[3], a[3], B[3], b[3];
        // The limits 0.01 and 0.99 keep the parameters inside the curve when the peak lies near
        // one end; from there on the offsets repeat the same point on that side.
        PointAndTangent(b2, std::max(0.01, peak - h), A, a);
        PointAndTangent(b2, std::min(0.99, peak + h), B, b);
        double mid[3], s = 0.0, r = 0.0;
        GetTangentLinesMidpoint(A, a, B, b, mid, s, r);
        // Tangent lines without a closest approach (the same line at offset
        // 1, or parallel ones) meet at the midpoint of their curve points.
        if (!std::isfinite(mid[0]) || !std::isfinite(mid[1]) || !std::isfinite(mid[2]))
            for (int k = 0; k < 3; ++k)
                mid[k] = (A[k] + B[k]) / 2.0;
        double rec[RecordSize] = {};
        std::copy(A, A + 3, rec);
        AppendPolylinePoint(m_pFirstFlank, j, rec);
        std::copy(B, B + 3, rec);
        AppendPolylinePoint(m_pSecondFlank, j, rec);
        std::copy(mid, mid + 3, rec);
        AppendPolylinePoint(m_pTheoreticalEdge, j, rec);
    }
}

// Writes the nodes of all sections as text, one position per line, with a marker line after each
// section. An existing file of the same number is overwritten, and a file that cannot be opened is
// passed over silently.
void CFeatureCore::DumpSections(int fileNumber)
{
    if (!m_pSections)
        return;
    // The files go into the data folder; without one there is nowhere to put
    // them.
    const std::string folder = orvena::platform::Profile().GetString("Settings", "DataPath", "");
    if (folder.empty())
        return;
    const std::filesystem::path path = std::filesystem::path(folder) /
                                       ("Sections" + std::to_string(fileNumber) + ".asc");
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file)
        return;
    for (const FeaturePolyline* line = m_pSections; line; line = line->next) {
        for (const FeaturePolylineNode* p = line->first; p; p = p->next)
            std::fprintf(file, "%f %f %f\n", p->rec[0], p->rec[1], p->rec[2]);
        std::fprintf(file, "**end cloud**\n");
    }
    std::fclose(file);
}
