#include "mesh/resolution/CORVACollapseEdge.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAPt.h"
#include "core/MinAngleCosine.h"
#include "core/Vec3.h"
#include "mesh/resolution/EdgeCodes.h"
#include "mesh/topology/MeshAdjacency.h"
#include "objects/LoopGrain.h"
#include "objects/MeshObjectUtils.h"

namespace {

// A fan walk of 100 steps each way covers vertices of up to 100 triangles; a
// larger fan would be cut short, and a collapse over it would leave triangles
// naming the removed vertex.
constexpr size_t MaxFanCodes = 200;

const float* Pos(const CObjTriMesh& mesh, int32_t v) { return &mesh.m_vPoints[v].x; }

float SquaredDistance(const float* a, const float* b)
{
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

int32_t StartVertex(const CObjTriMesh& mesh, int32_t code) { return mesh.m_vTriangles[code / 3].Corner(code % 3); }

int32_t EndVertex(const CObjTriMesh& mesh, int32_t code)
{
    return mesh.m_vTriangles[code / 3].Corner((code % 3 + 1) % 3);
}

// Cosines below which the exact angles are certainly above the limits the
// collapse tests (the arc cosines' rounding is a few units in the last place):
// 0.9997 is the cosine of 0.0245 rad (MinAngleAfterMove 0.02), -0.4 that of
// 1.982 rad (MaxFoldAngle 2.0). Only angles beyond them need the exact test.
constexpr float NoDegenerateCosine = 0.9997f;
constexpr float NoFoldCosine = -0.4f;
static_assert(CORVACollapseEdge::MinAngleAfterMove < 0.0245 && CORVACollapseEdge::MaxFoldAngle > 1.982f,
              "the shortcuts must stay on the safe side of the limits");

// Makes a and b (codes or -1) twins of each other.
void LinkTwins(std::vector<int32_t>& twins, int32_t a, int32_t b)
{
    if (a != -1)
        twins[a] = b;
    if (b != -1)
        twins[b] = a;
}

}   // namespace

int32_t CORVACollapseEdge::StepEdgeCode(int32_t code, int previous)
{
    return orvena::mesh::StepEdgeCode(code, previous);
}

int32_t CORVACollapseEdge::ComputeTwinCode(const CObjTriMesh& mesh, int32_t code)
{
    return orvena::mesh::ComputeTwinCode(mesh, code);
}

void CORVACollapseEdge::GatherVertexFan(int32_t code, std::vector<int32_t>& fan) const
{
    orvena::mesh::GatherVertexFan(m_vTwins, code, fan);
}

void CORVACollapseEdge::SetProgress(int progress) const
{
    if (progress <= 0)
        return;
    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    // Escape is not acted on: a collapse cannot be cancelled.
    if (app)
        app->SetProgress(10 * progress);
}

bool CORVACollapseEdge::PrepareWorkMesh(const CObjTriMesh& in, float lengthMm, CObjTriMesh* take)
{
    if (std::isnan(lengthMm)) {
        if (m_pMonitor)
            m_pMonitor->LogFormat("Collapse: the edge length is not a number\n");
        return false;
    }
    // Edge codes are 32-bit.
    if (in.m_vTriangles.size() > static_cast<size_t>(INT32_MAX / 3)) {
        if (m_pMonitor)
            m_pMonitor->LogFormat("Collapse: too many triangles for edge codes\n");
        return false;
    }
    if (!orvena::mesh::HasValidCorners(in)) {
        if (m_pMonitor)
            m_pMonitor->LogFormat("Collapse: a triangle corner lies outside the point vector\n");
        return false;
    }
    // The input's own tables describe the same triangles as the copy's, so
    // they spare building a second set when they are current; taken over,
    // they are the work mesh's.
    const bool inputTables = orvena::mesh::HasCurrentAdjacency(in);
    if (take) {
        m_WorkMesh.Clear();
        m_WorkMesh.CopyCommonData(*take);
        m_WorkMesh.SwapGeometryWithAdjacency(*take);
    } else {
        m_WorkMesh = in;
    }
    const int32_t codes = 3 * m_WorkMesh.GetNumTriangles();
    m_vTwins.resize(static_cast<size_t>(codes));
    if (!inputTables)
        orvena::mesh::EnsureAdjacency(m_WorkMesh);
    const CObjTriMesh& tables = inputTables && !take ? in : m_WorkMesh;
    // Each code's entry depends on the tables alone, so the loops give the
    // same table on any number of threads.
    const int threads = orvena::objects::MeshLoopThreads(static_cast<size_t>(codes),
                                                         orvena::objects::LoopGrain::Adjacency);
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int32_t c = 0; c < codes; ++c)
        m_vTwins[c] = ComputeTwinCode(tables, c);
    m_WorkMesh.DeleteMeshEdges();

    // On a non-manifold edge or across an orientation flip the adjacency can
    // name a neighbour whose edge does not run back the other way, or pairs
    // that do not answer each other. Such edges count as borders, so that
    // every collapse relinks only true pairs.
    std::vector<uint8_t> paired(static_cast<size_t>(codes), 0);
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int32_t c = 0; c < codes; ++c) {
        const int32_t d = m_vTwins[c];
        paired[c] = d != -1 && m_vTwins[d] == c && StartVertex(m_WorkMesh, d) == EndVertex(m_WorkMesh, c) &&
                    EndVertex(m_WorkMesh, d) == StartVertex(m_WorkMesh, c);
    }
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int32_t c = 0; c < codes; ++c)
        if (!paired[c])
            m_vTwins[c] = -1;
    return true;
}

int CORVACollapseEdge::CollapseShortEdges(const CObjTriMesh& in, CObjTriMesh& out, float lengthMm, uint8_t borderFlag,
                                          int progress, bool finishOutput)
{
    return CollapseFrom(in, nullptr, out, lengthMm, borderFlag, progress, finishOutput);
}

int CORVACollapseEdge::CollapseShortEdgesTaking(CObjTriMesh& in, CObjTriMesh& out, float lengthMm, uint8_t borderFlag,
                                                int progress, bool finishOutput)
{
    if (&in == &out)
        return CollapseFrom(in, nullptr, out, lengthMm, borderFlag, progress, finishOutput);
    return CollapseFrom(in, &in, out, lengthMm, borderFlag, progress, finishOutput);
}

int CORVACollapseEdge::CollapseFrom(const CObjTriMesh& in, CObjTriMesh* take, CObjTriMesh& out, float lengthMm,
                                    uint8_t borderFlag, int progress, bool finishOutput)
{
    SetProgress(progress);
    if (!PrepareWorkMesh(in, lengthMm, take))
        return -1;
    if (borderFlag == 1) {
        for (CORVAPt& p : m_WorkMesh.m_vPoints)
            p.tag = InnerTag;
        const int32_t codes = static_cast<int32_t>(m_vTwins.size());
        for (int32_t c = 0; c < codes; ++c)
            if (m_vTwins[c] == -1) {
                m_WorkMesh.m_vPoints[StartVertex(m_WorkMesh, c)].tag = BorderTag;
                m_WorkMesh.m_vPoints[EndVertex(m_WorkMesh, c)].tag = BorderTag;
            }
    }
    return RunCollapse(out, lengthMm, borderFlag, progress, finishOutput);
}

int CORVACollapseEdge::CollapseShortEdgesInRegion(const CObjTriMesh& in, CObjTriMesh& out, float lengthMm,
                                                  const std::vector<CORVAPt*>& region,
                                                  const std::vector<CORVAPt*>& protectedPoints, int progress)
{
    SetProgress(progress);
    // Pointers compared as addresses: std::less orders pointers into
    // different arrays too.
    const std::less<const CORVAPt*> before;
    const CORVAPt* first = in.m_vPoints.data();
    const CORVAPt* last = first + in.m_vPoints.size();
    for (const std::vector<CORVAPt*>* list : {&region, &protectedPoints})
        for (const CORVAPt* p : *list)
            if (p == nullptr || before(p, first) || !before(p, last)) {
                if (m_pMonitor)
                    m_pMonitor->LogFormat("Collapse: a region point is not a point of the mesh\n");
                return -1;
            }
    if (!PrepareWorkMesh(in, lengthMm))
        return -1;
    m_bRegionMode = true;
    for (CORVAPt& p : m_WorkMesh.m_vPoints)
        p.tag = OutsideTag;
    for (const CORVAPt* p : region)
        m_WorkMesh.m_vPoints[p - first].tag = RegionTag;
    for (const CORVAPt* p : protectedPoints)
        m_WorkMesh.m_vPoints[p - first].tag = ProtectedTag;
    return RunCollapse(out, lengthMm, 0, progress);
}

int CORVACollapseEdge::RunCollapse(CObjTriMesh& out, float lengthMm, uint8_t borderFlag, int progress,
                                   bool finishOutput)
{
    const int timer = m_pMonitor ? m_pMonitor->StartTimer() : -1;
    SetProgress(progress);
    CObjTriMesh& mesh = m_WorkMesh;
    {
        const int64_t triangles = static_cast<int64_t>(mesh.m_vTriangles.size());
        const int threads = orvena::objects::MeshLoopThreads(mesh.m_vTriangles.size(),
                                                             orvena::objects::LoopGrain::Scan);
#pragma omp parallel for schedule(static) num_threads(threads)
        for (int64_t t = 0; t < triangles; ++t)
            mesh.m_vTriangles[static_cast<size_t>(t)].tag = LiveTag;
    }

    // A negative length makes no edge short (its square would).
    const float length2 = lengthMm >= 0.0f ? lengthMm * lengthMm : -1.0f;
    const int32_t n = mesh.GetNumTriangles();
    // In border mode only triangles with a border corner have an edge that
    // may collapse; a byte per vertex answers that without touching the
    // point records of the whole mesh every round.
    const bool border = borderFlag == 1;
    m_vBorderVertex.assign(border ? mesh.m_vPoints.size() : 0, 0);
    if (border)
        for (size_t v = 0; v < mesh.m_vPoints.size(); ++v)
            m_vBorderVertex[v] = mesh.m_vPoints[v].tag == BorderTag;
    const uint8_t* borderVertex = m_vBorderVertex.data();
    static_assert(MaxIterations < 255, "round stamps are bytes");
    m_vMovedInRound.assign(mesh.m_vPoints.size(), 0);
    m_vShortInRound.assign(static_cast<size_t>(n), 0);
    const uint8_t* moved = m_vMovedInRound.data();
    uint8_t* shortIn = m_vShortInRound.data();
    // In border mode only the triangles at the border are tried, too few
    // for the refusals' tables to pay for themselves.
    if (!border)
        StartTracking();
    int previous = -1;
    for (int round = 0; round < MaxIterations; ++round) {
        int collapses = 0;
        const uint8_t stamp = static_cast<uint8_t>(round + 1);
        m_nRoundStamp = stamp;
        // Stamps of this round or the one before.
        const uint8_t recent = static_cast<uint8_t>(round);
        for (int32_t t = 0; t < n; ++t) {
            if (!IsLive(t))
                continue;
            {
                const CORVAMeshTri& tri = mesh.m_vTriangles[t];
                if (border && !(borderVertex[tri.i0] | borderVertex[tri.i1] | borderVertex[tri.i2]))
                    continue;
                if (round > 0 && shortIn[t] < recent && moved[tri.i0] < recent && moved[tri.i1] < recent &&
                    moved[tri.i2] < recent)
                    continue;
            }
            for (int k = 0; k < 3; ++k) {
                const CORVAMeshTri& tri = mesh.m_vTriangles[t];
                if (SquaredDistance(Pos(mesh, tri.Corner(k)), Pos(mesh, tri.Corner((k + 1) % 3))) > length2)
                    continue;
                shortIn[t] = stamp;
                const int32_t code = 3 * t + k;
                if (RefusalStands(code))
                    continue;
                if (TryCollapseEdge(code, borderFlag) == 0) {
                    ++collapses;
                    break;
                }
                if (m_bTracking)
                    m_vRefusedAt[static_cast<size_t>(code)] = m_nCollapseTick;
            }
        }
        if (m_pMonitor)
            m_pMonitor->LogFormat("%d: collapses: %d\n", round, collapses);
        if (collapses == 0 || collapses == previous)
            break;
        previous = collapses;
    }

    StopTracking();
    m_vMovedInRound = {};
    m_vShortInRound = {};
    if (borderFlag == 1) {
        DeleteThinBorderTriangles(lengthMm);
    } else {
        for (CORVAPt& p : mesh.m_vPoints)
            p.tag = InnerTag;
        for (int32_t c = 0; c < 3 * n; ++c)
            if (m_vTwins[c] == -1 && IsLive(c / 3)) {
                mesh.m_vPoints[StartVertex(mesh, c)].tag = BorderTag;
                mesh.m_vPoints[EndVertex(mesh, c)].tag = BorderTag;
            }
    }

    mesh.CopyWithoutDeletedTriangles(out);
    if (finishOutput)
        out.ComputeBoundingBox();
    out.RebuildMeshEdges();
    // The fresh tables' vertex lists give the vertex normals the sums of
    // UpdateNormals (ascending triangles) without building lists again.
    if (finishOutput)
        out.UpdateNormalsFromAdjacency();
    if (m_pMonitor)
        m_pMonitor->StopTimer(timer, "Collapse");
    return 0;
}

void CORVACollapseEdge::StartTracking()
{
    const CObjTriMesh& mesh = m_WorkMesh;
    m_bTracking = m_bKeepRefusals;
    if (!m_bTracking)
        return;
    m_nCollapseTick = 1;
    const size_t nT = mesh.m_vTriangles.size(), nP = mesh.m_vPoints.size();
    m_vRefusedAt.reset(new uint32_t[3 * nT]);
    m_vTouchedAt.reset(new uint32_t[nP]);
    m_vIncidence.reset(new int32_t[nP]);
    m_vSeenAt.reset(new uint32_t[nT]);
    uint32_t* const refused = m_vRefusedAt.get();
    uint32_t* const touched = m_vTouchedAt.get();
    int32_t* const incidence = m_vIncidence.get();
    uint32_t* const seen = m_vSeenAt.get();
    const int64_t triangles = static_cast<int64_t>(nT), points = static_cast<int64_t>(nP);
    // The tables zeroed where their threads first touch them, then the
    // counts, whose sums do not depend on the order of the additions; one
    // team for all of it. Only the points' loop ends in a barrier: every
    // count starts from zero.
    const int threads = orvena::objects::MeshLoopThreads(nT, orvena::objects::LoopGrain::Scan);
#pragma omp parallel num_threads(threads)
    {
#pragma omp for schedule(static) nowait
        for (int64_t c = 0; c < 3 * triangles; ++c)
            refused[c] = 0;
#pragma omp for schedule(static) nowait
        for (int64_t t = 0; t < triangles; ++t)
            seen[t] = 0;
#pragma omp for schedule(static)
        for (int64_t v = 0; v < points; ++v) {
            touched[v] = 0;
            incidence[v] = 0;
        }
#pragma omp for schedule(static)
        for (int64_t t = 0; t < triangles; ++t) {
            const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(t)];
            const auto count = [incidence](int32_t v) {
                std::atomic_ref<int32_t>(incidence[static_cast<size_t>(v)]).fetch_add(1, std::memory_order_relaxed);
            };
            count(tri.i0);
            if (tri.i1 != tri.i0)
                count(tri.i1);
            if (tri.i2 != tri.i0 && tri.i2 != tri.i1)
                count(tri.i2);
        }
    }
}

void CORVACollapseEdge::StopTracking()
{
    m_bTracking = false;
    m_vRefusedAt.reset();
    m_vTouchedAt.reset();
    m_vIncidence.reset();
    m_vSeenAt.reset();
}

bool CORVACollapseEdge::RefusalStands(int32_t code) const
{
    if (!m_bTracking)
        return false;
    const uint32_t refused = m_vRefusedAt[static_cast<size_t>(code)];
    if (refused == 0)
        return false;
    const CORVAMeshTri& tri = m_WorkMesh.m_vTriangles[code / 3];
    const int32_t e = tri.Corner(code % 3), g = tri.Corner((code % 3 + 1) % 3);
    return m_vTouchedAt[static_cast<size_t>(e)] <= refused && m_vTouchedAt[static_cast<size_t>(g)] <= refused;
}

void CORVACollapseEdge::NoteCollapse(int32_t e, int32_t t, int32_t o, bool eMoves)
{
    CObjTriMesh& mesh = m_WorkMesh;
    if (m_nCollapseTick == UINT32_MAX) {
        StopTracking();
        return;
    }
    const uint32_t tick = ++m_nCollapseTick;
    // Each triangle of the two fans once: its corners marked, and the live
    // ones of e's fan counted.
    const auto mark = [&](const std::vector<int32_t>& fan) {
        int32_t live = 0;
        for (const int32_t J : fan) {
            const int32_t f = J / 3;
            uint32_t& seen = m_vSeenAt[static_cast<size_t>(f)];
            if (seen == tick)
                continue;
            seen = tick;
            const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(f)];
            m_vTouchedAt[static_cast<size_t>(tri.i0)] = tick;
            m_vTouchedAt[static_cast<size_t>(tri.i1)] = tick;
            m_vTouchedAt[static_cast<size_t>(tri.i2)] = tick;
            live += IsLive(f);
        }
        return live;
    };
    const int32_t keptLive = mark(m_vFanOfKept);
    mark(m_vFan);
    // A moving e changes the triangles of all its fans; only when the one
    // walked holds them all have the marks reached every test it touches.
    if (eMoves && keptLive != m_vIncidence[static_cast<size_t>(e)]) {
        StopTracking();
        return;
    }
    for (const int32_t f : {t, o}) {
        if (f == -1)
            continue;
        const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(f)];
        m_vTouchedAt[static_cast<size_t>(tri.i0)] = tick;
        m_vTouchedAt[static_cast<size_t>(tri.i1)] = tick;
        m_vTouchedAt[static_cast<size_t>(tri.i2)] = tick;
        --m_vIncidence[static_cast<size_t>(tri.i0)];
        if (tri.i1 != tri.i0)
            --m_vIncidence[static_cast<size_t>(tri.i1)];
        if (tri.i2 != tri.i0 && tri.i2 != tri.i1)
            --m_vIncidence[static_cast<size_t>(tri.i2)];
    }
}

bool CORVACollapseEdge::FanTouchesBorder() const
{
    for (int32_t J : m_vFan)
        if (IsLive(J / 3) && m_vTwins[J] == -1)
            return true;
    return false;
}

int CORVACollapseEdge::TryCollapseEdge(int32_t c, uint8_t borderFlag)
{
    CObjTriMesh& mesh = m_WorkMesh;
    const int32_t t = c / 3, k = c % 3;
    const CORVAMeshTri& tri = mesh.m_vTriangles[t];
    const int32_t e = tri.Corner(k), g = tri.Corner((k + 1) % 3), X = tri.Corner((k + 2) % 3);
    // A triangle naming a vertex twice has no edge to collapse.
    if (e == g || e == X || g == X)
        return -1;
    const int32_t tagE = mesh.m_vPoints[e].tag, tagG = mesh.m_vPoints[g].tag;
    const bool border = borderFlag == 1;
    if (border && tagE != BorderTag && tagG != BorderTag)
        return -1;
    if (m_bRegionMode) {
        if (tagE != RegionTag && tagG != RegionTag)
            return -1;
        if (tagE == ProtectedTag || tagG == ProtectedTag)
            return -1;
    }

    const int32_t d = m_vTwins[c];
    const int32_t o = d == -1 ? -1 : d / 3;
    const int32_t Y = d == -1 ? -1 : mesh.m_vTriangles[o].Corner((d % 3 + 2) % 3);
    const int32_t tOuterG = m_vTwins[StepEdgeCode(c, 0)], tOuterE = m_vTwins[StepEdgeCode(c, 1)];
    const int32_t oOuterE = d == -1 ? -1 : m_vTwins[StepEdgeCode(d, 0)];
    const int32_t oOuterG = d == -1 ? -1 : m_vTwins[StepEdgeCode(d, 1)];

    // Border mode keeps a border vertex where it is; two border vertices, or
    // any two vertices outside border mode, meet at their midpoint.
    float target[3];
    bool eMoves = true, gMoves = true;
    const float* E = Pos(mesh, e);
    const float* G = Pos(mesh, g);
    if (border && !(tagE == BorderTag && tagG == BorderTag)) {
        // g moving onto e changes the shape of g's triangles; e moving onto
        // g leaves them as they were.
        eMoves = tagE != BorderTag;
        gMoves = !eMoves;
        std::memcpy(target, eMoves ? G : E, sizeof(target));
    } else {
        for (int i = 0; i < 3; ++i)
            target[i] = 0.5f * (E[i] + G[i]);
    }

    m_vFan.clear();
    GatherVertexFan(c, m_vFan);
    if (m_vFan.size() > MaxFanCodes)
        return -1;
    m_vNeighbours.clear();
    for (int32_t J : m_vFan) {
        if (!IsLive(J / 3))
            continue;
        const int32_t s = StartVertex(mesh, J);
        const int32_t other = s == e ? EndVertex(mesh, J) : s;
        if (other != X && other != Y)
            m_vNeighbours.push_back(other);
    }
    std::sort(m_vNeighbours.begin(), m_vNeighbours.end());
    const bool eOnBorder = FanTouchesBorder();
    if (eMoves && !FanStaysSound(e, target, t, o))
        return -1;
    const bool turnLimited = border && m_fMinTurnCosine > -1.0f && !RemovesSliver(t, o);
    if (turnLimited && eMoves && TurnsTooFar(e, target, t, o))
        return -1;

    // e's fan stays at hand for the bookkeeping of a collapse.
    std::swap(m_vFan, m_vFanOfKept);
    m_vFan.clear();
    GatherVertexFan(StepEdgeCode(c, 0), m_vFan);
    if (m_vFan.size() > MaxFanCodes)
        return -1;
    for (int32_t J : m_vFan) {
        if (!IsLive(J / 3))
            continue;
        const int32_t s = StartVertex(mesh, J);
        const int32_t other = s == g ? EndVertex(mesh, J) : s;
        if (std::binary_search(m_vNeighbours.begin(), m_vNeighbours.end(), other))
            return -1;
    }
    // An inner edge between two border vertices would pinch the surface
    // into one vertex with two border gaps, unless one of its triangles is
    // an ear whose third corner goes with it.
    if (d != -1 && eOnBorder && FanTouchesBorder() && !(tOuterG == -1 && tOuterE == -1) &&
        !(oOuterE == -1 && oOuterG == -1))
        return -1;
    if (gMoves && !FanStaysSound(g, target, t, o))
        return -1;
    if (turnLimited && gMoves && TurnsTooFar(g, target, t, o))
        return -1;

    if (m_bTracking)
        NoteCollapse(e, t, o, eMoves);
    mesh.m_vTriangles[t].tag = DeletedTag;
    if (o != -1)
        mesh.m_vTriangles[o].tag = DeletedTag;
    for (int32_t J : m_vFan) {
        const int32_t f = J / 3;
        if (f == t || f == o || !IsLive(f))
            continue;
        CORVAMeshTri& fanTri = mesh.m_vTriangles[f];
        if (m_bTracking && fanTri.CornerSlot(g) >= 0) {
            --m_vIncidence[static_cast<size_t>(g)];
            if (fanTri.CornerSlot(e) < 0)
                ++m_vIncidence[static_cast<size_t>(e)];
        }
        for (int i = 0; i < 3; ++i)
            if (fanTri.Corner(i) == g) {
                fanTri.SetCorner(i, e);
                if (static_cast<size_t>(f) < m_vShortInRound.size())
                    m_vShortInRound[static_cast<size_t>(f)] = m_nRoundStamp;
            }
    }
    LinkTwins(m_vTwins, tOuterG, tOuterE);
    if (o != -1)
        LinkTwins(m_vTwins, oOuterE, oOuterG);
    CORVAPt& kept = mesh.m_vPoints[e];
    if (eMoves) {
        kept.x = target[0];
        kept.y = target[1];
        kept.z = target[2];
        if (static_cast<size_t>(e) < m_vMovedInRound.size())
            m_vMovedInRound[static_cast<size_t>(e)] = m_nRoundStamp;
    }
    if (tagG == BorderTag) {
        kept.tag = BorderTag;
        if (static_cast<size_t>(e) < m_vBorderVertex.size())
            m_vBorderVertex[static_cast<size_t>(e)] = 1;
    }
    return 0;
}

bool CORVACollapseEdge::FanStaysSound(int32_t p, const float* target, int32_t t, int32_t o)
{
    // The fan lists each triangle by its two codes at p, one after the
    // other, and each edge at p by its two codes, one after the other: the
    // thinness test reads only the code's triangle and the fold test only
    // the triangles on both sides of its edge (with the same answer from
    // either side), so a code whose triangle or edge was just tested is
    // passed over. Each triangle's normal with p moved is made once.
    const size_t n = m_vFan.size();
    for (size_t i = 0; i < n; ++i) {
        const int32_t J = m_vFan[i];
        if (i > 0 && J / 3 == m_vFan[i - 1] / 3)
            continue;
        if (WouldDegenerate(J, p, target, t, o) != 0)
            return false;
    }
    m_vMovedNormals.clear();
    const auto normalOf = [&](int32_t f) -> const float* {
        for (const MovedFace& m : m_vMovedNormals)
            if (m.triangle == f)
                return m.normal;
        MovedFace& added = m_vMovedNormals.emplace_back();
        added.triangle = f;
        MovedNormal(f, p, target, added.normal);
        return added.normal;
    };
    for (size_t i = 0; i < n; ++i) {
        const int32_t J = m_vFan[i];
        const int32_t twin = m_vTwins[J];
        if (twin == -1 || (i > 0 && twin == m_vFan[i - 1] && m_vTwins[m_vFan[i - 1]] == J))
            continue;
        const int32_t fa = J / 3, fb = twin / 3;
        if (!IsLive(fa) || !IsLive(fb) || fa == t || fa == o || fb == t || fb == o)
            continue;
        float a[3], b[3];
        std::memcpy(a, normalOf(fa), sizeof(a));
        std::memcpy(b, normalOf(fb), sizeof(b));
        if (FoldsOver(a, b))
            return false;
    }
    return true;
}

int CORVACollapseEdge::WouldDegenerate(int32_t code, int32_t p, const float* target, int32_t t, int32_t o) const
{
    const int32_t f = code / 3;
    if (f == t || f == o || !IsLive(f))
        return 0;
    const CORVAMeshTri& tri = m_WorkMesh.m_vTriangles[f];
    int s = 0;
    while (s < 3 && tri.Corner(s) != p)
        ++s;
    if (s == 3)
        return 0;
    const float* A = Pos(m_WorkMesh, tri.Corner((s + 1) % 3));
    const float* B = Pos(m_WorkMesh, tri.Corner((s + 2) % 3));
    // Most moves leave the triangle far from thin: then neither angle is
    // needed (a NaN cosine goes on to the exact test).
    if (orvena::core::MinAngleCosine3(target, A, B) < NoDegenerateCosine)
        return 0;
    const double after = m_MathCore.ComputeMinTriangleAngle(target, A, B);
    if (!(after < MinAngleAfterMove))
        return 0;
    const double before = m_MathCore.ComputeMinTriangleAngle(Pos(m_WorkMesh, p), A, B);
    return after <= before ? -1 : 0;
}

bool CORVACollapseEdge::TurnsTooFar(int32_t p, const float* target, int32_t t, int32_t o) const
{
    const float* P = Pos(m_WorkMesh, p);
    for (const int32_t J : m_vFan) {
        const int32_t f = J / 3;
        if (f == t || f == o || !IsLive(f))
            continue;
        float before[3], after[3];
        MovedNormal(f, p, P, before);
        // A triangle without a direction yet (zero normal) has none to turn.
        if (orvena::core::Dot3(before, before) < 0.25f)
            continue;
        MovedNormal(f, p, target, after);
        if (orvena::core::Dot3(before, after) < m_fMinTurnCosine)
            return true;
    }
    return false;
}

bool CORVACollapseEdge::RemovesSliver(int32_t t, int32_t o) const
{
    for (const int32_t f : {t, o}) {
        if (f == -1)
            continue;
        const CORVAMeshTri& tri = m_WorkMesh.m_vTriangles[f];
        if (!(m_MathCore.ComputeMinTriangleAngle(Pos(m_WorkMesh, tri.i0), Pos(m_WorkMesh, tri.i1),
                                                 Pos(m_WorkMesh, tri.i2)) >= MinAngleAfterMove))
            return true;
    }
    return false;
}

void CORVACollapseEdge::MovedNormal(int32_t f, int32_t p, const float* target, float* normal) const
{
    const CORVAMeshTri& tri = m_WorkMesh.m_vTriangles[f];
    const float* P[3];
    for (int j = 0; j < 3; ++j)
        P[j] = tri.Corner(j) == p ? target : Pos(m_WorkMesh, tri.Corner(j));
    m_MathCore.ComputeTriangleNormal(P[0], P[1], P[2], normal);
}

bool CORVACollapseEdge::FoldsOver(const float* a, const float* b) const
{
    // Unit (or zero) normals well within the fold angle of each other.
    if (orvena::core::Dot3(a, b) > NoFoldCosine)
        return false;
    return m_MathCore.AngleBetweenVectors(a, b) > MaxFoldAngle;
}

int CORVACollapseEdge::WouldFoldOver(int32_t code, int32_t p, const float* target, int32_t t, int32_t o) const
{
    const int32_t twin = m_vTwins[code];
    if (twin == -1)
        return 0;
    const int32_t fa = code / 3, fb = twin / 3;
    if (!IsLive(fa) || !IsLive(fb) || fa == t || fa == o || fb == t || fb == o)
        return 0;
    float normals[2][3];
    MovedNormal(fa, p, target, normals[0]);
    MovedNormal(fb, p, target, normals[1]);
    return FoldsOver(normals[0], normals[1]) ? -1 : 0;
}

void CORVACollapseEdge::DeleteThinBorderTriangles(float lengthMm)
{
    CObjTriMesh& mesh = m_WorkMesh;
    int examined = 0, deleted = 0;
    const int32_t n = mesh.GetNumTriangles();
    for (int32_t t = 0; t < n; ++t) {
        CORVAMeshTri& tri = mesh.m_vTriangles[t];
        if (tri.tag == DeletedTag)
            continue;
        if (mesh.m_vPoints[tri.i0].tag != BorderTag || mesh.m_vPoints[tri.i1].tag != BorderTag ||
            mesh.m_vPoints[tri.i2].tag != BorderTag)
            continue;
        const int borderEdges = (m_vTwins[3 * t] == -1) + (m_vTwins[3 * t + 1] == -1) + (m_vTwins[3 * t + 2] == -1);
        if (borderEdges < 2)
            continue;
        ++examined;
        const float* P[3] = {Pos(mesh, tri.i0), Pos(mesh, tri.i1), Pos(mesh, tri.i2)};
        const float area = m_MathCore.ComputeTriangleArea(P[0], P[1], P[2]);
        for (int k = 0; k < 3; ++k) {
            const float edge = std::sqrt(SquaredDistance(P[k], P[(k + 1) % 3]));
            // A triangle with an edge of no length has no height at all.
            const float h = edge > 0.0f ? 2.0f * area / edge : 0.0f;
            if (h < lengthMm) {
                tri.tag = DeletedTag;
                ++deleted;
                break;
            }
        }
    }
    if (m_pMonitor)
        m_pMonitor->LogFormat("deleted %d/%d border tris having small height\n", deleted, examined);
}
