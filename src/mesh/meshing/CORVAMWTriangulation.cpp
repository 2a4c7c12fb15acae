#include "mesh/meshing/CORVAMWTriangulation.h"
#include "mesh/meshing/TriangularTableSweep.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>

#include "core/CCancelException.h"
#include "core/CORVAMonitor.h"
#include "core/Vec3.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "pointcloud/CORVAPtCloudFunc.h"

namespace {

using orvena::core::Copy3;
using orvena::core::Cross3;
using orvena::core::Dot3;
using orvena::core::Sub3;

constexpr float Pi = 3.14159265358979f;
// A triangle whose largest angle exceeds 179.5 degrees is nearly collinear.
constexpr float DegenerateAngle = 3.1328661f;
// Folds of more than 120 degrees against a neighbour cost the penalty.
constexpr float FoldAngle = 2.0943952f;
constexpr double DirectionStraightAngle = 3.1415752877195677;
constexpr float DirectionPenalty = 1000.0f;
// Weight evaluations from which one more thread pays within one gap.
constexpr size_t GapGrain = 4096;
constexpr float Unbounded = std::numeric_limits<float>::infinity();

const float* Pos(const CObjPtCloud& border, int i) { return &border.m_vPoints[static_cast<size_t>(i)].x; }
const float* Nrm(const CObjPtCloud& border, int i) { return &border.m_vPoints[static_cast<size_t>(i)].nx; }

// Heron's formula on the side lengths, in the math core's order of
// operations (the same float as CORVAMathCore::ComputeTriangleArea).
inline float HeronArea(float a, float b, float c)
{
    const float s = (a + b + c) / 2.0f;
    const float radicand = s * (s - a) * (s - b) * (s - c);
    return radicand < 0.0f ? 0.0f : std::sqrt(radicand);
}

// False when the largest angle is surely below 179.43 degrees: the sine of
// the angle between the two shorter sides, from their cross product at the
// corner they share (which keeps its relative precision), exceeds 0.01.
// True means "maybe"; the caller measures the angle then.
inline bool IsNearlyStraight(const float* eik, const float* ekj, const float* eji, float lik, float lkj, float lji)
{
    float cross[3];
    float product;
    if (lji >= lik && lji >= lkj) {   // the largest angle at k
        Cross3(eik, ekj, cross);
        product = lik * lkj;
    } else if (lik >= lkj) {   // at j
        Cross3(ekj, eji, cross);
        product = lkj * lji;
    } else {   // at i
        Cross3(eji, eik, cross);
        product = lji * lik;
    }
    return !(Dot3(cross, cross) > 1e-4f * product);
}

}   // namespace

CORVAMWTriangulation::CORVAMWTriangulation() = default;

CORVAMWTriangulation::~CORVAMWTriangulation() = default;

bool CORVAMWTriangulation::AllocateTables(int n)
{
    const size_t pairs = static_cast<size_t>(n) * static_cast<size_t>(n - 1) / 2;
    m_W.clear();
    m_WColumns.clear();
    m_K.clear();
    try {
        if (pairs > MaxTableBytes / (2 * sizeof(float) + sizeof(int32_t)))
            throw std::bad_alloc();
        m_W.assign(pairs, 0.0f);
        m_WColumns.assign(pairs, 0.0f);
        m_K.assign(pairs, -1);
    } catch (const std::bad_alloc&) {
        m_W = {};
        m_WColumns = {};
        m_K = {};
        return false;
    } catch (const std::length_error&) {
        m_W = {};
        m_WColumns = {};
        m_K = {};
        return false;
    }
    return true;
}

bool CORVAMWTriangulation::IsExistingEdge(int a, int b) const
{
    if (a > b)
        std::swap(a, b);
    return ExistingEdges[PairIndex(m_nPoints, a, b)];
}

void CORVAMWTriangulation::MarkExistingEdges(const CObjPtCloud& border)
{
    if (!ConstraintMesh)
        return;
    const int n = border.GetNumPoints();
    ExistingEdges.assign(static_cast<size_t>(n) * static_cast<size_t>(n - 1) / 2, false);
    ConstraintMesh->EnsureMeshEdges();
    const CORVAMeshEdges* edges = ConstraintMesh->GetMeshEdges();
    if (!edges)
        return;
    const int64_t corners = 3 * static_cast<int64_t>(ConstraintMesh->GetNumTriangles());
    // The vertex a border point stands on; -1 for none or for a tag outside
    // the mesh (such a point can mark nothing).
    std::vector<int32_t> vertex(static_cast<size_t>(n), -1);
    for (int a = 0; a < n; ++a) {
        const int32_t tag = border.m_vPoints[static_cast<size_t>(a)].tag;
        if (tag >= 0 && tag < corners)
            vertex[static_cast<size_t>(a)] = ConstraintMesh->m_vTriangles[static_cast<size_t>(tag / 3)].Corner(tag % 3);
    }
    for (int a = 0; a < n; ++a) {
        const int32_t va = vertex[static_cast<size_t>(a)];
        if (va < 0)
            continue;
        for (int b = a + 2; b < n; ++b) {
            const int32_t vb = vertex[static_cast<size_t>(b)];
            if (vb < 0 || (a == 0 && b == n - 1))
                continue;
            int32_t found[2];
            if (edges->GetEdgeTriangles(va, vb, found) > 0)
                ExistingEdges[PairIndex(n, a, b)] = true;
        }
    }
}

float CORVAMWTriangulation::ComputeTriangleWeight(int32_t mode, const CObjPtCloud& border, float penalty,
                                                  const int32_t* K, int i, int k, int j) const
{
    return ComputeCost(mode, border, penalty, K, i, k, j, 0.0f, 0.0f, std::numeric_limits<float>::infinity());
}

float CORVAMWTriangulation::ComputeCost(int32_t mode, const CObjPtCloud& border, float penalty, const int32_t* K, int i,
                                        int k, int j, float left, float right, float best) const
{
    const int n = border.GetNumPoints();
    if (ConstraintMesh && !ExistingEdges.empty() &&
        (IsExistingEdge(i, k) || IsExistingEdge(k, j) || IsExistingEdge(i, j)))
        return 2.0f * static_cast<float>(n) * penalty + left + right;
    const float* Pi_ = Pos(border, i);
    const float* Pk = Pos(border, k);
    const float* Pj = Pos(border, j);

    // Sides as the area and the angle tests take them: i -> k, k -> j, j -> i.
    float eik[3], ekj[3], eji[3];
    Sub3(Pk, Pi_, eik);
    Sub3(Pj, Pk, ekj);
    Sub3(Pi_, Pj, eji);
    const float lik = Dot3(eik, eik), lkj = Dot3(ekj, ekj), lji = Dot3(eji, eji);
    const float degenerate = IsNearlyStraight(eik, ekj, eji, lik, lkj, lji) &&
                                     m_MathCore.ComputeMaxTriangleAngle(Pi_, Pk, Pj) > DegenerateAngle
                                 ? penalty
                                 : 0.0f;
    float base = 0.0f;
    if (mode & AreaWithFoldPenalty) {
        base = HeronArea(std::sqrt(lkj), std::sqrt(lji), std::sqrt(lik)) + degenerate;
        if (!(mode & (BorderNormalAngles | FillingNormalAngles)))
            return base + left + right;
        // The fold penalty only adds: a candidate that loses on its area
        // needs no normals.
        if (base + left + right >= best)
            return std::numeric_limits<float>::infinity();
    }
    // The triangle's normal of (Pj, Pk, Pi), normalised only when an angle
    // is needed.
    float rawN[3], Pjk[3], Pji[3];
    Sub3(Pk, Pj, Pjk);
    Sub3(Pi_, Pj, Pji);
    Cross3(Pjk, Pji, rawN);
    const float lengthN = Dot3(rawN, rawN);
    float N[3] = {0, 0, 0};
    bool haveN = false;
    // With the area weight only the question "above 120 degrees" matters:
    // a cosine above -0.38 rules it out without the arc functions.
    const bool foldOnly = (mode & AreaWithFoldPenalty) != 0;
    float c = 0.0f;
    auto consider = [&](const float* M, float lengthM) {
        if (foldOnly) {
            const float d = Dot3(rawN, M);
            if (d >= 0.0f || d * d < 0.15f * lengthN * lengthM)
                return;
        }
        if (!haveN) {
            Copy3(rawN, N);
            m_MathCore.Normalize(N[0], N[1], N[2]);
            haveN = true;
        }
        float unit[3];
        Copy3(M, unit);
        m_MathCore.Normalize(unit[0], unit[1], unit[2]);
        c = std::max(c, std::fabs(m_MathCore.AngleBetweenVectors(N, unit)));
    };
    // Border normals are taken as they are, not normalised.
    auto considerPoint = [&](int point) {
        const float* M = Nrm(border, point);
        if (foldOnly) {
            const float d = Dot3(rawN, M);
            if (d >= 0.0f || d * d < 0.15f * lengthN)
                return;
        }
        if (!haveN) {
            Copy3(rawN, N);
            m_MathCore.Normalize(N[0], N[1], N[2]);
            haveN = true;
        }
        c = std::max(c, std::fabs(m_MathCore.AngleBetweenVectors(N, M)));
    };
    if (mode & BorderNormalAngles) {
        if (k == i + 1)
            considerPoint(i);
        if (j == k + 1)
            considerPoint(k);
        if (i == 0 && j == n - 1)
            considerPoint(n - 1);
    }
    if (mode & FillingNormalAngles) {
        // Neighbour normals of (Pk, Pm, Pi) and (Pj, Pm, Pk), raw.
        float M[3], u[3], v[3];
        if (k > i + 1) {
            const int m = k == i + 2 ? i + 1 : K[PairIndex(n, i, k)];
            Sub3(Pos(border, m), Pk, u);
            Sub3(Pi_, Pk, v);
            Cross3(u, v, M);
            consider(M, Dot3(M, M));
        }
        if (j > k + 1) {
            const int m = j == k + 2 ? k + 1 : K[PairIndex(n, k, j)];
            Sub3(Pos(border, m), Pj, u);
            Sub3(Pk, Pj, v);
            Cross3(u, v, M);
            consider(M, Dot3(M, M));
        }
    }
    if (!(mode & AreaWithFoldPenalty))
        return c + degenerate + left + right;
    return (c > FoldAngle ? base + penalty : base) + left + right;
}

float CORVAMWTriangulation::ComputeDirectionWeight(const CObjPtCloud& border, const float* direction, float penalty,
                                                   int i, int k, int j) const
{
    const float* Pi_ = Pos(border, i);
    const float* Pk = Pos(border, k);
    const float* Pj = Pos(border, j);
    float N[3];
    m_MathCore.ComputeTriangleNormal(Pi_, Pk, Pj, N);
    if (N[0] * direction[0] + N[1] * direction[1] + N[2] * direction[2] < 0.0f)
        return penalty;
    const float largest = m_MathCore.ComputeMaxTriangleAngle(Pi_, Pk, Pj);
    if (static_cast<double>(largest) > DirectionStraightAngle)
        return penalty;
    return largest;
}

void CORVAMWTriangulation::AddProgress(int32_t steps)
{
    if (ProgressTotal == 0)
        return;
    int32_t count;
#pragma omp critical(CORVAMWTriangulation_Progress)
    {
        ProgressCount += steps;
        count = ProgressCount;
    }
    if (omp_get_thread_num() != 0)
        return;
    const float share = static_cast<float>(count) * 1000.0f / static_cast<float>(ProgressTotal);
    ThrowIfCancelled(m_pApp, static_cast<int>(std::min(share, 1000.0f)));
}

template <class Weight>
int CORVAMWTriangulation::Solve(const CObjPtCloud& border, Weight&& weight)
{
    const int n = border.GetNumPoints();
    for (int first = 0; first + 2 < n; ++first) {
        const float w = weight(first, first + 1, first + 2, 0.0f, 0.0f, Unbounded);
        m_W[PairIndex(n, first, first + 2)] = w;
        m_WColumns[ColumnIndex(first, first + 2)] = w;
    }

    const int stride = n / std::max(SampleLimit, 1) + 1;
    const bool nested = omp_in_parallel() != 0;
    float* W = m_W.data();
    float* columns = m_WColumns.data();
    int32_t* K = m_K.data();
    auto decide = [&](int first, int last) {
        const size_t rowFirst = PairIndex(n, first, first + 1) - 1;   // + (apex - first) gives (first, apex)
        // (apex, last) from the column copy: contiguous in apex as the row
        // is, where the row table would take a cache line per apex.
        const float* column = columns + ColumnIndex(0, last);
        float best = weight(first, first + 1, last, W[rowFirst + 1], column[first + 1], Unbounded);
        int bestApex = first + 1;
        for (int apex = first + 1 + stride; apex < last; apex += stride) {
            const float left = W[rowFirst + static_cast<size_t>(apex - first)];
            const float right = column[apex];
            // Weights are never negative and rounding is monotone, so a
            // candidate whose two halves already reach the best cannot
            // beat it: its weight need not be computed.
            if (left + right >= best)
                continue;
            const float cost = weight(first, apex, last, left, right, best);
            if (cost < best) {
                best = cost;
                bestApex = apex;
            }
        }
        const size_t at = PairIndex(n, first, last);
        W[at] = best;
        columns[ColumnIndex(first, last)] = best;
        K[at] = bestApex;
    };
    // A pair reads only the pairs inside it, so the tiles of one tile
    // diagonal run side by side with the same tables as one after another.
    // Progress counts the gaps up to the first one the starting tile
    // diagonal holds, n - 1 in all (none for a triangle).
    int reported = 0;
    auto progress = [&](int gaps) {
        if (ReportProgress == 1 && n > 3 && gaps > reported) {
            AddProgress(gaps - reported);
            reported = gaps;
        }
    };
    orvena::mesh::SweepTriangularTable(
        n, 3, stride, decide,
        [&](size_t candidates) { return nested ? 1 : orvena::objects::MeshLoopThreads(candidates, GapGrain); },
        [&](int diagonal) { progress(std::min(std::max(diagonal * orvena::mesh::TableSweepTile, 3), n - 1)); });
    progress(n - 1);
    return stride;
}

void CORVAMWTriangulation::BuildTriangles(const CObjPtCloud& border, CObjTriMesh& mesh, int first, int last) const
{
    const int n = border.GetNumPoints();
    const int32_t base = mesh.GetNumPoints() - n;
    auto emit = [&](int a, int apex, int b) {
        mesh.m_vTriangles.emplace_back(base + b, base + apex, base + a);
        CORVAMeshTri& t = mesh.m_vTriangles.back();
        t.tag = 0;
        mesh.ComputeTriangleNormalAt(mesh.GetNumTriangles() - 1, &t.nx);
    };
    // In-order walk of the apex tree (left part, the triangle, right part)
    // with an explicit stack: a border of many thousand points would nest
    // the recursion as deep.
    struct Frame {
        int first, last;
        bool leftDone;
    };
    std::vector<Frame> stack{{first, last, false}};
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.last == f.first + 2) {
            const int a = f.first;
            stack.pop_back();
            emit(a, a + 1, a + 2);
            continue;
        }
        const int k = m_K[PairIndex(n, f.first, f.last)];
        if (!f.leftDone) {
            f.leftDone = true;
            if (k != f.first + 1) {
                stack.push_back({f.first, k, false});
                continue;
            }
        }
        const int a = f.first, b = f.last;
        stack.pop_back();
        emit(a, k, b);
        if (k != b - 1)
            stack.push_back({k, b, false});
    }
}

int CORVAMWTriangulation::TriangulateBorder(const CObjPtCloud& border, CObjTriMesh& mesh, int32_t mode,
                                            CObjTriMesh* constraintMesh)
{
    const int n = border.GetNumPoints();
    ConstraintMesh = constraintMesh;
    if (n < 3) {
        if (m_pMonitor)
            m_pMonitor->LogFormat("Border has %d points!\n", n);
        return -1;
    }
    if (mode <= 0 || mode > 7) {
        if (m_pMonitor)
            m_pMonitor->LogFormat("Mode = %d!\n", mode);
        return -1;
    }
    ScopedStopwatch stopwatch(m_pMonitor, "Best-Weight-Triangulation");
    m_nPoints = n;
    if (!AllocateTables(n)) {
        stopwatch.Cancel();
        if (m_pMonitor)
            m_pMonitor->LogFormat("Border of %d points: not enough memory for the tables!\n", n);
        return -1;
    }
    float penalty = Pi;
    if (mode & AreaWithFoldPenalty) {
        CORVAPtCloudFunc cloudFunc;
        const float L = cloudFunc.GetPolylineLength(border, true);
        penalty = 0.25f * L * L / Pi;
    }
    ExistingEdges.clear();
    MarkExistingEdges(border);

    const int32_t* K = m_K.data();
    Solve(border, [&](int i, int k, int j, float left, float right, float best) {
        return ComputeCost(mode, border, penalty, K, i, k, j, left, right, best);
    });

    mesh.m_vPoints.insert(mesh.m_vPoints.end(), border.m_vPoints.begin(), border.m_vPoints.end());
    BuildTriangles(border, mesh, 0, n - 1);
    mesh.ComputeBoundingBox();

    const float minWeight = m_W[PairIndex(n, 0, n - 1)];
    stopwatch.Stop();
    if (m_pMonitor)
        m_pMonitor->LogFormat("Mode = %d, penalty = %f, min weight = %f, area = %f\n", mode,
                              static_cast<double>(penalty), static_cast<double>(minWeight),
                              static_cast<double>(orvena::objects::ComputeSurfaceArea(mesh)));
    if (ConstraintMesh && minWeight > static_cast<float>(2 * n - 2) * penalty)
        return -1;
    return 0;
}

int CORVAMWTriangulation::TriangulateBorderAlongDirection(const CObjPtCloud& border, const float* direction,
                                                          CObjTriMesh& mesh)
{
    const int n = border.GetNumPoints();
    if (n < 3)
        return -1;
    m_nPoints = n;
    if (!AllocateTables(n))
        return -1;
    Solve(border, [&](int i, int k, int j, float left, float right, float) {
        return ComputeDirectionWeight(border, direction, DirectionPenalty, i, k, j) + left + right;
    });
    const size_t firstNew = mesh.m_vTriangles.size();
    mesh.m_vPoints.insert(mesh.m_vPoints.end(), border.m_vPoints.begin(), border.m_vPoints.end());
    BuildTriangles(border, mesh, 0, n - 1);
    for (size_t t = firstNew; t < mesh.m_vTriangles.size(); ++t) {
        CORVAMeshTri& tri = mesh.m_vTriangles[t];
        std::swap(tri.i1, tri.i2);
        mesh.ComputeTriangleNormalAt(static_cast<int>(t), &tri.nx);
    }
    mesh.ComputeBoundingBox();
    return 0;
}
