#pragma once
// Normals, curvature values and their smoothing on a CPointCloud of the
// user's point records (requirements in pointcloud/CPointCloud.h).
//
// The per-record passes run on all processors above
// CObjTriMesh::ParallelThreshold records: each record writes only its own
// members (its neighbour list, normal, curvature) from data the pass does not
// change, and the sums of the log lines are formed afterwards in record order,
// so results and logs are the same for any thread count. Progress comes from
// the calling thread only.

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/CCalcFitPlane.h"
#include "core/CFitMath.h"
#include "core/CORVABase.h"
#include "core/CORVAMonitor.h"
#include "core/Lapack.h"
#include "objects/MeshObjectUtils.h"
#include "platform/Services.h"
#include "pointcloud/CPointCloud.h"

template <class P>
class CTemplatePointCloudFunc : public CORVABase {
public:
    using Cloud = CPointCloud<P>;

    // Records with fewer neighbours get no normal.
    static constexpr int MinNeighbours = 6;
    // nx of a record without a normal; any nx below MissingNormalLimit reads
    // as missing.
    static constexpr float NoNormal = -10.0f;
    static constexpr float MissingNormalLimit = -5.0f;
    static constexpr float NoCurvature = -1.0f;
    // Grid cells are this many search radii wide: a query then touches at
    // most two cells per axis.
    static constexpr float CellFactor = 2.01f;

    ~CTemplatePointCloudFunc() override {}

    static bool HasNormal(const P& p) { return !(p.nx < MissingNormalLimit); }

    // Centroid (float mean) and the unit normal of the plane through the
    // records: the left singular vector of the smallest singular value of the
    // unnormalised scatter matrix (double, the bits of LAPACK dgesvd through
    // orvena::lapack::SquareSvd3), with the sign the
    // decomposition gives. 0 on success; -1 for an empty list, a failed
    // decomposition or a result that is not finite (outputs then untouched).
    int FitNormalSVD(const std::vector<P*>& records, float* centroid, float* normal) const
    {
        const size_t n = records.size();
        if (n == 0)
            return -1;
        float sx = 0.0f, sy = 0.0f, sz = 0.0f;
        for (const P* p : records) {
            sx += p->x;
            sy += p->y;
            sz += p->z;
        }
        const float fn = static_cast<float>(n);
        const float c[3] = {sx / fn, sy / fn, sz / fn};
        double xx = 0, xy = 0, xz = 0, yy = 0, yz = 0, zz = 0;
        for (const P* p : records) {
            const float dx = p->x - c[0], dy = p->y - c[1], dz = p->z - c[2];
            xx += dx * dx;
            xy += dx * dy;
            xz += dx * dz;
            yy += dy * dy;
            yz += dy * dz;
            zz += dz * dz;
        }
        double A[9] = {xx, xy, xz, xy, yy, yz, xz, yz, zz};
        double s[3], U[9];
        const int info = orvena::lapack::SquareSvd3(A, U, s);
        const float m[3] = {static_cast<float>(U[6]), static_cast<float>(U[7]), static_cast<float>(U[8])};
        if (info != 0 || !std::isfinite(m[0]) || !std::isfinite(m[1]) || !std::isfinite(m[2]) || !std::isfinite(c[0]) ||
            !std::isfinite(c[1]) || !std::isfinite(c[2]))
            return -1;
        for (int a = 0; a < 3; ++a) {
            centroid[a] = c[a];
            normal[a] = m[a];
        }
        return 0;
    }

    // Appends to every record's neighbour list the records within r (mm),
    // then gives each record the normal of its neighbourhood (none with fewer
    // than 6 neighbours, or when all of them lie within r / 500 of the fitted
    // plane) and the mean of sqrt(|n_p - n_q|² / d²) over its neighbours with
    // a normal beyond r / 100 (n_q turned when the normals are more than 90°
    // apart). Minimum and maximum of the valid values out (-1 and 0 without
    // any). The grid is (re)built for cells of 2.01 r and deleted at the end.
    // Throws std::invalid_argument for a radius that is not positive and
    // finite, with the records unchanged.
    void CalculateNormalsAndCurvature(Cloud& cloud, float r, float& minimum, float& maximum)
    {
        if (!std::isfinite(r) || !(r > 0.0f))
            throw std::invalid_argument("search radius must be a positive number");
        maximum = 0.0f;
        ScopedStopwatch watch(m_pMonitor, "*** Calculate Curvature");
        orvena::platform::Status().SetText(0, "Calculating normals");
        const float cell = CellFactor * r;
        const typename Cloud::HashGrid* grid = cloud.GetHashGrid();
        if (!grid || grid->GetCellSize() * 0.99f > cell || cell > grid->GetCellSize() * 1.01f)
            grid = cloud.BuildHashGrid(cell);

        std::vector<P*>& records = cloud.m_vPoints;
        const auto n = static_cast<int64_t>(records.size());
        // Per record: 0 normal, 1 planar, 2 too few neighbours, 3 failed fit.
        std::vector<uint8_t> outcome(static_cast<size_t>(n), 0);
        const float planeLimit = r / 500.0f;
        // One list per thread of the loop (ForEachRecord's team).
        std::vector<std::vector<P*>> scratch(static_cast<size_t>(LoopThreads(n)));
        ForEachRecord(n, [&](int64_t i) {
            P& p = *records[static_cast<size_t>(i)];
            // Collected apart and appended at their final size: one
            // allocation per list, made by the thread that fills it.
            std::vector<P*>& found = scratch[static_cast<size_t>(omp_get_thread_num())];
            found.clear();
            grid->CollectPointsInBox(p.x, p.y, p.z, found, r);
            p.neighbours.reserve(p.neighbours.size() + found.size());
            p.neighbours.insert(p.neighbours.end(), found.begin(), found.end());
            if (static_cast<int>(p.neighbours.size()) < MinNeighbours) {
                outcome[static_cast<size_t>(i)] = 2;
                p.nx = NoNormal;
                return;
            }
            float c[3], m[3];
            if (FitNormalSVD(p.neighbours, c, m) != 0) {
                outcome[static_cast<size_t>(i)] = 3;
                p.nx = NoNormal;
                return;
            }
            const float mc = m[0] * c[0] + m[1] * c[1] + m[2] * c[2];
            for (const P* q : p.neighbours)
                if (std::fabs(m[0] * q->x + m[1] * q->y + m[2] * q->z - mc) > planeLimit) {
                    p.nx = m[0];
                    p.ny = m[1];
                    p.nz = m[2];
                    return;
                }
            outcome[static_cast<size_t>(i)] = 1;
            p.nx = NoNormal;
        });
        int64_t neighbourTotal = 0;
        int planar = 0, tooFew = 0;
        for (int64_t i = 0; i < n; ++i) {
            neighbourTotal += static_cast<int64_t>(records[static_cast<size_t>(i)]->neighbours.size());
            planar += outcome[static_cast<size_t>(i)] == 1;
            tooFew += outcome[static_cast<size_t>(i)] == 2;
        }
        orvena::platform::Status().SetProgress(0);
        if (m_pMonitor)
            m_pMonitor->LogFormat("Average neighbours per point: %f\n",
                                  n > 0 ? static_cast<double>(neighbourTotal) / static_cast<double>(n) : 0.0);
        cloud.DeleteSearchStructures();

        orvena::platform::Status().SetText(0, "Calculating curvature");
        ComputeCurvatureValues(cloud, r);
        int valid = 0;
        double validTotal = 0.0;
        minimum = -1.0f;
        for (const P* p : records) {
            if (!(p->curvature >= 0.0f))
                continue;
            if (valid == 0 || p->curvature < minimum)
                minimum = p->curvature;
            maximum = std::max(maximum, p->curvature);
            validTotal += static_cast<double>(p->curvature);
            ++valid;
        }
        orvena::platform::Status().SetProgress(0);
        if (m_pMonitor) {
            m_pMonitor->LogFormat("Points having not enough neigbours for nrv-calculation: %d\n", tooFew);
            m_pMonitor->LogFormat("Points having all neigbours on one plane (Scanline): %d\n", planar);
            m_pMonitor->LogFormat("Points where calculation of curvature failed: %d\n",
                                  static_cast<int>(n) - valid - planar - tooFew);
            m_pMonitor->LogFormat("Average curvature (just valid points): %f\n",
                                  valid > 0 ? validTotal / valid : validTotal);
        }
    }

    // The curvature pass of CalculateNormalsAndCurvature on the neighbour
    // lists and normals the records hold now: a record without a normal, or
    // without a neighbour with a normal beyond r / 100, gets -1.
    void ComputeCurvatureValues(Cloud& cloud, float r)
    {
        std::vector<P*>& records = cloud.m_vPoints;
        const auto n = static_cast<int64_t>(records.size());
        const float nearLimit2 = (r / 100.0f) * (r / 100.0f);
        ForEachRecord(n, [&](int64_t i) {
            P& p = *records[static_cast<size_t>(i)];
            if (!HasNormal(p)) {
                p.curvature = NoCurvature;
                return;
            }
            float sum = 0.0f;
            int count = 0;
            for (const P* q : p.neighbours) {
                if (!HasNormal(*q))
                    continue;
                const float dx = q->x - p.x, dy = q->y - p.y, dz = q->z - p.z;
                const float d2 = dx * dx + dy * dy + dz * dz;
                if (!(d2 > nearLimit2))
                    continue;
                float ex = p.nx - q->nx, ey = p.ny - q->ny, ez = p.nz - q->nz;
                float D = ex * ex + ey * ey + ez * ez;
                if (D > 2.0f) {
                    ex = p.nx + q->nx;
                    ey = p.ny + q->ny;
                    ez = p.nz + q->nz;
                    D = ex * ex + ey * ey + ez * ez;
                }
                sum += std::sqrt(D / d2);
                ++count;
            }
            p.curvature = count > 0 ? sum / static_cast<float>(count) : NoCurvature;
        });
    }

    // `passes` rounds of: a record with 6 or more neighbours of which 6 or
    // more have a valid value takes their mean (itself included); every other
    // record keeps its value. Minimum (-1 without valid values) and maximum
    // (0 without) of the valid values out. `radius` is not used.
    void SmoothCurvature(Cloud& cloud, int passes, float radius, float& minimum, float& maximum)
    {
        (void)radius;
        ScopedStopwatch watch(m_pMonitor, "*** Smooth Curvature");
        std::vector<P*>& records = cloud.m_vPoints;
        const auto n = static_cast<int64_t>(records.size());
        std::vector<float> values(static_cast<size_t>(n));
        for (int pass = 1; pass <= passes; ++pass) {
            orvena::platform::Status().SetText(0, FormatPass(pass, passes));
            ForEachRecord(n, [&](int64_t i) {
                const P& p = *records[static_cast<size_t>(i)];
                float value = p.curvature;
                if (static_cast<int>(p.neighbours.size()) >= MinNeighbours) {
                    float sum = 0.0f;
                    int count = 0;
                    for (const P* q : p.neighbours)
                        if (q->curvature >= 0.0f) {
                            sum += q->curvature;
                            ++count;
                        }
                    if (count >= MinNeighbours)
                        value = sum / static_cast<float>(count);
                }
                values[static_cast<size_t>(i)] = value;
            });
            // Each record takes its own value: on the pass's threads.
            const int threads = LoopThreads(n);
#pragma omp parallel for num_threads(threads) schedule(static) if (threads > 1)
            for (int64_t i = 0; i < n; ++i)
                records[static_cast<size_t>(i)]->curvature = values[static_cast<size_t>(i)];
        }
        minimum = -1.0f;
        maximum = 0.0f;
        bool first = true;
        for (const P* p : records) {
            if (!(p->curvature >= 0.0f))
                continue;
            if (first || p->curvature < minimum)
                minimum = p->curvature;
            first = false;
            maximum = std::max(maximum, p->curvature);
        }
        orvena::platform::Status().SetProgress(0);
    }

    // The plane fits of the users.
    CCalcFitPlane m_FitPlane;

    // ---- normals and quadric curvature (records without neighbour lists) ----

    // Normals as in CalculateNormalsAndCurvature, from a fresh search of the
    // records within r per record (none with fewer than 6, or when all lie
    // within r / 500 of their plane); then every record with a normal gets
    // |H|, the magnitude of the mean curvature of the height quadric fitted
    // to its neighbours (FitQuadricCurvature), or -1 when the fit fails.
    // Minimum out is 0, maximum the largest value (0 without any). The grid,
    // with cells of 2.01 r, is built anew and stays in the cloud. Throws
    // std::invalid_argument for a radius that is not positive and finite,
    // with the records unchanged.
    void ComputeNormalsAndQuadricCurvature(Cloud& cloud, float r, float& minimum, float& maximum)
    {
        if (!std::isfinite(r) || !(r > 0.0f))
            throw std::invalid_argument("search radius must be a positive number");
        minimum = 0.0f;
        maximum = 0.0f;
        ScopedStopwatch watch(m_pMonitor, "*** Calculate Curvature");
        orvena::platform::Status().SetText(0, "Calculating normals");
        const typename Cloud::HashGrid* grid = cloud.BuildHashGrid(CellFactor * r);
        std::vector<P*>& records = cloud.m_vPoints;
        const auto n = static_cast<int64_t>(records.size());
        // Per record: 0 normal, 1 planar, 2 too few neighbours, 3 failed fit.
        std::vector<uint8_t> outcome(static_cast<size_t>(n), 0);
        const float planeLimit = r / 500.0f;
        std::vector<std::vector<P*>> scratch(static_cast<size_t>(LoopThreads(n)));
        ForEachRecord(n, [&](int64_t i) {
            P& p = *records[static_cast<size_t>(i)];
            std::vector<P*>& found = scratch[static_cast<size_t>(omp_get_thread_num())];
            found.clear();
            grid->CollectPointsInBox(p.x, p.y, p.z, found, r);
            if (static_cast<int>(found.size()) < MinNeighbours) {
                outcome[static_cast<size_t>(i)] = 2;
                p.nx = NoNormal;
                return;
            }
            float c[3], m[3];
            if (FitNormalSVD(found, c, m) != 0) {
                outcome[static_cast<size_t>(i)] = 3;
                p.nx = NoNormal;
                return;
            }
            const float mc = m[0] * c[0] + m[1] * c[1] + m[2] * c[2];
            for (const P* q : found)
                if (std::fabs(m[0] * q->x + m[1] * q->y + m[2] * q->z - mc) > planeLimit) {
                    p.nx = m[0];
                    p.ny = m[1];
                    p.nz = m[2];
                    return;
                }
            outcome[static_cast<size_t>(i)] = 1;
            p.nx = NoNormal;
        });
        orvena::platform::Status().SetProgress(0);
        orvena::platform::Status().SetText(0, "Calculating curvature");
        ForEachRecord(n, [&](int64_t i) {
            P& p = *records[static_cast<size_t>(i)];
            if (!HasNormal(p)) {
                p.curvature = NoCurvature;
                return;
            }
            std::vector<P*>& found = scratch[static_cast<size_t>(omp_get_thread_num())];
            found.clear();
            grid->CollectPointsInBox(p.x, p.y, p.z, found, r);
            float H, K, kmax, kmin;
            p.curvature = FitQuadricCurvature(found, p, H, K, kmax, kmin) == 0 ? std::fabs(H) : NoCurvature;
        });
        int valid = 0, planar = 0, tooFew = 0;
        double validTotal = 0.0;
        for (int64_t i = 0; i < n; ++i) {
            planar += outcome[static_cast<size_t>(i)] == 1;
            tooFew += outcome[static_cast<size_t>(i)] == 2;
            const float v = records[static_cast<size_t>(i)]->curvature;
            if (v >= 0.0f) {
                maximum = std::max(maximum, v);
                validTotal += static_cast<double>(v);
                ++valid;
            }
        }
        orvena::platform::Status().SetProgress(0);
        if (m_pMonitor) {
            m_pMonitor->LogFormat("Points having not enough neigbours for nrv-calculation: %d\n", tooFew);
            m_pMonitor->LogFormat("Points having all neigbours on one plane (Scanline): %d\n", planar);
            m_pMonitor->LogFormat("Points where calculation of curvature failed: %d\n",
                                  static_cast<int>(n) - valid - planar - tooFew);
            m_pMonitor->LogFormat("Average curvature (just valid points): %f\n", valid > 0 ? validTotal / valid : 0.0);
        }
        watch.Stop();
        orvena::platform::Status().SetText(0, "Ready");
    }

    // Fits w = a u² + b u v + c v² + d u + e v in the frame of p (u, v across
    // its normal, w along it; CFitMath::GetRotationToZ) to the neighbours
    // that have a normal, by the 5 × 5 normal equations solved with LAPACK
    // sgetrf / sgetrs. H = (a (1 + e²) + c (1 + d²) − b d e) / g^1.5 and
    // K = (4 a c − b²) / g² with g = 1 + d² + e²; kmax and kmin are the
    // magnitudes of H ± sqrt(H² − K), the larger first. 0 on success; -1 with
    // all four outputs -1 for fewer than 6 neighbours (listed or used), a
    // singular system or a result that is not finite.
    int FitQuadricCurvature(const std::vector<P*>& neighbours, const P& p, float& H, float& K, float& kmax,
                            float& kmin) const
    {
        H = K = kmax = kmin = -1.0f;
        if (static_cast<int>(neighbours.size()) < MinNeighbours)
            return -1;
        const float normal[3] = {p.nx, p.ny, p.nz};
        float R[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        CFitMath().GetRotationToZ(normal, R);
        double A[25] = {}, rhs[5] = {};
        int used = 0;
        for (const P* q : neighbours) {
            if (!HasNormal(*q))
                continue;
            const float dx = q->x - p.x, dy = q->y - p.y, dz = q->z - p.z;
            const float u = R[0] * dx + R[1] * dy + R[2] * dz;
            const float v = R[3] * dx + R[4] * dy + R[5] * dz;
            const float w = R[6] * dx + R[7] * dy + R[8] * dz;
            const double basis[5] = {double(u) * u, double(u) * v, double(v) * v, u, v};
            for (int row = 0; row < 5; ++row) {
                for (int col = 0; col < 5; ++col)
                    A[row * 5 + col] += basis[row] * basis[col];
                rhs[row] += basis[row] * w;
            }
            ++used;
        }
        if (used < MinNeighbours)
            return -1;
        float a[25], b[5];
        for (int k = 0; k < 25; ++k)
            a[k] = static_cast<float>(A[k]);   // symmetric: row or column order alike
        for (int k = 0; k < 5; ++k)
            b[k] = static_cast<float>(rhs[k]);
        const int five = 5, one = 1;
        int ipiv[5], info = 0;
        sgetrf_(&five, &five, a, &five, ipiv, &info);
        if (info != 0)
            return -1;
        sgetrs_("N", &five, &one, a, &five, ipiv, b, &five, &info, 1);
        if (info != 0)
            return -1;
        const float qa = b[0], qb = b[1], qc = b[2], qd = b[3], qe = b[4];
        const float g = 1.0f + qd * qd + qe * qe;
        const float h = (qa * (1.0f + qe * qe) + qc * (1.0f + qd * qd) - qb * qd * qe) / std::pow(g, 1.5f);
        const float k = (4.0f * qa * qc - qb * qb) / (g * g);
        // H² ≥ K holds exactly; rounding must not make the root imaginary.
        const float root = std::sqrt(std::max(h * h - k, 0.0f));
        const float k1 = h + root, k2 = h - root;
        if (!std::isfinite(h) || !std::isfinite(k) || !std::isfinite(k1) || !std::isfinite(k2))
            return -1;
        H = h;
        K = k;
        kmax = std::max(std::fabs(k1), std::fabs(k2));
        kmin = std::min(std::fabs(k1), std::fabs(k2));
        return 0;
    }

    // --- Loading and principal curvatures ---------------------------------

    // Appends one record per point of the source (a CObjPointCloud), in
    // order, made from its position (the record type gives the rest its
    // defaults), then recomputes the target's bounding box. Records already
    // there stay.
    template <class Source>
    void LoadCloud(Source& source, Cloud& target) const
    {
        const int count = source.GetNumPoints();
        target.m_vPoints.reserve(target.m_vPoints.size() + static_cast<size_t>(std::max(count, 0)));
        for (int i = 0; i < count; ++i) {
            float x = 0.0f, y = 0.0f, z = 0.0f;
            source.GetPoint(i)->GetCoords(x, y, z);
            target.CreatePoint(x, y, z);
        }
        target.ComputeBoundingBox();
    }

    // Principal curvatures at `point` from its neighbours within r. Needs 6
    // neighbours that do not all lie within r / 500 of their fitted plane;
    // the fitted unit normal goes to `normal` as soon as the fit succeeds and
    // becomes the point's normal. Method 3 (the curvature tensor, minimum
    // neighbour distance 0.0001 r²) is the only one. 0 on success, -1 on
    // failure (k1, k2, kmean and the directions then untouched).
    int ComputePrincipalCurvatures(int method, std::vector<P*>& neighbours, P& point, float r, float& k1, float& k2,
                                   float& kmean, float* direction1, float* direction2, float* normal) const
    {
        if (static_cast<int>(neighbours.size()) < MinNeighbours)
            return -1;
        float c[3], n[3];
        if (FitNormalSVD(neighbours, c, n) != 0)
            return -1;
        normal[0] = n[0];
        normal[1] = n[1];
        normal[2] = n[2];
        const float planeLimit = r / 500.0f;
        const float nc = n[0] * c[0] + n[1] * c[1] + n[2] * c[2];
        bool offPlane = false;
        for (const P* q : neighbours)
            if (std::fabs(n[0] * q->x + n[1] * q->y + n[2] * q->z - nc) > planeLimit) {
                offPlane = true;
                break;
            }
        if (!offPlane)
            return -1;
        point.nx = n[0];
        point.ny = n[1];
        point.nz = n[2];
        if (method != 3)
            return -1;
        const auto minimumDistance = static_cast<float>(0.0001 * double(r) * double(r));
        return EstimateCurvatureTensor(neighbours, point, minimumDistance, k1, k2, kmean, direction1, direction2);
    }

    // Curvature tensor at `point` (with its normal n): the normal curvatures
    // -2 n.(p - q) / |p - q|² towards the neighbours q at least
    // `minimumDistance` away (compared with the distance itself), each
    // weighted by the angular sector it covers around n (the gaps to its two
    // neighbours in angle, across the 2 pi wrap). The tangent eigenvalues m1
    // <= m2 of the tensor give 3 m1 - m2 and 3 m2 - m1; k1 is the one of
    // larger magnitude, with its eigenvector as direction1. Sorts the list by
    // angle key (each record's angleKey, -1 for a neighbour left out, which
    // then stand first). Needs 3 usable neighbours; -1 also for a point
    // without a normal or a failed eigen decomposition (outputs untouched).
    int EstimateCurvatureTensor(std::vector<P*>& neighbours, P& point, float minimumDistance, float& k1, float& k2,
                                float& kmean, float* direction1, float* direction2) const
    {
        if (point.nx < MissingNormalLimit)
            return -1;
        const float n[3] = {point.nx, point.ny, point.nz};
        float R[9];
        if (CFitMath().GetRotationToZ(n, R) != 0 || !(n[0] * n[0] + n[1] * n[1] + n[2] * n[2] >= 1e-8f))
            return -1;
        const float* e1 = R;
        const float* e2 = R + 3;
        constexpr double kPi = 3.14159265358979323846;
        int usable = 0;
        for (P* q : neighbours) {
            const float dx = q->x - point.x, dy = q->y - point.y, dz = q->z - point.z;
            const float dist = std::sqrt(dx * dx + dy * dy + dz * dz);
            const float s1 = dx * e1[0] + dy * e1[1] + dz * e1[2];
            const float s2 = dx * e2[0] + dy * e2[1] + dz * e2[2];
            const float s = std::sqrt(s1 * s1 + s2 * s2);
            // A neighbour straight along the normal has no angle around it.
            if (dist < minimumDistance || !(s > 0.0f)) {
                q->angleKey = -1.0f;
                continue;
            }
            double theta = std::asin(std::clamp(double(s1 / s), -1.0, 1.0));
            if (s2 < 0.0f)
                theta = kPi - theta;
            q->angleKey = static_cast<float>(theta + kPi / 2.0);
            ++usable;
        }
        std::stable_sort(neighbours.begin(), neighbours.end(),
                         [](const P* a, const P* b) { return a->angleKey < b->angleKey; });
        if (usable < 3)
            return -1;
        const size_t first = neighbours.size() - static_cast<size_t>(usable);
        const auto key = [&](size_t k) { return double(neighbours[first + k]->angleKey); };
        const auto m = static_cast<size_t>(usable);
        std::vector<float> weights(m);
        double S = 0.0;
        for (size_t k = 0; k < m; ++k) {
            const double before = k == 0 ? key(m - 1) - 2.0 * kPi : key(k - 1);
            const double after = k + 1 == m ? key(0) + 2.0 * kPi : key(k + 1);
            weights[k] = static_cast<float>(after - before);
            S += double(weights[k]);
        }
        if (!(S > 0.0))
            return -1;
        const float P_[9] = {1.0f - n[0] * n[0], -n[0] * n[1], -n[0] * n[2], -n[1] * n[0],      1.0f - n[1] * n[1],
                             -n[1] * n[2],       -n[2] * n[0], -n[2] * n[1], 1.0f - n[2] * n[2]};
        float M[9] = {};
        for (size_t k = 0; k < m; ++k) {
            const P* q = neighbours[first + k];
            const float d[3] = {point.x - q->x, point.y - q->y, point.z - q->z};
            const float d2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
            const float kappa = -2.0f * (n[0] * d[0] + n[1] * d[1] + n[2] * d[2]) / d2;
            float T[3];
            for (int a = 0; a < 3; ++a)
                T[a] = P_[3 * a] * d[0] + P_[3 * a + 1] * d[1] + P_[3 * a + 2] * d[2];
            const float tl = std::sqrt(T[0] * T[0] + T[1] * T[1] + T[2] * T[2]);
            if (!(tl > 0.0f))
                continue;
            for (float& t : T)
                t /= tl;
            const float f = static_cast<float>(double(weights[k]) / S) * kappa;
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b)
                    M[3 * a + b] += f * T[a] * T[b];
        }
        float w[3], work[10];
        const int three = 3, lwork = 10;
        int info = 0;
        ssyev_("V", "L", &three, M, &three, w, work, &lwork, &info, 1, 1);
        if (info != 0)
            return -1;
        // Column j of M is the eigenvector of w[j].
        const auto along = [&](int j) {
            return std::fabs(M[3 * j] * n[0] + M[3 * j + 1] * n[1] + M[3 * j + 2] * n[2]) > 0.5f;
        };
        const int normalVector = along(0) ? 0 : (along(1) ? 1 : 2);
        int tangent[2], t = 0;
        for (int j = 0; j < 3; ++j)
            if (j != normalVector)
                tangent[t++] = j;
        const float m1 = w[tangent[0]], m2 = w[tangent[1]];
        const float K1 = 3.0f * m1 - m2, K2 = 3.0f * m2 - m1;
        const float* U1 = M + 3 * tangent[0];
        const float* U2 = M + 3 * tangent[1];
        const bool firstLarger = std::fabs(K1) > std::fabs(K2);
        k1 = firstLarger ? K1 : K2;
        k2 = firstLarger ? K2 : K1;
        for (int a = 0; a < 3; ++a) {
            direction1[a] = firstLarger ? U1[a] : U2[a];
            direction2[a] = firstLarger ? U2[a] : U1[a];
        }
        kmean = (k1 + k2) * 0.5f;
        return 0;
    }

private:
    static std::string FormatPass(int pass, int passes)
    {
        return "Smoothing curvature values " + std::to_string(pass) + "/" + std::to_string(passes);
    }

    static int LoopThreads(int64_t n)
    {
        return std::max(orvena::objects::MeshLoopThreads(static_cast<size_t>(std::max<int64_t>(n, 0))), 1);
    }

    // body(i) for i = 0 .. n - 1, statically scheduled; the calling thread
    // reports progress per mille over its block. An exception stops the
    // remaining iterations and is rethrown after the loop.
    template <class Body>
    static void ForEachRecord(int64_t n, Body&& body)
    {
        const int threads = LoopThreads(n);
        std::atomic<bool> failed{false};
        std::exception_ptr failure;
#pragma omp parallel num_threads(threads)
        {
            const int t = omp_get_thread_num();
            const int64_t count = omp_get_num_threads();
            const int64_t first = n * t / count, last = n * (t + 1) / count;
            int reported = -1;
            for (int64_t i = first; i < last && !failed.load(std::memory_order_relaxed); ++i) {
                try {
                    body(i);
                } catch (...) {
#pragma omp critical(point_cloud_func_failure)
                    if (!failure)
                        failure = std::current_exception();
                    failed.store(true);
                }
                if (t == 0) {
                    const int permille = static_cast<int>((i - first) * 1000 / std::max<int64_t>(last - first, 1));
                    if (permille != reported) {
                        reported = permille;
                        orvena::platform::Status().SetProgress(permille);
                    }
                }
            }
        }
        if (failure)
            std::rethrow_exception(failure);
    }
};
