#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/CFitMath.h"
#include "core/Lapack.h"
#include "objects/CObjPtCloud.h"
#include "objects/grids/CORVACloudGrid.h"
#include "pointcloud/CMinSpanningTree.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "pointcloud/CORVARandom.h"
#include "pointcloud/CRiemannianGraph.h"
#include "pointcloud/PtCloudFuncSupport.h"

using orvena::pointcloud::FinishOutput;
using orvena::pointcloud::PrepareCloudGrid;

namespace {

// A normal whose x is below this marks a point without a normal.
constexpr float kNoNormalX = -5.0f;
// The eigenvector of the curvature tensor that belongs to the normal lies
// within 60 degrees of it.
constexpr float kNormalEigenvectorDot = 0.5f;

void Negate(CORVAPt& p)
{
    p.nx = -p.nx;
    p.ny = -p.ny;
    p.nz = -p.nz;
}

}   // namespace

void CORVAPtCloudFunc::ComputeNormals(CObjPtCloud& cloud, float radius, uint8_t orient)
{
    PrepareCloudGrid(cloud);
    const int n = cloud.GetNumPoints();
    for (int i = 0; i < n; ++i) {
        float normal[3];
        CORVAPt& p = cloud.m_vPoints[static_cast<size_t>(i)];
        if (cloud.EstimateNormalAtPoint(i, radius, normal) != 0) {
            p.tag = TagTooFewNeighbours;
            continue;
        }
        p.nx = normal[0];
        p.ny = normal[1];
        p.nz = normal[2];
        p.tag = TagNormalEstimated;
    }
    if (!orient)
        return;
    // The outward turn negates every normal of the cloud; a point without an
    // estimate keeps the normal it came with.
    if (OrientEstimatedNormals(cloud) == 0)
        for (CORVAPt& p : cloud.m_vPoints)
            if (p.tag == TagTooFewNeighbours)
                Negate(p);
}

void CORVAPtCloudFunc::ComputeNormalsToCloud(CObjPtCloud& source, CObjPtCloud& target, float radius, uint8_t orient)
{
    PrepareCloudGrid(source);
    const int n = source.GetNumPoints();
    target.ReservePoints(target.GetNumPoints() + n);
    const int before = target.GetNumPoints();
    for (int i = 0; i < n; ++i) {
        float normal[3];
        if (source.EstimateNormalAtPoint(i, radius, normal) != 0)
            continue;
        CORVAPt p = source.m_vPoints[static_cast<size_t>(i)];
        p.nx = normal[0];
        p.ny = normal[1];
        p.nz = normal[2];
        target.AddPoint(p);
    }
    FinishOutput(target);
    // A distance cached before the points came is no longer the target's.
    if (target.GetNumPoints() != before)
        target.m_fAvgPointDistance = -1.0f;
    if (orient)
        OrientEstimatedNormals(target);
}

int CORVAPtCloudFunc::OrientEstimatedNormals(CObjPtCloud& cloud)
{
    PrepareCloudGrid(cloud);
    {
        CRiemannianGraph graph(cloud, OrientationRadiusFactor * cloud.m_fAvgPointDistance, true, true);
        CMinSpanningTree tree;
        tree.BuildTree(graph, true);
        graph.FreeMemory();
        tree.OrientNormals();
    }
    return OrientNormalsOutward(cloud);
}

bool CORVAPtCloudFunc::IsBelowTopFraction(const CORVAPt& point, const std::vector<CORVAPt*>& points, float fraction)
{
    if (points.empty())
        return true;
    const float normal[3] = {point.nx, point.ny, point.nz};
    const float up[3] = {0.0f, 0.0f, 1.0f};
    float R[9];
    m_pMathCore->ComputeRotationBetweenVectors(normal, up, R);
    auto height = [&R](const CORVAPt& p) { return R[6] * p.x + R[7] * p.y + R[8] * p.z; };
    float lowest = height(*points.front()), highest = lowest;
    for (const CORVAPt* q : points) {
        const float h = height(*q);
        lowest = std::min(lowest, h);
        highest = std::max(highest, h);
    }
    return height(point) <= lowest + (1.0f - fraction) * (highest - lowest);
}

int CORVAPtCloudFunc::ComputePrincipalCurvatures(const CORVAPt& point, const std::vector<CORVAPt*>& neighbours,
                                                 float minDistance, float& firstCurvature, float& secondCurvature,
                                                 float* firstDirection, float* secondDirection)
{
    if (point.nx < kNoNormalX)
        return -1;
    // A normal too short to give a direction (or not finite) has no tangent
    // plane: the rotation below would be left unset.
    const float length = std::sqrt(point.nx * point.nx + point.ny * point.ny + point.nz * point.nz);
    if (!(length >= 1e-4f) || !std::isfinite(length))
        return -1;
    const float n[3] = {point.nx / length, point.ny / length, point.nz / length};
    float R[9];
    if (CFitMath().GetRotationToZ(n, R) != 0)
        return -1;

    // (neighbour, angle around the normal in the tangent plane)
    m_vValuedRefs.clear();
    const float minDistance2 = minDistance * minDistance;
    for (CORVAPt* q : neighbours) {
        const float d[3] = {q->x - point.x, q->y - point.y, q->z - point.z};
        const float d2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        if (d2 < minDistance2 || !std::isfinite(d2))
            continue;
        const float u = R[0] * d[0] + R[1] * d[1] + R[2] * d[2];
        const float v = R[3] * d[0] + R[4] * d[1] + R[5] * d[2];
        // The point itself, or a neighbour straight along the normal: no
        // direction in the tangent plane.
        if (u == 0.0f && v == 0.0f)
            continue;
        m_vValuedRefs.push_back({q, std::atan2(v, u)});
    }
    const size_t count = m_vValuedRefs.size();
    if (count < 3)
        return -1;
    std::stable_sort(m_vValuedRefs.begin(), m_vValuedRefs.end(),
                     [](const ValuedRef& a, const ValuedRef& b) { return a.value < b.value; });

    // Each neighbour weighs the angular gap to the next one round the
    // normal; the gaps add up to a full turn.
    constexpr double kFullTurn = 2.0 * std::numbers::pi;
    double M[9] = {};
    for (size_t k = 0; k < count; ++k) {
        const double angle = m_vValuedRefs[k].value;
        const double next = k + 1 < count ? m_vValuedRefs[k + 1].value : m_vValuedRefs[0].value + kFullTurn;
        const double weight = (next - angle) / kFullTurn;
        const CORVAPt& q = *m_vValuedRefs[k].point;
        const double d[3] = {static_cast<double>(q.x) - point.x, static_cast<double>(q.y) - point.y,
                             static_cast<double>(q.z) - point.z};
        const double along = d[0] * n[0] + d[1] * n[1] + d[2] * n[2];
        const double d2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        const double kappa = 2.0 * along / d2;
        double t[3] = {d[0] - along * n[0], d[1] - along * n[1], d[2] - along * n[2]};
        const double t2 = t[0] * t[0] + t[1] * t[1] + t[2] * t[2];
        if (!(t2 > 0.0))
            continue;
        const double scale = weight * kappa / t2;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                M[3 * c + r] += scale * t[r] * t[c];
    }

    float a[9];
    for (int k = 0; k < 9; ++k)
        a[k] = static_cast<float>(M[k]);
    const char jobz = 'V', uplo = 'L';
    const int order = 3, lda = 3, lwork = 10;
    float w[3] = {}, work[10];
    int info = 0;
    ssyev_(&jobz, &uplo, &order, a, &lda, w, work, &lwork, &info, 1, 1);
    if (info != 0)
        return -1;
    // Eigenvector k is column k of a.
    int normalIndex = -1, nearNormal = 0;
    for (int k = 0; k < 3; ++k) {
        const float dot = a[3 * k] * n[0] + a[3 * k + 1] * n[1] + a[3 * k + 2] * n[2];
        if (std::fabs(dot) > kNormalEigenvectorDot) {
            normalIndex = k;
            ++nearNormal;
        }
    }
    // With two eigenvectors near the normal the tangent pair is not known.
    if (nearNormal != 1)
        return -1;
    int i = normalIndex == 0 ? 1 : 0;
    int j = normalIndex == 2 ? 1 : 2;
    float ki = 3.0f * w[i] - w[j], kj = 3.0f * w[j] - w[i];
    if (std::fabs(kj) < std::fabs(ki)) {
        std::swap(i, j);
        std::swap(ki, kj);
    }
    firstCurvature = ki;
    secondCurvature = kj;
    for (int r = 0; r < 3; ++r) {
        firstDirection[r] = a[3 * i + r];
        secondDirection[r] = a[3 * j + r];
    }
    return 0;
}

int CORVAPtCloudFunc::OrientNormalsOutward(CObjPtCloud& cloud)
{
    if (cloud.m_vPoints.empty())
        return 1;
    CORVACloudGrid* grid = PrepareCloudGrid(cloud);
    // Below two points there is no average distance and so no line limit: no
    // ray can find a point.
    if (!grid || !(cloud.m_fAvgPointDistance > 0.0f))
        return 1;
    // The grid was built over the stored box, so the rays start from the
    // middle of the same box.
    float lo[3], hi[3];
    cloud.GetBoundingBox(lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
    const float centre[3] = {0.5f * (lo[0] + hi[0]), 0.5f * (lo[1] + hi[1]), 0.5f * (lo[2] + hi[2])};
    const float lineLimit = 3.0f * cloud.m_fAvgPointDistance;
    const float lineLimit2 = lineLimit * lineLimit;

    CORVARandom::SeedGenerator(1);
    int hits = 0, outward = 0;
    for (int ray = 0; ray < OutwardTestRays; ++ray) {
        float d[3];
        CORVARandom::DrawDirection(d);
        float boxPoint[3];
        if (!m_pMathCore->IntersectRayBox(centre, d, lo[0], hi[0], lo[1], hi[1], lo[2], hi[2], boxPoint, nullptr))
            continue;
        const float back[3] = {-d[0], -d[1], -d[2]};
        const CORVAPt* hit = grid->FindNearestPointAlongLine(boxPoint, back, lineLimit2);
        if (!hit)
            continue;
        ++hits;
        const float normal[3] = {hit->nx, hit->ny, hit->nz};
        if (m_pMathCore->AngleBetweenVectors(back, normal) > 0.5f * std::numbers::pi_v<float>)
            ++outward;
    }
    if (hits == 0 || 2 * outward >= hits)
        return 1;
    for (CORVAPt& p : cloud.m_vPoints)
        Negate(p);
    return 0;
}
