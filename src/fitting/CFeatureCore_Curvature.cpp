// Point normals (the direction of least spread of a point's neighbours),
// curvature values (how fast the normals turn towards the neighbours) and
// the histogram quantile that turns a fraction of the points into a
// curvature threshold.
//
// The two passes of ComputePointCurvatures may run on several threads: a
// point's normal reads only positions, its curvature only the normals of the
// first pass, and each thread queries into its own neighbour list in the
// order QueryNeighbours gives, so the values equal those of one thread. The
// passes advance in the blocks between two progress steps; the steps and the
// Escape check run on the calling thread between the blocks, so a cancelled
// pass has handled exactly the points that one thread would have handled.

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "core/CEscapeProgress.h"
#include "fitting/CFeatureCore.h"
#include "objects/CCalcBSplineSurface.h"
#include "objects/CObjBSplineSurface.h"
#include "objects/CObjPointCloud.h"

#ifdef _OPENMP
#include <omp.h>
#endif

namespace {

constexpr int ProgressSteps = 500;
// Below this many points in a block the loop stays on one thread.
constexpr int ParallelBlock = 64;

int ClampCell(double v, int n)
{
    if (v < 0.0)
        return 0;
    if (v > n - 1.0)
        return n - 1;
    return static_cast<int>(v);
}

// The neighbours of q within the radius, in the order of QueryNeighbours
// (cells in x, y, z order, each chain in point order), into list.
int QueryInto(const CFeatureCore& core, const double q[3], std::vector<FeatureNeighbour>& list)
{
    list.clear();
    if (core.m_Cells.empty())
        return 0;
    const double r = core.m_dRadius;
    const int n[3] = {core.m_nCellsX, core.m_nCellsY, core.m_nCellsZ};
    int lo[3], hi[3];
    for (int k = 0; k < 3; ++k) {
        const double a = std::floor((q[k] - core.m_Box[k] - r) * core.m_dInvCellSize);
        const double b = std::floor((q[k] - core.m_Box[k] + r) * core.m_dInvCellSize);
        if (!(b >= 0.0) || !(a <= n[k] - 1.0))
            return 0;
        lo[k] = ClampCell(a, n[k]);
        hi[k] = ClampCell(b, n[k]);
    }
    const double r2 = core.m_dRadius2;
    for (int ix = lo[0]; ix <= hi[0]; ++ix)
        for (int iy = lo[1]; iy <= hi[1]; ++iy) {
            const std::size_t row = (static_cast<std::size_t>(ix) * core.m_nCellsY + iy) * core.m_nCellsZ;
            for (int iz = lo[2]; iz <= hi[2]; ++iz)
                for (FeaturePoint* p = core.m_Cells[row + iz]; p; p = p->cellNext) {
                    const double dx = p->pos[0] - q[0], dy = p->pos[1] - q[1], dz = p->pos[2] - q[2];
                    const double d2 = dx * dx + dy * dy + dz * dz;
                    if (d2 <= r2)
                        list.push_back({p, d2, 0.0});
                }
        }
    return static_cast<int>(list.size());
}

// The normal of point a from its neighbour list (the point itself
// included); the value of the given slot becomes 0 below 3 neighbours.
void NormalFromNeighbours(FeaturePoint& a, const FeatureNeighbour* list, int count, int slot)
{
    if (count < 3) {
        a.normal[0] = a.normal[1] = a.normal[2] = 1.0;
        a.value[slot] = 0.0;
        return;
    }
    double c[3] = {0.0, 0.0, 0.0};
    for (int k = 0; k < count; ++k)
        for (int i = 0; i < 3; ++i)
            c[i] += list[k].point->pos[i];
    for (double& v : c)
        v /= count;
    double s[3][3] = {};
    for (int k = 0; k < count; ++k) {
        const double d[3] = {list[k].point->pos[0] - c[0], list[k].point->pos[1] - c[1], list[k].point->pos[2] - c[2]};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                s[i][j] += d[i] * d[j];
    }
    double z[3][3] = {};
    double* srows[3] = {s[0], s[1], s[2]};
    double* zrows[3] = {z[0], z[1], z[2]};
    double wr[3] = {}, wi[3] = {};
    int cnt[3] = {};
    if (CFeatureCore::ComputeEigenSystem(1, 3, srows, zrows, wr, wi, cnt) != CFeatureCore::Done)
        return;
    // The smallest real part, the first on ties.
    int best = wr[1] < wr[0] ? 1 : 0;
    if (wr[2] < wr[best])
        best = 2;
    double v[3] = {z[0][best], z[1][best], z[2][best]};
    const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (l == 0.0)
        return;
    for (int i = 0; i < 3; ++i)
        a.normal[i] = v[i] / l;
}

// Shortens the list by the entries whose point has no normal (squared length
// below 0.01): each is overwritten by the current last entry.
int DropWithoutNormal(FeatureNeighbour* list, int count)
{
    int i = 0;
    while (i < count) {
        const double* n = list[i].point->normal;
        if (n[0] * n[0] + n[1] * n[1] + n[2] * n[2] < 0.01) {
            list[i] = list[count - 1];
            --count;
        } else {
            ++i;
        }
    }
    return count;
}

// The curvature value of point a: the mean change of normal per unit
// distance towards the neighbours beyond sqrt(0.1) s; opposite normals count
// as equal.
void CurvatureFromNeighbours(FeaturePoint& a, FeatureNeighbour* list, int count, double spacing, int slot)
{
    const double skip2 = 0.1 * spacing * spacing;
    double sum = 0.0;
    int added = 0;
    for (int k = 0; k < count; ++k) {
        FeatureNeighbour& e = list[k];
        if (e.dist2 <= skip2)
            continue;
        const double* nq = e.point->normal;
        double m = 0.0;
        for (int i = 0; i < 3; ++i)
            m += (a.normal[i] - nq[i]) * (a.normal[i] - nq[i]);
        if (m > 2.0) {
            m = 0.0;
            for (int i = 0; i < 3; ++i)
                m += (a.normal[i] + nq[i]) * (a.normal[i] + nq[i]);
        }
        e.work = m;
        sum += std::sqrt(m / e.dist2);
        ++added;
    }
    a.value[slot] = added > 0 ? sum / added : 0.0;
}

// The point before which step s of a pass over n points is made: the
// smallest j with n * s / 500 < j.
long long StepPoint(long long n, long long s) { return n * s / ProgressSteps + 1; }

}   // namespace

void CFeatureCore::EstimatePointNormal(int index)
{
    NormalFromNeighbours(m_Points[static_cast<std::size_t>(index)], m_Neighbours.data(), m_nNeighbours, m_nValueSlot);
}

void CFeatureCore::DropNeighboursWithoutNormal()
{
    m_nNeighbours = DropWithoutNormal(m_Neighbours.data(), m_nNeighbours);
}

void CFeatureCore::EstimatePointCurvature(int index)
{
    const double s = GetEdgeAnalysisSpacing();
    CurvatureFromNeighbours(m_Points[static_cast<std::size_t>(index)], m_Neighbours.data(), m_nNeighbours, s,
                            m_nValueSlot);
}

int CFeatureCore::ComputePointCurvatures()
{
    if (!IsInitialised() || m_nPoints <= 0)
        return NotReady;
    if (m_nFlags & FlagEdgeLines) {
        std::vector<int>().swap(m_LineOrder);
        ClearPolylineList(&m_pEdgeLines);
        for (FeaturePoint& p : m_Points)
            p.tag = 0;
        m_nFlags &= ~FlagEdgeLines;
    }
    const int built = BuildPointGrid(2);
    if (built != Done)
        return built;
    const int result = RecomputePointCurvatures();
    if (result != Done) {
        ReleasePointGrid();
        return result;
    }
    m_nFlags |= FlagCurvatures;
    m_nValueSlot = 1;
    ReleasePointGrid();
    return Done;
}

int CFeatureCore::RecomputePointCurvatures()
{
    if (!IsInitialised() || m_nPoints <= 0 || m_Cells.empty())
        return NotReady;
    const int n = m_nPoints;
    const double spacing = GetEdgeAnalysisSpacing();
    int threads = 1;
#ifdef _OPENMP
    threads = omp_get_max_threads();
#endif
    std::vector<std::vector<FeatureNeighbour>> lists;
    try {
        lists.resize(static_cast<std::size_t>(threads));
        for (auto& l : lists)
            l.reserve(static_cast<std::size_t>(std::max(m_nNeighbourCapacity, MinNeighbourCapacity)));
    } catch (const std::bad_alloc&) {
        return OutOfMemory;
    }

    // One pass: the points from 0 to n - 1 in the blocks between the progress
    // steps. False when Escape was pressed or memory ran out.
    bool outOfMemory = false;
    auto runPass = [&](auto&& handle) {
        long long step = 0;
        long long begin = 0;
        while (begin < n) {
            // One step before point j when n * steps / 500 < j, at most one
            // per point; the block runs up to the point of the next step.
            if (step * n / ProgressSteps < begin) {
                if (m_pProgress && m_pProgress->StepAndCheckEscape() == 1)
                    return false;
                ++step;
            }
            // Without a window there are no steps: the pass is one block.
            const long long end = m_pProgress ? std::min<long long>(std::max(begin + 1, StepPoint(n, step)), n) : n;
            const int first = static_cast<int>(begin), last = static_cast<int>(end);
            int failed = 0;
#pragma omp parallel for schedule(dynamic, 64) if (last - first >= ParallelBlock) reduction(| : failed)
            for (int j = first; j < last; ++j) {
                int t = 0;
#ifdef _OPENMP
                t = omp_get_thread_num();
#endif
                try {
                    handle(j, lists[static_cast<std::size_t>(t)]);
                } catch (const std::bad_alloc&) {
                    failed = 1;
                }
            }
            if (failed) {
                outOfMemory = true;
                return false;
            }
            begin = end;
        }
        return true;
    };

    const int normalSlot = m_nValueSlot;
    const bool normalsDone = runPass([&](int j, std::vector<FeatureNeighbour>& list) {
        FeaturePoint& p = m_Points[static_cast<std::size_t>(j)];
        const int count = QueryInto(*this, p.pos, list);
        NormalFromNeighbours(p, list.data(), count, normalSlot);
    });
    if (normalsDone) {
        m_nValueSlot = 1;
        const bool curvaturesDone = runPass([&](int k, std::vector<FeatureNeighbour>& list) {
            FeaturePoint& p = m_Points[static_cast<std::size_t>(k)];
            int count = QueryInto(*this, p.pos, list);
            if (count > 1) {
                count = DropWithoutNormal(list.data(), count);
                CurvatureFromNeighbours(p, list.data(), count, spacing, 1);
            } else {
                p.value[1] = 0.0;
            }
        });
        if (curvaturesDone)
            return Done;
    }
    ReleasePointGrid();
    return outOfMemory ? OutOfMemory : Cancelled;
}

double CFeatureCore::GetCurvatureQuantile(double fraction, int bins)
{
    if (m_nPoints <= 0 || bins < 1)
        return -1.0;
    std::vector<int> counter;
    try {
        counter.assign(static_cast<std::size_t>(bins) + 1, 0);
    } catch (const std::bad_alloc&) {
        return -1.0;
    }
    const int slot = m_nValueSlot;
    double lo = std::fabs(m_Points[0].value[slot]), hi = lo;
    for (const FeaturePoint& p : m_Points) {
        const double v = std::fabs(p.value[slot]);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    if (hi == lo)
        return hi;
    const double h = bins / (hi - lo);
    const int n = m_nPoints;
    double target = std::floor(n * fraction);
    target = std::clamp(target, 0.0, static_cast<double>(n - 1));
    const int l = static_cast<int>(target);
    for (const FeaturePoint& p : m_Points) {
        const double bin = (std::fabs(p.value[slot]) - lo) * h;
        const int b = bin >= bins ? bins : std::max(0, static_cast<int>(bin));
        ++counter[static_cast<std::size_t>(b)];
    }
    counter[static_cast<std::size_t>(bins) - 1] += counter[static_cast<std::size_t>(bins)];
    int i = 0;
    long long sum = 0;
    while (i < bins && sum <= l) {
        sum += counter[static_cast<std::size_t>(i)];
        ++i;
    }
    return lo + (i - static_cast<double>(sum - l) / counter[static_cast<std::size_t>(i) - 1]) / h;
}

int CFeatureCore::ComputePointCurvaturesBySurfaceFit()
{
    // Both passes in one, on the grid built before: a B-spline patch through
    // each neighbourhood gives the normal and the mean curvature at its
    // centre.
    if (!IsInitialised() || m_nPoints <= 0 || m_Cells.empty())
        return NotReady;
    const long long n = m_nPoints;
    long long step = 0;
    for (int j = 0; j < m_nPoints; ++j) {
        if (step * n / ProgressSteps < j) {
            if (m_pProgress && m_pProgress->StepAndCheckEscape() == 1) {
                ReleasePointGrid();
                return Cancelled;
            }
            ++step;
        }
        FeaturePoint& p = m_Points[static_cast<std::size_t>(j)];
        const int count = QueryNeighbours(p.pos[0], p.pos[1], p.pos[2]);
        m_nValueSlot = 1;
        if (count < 5) {
            p.normal[0] = p.normal[1] = p.normal[2] = 1.0;
            p.value[1] = 0.0;
            continue;
        }
        CObjPointCloud cloud(0, 1);
        for (int k = 0; k < count; ++k) {
            const double* q = m_Neighbours[static_cast<std::size_t>(k)].point->pos;
            cloud.AddNewPoint(static_cast<float>(q[0]), static_cast<float>(q[1]), static_cast<float>(q[2]));
        }
        CObjBSplineSurface surface(0);
        CCalcBSplineSurface& calc = surface.GetCalculator();
        calc.SetSurface(&surface);
        if (calc.FitToPoints(cloud, 3, 2, 2) != 0)
            continue;
        calc.GetNormal(0.5, 0.5, p.normal[0], p.normal[1], p.normal[2]);
        p.value[1] = std::fabs(calc.GetMeanCurvature(0.5, 0.5));
    }
    return Done;
}
