// Tangent planes and foot points: the least-squares plane and line of a
// cloud and the foot points on tangent planes (CKP_MathCore), and the
// tangent-plane passes of a cloud (CKP_PointCloud).

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "core/BlockSlots.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/Lapack.h"
#include "registration/matchlib/CKP_MathCore.h"
#include "registration/matchlib/CKP_PointCloud.h"
#include "registration/matchlib/CKP_PointCloudGrid.h"
#include "registration/matchlib/CKP_PointCloudHashGrid.h"
#include "registration/matchlib/CKP_PointNormalCloud.h"

#ifdef _OPENMP
#include <omp.h>
#endif

namespace {

// Singular vector of the smallest singular value of a symmetric 3 x 3
// matrix (column-major doubles): LAPACK's SVD, all of U, no V-transposed.
// dgesvd takes its path for a matrix that is not much taller than wide and
// needs no scaling: the unblocked bidiagonal reduction (its block size, 32,
// exceeds 3), the left factor from the reflectors and the bidiagonal QR
// iteration. They are called here directly, which gives the same U without
// the block-size queries; a matrix dgesvd would scale goes through dgesvd,
// and one with a value that is not finite (dgesvd would not come back)
// gives a non-number. The float counterpart is orvena::lapack::SquareSvd3.
void SmallestSingularVector(double a[9], float out[3])
{
    const int three = 3;
    double largest = 0.0;
    bool finite = true;
    for (int i = 0; i < 9; ++i) {
        finite = finite && std::isfinite(a[i]);
        largest = std::max(largest, std::fabs(a[i]));
    }
    if (!finite) {
        out[0] = out[1] = out[2] = std::numeric_limits<float>::quiet_NaN();
        return;
    }
    double s[3];
    double u[9];
    double vt[9];
    double work[100];
    int info = 0;
    if (!(largest >= 1e-130 && largest <= 1e130)) {
        const int lwork = 100;
        dgesvd_("A", "N", &three, &three, a, &three, s, u, &three, vt, &three, work, &lwork, &info, 1, 1);
    } else {
        const int zero = 0, one = 1;
        double e[3], tauq[3], taup[3], c[1];
        dgebd2_(&three, &three, a, &three, s, e, tauq, taup, work, &info);
        for (int col = 0; col < 3; ++col)
            for (int row = col; row < 3; ++row)
                u[3 * col + row] = a[3 * col + row];
        dorg2r_(&three, &three, &three, u, &three, tauq, work, &info);
        dbdsqr_("U", &three, &zero, &three, &zero, s, e, vt, &three, u, &three, c, &one, work, &info, 1);
    }
    out[0] = static_cast<float>(u[6]);
    out[1] = static_cast<float>(u[7]);
    out[2] = static_cast<float>(u[8]);
}

// Centroid of the points, summed in single precision.
void Centroid(CKP_Point* const* points, int n, float centroid[3])
{
    float sum[3] = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < n; ++i) {
        const CKP_Point* p = points[i];
        sum[0] += p->x;
        sum[1] += p->y;
        sum[2] += p->z;
    }
    for (int k = 0; k < 3; ++k)
        centroid[k] = sum[k] / static_cast<float>(n);
}

// The least-squares plane of n points: CKP_MathCore::FitPlane on the list.
void FitPlaneOf(CKP_Point* const* points, int n, float centroid[3], float normal[3])
{
    Centroid(points, n, centroid);
    double sxx = 0, syy = 0, szz = 0, sxy = 0, sxz = 0, syz = 0;
    for (int i = 0; i < n; ++i) {
        const CKP_Point* p = points[i];
        const float dx = p->x - centroid[0];
        const float dy = p->y - centroid[1];
        const float dz = p->z - centroid[2];
        // Products in single precision, sums in double.
        sxx += static_cast<float>(dx * dx);
        syy += static_cast<float>(dy * dy);
        szz += static_cast<float>(dz * dz);
        sxy += static_cast<float>(dx * dy);
        sxz += static_cast<float>(dx * dz);
        syz += static_cast<float>(dy * dz);
    }
    double a[9] = {sxx, sxy, sxz, sxy, syy, syz, sxz, syz, szz};
    SmallestSingularVector(a, normal);
}

std::vector<CKP_Point*> PointsOf(CKP_PointCloud* cloud)
{
    std::vector<CKP_Point*> points(static_cast<size_t>(cloud->GetNumPoints()));
    for (size_t i = 0; i < points.size(); ++i)
        points[i] = cloud->GetPointObject(static_cast<int>(i));
    return points;
}

}   // namespace

void CKP_MathCore::ProjectOntoTangentPlane(const CKP_PointNormal* plane, const CKP_Point* q, float r[3]) const
{
    float p[3];
    float n[3];
    plane->GetPosition(p[0], p[1], p[2]);
    plane->GetNormal(n[0], n[1], n[2]);
    const float d = (q->x - p[0]) * n[0] + (q->y - p[1]) * n[1] + (q->z - p[2]) * n[2];
    r[0] = q->x - n[0] * d;
    r[1] = q->y - n[1] * d;
    r[2] = q->z - n[2] * d;
}

void CKP_MathCore::FitPlane(CKP_PointCloud* cloud, float centroid[3], float normal[3]) const
{
    const std::vector<CKP_Point*> points = PointsOf(cloud);
    FitPlaneOf(points.data(), static_cast<int>(points.size()), centroid, normal);
}

void CKP_MathCore::FitLine(CKP_PointCloud* cloud, float centroid[3], float direction[3]) const
{
    const std::vector<CKP_Point*> points = PointsOf(cloud);
    const int n = static_cast<int>(points.size());
    Centroid(points.data(), n, centroid);
    float sxx = 0, syy = 0, szz = 0, sxy = 0, sxz = 0, syz = 0;
    for (int i = 0; i < n; ++i) {
        const CKP_Point* p = points[static_cast<size_t>(i)];
        const float dx = p->x - centroid[0];
        const float dy = p->y - centroid[1];
        const float dz = p->z - centroid[2];
        sxx += dx * dx;
        syy += dy * dy;
        szz += dz * dz;
        sxy += dx * dy;
        sxz += dx * dz;
        syz += dy * dz;
    }
    // The inertia tensor: its axis of least inertia is the line.
    double a[9] = {syy + szz, -sxy, -sxz, -sxy, sxx + szz, -syz, -sxz, -syz, sxx + syy};
    SmallestSingularVector(a, direction);
}

CKP_Point* CKP_MathCore::FindFootPoint(CKP_PointNormalCloud* planes, CKP_Point* q, CKP_PointNormalCloud* scratch,
                                       float r) const
{
    scratch->ClearPoints();
    planes->GetGrid()->FindInRadius(q->x, q->y, q->z, scratch, r);
    if (scratch->GetNumPoints() == 0) {
        q->m_nTag = 4;
        return nullptr;
    }
    const CKP_PointNormal* nearest = nullptr;
    float best = 0.0f;
    for (int i = 0; i < scratch->GetNumPoints(); ++i) {
        const CKP_PointNormal* candidate = scratch->GetPointObject(i);
        float p[3];
        candidate->GetPosition(p[0], p[1], p[2]);
        const float d2 = SquaredDistance(q, p);
        if (!nearest || d2 < best) {
            nearest = candidate;
            best = d2;
        }
    }
    float foot[3];
    ProjectOntoTangentPlane(nearest, q, foot);
    CKP_Point* point = new CKP_Point();
    point->SetXYZ(foot[0], foot[1], foot[2]);
    point->m_nTag = 3;
    q->m_nTag = 3;
    return point;
}

void CKP_MathCore::FindFootPoints(CKP_PointNormalCloud* planes, CKP_PointCloud* samples, CKP_PointCloud* feet,
                                  CKP_PointNormalCloud* scratch, float r) const
{
    FindFootPointPairs(planes, samples, feet, nullptr, scratch, r);
}

int CKP_MathCore::FindFootPointPairs(CKP_PointNormalCloud* planes, CKP_PointCloud* samples, CKP_PointCloud* feet,
                                     CKP_PointCloud* pairs, CKP_PointNormalCloud* scratch, float r) const
{
    float box[6];
    planes->GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    const int n = samples->GetNumPoints();
    for (int i = 0; i < n; ++i) {
        CKP_Point* q = samples->GetPointObject(i);
        if (q->x < box[0] - r || q->x > box[1] + r || q->y < box[2] - r || q->y > box[3] + r || q->z < box[4] - r ||
            q->z > box[5] + r) {
            q->m_nTag = 4;
            continue;
        }
        if (CKP_Point* foot = FindFootPoint(planes, q, scratch, r)) {
            feet->AddPointObject(foot);
            if (pairs)
                pairs->AddPoint(q->x, q->y, q->z);
        }
    }
    return n;
}

namespace {

// What one block of points contributes to CalcIsoSurface, in point order.
struct IsoBlock {
    std::vector<CKP_PointNormal*> planes;
    int few = 0, middle = 0, many = 0, isolated = 0;
    float box[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};   // of the planes' positions, when there are any
};

// Below this many points the plane fits run on the calling thread.
constexpr int kParallelFrom = 4096;

}   // namespace

void CKP_PointCloud::CalcIsoSurface(CKP_PointNormalCloud* planes, float r, CKP_PointCloud* normals)
{
    const double closeRadius = static_cast<double>(r) / 1.7;
    const float close2 = static_cast<float>(closeRadius * closeRadius);
    CKP_PointCloudGrid* grid = GetGrid();
    const int n = GetNumPoints();
    // The statistics box starts at the first point (an empty cloud raises
    // the list's out-of-range error here).
    const CKP_Point* first = GetPointObject(0);
    float box[6] = {first->x, first->x, first->y, first->y, first->z, first->z};
    const bool orient = normals && normals->GetNumPoints() > 0;
    // A normals cloud shorter than this one raises the out-of-range error
    // here, before the loop, which must not throw.
    if (orient && n > 0)
        normals->GetPointObject(n - 1);
    CORVAApp* app = m_pApp;

    int threads = 1;
#ifdef _OPENMP
    if (n >= kParallelFrom)
        threads = omp_get_max_threads();
#endif
    std::vector<IsoBlock> blocks(static_cast<size_t>(threads));
    // Static blocks of consecutive points, joined in point order below: the
    // planes, their order and the counts do not depend on the thread count.
#pragma omp parallel num_threads(threads) if (threads > 1)
    {
        int t = 0;
        int team = 1;
#ifdef _OPENMP
        t = omp_get_thread_num();
        team = omp_get_num_threads();
#endif
        const int from = static_cast<int>(orvena::core::BlockFirst(n, team, t));
        const int to = static_cast<int>(orvena::core::BlockFirst(n, team, t + 1));
        IsoBlock& block = blocks[static_cast<size_t>(t)];
        // Each point's index in its tag, read through the neighbours below.
        for (int i = from; i < to; ++i)
            m_vPoints[static_cast<size_t>(i)]->m_nTag = i;
#pragma omp barrier
        CKP_PointCloud neighbours(false);
        for (int i = from; i < to; ++i) {
            // Progress of the whole pass, from the first block's thread.
            if (t == 0 && app)
                app->SetProgress(static_cast<int>(static_cast<long long>(i - from) * 1000 / std::max(1, to - from)));
            CKP_Point* q = m_vPoints[static_cast<size_t>(i)];
            grid->GetPointsInRadius(q->x, q->y, q->z, &neighbours, r);
            const int count = neighbours.GetNumPoints();
            CKP_Point* const* around = neighbours.m_vPoints.data();
            int closeCount = 0;
            for (int k = 0; k < count; ++k)
                if (m_MathCore.SquaredDistance(q, around[k]) < close2)
                    ++closeCount;
            if (count > 6 && closeCount > 1) {
                float m[3];
                float v[3];
                FitPlaneOf(around, count, m, v);
                CKP_PointNormal* plane = new CKP_PointNormal(m[0], m[1], m[2], v[0], v[1], v[2]);
                if (orient) {
                    float sum[3] = {0.0f, 0.0f, 0.0f};
                    for (int k = 0; k < count; ++k) {
                        const CKP_Point* measured = normals->m_vPoints[static_cast<size_t>(around[k]->m_nTag)];
                        sum[0] += measured->x;
                        sum[1] += measured->y;
                        sum[2] += measured->z;
                    }
                    m_MathCore.Normalize(sum);
                    if (m_MathCore.Dot(sum, v) < 0.0f)
                        plane->SetNormal(-v[0], -v[1], -v[2]);
                }
                block.planes.push_back(plane);
            }
            if (count < 3)
                ++block.few;
            else if (count <= 6)
                ++block.middle;
            else
                ++block.many;
            if (closeCount < 2)
                ++block.isolated;
            neighbours.Clear();
        }
        // Minimum and maximum do not depend on the order they are taken in.
        for (size_t k = 0; k < block.planes.size(); ++k) {
            float m[3];
            block.planes[k]->GetPosition(m[0], m[1], m[2]);
            for (int a = 0; a < 3; ++a) {
                block.box[2 * a] = k == 0 ? m[a] : std::min(block.box[2 * a], m[a]);
                block.box[2 * a + 1] = k == 0 ? m[a] : std::max(block.box[2 * a + 1], m[a]);
            }
        }
#pragma omp barrier
        for (int i = from; i < to; ++i)
            m_vPoints[static_cast<size_t>(i)]->m_nTag = 0;
    }

    int few = 0, middle = 0, many = 0, isolated = 0, count = 0;
    float sum[3] = {0.0f, 0.0f, 0.0f};
    for (IsoBlock& block : blocks) {
        // The centroid sum in point order.
        for (CKP_PointNormal* plane : block.planes) {
            planes->AddPointObject(plane);
            float m[3];
            plane->GetPosition(m[0], m[1], m[2]);
            sum[0] += m[0];
            sum[1] += m[1];
            sum[2] += m[2];
            ++count;
        }
        if (!block.planes.empty())
            for (int a = 0; a < 3; ++a) {
                box[2 * a] = std::min(box[2 * a], block.box[2 * a]);
                box[2 * a + 1] = std::max(box[2 * a + 1], block.box[2 * a + 1]);
            }
        few += block.few;
        middle += block.middle;
        many += block.many;
        isolated += block.isolated;
    }
    if (m_pMonitor) {
        m_pMonitor->Log("** CalcIsoSurface Statistics **\n");
        m_pMonitor->LogFormat("Points with 0-2 neighbour points within radius: %i\n", few);
        m_pMonitor->LogFormat("Points with 3-6 neighbour points within radius: %i\n", middle);
        m_pMonitor->LogFormat("Points with 7-n neighbour points within radius: %i\n", many);
        m_pMonitor->LogFormat("Points with no close neighbours: %i\n", isolated);
    }
    planes->SetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    const float c = static_cast<float>(count);
    planes->SetCentroid(sum[0] / c, sum[1] / c, sum[2] / c);
    DeleteGrid();
    if (app)
        app->SetProgress(0);
}

void CKP_PointCloud::CalcIsoSurfaceSampled(CKP_PointNormalCloud* planes, float r, int step)
{
    CKP_PointCloudHashGrid* grid = GetHashGrid(r);
    CKP_PointCloud neighbours(false);
    const CKP_Point* first = GetPointObject(0);
    float box[6] = {first->x, first->x, first->y, first->y, first->z, first->z};
    float sum[3] = {0.0f, 0.0f, 0.0f};
    int few = 0, middle = 0, many = 0, count = 0;
    const int n = GetNumPoints();
    for (int i = 0; i < n; i += step) {
        CKP_Point* q = GetPointObject(i);
        grid->GetNeighbours(q, &neighbours, r);
        float m[3];
        float v[3];
        m_MathCore.FitPlane(&neighbours, m, v);
        const int size = neighbours.GetNumPoints();
        neighbours.Clear();
        if (size > 5) {
            planes->AddPointObject(new CKP_PointNormal(q->x, q->y, q->z, v[0], v[1], v[2]));
            box[0] = std::min(box[0], q->x);
            box[1] = std::max(box[1], q->x);
            box[2] = std::min(box[2], q->y);
            box[3] = std::max(box[3], q->y);
            box[4] = std::min(box[4], q->z);
            box[5] = std::max(box[5], q->z);
            sum[0] += q->x;
            sum[1] += q->y;
            sum[2] += q->z;
            ++count;
        }
        if (size < 3)
            ++few;
        else if (size <= 6)
            ++middle;
        else
            ++many;
    }
    if (m_pMonitor) {
        m_pMonitor->Log("*Iso-Surface Statistics:\n");
        m_pMonitor->LogFormat("Points with 0-2 neighbour points within radius: %i\n", few);
        m_pMonitor->LogFormat("Points with 3-6 neighbour points within radius: %i\n", middle);
        m_pMonitor->LogFormat("Points with 7-n neighbour points within radius: %i\n", many);
    }
    planes->SetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    const float c = static_cast<float>(count);
    planes->SetCentroid(sum[0] / c, sum[1] / c, sum[2] / c);
    DeleteGrid();
}

void CKP_PointCloud::CalcIsoSurfaceUnoriented(CKP_PointNormalCloud* planes, float r)
{
    CalcIsoSurface(planes, r, nullptr);
}
