// Best-weight hole filling: the hole list, the triangulation of a border by
// dynamic programming over its sub-polygons (least largest dihedral angle,
// then least area), and the merging of patches into the mesh.

#include "mesh/repair/CORVAFillHole2.h"

#include <omp.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <utility>
#include <vector>

#include "core/CORVAMonitor.h"
#include "core/RunBeside.h"
#include "mesh/meshing/TriangularTableSweep.h"
#include "mesh/repair/FillHole2Support.h"
#include "mesh/topology/MeshAdjacency.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/LoopGrain.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/ObjectCommand.h"
#include "platform/StandardDialogs.h"

using orvena::document::AskEditParameters;
using orvena::document::ObjectCommand;
using orvena::document::RunObjectCommand;
using orvena::mesh::fillhole::IsFlatTriangle;

namespace {

// Candidates of one tile diagonal from which its tiles are shared out among
// threads.
constexpr size_t kParallelCandidates = 20000;

// A candidate whose least dot product lies this far below the cosine of the
// best angle has a dihedral angle above the best by more than 1e-4 radians,
// far more than the float rounding of the normals and of the angle routine
// (a few 1e-7).
constexpr double kCosineMargin = 1e-4;

// How far below the cosine limit a split's plain cross product must lie for
// the early rejection: far more than the rounding of its normalisation and
// dot products, far less than the limit's own margin.
constexpr float kRawCosineSlack = 1e-5f;

// Candidates weighed together by the scan for the next candidate that can
// win: a block is passed over when every one of them is.
constexpr int kScanBlock = 8;

template <int Step>
bool BlockAbove(const float* row, const float* column, int t, int step, float best)
{
    const int stride = Step > 0 ? Step : step;
    bool within = false;
    for (int j = 0; j < kScanBlock; ++j)
        within |= !(std::max(row[t + j * stride], column[t + j * stride]) > best);
    return !within;
}

// The first t from `t` on, in steps of `step` and below `end`, whose parts'
// angle, the larger of row[t] and column[t], does not exceed `best` (a NaN
// one does not), or a t at or beyond `end` where there is none. Every
// candidate passed over fails the split's first test.
template <int Step>
int NextWithinBlocks(const float* row, const float* column, int t, int end, int step, float best)
{
    while (t + (kScanBlock - 1) * step < end && BlockAbove<Step>(row, column, t, step, best))
        t += kScanBlock * step;
    for (; t < end; t += step)
        if (!(std::max(row[t], column[t]) > best))
            return t;
    return t;
}

int NextWithin(const float* row, const float* column, int t, int end, int step, float best)
{
    switch (step) {
    case 1:
        return NextWithinBlocks<1>(row, column, t, end, step, best);
    case 2:
        return NextWithinBlocks<2>(row, column, t, end, step, best);
    default:
        return NextWithinBlocks<0>(row, column, t, end, step, best);
    }
}

// The sweep on plain threads: tiles of 8 (a short border's tile diagonals
// hold twice as many tiles side by side as with the OpenMP sweep's 16), one
// thread per this many candidates of the whole table (some 0.3 ms of the
// search, several times a thread's start), at most kSweepThreads in all:
// more spin on processors that a loaded machine takes from them.
constexpr int kSweepTile = 8;
// A short border's tiles are of 4: its last tile diagonals, of one or two
// tiles holding the longest pairs, are a chain no thread count shortens, and
// smaller tiles make that chain about half as long.
constexpr int kShortBorderSweepTile = 4;
constexpr int kShortBorder = 256;
constexpr double kSweepCandidatesPerThread = 60000.0;
constexpr int kSweepThreads = 8;

// Plain threads beside the calling one for the sweep of n points in steps
// of `step`; 0 (the OpenMP sweep) on one thread, inside a team or for a
// table too small to share.
int SweepHelpers(int n, int step)
{
    if (omp_in_parallel())
        return 0;
    const double candidates = static_cast<double>(n) * n * n / (6.0 * std::max(step, 1));
    const int allowed =
        std::min({orvena::objects::MeshLoopThreads(static_cast<size_t>(candidates), kParallelCandidates),
                  omp_get_max_threads(), kSweepThreads});
    return std::clamp(static_cast<int>(candidates / kSweepCandidatesPerThread), 0, std::max(allowed - 1, 0));
}

void NormalOf(const CORVAPt& a, const CORVAPt& b, const CORVAPt& c, const CORVAMathCore& math, float* normal)
{
    // (b - c) x (a - c): the orientation of the patch triangle (c, b, a)
    // emitted for the border order a, b, c.
    const float u[3] = {b.x - c.x, b.y - c.y, b.z - c.z};
    const float v[3] = {a.x - c.x, a.y - c.y, a.z - c.z};
    normal[0] = u[1] * v[2] - u[2] * v[1];
    normal[1] = u[2] * v[0] - u[0] * v[2];
    normal[2] = u[0] * v[1] - u[1] * v[0];
    math.Normalize(normal[0], normal[1], normal[2]);
}

// Bytes of physical memory; tables beyond half of it are refused before the
// allocation, since an over-committed allocation would only fail when the
// pages are touched.
double PhysicalMemoryBytes()
{
    const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || size <= 0)
        return 0.0;
    return static_cast<double>(pages) * static_cast<double>(size);
}

}   // namespace

CORVAFillHole2::CORVAFillHole2()
{
    m_MeshFunc.CORVABase::operator=(*this);
    m_CloudFunc.CORVABase::operator=(*this);
}

CORVAFillHole2::~CORVAFillHole2() { ClearHoles(); }

void CORVAFillHole2::ClearHoles()
{
    for (HoleElement& hole : m_vHoles) {
        hole.boundary.reset();
        hole.patch.reset();
    }
    m_vHoles.clear();
    m_pCurrentBorder = nullptr;
}

int CORVAFillHole2::FindHoles(CObjTriMesh& mesh)
{
    m_pMesh = &mesh;
    m_NormalsRecord.Forget();
    mesh.EnsureMeshEdges();
    ClearHoles();

    std::vector<CObjPtCloud*> loops;
    m_MeshFunc.GetMeshBoundaries(mesh, loops, 0);
    std::vector<std::unique_ptr<CObjPtCloud>> owned;
    owned.reserve(loops.size());
    for (CObjPtCloud* loop : loops)
        owned.emplace_back(loop);

    // The rim of a lone triangle or of a lone pair is an island, not a hole.
    std::vector<int32_t> triangles;
    for (size_t i = 0; i < owned.size();) {
        const int n = owned[i]->GetNumPoints();
        if ((n == 3 || n == 4) && m_MeshFunc.CountSharedHoleTriangles(mesh, *owned[i], triangles) >= 2) {
            owned[i] = std::move(owned.back());
            owned.pop_back();
            continue;
        }
        ++i;
    }

    m_vHoles.reserve(owned.size());
    for (std::unique_ptr<CObjPtCloud>& loop : owned) {
        HoleElement hole;
        hole.area = m_CloudFunc.EstimateEnclosedArea(*loop);
        hole.boundary = std::move(loop);
        m_vHoles.push_back(std::move(hole));
    }
    std::stable_sort(m_vHoles.begin(), m_vHoles.end(),
                     [](const HoleElement& a, const HoleElement& b) { return a.area < b.area; });
    char text[32];
    for (size_t i = 0; i < m_vHoles.size(); ++i) {
        std::snprintf(text, sizeof text, "Boundary %d", static_cast<int>(i));
        m_vHoles[i].boundary->SetStatus(text);
        m_vHoles[i].boundary->SetObjectTag(static_cast<int32_t>(i));
    }
    return static_cast<int>(m_vHoles.size());
}

CObjPtCloud* CORVAFillHole2::GetBoundary(int i) const
{
    if (i < 0 || i >= GetNumHoles())
        return nullptr;
    return m_vHoles[static_cast<size_t>(i)].boundary.get();
}

float CORVAFillHole2::GetHoleArea(int i) const
{
    if (i < 0 || i >= GetNumHoles())
        return -1.0f;
    return m_vHoles[static_cast<size_t>(i)].area;
}

CObjTriMesh* CORVAFillHole2::GetHolePatch(int i) const
{
    if (i < 0 || i >= GetNumHoles())
        return nullptr;
    return m_vHoles[static_cast<size_t>(i)].patch.get();
}

// ---- best-weight triangulation ------------------------------------------------------------

bool CORVAFillHole2::SizeTables(int n)
{
    const size_t cells = static_cast<size_t>(n) * static_cast<size_t>(n - 1) / 2;
    // Angle and its cosine (twice each), area, split and the three floats
    // of the cell's normal.
    const double bytes = static_cast<double>(cells) * 36.0;
    // Read once: the count comes from a system call, each fill would pay it.
    static const double physical = PhysicalMemoryBytes();
    if (physical > 0.0 && bytes > 0.5 * physical) {
        m_pMonitor->LogFormat("Tables for %d border points need %.0f MB: not filled\n", n, bytes / 1048576.0);
        return false;
    }
    try {
        m_vAngles.assign(cells, 0.0f);
        m_vAreas.assign(cells, 0.0f);
        m_vSplits.assign(cells, -1);
        m_vNormals.assign(3 * cells, 0.0f);
        m_vColumnAngles.assign(cells, 0.0f);
        m_vCosines.assign(cells, 1.0f);
        m_vColumnCosines.assign(cells, 1.0f);
    } catch (const std::bad_alloc&) {
        EmptyTables();
        m_pMonitor->LogFormat("Tables for %d border points could not be allocated: not filled\n", n);
        return false;
    } catch (const std::length_error&) {
        EmptyTables();
        m_pMonitor->LogFormat("Tables for %d border points could not be allocated: not filled\n", n);
        return false;
    }
    m_nTableSize = n;
    return true;
}

void CORVAFillHole2::EmptyTables()
{
    m_vAngles.clear();
    m_vAreas.clear();
    m_vSplits.clear();
    m_vNormals.clear();
    m_vColumnAngles.clear();
    m_vCosines.clear();
    m_vColumnCosines.clear();
    m_nTableSize = 0;
}

int32_t CORVAFillHole2::MeshVertexOfTag(int32_t tag) const
{
    if (m_pMesh == nullptr || tag < 0 || static_cast<size_t>(tag / 3) >= m_pMesh->m_vTriangles.size())
        return -1;
    const int32_t v = m_pMesh->m_vTriangles[static_cast<size_t>(tag / 3)].Corner(tag % 3);
    return v >= 0 && v < m_pMesh->GetNumPoints() ? v : -1;
}

void CORVAFillHole2::MeshFaceNormal(int point, float* normal) const
{
    const int32_t tag = m_pCurrentBorder->m_vPoints[static_cast<size_t>(point)].tag;
    if (m_pMesh == nullptr || tag < 0 || static_cast<size_t>(tag / 3) >= m_pMesh->m_vTriangles.size()) {
        normal[0] = normal[1] = normal[2] = 0.0f;
        return;
    }
    const CORVAMeshTri& tri = m_pMesh->m_vTriangles[static_cast<size_t>(tag / 3)];
    normal[0] = tri.nx;
    normal[1] = tri.ny;
    normal[2] = tri.nz;
}

// Normal of the decided neighbour across the border edge or diagonal (a, b):
// the mesh face at a border edge, else the triangle of the pair's split
// (a + 1 for a pair two apart), as the table keeps it.
const float* CORVAFillHole2::NeighbourNormal(int a, int b) const { return &m_vNormals[3 * Cell(a, b)]; }

// The neighbour normal (of the pair (i, m), of (m, k), or of the closing
// border edge) with the least dot product with `normal`: the largest angle
// between unit normals belongs to it, so one angle is taken per candidate.
// The first one is kept on a tie.
const float* CORVAFillHole2::WorstNeighbour(int i, int m, int k, const float* normal, float& least) const
{
    auto dot = [normal](const float* v) { return normal[0] * v[0] + normal[1] * v[1] + normal[2] * v[2]; };
    const float* worst = NeighbourNormal(i, m);
    least = dot(worst);
    const float* other = NeighbourNormal(m, k);
    if (dot(other) < least) {
        least = dot(other);
        worst = other;
    }
    if (i == 0 && k == m_nTableSize - 1 && dot(m_fClosingNormal) < least) {
        worst = m_fClosingNormal;
        least = dot(worst);
    }
    return worst;
}

float CORVAFillHole2::TriangleArea(int i, int m, int k, float dihedral) const
{
    const std::vector<CORVAPt>& p = m_pCurrentBorder->m_vPoints;
    const CORVAPt &A = p[static_cast<size_t>(i)], &B = p[static_cast<size_t>(m)], &C = p[static_cast<size_t>(k)];
    const float a[3] = {A.x, A.y, A.z}, b[3] = {B.x, B.y, B.z}, c[3] = {C.x, C.y, C.z};
    float area = m_pMathCore->ComputeTriangleArea(a, b, c);
    if (IsFlatTriangle(A, B, C))
        area += DegeneratePenalty;
    if (dihedral > MaxDihedralAngle)
        area += DegeneratePenalty;
    return area;
}

void CORVAFillHole2::TriangleWeight(int i, int m, int k, float& angle, float& area, float* normal) const
{
    const std::vector<CORVAPt>& p = m_pCurrentBorder->m_vPoints;
    NormalOf(p[static_cast<size_t>(i)], p[static_cast<size_t>(m)], p[static_cast<size_t>(k)], *m_pMathCore, normal);
    float least;
    const float* worst = WorstNeighbour(i, m, k, normal, least);
    angle = m_pMathCore->AngleBetweenVectors(normal, worst);
    area = TriangleArea(i, m, k, angle);
}

// Best split of the pair (i, k): least largest dihedral angle, then least
// area, the first candidate kept on a tie. A candidate whose parts already
// exceed the best angle cannot win and is not weighed; nor is one whose
// normal's least dot product with its neighbours lies clearly below the
// cosine of the best angle (its dihedral angle is then larger by more than
// the rounding of the angle routine), and the area is taken only for a
// candidate whose angle does not exceed the best.
void CORVAFillHole2::DecideCell(int i, int k, int step)
{
    const std::vector<CORVAPt>& p = m_pCurrentBorder->m_vPoints;
    const CORVAPt &A = p[static_cast<size_t>(i)], &C = p[static_cast<size_t>(k)];
    float bestAngle = 0.0f, bestArea = 0.0f, bestNormal[3] = {0.0f, 0.0f, 0.0f};
    // Candidates whose least dot product lies below this limit cannot win:
    // a bound below the best angle's cosine, less the margin (a looser
    // limit passes over fewer candidates, never one that wins). The best
    // angle's cosine itself is taken once, for the tables.
    float cosineLimit = -2.0f;
    int bestSplit = -1;
    // The angles of (i, m) and (m, k) for m = i + 1, i + 2, ...: row i of
    // the table and column k of its copy, both contiguous in m.
    const float* rowAngles = m_vAngles.data() + Cell(i, i + 1);
    const float* columnAngles = m_vColumnAngles.data() + ColumnCell(0, k);
    const float* rowCosines = m_vCosines.data() + Cell(i, i + 1);
    const float* columnCosines = m_vColumnCosines.data() + ColumnCell(0, k);
    const bool closing = i == 0 && k == m_nTableSize - 1;
    for (int m = i + 1; m < k; m += step) {
        if (bestSplit >= 0) {
            m = i + 1 + NextWithin(rowAngles, columnAngles + i + 1, m - i - 1, k - i - 1, step, bestAngle);
            if (m >= k)
                break;
        }
        const float parts = std::max(rowAngles[m - i - 1], columnAngles[m]);
        if (bestSplit >= 0 && parts > bestAngle)
            continue;
        const size_t left = Cell(i, m), right = Cell(m, k);
        // At the best angle a candidate wins only with less area; its area,
        // its triangle's (never negative) added to its parts' sum, is not
        // below that sum, nor is its angle below its parts' one.
        const float partsArea = m_vAreas[left] + m_vAreas[right];
        if (bestSplit >= 0 && parts == bestAngle && !(partsArea < bestArea))
            continue;
        const CORVAPt& B = p[static_cast<size_t>(m)];
        // The cosine tests on the normal before it is made unit: the dot
        // products of the plain cross product, against a cosine times its
        // length, lie within a few 1e-7 of the unit normal's. Below the
        // limit by kRawCosineSlack, the split fails the test on the unit
        // normal as well. Above the cosine of its parts' angle by
        // kCosineMargin, its dihedral angle, as the angle routine gives it,
        // stays below the parts' angle (and below the degenerate limit when
        // they do): the split's angle is the parts' one, and the angle
        // routine and the unit normal are needed only if it wins.
        bool partsDecide = false;
        if (bestSplit >= 0 && m_bUnitNormals) {
            const float u[3] = {B.x - C.x, B.y - C.y, B.z - C.z};
            const float v[3] = {A.x - C.x, A.y - C.y, A.z - C.z};
            const float raw[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
            const float length = std::sqrt(raw[0] * raw[0] + raw[1] * raw[1] + raw[2] * raw[2]);
            // Tiny normals (nearly coincident corners) go the exact way.
            if (length > 1e-15f) {
                auto dot = [&raw](const float* w) { return raw[0] * w[0] + raw[1] * w[1] + raw[2] * w[2]; };
                float least = std::min(dot(&m_vNormals[3 * left]), dot(&m_vNormals[3 * right]));
                if (closing)
                    least = std::min(least, dot(m_fClosingNormal));
                if (least < (cosineLimit - kRawCosineSlack) * length)
                    continue;
                // The cosine falls as the angle grows: the parts' cosine is
                // the smaller of the two.
                const float partsCosine = std::min(rowCosines[m - i - 1], columnCosines[m]);
                partsDecide = parts <= MaxDihedralAngle &&
                              least >= (partsCosine + static_cast<float>(kCosineMargin)) * length;
            }
        }
        float normal[3];
        float angle = parts, dihedral = 0.0f;
        if (!partsDecide) {
            float least;
            NormalOf(A, B, C, *m_pMathCore, normal);
            const float* worst = WorstNeighbour(i, m, k, normal, least);
            if (bestSplit >= 0 && m_bUnitNormals && least < cosineLimit)
                continue;
            dihedral = m_pMathCore->AngleBetweenVectors(normal, worst);
            angle = std::max(dihedral, parts);
            if (bestSplit >= 0 && angle > bestAngle)
                continue;
        }
        float area = TriangleArea(i, m, k, dihedral);
        area += partsArea;
        if (bestSplit < 0 || angle < bestAngle || (angle == bestAngle && area < bestArea)) {
            if (partsDecide)
                NormalOf(A, B, C, *m_pMathCore, normal);
            if (bestSplit < 0 || angle < bestAngle)
                cosineLimit = static_cast<float>(orvena::mesh::fillhole::CosineLowerBound(angle) - kCosineMargin);
            bestAngle = angle;
            bestArea = area;
            bestSplit = m;
            std::copy(normal, normal + 3, bestNormal);
        }
    }
    const size_t cell = Cell(i, k);
    m_vAngles[cell] = bestAngle;
    m_vColumnAngles[ColumnCell(i, k)] = bestAngle;
    const double bestCosine = bestSplit >= 0 ? std::cos(static_cast<double>(bestAngle)) : 1.0;
    m_vCosines[cell] = m_vColumnCosines[ColumnCell(i, k)] = static_cast<float>(bestCosine);
    m_vAreas[cell] = bestArea;
    m_vSplits[cell] = bestSplit;
    std::copy(bestNormal, bestNormal + 3, &m_vNormals[3 * cell]);
}

int CORVAFillHole2::TriangulateBestWeight()
{
    const int n = m_pCurrentBorder->GetNumPoints();
    CObjTriMesh& patch = *m_pCurrentPatch;
    m_pMonitor->LogFormat("Border has %d points\n", n);
    const int timer = m_pMonitor->StartTimer();

    patch.m_vPoints = m_pCurrentBorder->m_vPoints;
    if (n < 3) {
        m_pMonitor->StopTimer(timer, "BestWeight-Triangulation");
        return 0;
    }
    if (!SizeTables(n)) {
        m_pMonitor->StopTimer(timer, "BestWeight-Triangulation");
        return -1;
    }

    // The normals of the border edges' mesh faces, then of the pairs two
    // apart, each closed by its one triangle.
    for (int i = 0; i + 1 < n; ++i)
        MeshFaceNormal(i, &m_vNormals[3 * Cell(i, i + 1)]);
    MeshFaceNormal(n - 1, m_fClosingNormal);
    // The cosine test assumes unit normals, as the patch's own are; the mesh
    // faces' stored ones may be zero, but one of any other length turns it off.
    m_bUnitNormals = true;
    for (int i = 0; i < n && m_bUnitNormals; ++i) {
        const float* v = i + 1 < n ? &m_vNormals[3 * Cell(i, i + 1)] : m_fClosingNormal;
        const float length2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
        m_bUnitNormals = length2 == 0.0f || std::fabs(length2 - 1.0f) < 1e-5f;
    }
    for (int i = 0; i + 2 < n; ++i) {
        const size_t cell = Cell(i, i + 2);
        TriangleWeight(i, i + 1, i + 2, m_vAngles[cell], m_vAreas[cell], &m_vNormals[3 * cell]);
        m_vColumnAngles[ColumnCell(i, i + 2)] = m_vAngles[cell];
        m_vCosines[cell] = m_vColumnCosines[ColumnCell(i, i + 2)] =
            static_cast<float>(std::cos(static_cast<double>(m_vAngles[cell])));
    }
    // Long borders try only every s-th middle vertex, so the work stays
    // bounded while short borders are searched in full.
    const int divisor = SplitStepDivisor > 0 ? SplitStepDivisor : 400;
    const int step = n / divisor + 1;
    // A pair reads only the pairs inside it, so the tiles of one tile
    // diagonal run side by side with the same tables as one after another.
    // On plain threads, each worth its start: a team of sleeping threads
    // would be woken for every tile diagonal. On one thread, or inside a
    // team, the OpenMP sweep.
    const int helpers = SweepHelpers(n, step);
    auto decide = [&](int i, int k) { DecideCell(i, k, step); };
    if (helpers > 0)
        orvena::mesh::SweepTriangularTableOnThreads(n, 3, n < kShortBorder ? kShortBorderSweepTile : kSweepTile,
                                                    helpers, decide, [](int) {});
    else
        orvena::mesh::SweepTriangularTable(
            n, 3, step, decide, [](size_t work) { return orvena::objects::MeshLoopThreads(work, kParallelCandidates); },
            [](int) {});
    m_pMonitor->LogFormat("Best weight: %f/%f\n", m_vAngles[Cell(0, n - 1)], m_vAreas[Cell(0, n - 1)]);

    EmitTriangles();
    RemovePinchedTriangles();
    EmptyTables();
    m_pMonitor->StopTimer(timer, "BestWeight-Triangulation");
    return 0;
}

// In-order walk of the split tree from (0, n - 1) with an explicit stack, as
// deep as the border is long: left part, the pair's triangle, right part.
void CORVAFillHole2::EmitTriangles()
{
    CObjTriMesh& patch = *m_pCurrentPatch;
    const int n = m_nTableSize;
    patch.m_vTriangles.reserve(static_cast<size_t>(n - 2));
    auto add = [&](int a, int b, int c) {
        CORVAMeshTri tri(a, b, c);
        tri.tag = 0;
        patch.m_vTriangles.push_back(tri);
        float normal[3];
        patch.ComputeTriangleNormalAt(patch.GetNumTriangles() - 1, normal);
        CORVAMeshTri& added = patch.m_vTriangles.back();
        added.nx = normal[0];
        added.ny = normal[1];
        added.nz = normal[2];
    };
    std::vector<std::pair<int, int>> stack;
    std::pair<int, int> current{0, n - 1};
    bool open = true;
    for (;;) {
        while (open) {
            const auto [i, k] = current;
            if (k == i + 2) {
                add(k, i + 1, i);
                open = false;
            } else {
                stack.push_back(current);
                const int m = m_vSplits[Cell(i, k)];
                current = {i, m};
                open = m != i + 1;
            }
        }
        if (stack.empty())
            break;
        const auto [i, k] = stack.back();
        stack.pop_back();
        const int m = m_vSplits[Cell(i, k)];
        add(k, m, i);
        current = {m, k};
        open = k != m + 1;
    }
}

// A border that passes one mesh vertex twice gives triangles with two
// corners on that vertex; they would collapse in the mesh.
void CORVAFillHole2::RemovePinchedTriangles()
{
    CObjTriMesh& patch = *m_pCurrentPatch;
    std::vector<CORVAMeshTri>& tris = patch.m_vTriangles;
    auto vertex = [&](int32_t corner) { return MeshVertexOfTag(patch.m_vPoints[static_cast<size_t>(corner)].tag); };
    for (size_t t = 0; t < tris.size();) {
        const int32_t a = vertex(tris[t].i0), b = vertex(tris[t].i1), c = vertex(tris[t].i2);
        if (a == b || b == c || c == a) {
            tris[t] = tris.back();
            tris.pop_back();
            continue;
        }
        ++t;
    }
}

bool CORVAFillHole2::PatchClosesHole(const CObjTriMesh& patch) const
{
    // Signed count per undirected edge: +1 for a < b, -1 for a > b. Border
    // points count as their mesh vertex, inner points as themselves.
    const int32_t points = static_cast<int32_t>(patch.m_vPoints.size());
    auto key = [&](int32_t p) -> int64_t {
        const int32_t tag = patch.m_vPoints[static_cast<size_t>(p)].tag;
        if (tag >= 0)
            return MeshVertexOfTag(tag);
        return -1 - static_cast<int64_t>(p);
    };
    // The signed edges listed, then sorted: each undirected edge's sum is
    // taken over its run.
    struct SignedEdge {
        int64_t a, b;
        int sign;
    };
    std::vector<SignedEdge> balance;
    balance.reserve(3 * patch.m_vTriangles.size() + patch.m_vPoints.size());
    auto addEdge = [&](int64_t a, int64_t b) {
        if (a < b)
            balance.push_back({a, b, 1});
        else
            balance.push_back({b, a, -1});
    };
    for (const CORVAPt& p : patch.m_vPoints)
        if (p.tag >= 0 && MeshVertexOfTag(p.tag) < 0)
            return false;   // not an edge code of the mesh
    for (const CORVAMeshTri& tri : patch.m_vTriangles) {
        if (tri.i0 < 0 || tri.i0 >= points || tri.i1 < 0 || tri.i1 >= points || tri.i2 < 0 || tri.i2 >= points)
            return false;
        const int64_t a = key(tri.i0), b = key(tri.i1), c = key(tri.i2);
        addEdge(a, b);
        addEdge(b, c);
        addEdge(c, a);
    }
    // The hole's border edges, as the mesh runs them.
    int borderPoints = 0;
    for (const CORVAPt& p : patch.m_vPoints)
        borderPoints += p.tag >= 0 ? 1 : 0;
    for (int32_t i = 0; i < points; ++i) {
        const int32_t tag = patch.m_vPoints[static_cast<size_t>(i)].tag;
        if (tag < 0 || MeshVertexOfTag(tag) < 0)
            continue;
        const CORVAMeshTri& tri = m_pMesh->m_vTriangles[static_cast<size_t>(tag / 3)];
        addEdge(tri.Corner(tag % 3), tri.Corner((tag % 3 + 1) % 3));
    }
    if (borderPoints < 3)
        return false;
    std::sort(balance.begin(), balance.end(),
              [](const SignedEdge& x, const SignedEdge& y) { return x.a < y.a || (x.a == y.a && x.b < y.b); });
    for (size_t k = 0; k < balance.size();) {
        int sum = 0;
        const size_t from = k;
        for (; k < balance.size() && balance[k].a == balance[from].a && balance[k].b == balance[from].b; ++k)
            sum += balance[k].sign;
        if (sum != 0)
            return false;
    }
    return true;
}

// ---- filling and merging ------------------------------------------------------------------

void CORVAFillHole2::MergePatch(CObjTriMesh& patch)
{
    CObjTriMesh& mesh = *m_pMesh;
    for (CORVAPt& p : patch.m_vPoints)
        if (p.tag >= 0)
            p.tag = MeshVertexOfTag(p.tag);
    int inner = 0;
    for (const CORVAPt& p : patch.m_vPoints)
        inner += p.tag < 0 ? 1 : 0;
    // Grows by half at least, so that hole-by-hole merging into a large mesh
    // does not copy the mesh once per hole.
    auto room = [](size_t needed, size_t capacity) {
        return needed <= capacity ? 0 : static_cast<int>(std::max(needed, capacity + capacity / 2));
    };
    mesh.ReserveTrianglesAndPoints(room(mesh.m_vTriangles.size() + patch.m_vTriangles.size(),
                                        mesh.m_vTriangles.capacity()),
                                   room(mesh.m_vPoints.size() + static_cast<size_t>(inner), mesh.m_vPoints.capacity()));
    const int32_t objectTag = patch.GetObjectTag();
    for (const CORVAMeshTri& tri : patch.m_vTriangles) {
        int32_t corners[3];
        for (int c = 0; c < 3; ++c) {
            CORVAPt& p = patch.m_vPoints[static_cast<size_t>(tri.Corner(c))];
            if (p.tag < 0) {
                mesh.m_vPoints.push_back(p);
                p.tag = mesh.GetNumPoints() - 1;
            }
            corners[c] = p.tag;
        }
        CORVAMeshTri added(corners[0], corners[1], corners[2]);
        added.nx = tri.nx;
        added.ny = tri.ny;
        added.nz = tri.nz;
        added.tag = objectTag;
        mesh.m_vTriangles.push_back(added);
    }
}

int CORVAFillHole2::ComputePatch()
{
    if (m_pCurrentBorder == nullptr || m_pCurrentPatch == nullptr)
        return -1;
    if (TriangulateBestWeight() != 0)
        return -1;
    if (RefineFactor > 0.0f && RefineAndFairPatch(RefineFactor) != 0)
        return -1;
    m_pCurrentPatch->ComputeBoundingBox();
    m_pCurrentPatch->RebuildMeshEdges();
    m_pCurrentPatch->UpdateNormals(false);
    return 0;
}

int CORVAFillHole2::FillOneHole(int i, int maxPoints, int merge)
{
    if (i < 0 || i >= GetNumHoles()) {
        m_pCurrentBorder = nullptr;
        return -1;
    }
    HoleElement& hole = m_vHoles[static_cast<size_t>(i)];
    m_pCurrentBorder = hole.boundary.get();
    if (m_pMesh == nullptr || m_pCurrentBorder == nullptr)
        return -1;
    if (maxPoints > 0 && m_pCurrentBorder->GetNumPoints() >= maxPoints)
        return -1;

    auto patch = std::make_unique<CObjTriMesh>();
    m_pCurrentPatch = patch.get();
    int result = -1;
    bool closes = false;
    auto triangulate = [&] {
        result = TriangulateBestWeight();
        closes = result == 0 && PatchClosesHole(*patch);
    };
    // The refinement's edge length is one sum over the whole mesh in its
    // order (not parallel): where two processors are free it is taken beside
    // the triangulation, which reads the mesh without writing it. The
    // triangulation's log lines reach the output window as they do without
    // it: the sum logs nothing, so echo stays on.
    const bool lengthUnknown = RefineFactor > 0.0f && m_pMesh->m_fAverageEdgeLength < 0.0f;
    const bool measureBeside = lengthUnknown && orvena::core::CanRunBeside() &&
                               orvena::objects::MeshLoopThreads(2, 1) >= 2;
    // A merge only appends points: the box of the points before it, taken in
    // the sum's pass over the mesh (the points read in step with the
    // triangles that use them), is continued over the appended ones instead
    // of a pass over all after the merge.
    // On one thread the sum is then taken before the triangulation rather
    // than in the refinement: the mesh does not change in between.
    const size_t oldPoints = m_pMesh->m_vPoints.size();
    const bool boxInSum =
        merge == 1 && oldPoints > 0 && lengthUnknown &&
        (measureBeside ||
         orvena::objects::MeshLoopThreads(m_pMesh->m_vTriangles.size(), orvena::objects::LoopGrain::EdgeLengths) <= 1);
    float oldBox[6] = {};
    if (measureBeside) {
        CObjTriMesh& mesh = *m_pMesh;
        orvena::core::RunOnTwoThreads(triangulate, [&mesh, &oldBox, boxInSum] {
            // On its one thread: a team of its own would start anew with each call.
            omp_set_num_threads(1);
            if (boxInSum)
                mesh.ComputeAverageEdgeLengthAndPointBox(oldBox);
            else
                mesh.ComputeAverageEdgeLength();
        });
    } else {
        if (boxInSum)
            m_pMesh->ComputeAverageEdgeLengthAndPointBox(oldBox);
        triangulate();
    }
    // An open edge left on the hole would count a hole as filled that is not.
    if (!closes) {
        if (result == 0)
            m_pMonitor->LogFormat("Hole %d stays open: its border passes a vertex twice\n", i);
        // Without a refinement the mesh keeps no length it would not have kept.
        if (measureBeside || boxInSum)
            m_pMesh->m_fAverageEdgeLength = -1.0f;
        m_pCurrentPatch = nullptr;
        return -1;
    }
    // Merging only appends: tables that describe the mesh before it are
    // extended by the patch's triangles (the same tables, searched only
    // around the hole), others are built anew. The corners were checked
    // when the holes were found (a mesh with a corner out of range has
    // none), and the patch's corners are the border's mesh vertices or its
    // own appended points: no second pass over every corner. Normals known
    // current before the merge need renewing only where the patch's
    // triangles join.
    bool extend = false, appended = false;
    int firstNew = -1;
    size_t mergedFrom = 0;
    auto appendPatch = [&](CObjTriMesh& merged) {
        extend = orvena::mesh::HasMatchingAdjacency(*m_pMesh);
        if (MeshNormalsCurrent != 0 && !m_NormalsRecord.Holds(*m_pMesh))
            m_NormalsRecord = {m_pMesh, m_pMesh->m_vTriangles.size(), m_pMesh->m_vPoints.size()};
        firstNew = m_pMesh->GetNumTriangles();
        mergedFrom = m_pMesh->m_vPoints.size();
        MergePatch(merged);
    };
    // The refined patch's corners are final: its triangles and inner points
    // are appended and the tables extended beside the fairing's solve, the
    // solved positions and the normals copied after it.
    struct BesideReset {
        std::function<void()>& task;
        ~BesideReset() { task = nullptr; }
    } besideReset{m_besideSolve};
    const int32_t patchTag = i == GetNumHoles() - 1 ? -2 : i;
    if (merge == 1)
        m_besideSolve = [&] {
            if (appended || !orvena::mesh::HasMatchingAdjacency(*m_pMesh))
                return;
            patch->SetObjectTag(patchTag);
            appendPatch(*patch);
            m_pMesh->GetMeshEdges()->AppendTriangles();
            appended = true;
        };
    if (RefineFactor > 0.0f && RefineAndFairPatch(RefineFactor) != 0) {
        m_pCurrentPatch = nullptr;
        return -1;
    }
    m_besideSolve = nullptr;
    patch->ComputeBoundingBox();
    // The fairing's tables of the refined patch still hold (it moved only
    // points); the normals from their vertex lists have UpdateNormals' bits.
    orvena::mesh::CurrentAdjacency(*patch);
    orvena::mesh::UpdateNormalsWithAdjacency(*patch);
    patch->SetDisplayMode(m_pMesh->GetDisplayMode());
    patch->SetObjectTag(patchTag);
    hole.patch = std::move(patch);

    if (merge == 1) {
        if (appended) {
            // The appended points as MergePatch copies them (their tags as
            // they were then), the triangles' normals as the patch's.
            CObjTriMesh& merged = *hole.patch;
            for (const CORVAPt& p : merged.m_vPoints)
                if (p.tag >= 0 && static_cast<size_t>(p.tag) >= mergedFrom) {
                    CORVAPt& q = m_pMesh->m_vPoints[static_cast<size_t>(p.tag)];
                    const int32_t tag = q.tag;
                    q = p;
                    q.tag = tag;
                }
            for (size_t t = 0; t < merged.m_vTriangles.size(); ++t) {
                const CORVAMeshTri& from = merged.m_vTriangles[t];
                CORVAMeshTri& to = m_pMesh->m_vTriangles[static_cast<size_t>(firstNew) + t];
                to.nx = from.nx;
                to.ny = from.ny;
                to.nz = from.nz;
            }
        } else {
            appendPatch(*hole.patch);
        }
        if (boxInSum) {
            const CORVAPt* const points = m_pMesh->m_vPoints.data();
            for (size_t p = oldPoints; p < m_pMesh->m_vPoints.size(); ++p) {
                oldBox[0] = std::min(oldBox[0], points[p].x);
                oldBox[1] = std::max(oldBox[1], points[p].x);
                oldBox[2] = std::min(oldBox[2], points[p].y);
                oldBox[3] = std::max(oldBox[3], points[p].y);
                oldBox[4] = std::min(oldBox[4], points[p].z);
                oldBox[5] = std::max(oldBox[5], points[p].z);
            }
            m_pMesh->SetBoundingBox(oldBox[0], oldBox[1], oldBox[2], oldBox[3], oldBox[4], oldBox[5]);
        } else {
            m_pMesh->ComputeBoundingBox();
        }
        // The next hole's refinement reads the adjacency, so it is made per
        // hole; its vertex lists then give the vertex normals' sums.
        if (appended)
            orvena::mesh::RenewNormalsAfterAppending(*m_pMesh, firstNew, m_NormalsRecord);
        else
            orvena::mesh::RenewAfterAppending(*m_pMesh, firstNew, extend, m_NormalsRecord);
        hole.boundary->Clear();
    }
    return 0;
}

int CORVAFillHole2::FillLastHole(int merge) { return FillOneHole(GetNumHoles() - 1, -1, merge); }

void CORVAFillHole2::MergeAllPatches()
{
    if (m_pMesh == nullptr)
        return;
    for (HoleElement& hole : m_vHoles)
        if (hole.patch)
            MergePatch(*hole.patch);
    m_pMesh->RebuildMeshEdges();
    m_pMesh->UpdateNormalsFromAdjacency();
    m_pMesh->ComputeBoundingBox();
}

void CORVAFillHole2::ComputePatches(float maxArea, int& attempted, int& filled, std::vector<int>& filledIndices,
                                    int merge)
{
    ScopedStopwatch patchWatch(m_pMonitor, "");
    attempted = 0;
    filled = 0;
    filledIndices.clear();
    {
        ScopedLoggingOff quiet(m_pMonitor);
        for (int i = 0; i < GetNumHoles(); ++i) {
            const HoleElement& hole = m_vHoles[static_cast<size_t>(i)];
            if (hole.patch || !(hole.area < maxArea))
                continue;
            ++attempted;
            if (FillOneHole(i, PatchPointLimit, 0) == 0) {
                filledIndices.push_back(i);
                ++filled;
            }
        }
    }
    char label[96];
    std::snprintf(label, sizeof label, "Filling holes: calculated %d/%d patches", filled, attempted);
    patchWatch.SetLabel(label);
    patchWatch.Stop();
    if (filled == 0 || merge == 0 || m_pMesh == nullptr)
        return;

    ScopedStopwatch mergeWatch(m_pMonitor, "");
    CObjTriMesh& mesh = *m_pMesh;
    mesh.DeleteMeshEdges();
    mesh.DeleteMeshGrid();
    int points = 0, triangles = 0;
    for (int i : filledIndices) {
        const CObjTriMesh& patch = *m_vHoles[static_cast<size_t>(i)].patch;
        for (const CORVAPt& p : patch.m_vPoints)
            points += p.tag < 0 ? 1 : 0;
        triangles += patch.GetNumTriangles();
    }
    mesh.ReserveTrianglesAndPoints(mesh.GetNumTriangles() + triangles, mesh.GetNumPoints() + points);
    for (int i : filledIndices) {
        HoleElement& hole = m_vHoles[static_cast<size_t>(i)];
        MergePatch(*hole.patch);
        hole.boundary->Clear();
        hole.patch.reset();
    }
    std::snprintf(label, sizeof label, "Filling holes, added %d pts, %d tris", points, triangles);
    mergeWatch.SetLabel(label);
    mergeWatch.Stop();
    mesh.ComputeBoundingBox();
}

int CORVAFillHole2::FillHoles(CObjTriMesh& source, CObjTriMesh& target, float maxArea)
{
    ClearHoles();
    if (&source != &target)
        target = source;

    int attempted = 0, filled = 0;
    std::vector<int> indices;
    int holes = FindHoles(target);
    ComputePatches(maxArea, attempted, filled, indices, 1);
    m_pMonitor->LogFormat("Holes: %d, filled %d of %d\n", holes, filled, attempted);

    const int before = target.GetNumTriangles();
    m_MeshFunc.ClearSingleVertexConnections(target, target);
    // The tables are current here (the merge dropped them, the clearing
    // built them again or dropped them once more), and their vertex lists
    // give UpdateNormals' sums in its order without lists of their own.
    if (target.GetNumTriangles() == before) {
        target.EnsureMeshEdges();
        if (filled > 0)
            target.UpdateNormalsFromAdjacency();
        return 0;
    }

    ClearHoles();
    holes = FindHoles(target);
    ComputePatches(maxArea, attempted, filled, indices, 1);
    m_pMonitor->LogFormat("Pass II, Holes: %d, filled %d of %d\n", holes, filled, attempted);
    m_MeshFunc.ClearSingleVertexConnections(target, target);
    target.EnsureMeshEdges();
    target.UpdateNormalsFromAdjacency();
    return 0;
}

int CORVAFillHole2::FindUntaggedHoles(CObjTriMesh& mesh)
{
    m_pMesh = &mesh;
    m_NormalsRecord.Forget();
    mesh.EnsureMeshEdges();
    ClearHoles();
    std::vector<CObjPtCloud*> loops;
    m_MeshFunc.GetMeshBoundaries(mesh, loops, 0);
    for (CObjPtCloud* loop : loops) {
        std::unique_ptr<CObjPtCloud> owned(loop);
        int marked = 0;
        for (const CORVAPt& p : loop->m_vPoints) {
            const int32_t v = MeshVertexOfTag(p.tag);
            marked += v >= 0 && mesh.m_vPoints[static_cast<size_t>(v)].tag < 0 ? 1 : 0;
        }
        if (2 * marked >= loop->GetNumPoints())
            continue;
        HoleElement hole;
        owned->SetObjectTag(static_cast<int32_t>(m_vHoles.size()));
        hole.boundary = std::move(owned);
        m_vHoles.push_back(std::move(hole));
    }
    return GetNumHoles();
}

void CORVAFillHole2::MarkBorderVertices(CObjTriMesh& mesh)
{
    for (CORVAPt& p : mesh.m_vPoints)
        p.tag = 0;
    mesh.EnsureMeshEdges();
    const CORVAMeshEdges& edges = *mesh.GetMeshEdges();
    for (int t = 0; t < mesh.GetNumTriangles(); ++t)
        for (int k = 0; k < 3; ++k)
            if (edges.GetNeighbourIndex(t, k) < 0) {
                const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(t)];
                mesh.m_vPoints[static_cast<size_t>(tri.Corner(k))].tag = -1;
                mesh.m_vPoints[static_cast<size_t>(tri.Corner((k + 1) % 3))].tag = -1;
            }
}

void CORVAFillHole2::RenewMeshAfterMerge()
{
    m_pMesh->m_bCenterValid = 0;
    m_pMesh->RebuildMeshEdges();
    m_pMesh->BuildMeshGrid(m_pMesh->GetAverageEdgeLength());
}

void CORVAFillHole2::ComputeAllPatches(int& attempted, int& filled)
{
    std::vector<int> indices;
    ComputePatches(std::numeric_limits<float>::max(), attempted, filled, indices, 1);
    if (filled > 0 && m_pMesh != nullptr)
        RenewMeshAfterMerge();
}

void CORVAFillHole2::FillAllHoles(CObjTriMesh& mesh)
{
    ClearHoles();
    m_MeshFunc.ClearSingleVertexConnections(mesh, mesh);
    int attempted = 0, filled = 0;
    int holes = FindUntaggedHoles(mesh);
    ComputeAllPatches(attempted, filled);
    m_pMonitor->LogFormat("Holes: %d, filled %d of %d\n", holes, filled, attempted);
    MarkBorderVertices(mesh);
    const int before = mesh.GetNumTriangles();
    m_MeshFunc.ClearSingleVertexConnections(mesh, mesh);
    if (mesh.GetNumTriangles() == before)
        return;
    ClearHoles();
    holes = FindUntaggedHoles(mesh);
    ComputeAllPatches(attempted, filled);
    m_pMonitor->LogFormat("Pass II, Holes: %d, filled %d of %d\n", holes, filled, attempted);
}

int CORVAFillHole2::FillHolesByBorderLength(CObjTriMesh& source, CObjTriMesh& target, float maxLength)
{
    ClearHoles();
    if (&source != &target)
        target = source;
    // The hole size is the closed border's length from here on.
    auto pass = [&](const char* format) {
        const int holes = FindHoles(target);
        for (HoleElement& hole : m_vHoles)
            hole.area = m_CloudFunc.GetPolylineLength(*hole.boundary, true);
        int attempted = 0, filled = 0;
        std::vector<int> indices;
        ComputePatches(maxLength, attempted, filled, indices, 1);
        if (filled > 0)
            RenewMeshAfterMerge();
        m_pMonitor->LogFormat(format, holes, filled, attempted);
    };
    pass("Holes: %d, filled %d of %d\n");
    const int before = target.GetNumTriangles();
    m_MeshFunc.ClearSingleVertexConnections(target, target);
    if (target.GetNumTriangles() != before) {
        ClearHoles();
        pass("Pass II, Holes: %d, filled %d of %d\n");
        m_MeshFunc.ClearSingleVertexConnections(target, target);
    }
    target.EnsureMeshEdges();
    target.UpdateNormals(false);
    return 0;
}

void CORVAFillHole2::OnFillHolesAutomated(const std::vector<CORVAObject*>& objects)
{
    orvena::platform::SingleParamRequest request{"Fill Holes Automated", "Maximum Holesize:", "mm²", 10.0f, 0};
    if (!AskEditParameters(*this, request))
        return;
    const ObjectCommand command{.undoLabel = "Fill Holes",
                                .statusText = "Filling holes...",
                                .resultStatus = "Holes filled",
                                .keepOldData = request.keepOldData != 0,
                                .copiesDisplayMode = true};
    RunObjectCommand<CObjTriMesh>(*this, command, objects, [&](CObjTriMesh& mesh) -> std::unique_ptr<CObjTriMesh> {
        auto result = std::make_unique<CObjTriMesh>();
        FillHoles(mesh, *result, request.value);
        return result;
    });
}
