// The fits of CCalcFitQuadric and its algebraic quadrics (see
// objects/CCalcFitQuadric.h for evaluation and sampling of the patch).
//
// Every fit works in single precision. A fit writes its outputs only once it
// has succeeded, except the origin of FitQuadricToCloud, which is written as
// soon as it is known.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/CCalcFitPlane.h"
#include "core/CFitMath.h"
#include "core/CMathFloatMatrix.h"
#include "core/CMathFloatVector.h"
#include "core/CORVAMathCore.h"
#include "core/CORVAPt.h"
#include "core/Lapack.h"
#include "objects/CCalcFitQuadric.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVAView.h"
#include "objects/document/ObjectCommand.h"
#include "objects/grids/CORVACloudGrid.h"
#include "objects/grids/CObjPointCloudHashGrid.h"

namespace {

constexpr int kOk = 0;
constexpr int kTooFewNeighbours = 1;
constexpr int kFailed = -1;

// A height patch needs more points than its five coefficients.
constexpr int kMinPatchPoints = 6;
// Neighbourhood of the origin, in average point distances.
constexpr double kNeighbourhoodFactor = 3.5;
// The diagnostic: sample step in units of the cloud's radius, the sample
// grid's cell size and the nearest-sample reach in average sample distances.
constexpr float kDiagnosticStepFactor = 0.01f;
constexpr float kSampleGridFactor = 3.0f;
constexpr float kNearestSampleFactor = 5.0f;
// No sampled axis of an algebraic quadric takes more samples than this.
constexpr double kMaxSamplesPerAxis = 100000.0;

// The rotation (row by row) that turns the axis onto +Z. A direction without
// a usable rotation leaves the identity.
std::array<float, 9> RotationToZ(const float* axis)
{
    std::array<float, 9> R = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    CFitMath().GetRotationToZ(axis, R.data());
    return R;
}

// Normal equations of the height patch: φ = (x², x·y, y², x, y) of the local
// point, z its height.
struct PatchSystem {
    float M[25] = {};
    float r[5] = {};

    void Add(const std::array<float, 9>& R, const float* origin, float px, float py, float pz, float w)
    {
        const float dx = px - origin[0], dy = py - origin[1], dz = pz - origin[2];
        const float x = R[0] * dx + R[1] * dy + R[2] * dz;
        const float y = R[3] * dx + R[4] * dy + R[5] * dz;
        const float z = R[6] * dx + R[7] * dy + R[8] * dz;
        const float phi[5] = {x * x, x * y, y * y, x, y};
        for (int i = 0; i < 5; ++i) {
            const float wi = w * phi[i];
            for (int j = 0; j < 5; ++j)
                M[i + 5 * j] += wi * phi[j];
            r[i] += wi * z;
        }
    }

    // LU solve; a singular system gives all five coefficients 0.
    void Solve(float* coefficients)
    {
        CMathFloatMatrix A(5, 5);
        std::copy_n(M, 25, A.data);
        CMathFloatVector b(5);
        std::copy_n(r, 5, b.data);
        CMathFloatVector c(5);
        c.SolveLinearSystem(&A, &b);
        std::copy_n(c.data, 5, coefficients);
    }
};

// Largest extent of the points' axis-aligned box.
template <typename Points>
float LargestExtent(const Points& points)
{
    if (points.empty())
        return 0.0f;
    float lo[3] = {points[0]->x, points[0]->y, points[0]->z};
    float hi[3] = {lo[0], lo[1], lo[2]};
    for (const auto* p : points) {
        const float q[3] = {p->x, p->y, p->z};
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], q[k]);
            hi[k] = std::max(hi[k], q[k]);
        }
    }
    return std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
}

// Steps 6 to 8 of the cloud fits: the patch over every point of the cloud in
// the frame (origin, axis), and the size.
void FitPatchOverCloud(const CObjPointCloud& cloud, const float* origin, const float* axis, float* size,
                       float* coefficients)
{
    const std::array<float, 9> R = RotationToZ(axis);
    PatchSystem system;
    for (const CORVAPoint* p : cloud.m_vPoints)
        system.Add(R, origin, p->x, p->y, p->z, 1.0f);
    system.Solve(coefficients);
    size[0] = size[1] = LargestExtent(cloud.m_vPoints);
}

// Least squares of ψ·β = −1 over the cloud (n-term basis from `basis`), by
// the normal equations and LU of the linear-algebra library. False when
// either step reports a nonzero status or the solution is not finite.
template <int N, typename Basis>
bool SolveAlgebraicSystem(const CObjPtCloud& cloud, Basis basis, float* beta)
{
    std::array<float, N * N> M{};
    std::array<float, N> rhs{};
    float psi[N];
    for (const CORVAPt& p : cloud.m_vPoints) {
        basis(p.x, p.y, p.z, psi);
        for (int i = 0; i < N; ++i) {
            for (int j = 0; j < N; ++j)
                M[i + N * j] += psi[i] * psi[j];
            rhs[i] -= psi[i];
        }
    }
    int n = N, nrhs = 1, info = 0;
    int ipiv[N];
    sgetrf_(&n, &n, M.data(), &n, ipiv, &info);
    if (info != 0)
        return false;
    sgetrs_("N", &n, &nrhs, M.data(), &n, ipiv, rhs.data(), &n, &info, 1);
    if (info != 0)
        return false;
    for (float v : rhs)
        if (!std::isfinite(v))
            return false;
    std::copy(rhs.begin(), rhs.end(), beta);
    return true;
}

// Sample count along one axis of the box: (int)(extent / step), at least 2.
int SampleCount(float lo, float hi, float step) { return std::max(2, static_cast<int>((hi - lo) / step)); }

// The k-th of n samples from lo to hi.
float Sample(float lo, float hi, int k, int n)
{
    const float t = static_cast<float>(k) / static_cast<float>(n - 1);
    return (1.0f - t) * lo + t * hi;
}

// Roots of A·t² + B·t + C = 0: (−B + √D)/(2A) first, then (−B − √D)/(2A),
// each computed without cancellation; a zero A gives the one root −C/B, a
// constant equation none. Returns the number of roots written.
int SolveQuadratic(float A, float B, float C, float* roots)
{
    if (A == 0.0f) {
        if (B == 0.0f)
            return 0;
        roots[0] = -C / B;
        return 1;
    }
    const float D = B * B - 4.0f * A * C;
    if (D < 0.0f)
        return 0;
    const float s = std::sqrt(D);
    // q is −(B ± √D)/2 with the sign that adds magnitudes; q/A and C/q are
    // the two roots, and q = 0 only when B = C = 0 (double root 0).
    const float q = B >= 0.0f ? -0.5f * (B + s) : -0.5f * (B - s);
    const float big = q / A;
    const float small = q != 0.0f ? C / q : 0.0f;
    // For B >= 0, −B − √D = 2q: the "minus" root is q/A.
    if (B >= 0.0f) {
        roots[0] = small;
        roots[1] = big;
    } else {
        roots[0] = big;
        roots[1] = small;
    }
    return 2;
}

}   // namespace

int CCalcFitQuadric::FitQuadricToCloud(CObjPointCloud* cloud, float* origin, float* axis, float* size,
                                       float* coefficients)
{
    if (!cloud || cloud->m_vPoints.empty())
        return kTooFewNeighbours;
    const std::vector<CORVAPoint*>& points = cloud->m_vPoints;
    float centroid[3] = {0, 0, 0};
    for (const CORVAPoint* p : points) {
        centroid[0] += p->x;
        centroid[1] += p->y;
        centroid[2] += p->z;
    }
    const float n = static_cast<float>(points.size());
    for (float& c : centroid)
        c /= n;

    const CORVAPoint* nearest = points[0];
    float best = std::numeric_limits<float>::infinity();
    for (const CORVAPoint* p : points) {
        const float dx = p->x - centroid[0], dy = p->y - centroid[1], dz = p->z - centroid[2];
        const float d2 = dx * dx + dy * dy + dz * dz;
        if (d2 < best) {
            best = d2;
            nearest = p;
        }
    }
    origin[0] = nearest->x;
    origin[1] = nearest->y;
    origin[2] = nearest->z;

    const float radius =
        static_cast<float>(kNeighbourhoodFactor * static_cast<double>(cloud->GetAveragePointDistance()));
    if (!(radius > 0.0f))
        return kTooFewNeighbours;
    CObjPointCloud neighbours(0, 0);
    cloud->GetHashGrid(radius)->CollectPointsInSphere(origin[0], origin[1], origin[2], &neighbours, radius);
    if (neighbours.GetNumPoints() < kMinPatchPoints)
        return kTooFewNeighbours;

    float centre[3];
    float normal[3];
    if (CCalcFitPlane().FitPlaneToObjPointCloud(neighbours.m_vPoints, centre, normal) != 0)
        return kTooFewNeighbours;
    float patchCoefficients[5];
    float patchSize[2];
    FitPatchOverCloud(*cloud, origin, normal, patchSize, patchCoefficients);
    std::copy_n(normal, 3, axis);
    std::copy_n(patchCoefficients, 5, coefficients);
    std::copy_n(patchSize, 2, size);
    return kOk;
}

int CCalcFitQuadric::FitQuadricToPointList(const std::vector<CORVAPt*>& points, const float* origin, const float* axis,
                                           float* size, float* coefficients)
{
    if (points.size() < static_cast<size_t>(kMinPatchPoints))
        return kFailed;
    // Summed exactly: weights are relative to the sum, and a sum of 0 leaves
    // them undefined.
    int64_t tagSum = 0;
    for (const CORVAPt* p : points)
        tagSum += p->tag;
    if (tagSum == 0)
        return kFailed;
    const float W = static_cast<float>(tagSum);
    const std::array<float, 9> R = RotationToZ(axis);
    PatchSystem system;
    for (const CORVAPt* p : points)
        system.Add(R, origin, p->x, p->y, p->z, static_cast<float>(p->tag) / W);
    system.Solve(coefficients);
    size[0] = size[1] = LargestExtent(points);
    return kOk;
}

int CCalcFitQuadric::FitQuadricFromFirstPoint(CObjPointCloud* cloud, float* origin, float* axis, float* size,
                                              float* coefficients)
{
    if (!cloud || cloud->GetNumPoints() < kMinPatchPoints)
        return kTooFewNeighbours;
    const CORVAPoint* first = cloud->m_vPoints[0];
    const float firstPoint[3] = {first->x, first->y, first->z};
    float centre[3];
    float normal[3];
    if (CCalcFitPlane().FitPlaneToObjPointCloud(cloud->m_vPoints, centre, normal) != 0)
        return kTooFewNeighbours;
    float patchCoefficients[5];
    float patchSize[2];
    FitPatchOverCloud(*cloud, firstPoint, normal, patchSize, patchCoefficients);
    std::copy_n(firstPoint, 3, origin);
    std::copy_n(normal, 3, axis);
    std::copy_n(patchCoefficients, 5, coefficients);
    std::copy_n(patchSize, 2, size);
    return kOk;
}

int CCalcFitQuadric::FitGeneralQuadric(CObjPtCloud* cloud, float* record)
{
    if (!cloud)
        return kFailed;
    float beta[9];
    const auto basis = [](float x, float y, float z, float* psi) {
        psi[0] = x * x;
        psi[1] = y * y;
        psi[2] = z * z;
        psi[3] = x * y;
        psi[4] = x * z;
        psi[5] = y * z;
        psi[6] = x;
        psi[7] = y;
        psi[8] = z;
    };
    if (!SolveAlgebraicSystem<9>(*cloud, basis, beta))
        return kFailed;
    std::copy_n(beta, 9, record);
    return kOk;
}

int CCalcFitQuadric::FitAlgebraicQuadric(CObjPtCloud* cloud, float* record)
{
    if (!cloud)
        return kFailed;
    float beta[5];
    const auto basis = [](float x, float y, float z, float* psi) {
        psi[0] = x * x + y * y;
        psi[1] = z * z;
        psi[2] = x;
        psi[3] = y;
        psi[4] = z;
    };
    if (!SolveAlgebraicSystem<5>(*cloud, basis, beta))
        return kFailed;
    record[0] = beta[0];
    record[1] = beta[0];
    record[2] = beta[1];
    record[3] = 0.0f;
    record[4] = 0.0f;
    record[6] = beta[2];
    record[7] = beta[3];
    record[8] = beta[4];
    return kOk;
}

int CCalcFitQuadric::SampleAlgebraicQuadric(float xmin, float xmax, float ymin, float ymax, float zmin, float zmax,
                                            const float* record, float step, CObjPtCloud* target)
{
    if (!target || !record || !(step > 0.0f) || !std::isfinite(step))
        return kFailed;
    const float lo[3] = {xmin, ymin, zmin};
    const float hi[3] = {xmax, ymax, zmax};
    int count[3];
    for (int k = 0; k < 3; ++k) {
        const double samples = (static_cast<double>(hi[k]) - lo[k]) / step;
        if (!(samples <= kMaxSamplesPerAxis))
            return kFailed;
        count[k] = SampleCount(lo[k], hi[k], step);
    }

    const float cxx = record[0], cyy = record[1], czz = record[2], cxy = record[3], cxz = record[4], cyz = record[5],
                cx = record[6], cy = record[7], cz = record[8];
    // Coefficients by coordinate: cSq[k] of the square of coordinate k,
    // cLin[k] of coordinate k, cMix[k][l] of the product of k and l.
    const float cSq[3] = {cxx, cyy, czz};
    const float cLin[3] = {cx, cy, cz};
    const float cMix[3][3] = {{0, cxy, cxz}, {cxy, 0, cyz}, {cxz, cyz, 0}};

    // Grid over the coordinates a (outer) and b (inner), solved for s.
    const size_t firstNew = target->m_vPoints.size();
    const auto solveOver = [&](int a, int b, int s) {
        for (int i = 0; i < count[a]; ++i) {
            const float va = Sample(lo[a], hi[a], i, count[a]);
            for (int j = 0; j < count[b]; ++j) {
                const float vb = Sample(lo[b], hi[b], j, count[b]);
                const float A = cSq[s];
                const float B = cMix[a][s] * va + cMix[b][s] * vb + cLin[s];
                const float C = cSq[a] * va * va + cSq[b] * vb * vb + cMix[a][b] * va * vb + cLin[a] * va +
                                cLin[b] * vb + 1.0f;
                float roots[2];
                const int found = SolveQuadratic(A, B, C, roots);
                for (int r = 0; r < found; ++r) {
                    if (!(roots[r] >= lo[s] && roots[r] <= hi[s]))
                        continue;
                    float position[3];
                    position[a] = va;
                    position[b] = vb;
                    position[s] = roots[r];
                    target->AddPoint(CORVAPt::At(position));
                }
            }
        }
    };
    solveOver(0, 1, 2);
    solveOver(0, 2, 1);
    solveOver(1, 2, 0);

    target->ComputeBoundingBox();
    const CORVAMathCore math;
    for (size_t k = firstNew; k < target->m_vPoints.size(); ++k) {
        CORVAPt& p = target->m_vPoints[k];
        float gx = 2.0f * cxx * p.x + cxy * p.y + cxz * p.z + cx;
        float gy = 2.0f * cyy * p.y + cxy * p.x + cyz * p.z + cy;
        float gz = 2.0f * czz * p.z + cxz * p.x + cyz * p.y + cz;
        math.Normalize(gx, gy, gz);
        p.nx = gx;
        p.ny = gy;
        p.nz = gz;
    }
    return kOk;
}

int CCalcFitQuadric::ShowAlgebraicQuadric(CObjPtCloud* cloud)
{
    if (!cloud)
        return kFailed;
    float record[9] = {};
    if (FitAlgebraicQuadric(cloud, record) != kOk)
        return kFailed;

    cloud->ComputeBoundingBox();
    float box[6];
    cloud->GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    float centre[3];
    cloud->GetCenter(centre);
    float largest2 = 0.0f;
    for (const CORVAPt& p : cloud->m_vPoints) {
        const float dx = p.x - centre[0], dy = p.y - centre[1], dz = p.z - centre[2];
        largest2 = std::max(largest2, dx * dx + dy * dy + dz * dz);
    }
    const float R = std::sqrt(largest2);

    CObjPtCloud samples;
    if (SampleAlgebraicQuadric(box[0], box[1], box[2], box[3], box[4], box[5], record, kDiagnosticStepFactor * R,
                               &samples) != kOk)
        return kFailed;
    CORVAView* view = orvena::document::ActiveViewOf(*this);
    if (view)
        view->AddTemporaryCloud(samples, 1, 0, 0);

    // The sample normals met by the points, each taken as a position.
    CObjPtCloud normals;
    const float spacing = samples.GetAveragePointDistance();
    if (spacing > 0.0f) {
        const CORVACloudGrid* grid = samples.GetCloudGrid(kSampleGridFactor * spacing);
        if (grid)
            for (const CORVAPt& p : cloud->m_vPoints)
                if (const CORVAPt* nearest = grid->FindNearestPoint(p.x, p.y, p.z, kNearestSampleFactor * spacing)) {
                    const float n[3] = {nearest->nx, nearest->ny, nearest->nz};
                    normals.AddPoint(CORVAPt::At(n));
                }
    }
    normals.ComputeBoundingBox();
    float planeCentre[3];
    float planeNormal[3];
    if (CCalcFitPlane().FitPlane(normals, planeCentre, planeNormal) != 0)
        return kFailed;
    if (view) {
        const float end[3] = {centre[0] + R * planeNormal[0], centre[1] + R * planeNormal[1],
                              centre[2] + R * planeNormal[2]};
        view->AddMarkerLine(centre, end, 1.0f, 0);
    }
    return kOk;
}

int CCalcFitQuadric::FitQuadricToPtCloud(CObjPtCloud* cloud, float* /*origin*/, float* /*axis*/)
{
    ShowAlgebraicQuadric(cloud);
    return kFailed;
}
