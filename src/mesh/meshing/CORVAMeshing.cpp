/*
 * Turns a point cloud into a triangle mesh by growing connected parts from seed points. MeshCloud
 * stores its arguments in members, prepares the grid and the point tags, then calls GrowPart for
 * each point still free. GrowPart asks SeedTriangle for a start, then takes edges off the front in
 * m_Edges, and FindCandidate picks the point that closes each one. The steps share the cloud tags,
 * the output mesh, the edge records and the neighbour buffer m_vNeighbours, which each radius
 * query refills. Triangle codes are positions in the output mesh, so a triangle enters m_Edges
 * just before AddTriangle appends it.
 */
#include "mesh/meshing/CORVAMeshing.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CORVAObject.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVACloudGrid.h"

namespace {

constexpr int Success = 0;
constexpr int Failure = -1;
// The cloud grid's cell size in average point distances.
constexpr float GridCellFactor = 3.0f;
// Triangles reserved per cloud point.
constexpr float TrianglesPerPoint = 2.5f;

// Uses the position of p alone. With a unit direction a, this is how far p lies along it, which
// FindCandidate compares with the same value for an edge point.
inline float Dot(const float* a, const CORVAPt& p) { return a[0] * p.x + a[1] * p.y + a[2] * p.z; }

// Uses the normal of p, not its position. For unit vectors the result runs from 1 (same direction)
// to -1 (opposite).
inline float NormalDot(const CORVAPt& p, const float* n) { return p.nx * n[0] + p.ny * n[1] + p.nz * n[2]; }

// Points at one position (a cloud merged from overlapping scans holds many)
// span no direction: an angle at one of them towards the other is undefined,
// and a triangle with both has no area.
inline bool SamePosition(const CORVAPt& a, const CORVAPt& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

}   // namespace

CORVAMeshing::CORVAMeshing() = default;

CORVAMeshing::~CORVAMeshing() { delete m_pOwnedObject; }

// ---- cloud meshing ---------------------------------------------------------------

int CORVAMeshing::MeshCloud(CObjPtCloud& cloud, float searchRadius, float maxAngle, float relativeRadius,
                            int32_t limitRadius, CObjTriMesh& mesh, int32_t postprocess, uint8_t quiet)
{
    CORVAMonitor* monitor = m_pMonitor;
    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    if (!quiet && monitor)
        monitor->Log(m_bUseNormals ? "Using normals: on\n" : "Using normals: off\n");
    ScopedStopwatch total(quiet ? nullptr : monitor, "Meshing");

    // The steps below take these values from the members, not as arguments, so they must be set
    // before the first GrowPart.
    m_fSearchRadius = searchRadius;
    m_fMaxAngle = maxAngle;
    m_fRelativeRadius = relativeRadius;
    m_nLimitRadius = limitRadius;
    m_pCloud = &cloud;
    m_pMesh = &mesh;
    m_bQuiet = quiet;
    m_nPartNumber = 0;
    m_Edges.Reset(&cloud, &mesh);

    const int n = cloud.GetNumPoints();
    mesh.Clear();
    mesh.ReserveTrianglesAndPoints(static_cast<int>(TrianglesPerPoint * static_cast<float>(n)), n);

    // The grid files the points by the stored bounding box: a stale box would
    // hide points from every query.
    cloud.ComputeBoundingBox();
    {
        ScopedStopwatch gridWatch(monitor, "Building grid");
        // An average distance of 0.5 gives cells of 1.5. With fewer than two points there is no
        // distance to average, and the size passed is 3 * -1 = -3.
        const float average = n > 1 ? cloud.GetAveragePointDistance() : -1.0f;
        m_pGrid = cloud.GetCloudGrid(GridCellFactor * average);
    }

    // Tags left by an earlier run would read as used-up points or as indices into a mesh that has
    // just been emptied.
    for (CORVAPt& p : cloud.m_vPoints)
        p.tag = TagFree;

    // A radius or angle that is not a positive number finds no triangle (and
    // a non-finite one would make the grid's cell ranges undefined).
    const bool usable = m_pGrid && std::isfinite(searchRadius) && searchRadius > 0.0f && std::isfinite(maxAngle) &&
                        std::isfinite(relativeRadius);
    for (int i = 0; usable && i < n; ++i) {
        // Points of finished parts are used up by now. A point that failed as a seed for want of a
        // third corner is still free, so a later part can take it in.
        if (cloud.m_vPoints[static_cast<size_t>(i)].tag != TagFree)
            continue;
        // Both counts are taken before the part grows, because DeletePart cuts the mesh back to
        // them.
        const int32_t pointCount = mesh.GetNumPoints();
        const int32_t triangleCount = mesh.GetNumTriangles();
        GrowPart(i);
        const int added = mesh.GetNumTriangles() - triangleCount;
        if (added == 0)
            continue;
        if (monitor)
            monitor->LogFormat("part %d: %d tris\n", m_nPartNumber, added);
        // A part of 1 or 2 triangles goes, one of 3 stays. GrowPart has already marked its cloud
        // points used up and DeletePart leaves those tags alone, so they do not seed again.
        if (added < MinPartTriangles) {
            DeletePart(pointCount, triangleCount);
            if (monitor)
                monitor->Log("part deleted\n");
        }
        ++m_nPartNumber;
    }

    if (postprocess == 1) {
        if (!quiet && app) {
            app->SetProgress(0);
            app->SetStatusText("Postprocessing...", 0);
        }
        CORVAMeshFunc meshFunc;
        if (mesh.GetNumTriangles() > 0 && meshFunc.ClearSingleVertexConnections(mesh, mesh) != 0 && monitor)
            monitor->Log("Clear single vertex connection failed!\n");
        // The holes the front left behind close with the same machinery.
        if (mesh.GetNumTriangles() > 0)
            CloseBorders();
    }

    // This has to wait until CloseBorders is done, since that works with the same front set. The
    // grid pointer is dropped without a delete because the mesher does not own the grid.
    m_Edges.Clear();
    m_pGrid = nullptr;
    // Swapping with an empty vector gives the memory back, whereas clear() would keep the
    // capacity.
    std::vector<int32_t>().swap(m_vPartPoints);

    if (mesh.GetNumTriangles() > 0 && mesh.GetNumPoints() > 0) {
        mesh.m_vPoints.shrink_to_fit();
        mesh.m_vTriangles.shrink_to_fit();
        // Without point normals, the side a part faces follows from the arbitrary order of its
        // seed corners, so the orientation is settled here for the whole mesh. This comes before
        // the edges are rebuilt and the normals updated.
        if (!m_bUseNormals) {
            CORVAMeshFunc meshFunc;
            meshFunc.OrientNormalsOutward(mesh);
            mesh.DeleteMeshEdges();
        }
        mesh.ComputeBoundingBox();
        mesh.RebuildMeshEdges();
        mesh.UpdateNormals(false);
        if (!quiet) {
            if (app)
                app->SetProgress(0);
            total.Stop();
            if (monitor)
                monitor->LogFormat("Cloud: %d points, mesh: %d points, %d triangles\n", m_pCloud->GetNumPoints(),
                                   mesh.GetNumPoints(), mesh.GetNumTriangles());
        }
        // Both exits reset the counter. MeshCloud does not do so on entry, and a leftover count
        // would make the next run's progress start too high.
        m_nPointsAdded = 0;
        return Success;
    }
    total.Cancel();
    mesh.Clear();
    if (!quiet && app)
        app->SetProgress(0);
    m_nPointsAdded = 0;
    return Failure;
}

void CORVAMeshing::GrowPart(int32_t seed)
{
    m_Edges.m_vTriangleList.clear();
    m_vPartPoints.clear();
    int32_t tri[3];
    int32_t candidates[3];
    if (!SeedTriangle(seed, tri, candidates))
        return;
    CORVAApp* app = m_bQuiet ? nullptr : (m_pApp ? m_pApp : CORVAApp::GetCurrent());
    // The lower bound of 1 keeps the progress division valid. The 64-bit type matters from about
    // 2.15 million points on, where the count times 1000 no longer fits in 32 bits.
    const int64_t cloudPoints = std::max(1, m_pCloud->GetNumPoints());

    m_Edges.AddSeedTriangle(tri[0], tri[1], tri[2], candidates[0], candidates[1], candidates[2],
                            m_pMesh->GetNumTriangles());
    AddTriangle(tri[0], tri[1], tri[2]);

    CEdges::CFrontEntry entry{};
    // The entry is off the front once popped. When no candidate is found it is not put back, so
    // the edge stays open as a border of the part.
    while (m_Edges.PopFront(entry)) {
        // Escape does not stop the meshing: the answer is not looked at.
        if (app)
            app->SetProgress(static_cast<int>(static_cast<int64_t>(m_nPointsAdded) * 1000 / cloudPoints));
        const int32_t a = entry.from, b = entry.to;
        // A front code is the complement of a triangle index: triangle 5 is stored as -6, and
        // ~(-6) is 5 again. The normal is copied out because the reference does not survive a
        // reallocation when AddTriangle appends.
        const CORVAMeshTri& behind = m_pMesh->m_vTriangles[static_cast<size_t>(~entry.code)];
        const float N[3] = {behind.nx, behind.ny, behind.nz};
        // The candidate is asked for again although the entry carries one: triangles added since
        // may have enclosed that point or taken one of the edges it needs.
        const int32_t c = FindCandidate(a, b, N);
        if (c < 0)
            continue;
        const CORVAPt& pa = m_pCloud->m_vPoints[static_cast<size_t>(a)];
        const CORVAPt& pb = m_pCloud->m_vPoints[static_cast<size_t>(b)];
        const CORVAPt& pc = m_pCloud->m_vPoints[static_cast<size_t>(c)];
        float n[3];
        m_pMesh->ComputeNormalOfPoints(pa, pb, pc, n);
        // A candidate is only kept for an edge that opens: when b -> c (or
        // c -> a) is already a front edge, the new triangle closes it and
        // its candidate would be dropped unread.
        const int32_t d = m_Edges.IsFreeEdge(b, c) && m_Edges.FindEdge(b, c) >= 0 ? NoCandidate
                                                                                  : FindCandidate(c, b, n);
        // The edges a triangle opens run against its own direction, so its side c -> a is searched
        // as a -> c. That keeps neighbouring triangles wound the same way.
        const int32_t e = m_Edges.IsFreeEdge(c, a) && m_Edges.FindEdge(c, a) >= 0 ? NoCandidate
                                                                                  : FindCandidate(a, c, n);
        m_Edges.AddTriangle(a, b, c, d, e, m_pMesh->GetNumTriangles());
        AddTriangle(a, b, c);
    }

    // The front is empty here, so the vertex counters are no longer needed and the tag can hold
    // the cloud index. The cloud tag must be read as the vertex index before it is overwritten.
    for (const int32_t point : m_vPartPoints) {
        CORVAPt& p = m_pCloud->m_vPoints[static_cast<size_t>(point)];
        m_pMesh->m_vPoints[static_cast<size_t>(p.tag)].tag = point;
        p.tag = TagUsedUp;
    }
    m_vPartPoints.clear();
}

// Takes the nearest neighbour of p0 as p1, then the point that sees the edge p0-p1 under the
// widest angle as p2. On success it also searches the candidates for the three front edges the
// triangle will open.
bool CORVAMeshing::SeedTriangle(int32_t p0, int32_t* tri, int32_t* candidates)
{
    std::vector<CORVAPt>& points = m_pCloud->m_vPoints;
    CORVAPt* base = points.data();
    const CORVAPt& P0 = points[static_cast<size_t>(p0)];

    m_vNeighbours.clear();
    m_pGrid->GetPointsInRadius(P0.x, P0.y, P0.z, m_vNeighbours, m_fSearchRadius);
    int32_t p1 = -1;
    float best = 0.0f;
    for (CORVAPt* q : m_vNeighbours) {
        // The grid returns pointers into the cloud's point vector, so the distance from its start
        // is the point index. The vector must not be reallocated while the grid is in use.
        const int32_t index = static_cast<int32_t>(q - base);
        if (index == p0 || q->tag == TagUsedUp || SamePosition(*q, P0))
            continue;
        const float dx = q->x - P0.x, dy = q->y - P0.y, dz = q->z - P0.z;
        const float d2 = dx * dx + dy * dy + dz * dz;
        if (p1 < 0 || d2 < best) {
            p1 = index;
            best = d2;
        }
    }
    // A point with no partner in reach is retired for good, so later queries skip it as a seed
    // corner.
    if (p1 < 0) {
        points[static_cast<size_t>(p0)].tag = TagUsedUp;
        return false;
    }

    const CORVAPt& P1 = points[static_cast<size_t>(p1)];
    const float A0[3] = {P0.x, P0.y, P0.z};
    const float A1[3] = {P1.x, P1.y, P1.z};
    m_vNeighbours.clear();
    // The second query is centred on p1, not p0, and overwrites the first result, which is why p1
    // was kept as an index.
    m_pGrid->GetPointsInRadius(P1.x, P1.y, P1.z, m_vNeighbours, m_fSearchRadius);
    int32_t p2 = -1;
    float widest = 0.0f;
    for (CORVAPt* q : m_vNeighbours) {
        const int32_t index = static_cast<int32_t>(q - base);
        if (index == p0 || index == p1 || q->tag == TagUsedUp || SamePosition(*q, P0) || SamePosition(*q, P1))
            continue;
        const float A2[3] = {q->x, q->y, q->z};
        const float at0 = m_MathCore.AngleAtVertex(A2, A0, A1);
        const float at1 = m_MathCore.AngleAtVertex(A0, A1, A2);
        // The negated form also rejects an angle that is not a number, since such a comparison is
        // false.
        if (!(at0 <= m_fMaxAngle && at1 <= m_fMaxAngle))
            continue;
        const float at2 = m_MathCore.AngleAtVertex(A1, A2, A0);
        // A wide angle at the apex favours points close to the edge. Over an edge of length 1, an
        // apex centred at height 0.5 sees 90 degrees and one at height 1 about 53, so the nearer
        // one wins. On a tie the first point met stays.
        if (p2 < 0 || at2 > widest) {
            p2 = index;
            widest = at2;
        }
    }
    if (p2 < 0)
        return false;

    float n[3];
    m_pMesh->ComputeNormalOfPoints(P0, P1, points[static_cast<size_t>(p2)], n);
    // With a threshold of 0 and a product of -0.8 the triangle faces away from the normal at p2.
    // Swapping two corners reverses the winding, and n is negated to match because the candidate
    // searches below rely on it.
    if (m_bUseNormals && m_fNormalThreshold > NormalDot(points[static_cast<size_t>(p2)], n)) {
        std::swap(p1, p2);
        n[0] = -n[0];
        n[1] = -n[1];
        n[2] = -n[2];
    }
    tri[0] = p0;
    tri[1] = p1;
    tri[2] = p2;
    // The order follows the parameters of AddSeedTriangle: b -> a, c -> b, a -> c, taken after any
    // swap.
    candidates[0] = FindCandidate(p1, p0, n);
    candidates[1] = FindCandidate(p2, p1, n);
    candidates[2] = FindCandidate(p0, p2, n);
    return true;
}

// Returns a still valid stored candidate, or else picks the point that sees the edge under the
// widest angle and tests that one alone. If it fails, the edge gets no candidate; the second
// widest is not tried.
int32_t CORVAMeshing::FindCandidate(int32_t a, int32_t b, const float* N)
{
    std::vector<CORVAPt>& points = m_pCloud->m_vPoints;
    const auto usable = [&](int32_t c) {
        const CORVAPt& p = points[static_cast<size_t>(c)];
        if (p.tag == TagUsedUp)
            return false;
        // A point that is already a vertex can take another triangle only while front edges meet
        // at it. A counter below 1 means it is enclosed.
        if (p.tag >= 0 && m_pMesh->m_vPoints[static_cast<size_t>(p.tag)].tag < 1)
            return false;
        return true;
    };

    // A candidate is searched once, when the edge opens; later it is only
    // checked again.
    const int32_t record = m_Edges.FindEdge(a, b);
    if (record >= 0) {
        const int32_t cached = m_Edges.EdgeRecords[static_cast<size_t>(record)].opposite;
        if (cached == NoCandidate)
            return NoCandidate;
        if (cached >= 0) {
            if (!usable(cached))
                return NoCandidate;
            const int32_t bc = m_Edges.FindEdge(b, cached);
            // A mark of 0 or above means the directed edge already belongs to a triangle, and a
            // second one on it would break the surface. The empty-sphere test is not repeated for
            // a stored candidate.
            if (bc >= 0 && m_Edges.EdgeRecords[static_cast<size_t>(bc)].mark >= 0)
                return NoCandidate;
            const int32_t ca = m_Edges.FindEdge(cached, a);
            if (ca >= 0 && m_Edges.EdgeRecords[static_cast<size_t>(ca)].mark >= 0)
                return NoCandidate;
            return cached;
        }
    }

    const CORVAPt& PA = points[static_cast<size_t>(a)];
    const CORVAPt& PB = points[static_cast<size_t>(b)];
    float e[3] = {PB.x - PA.x, PB.y - PA.y, PB.z - PA.z};
    float r = m_fSearchRadius;
    if (m_fRelativeRadius > 0.0f) {
        // The length must be taken before e is normalized below. With a factor of 2, an edge of
        // 1.5 gives a radius of 3; a search radius of 2.5 cuts that to 2.5 when m_nLimitRadius is
        // 1.
        r = m_fRelativeRadius * std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
        if (m_nLimitRadius == 1 && r > m_fSearchRadius)
            r = m_fSearchRadius;
    }
    m_MathCore.Normalize(e[0], e[1], e[2]);
    float D[3];
    // D lies in the plane of the triangle behind and points across the edge to the open side. For
    // N = (0,0,1) and e = (1,0,0) it is (0,1,0); with the edge at y = 2, K is 2, so a point at y =
    // 1.9 is dropped and one at y = 2 is kept.
    m_MathCore.CrossProduct(N, e, D);
    const float K = Dot(D, PA);

    m_vNeighbours.clear();
    m_pGrid->GetPointsInRadius((PA.x + PB.x) * 0.5f, (PA.y + PB.y) * 0.5f, (PA.z + PB.z) * 0.5f, m_vNeighbours, r);
    CORVAPt* base = points.data();
    const float A[3] = {PA.x, PA.y, PA.z};
    const float B[3] = {PB.x, PB.y, PB.z};
    int32_t c = -1;
    float widest = 0.0f;
    for (CORVAPt* q : m_vNeighbours) {
        const int32_t index = static_cast<int32_t>(q - base);
        // Used-up and enclosed points are not filtered out here. If one of them has the widest
        // angle, the check after the loop leaves the edge open instead of bridging past it.
        if (index == a || index == b || SamePosition(*q, PA) || SamePosition(*q, PB))
            continue;
        if (m_bUseNormals && m_fNormalThreshold > NormalDot(*q, N))
            continue;
        if (Dot(D, *q) < K)
            continue;
        const float Q[3] = {q->x, q->y, q->z};
        const float angle = m_MathCore.AngleAtVertex(B, Q, A);
        if (c < 0 || angle > widest) {
            c = index;
            widest = angle;
        }
    }
    if (c < 0 || !usable(c))
        return NoCandidate;

    const CORVAPt& PC = points[static_cast<size_t>(c)];
    const float C[3] = {PC.x, PC.y, PC.z};
    if (m_MathCore.AngleAtVertex(C, A, B) > m_fMaxAngle || m_MathCore.AngleAtVertex(A, B, C) > m_fMaxAngle)
        return NoCandidate;
    // Each directed edge can belong to one triangle, so both new sides must be unused or still on
    // the front.
    if (!m_Edges.IsFreeEdge(b, c) || !m_Edges.IsFreeEdge(c, a))
        return NoCandidate;
    float M[3], normal[3], R = 0.0f;
    if (m_MathCore.ComputeCircumcircle(A, B, C, M, normal, &R) != 0)
        return NoCandidate;

    // Empty-sphere test: a point strictly inside the smallest sphere through
    // a, b and c (on the open side of the edge) blocks it; one on the sphere
    // does not.
    const float R2 = R * R;
    for (CORVAPt* q : m_vNeighbours) {
        const int32_t index = static_cast<int32_t>(q - base);
        if (index == a || index == b || index == c || q->tag == TagUsedUp)
            continue;
        if (Dot(D, *q) < K)
            continue;
        // The comparison is with the new triangle's normal, not N, so points facing another way,
        // such as the far side of a thin wall, do not block it.
        if (m_bUseNormals && m_fNormalThreshold > NormalDot(*q, normal))
            continue;
        const float dx = q->x - M[0], dy = q->y - M[1], dz = q->z - M[2];
        const float d2 = dx * dx + dy * dy + dz * dz;
        // For a = (0,0,0), b = (6,0,0), c = (3,1,0) the centre is (3,-4,0) and R2 is 25. The point
        // (3,0.5,2) has d2 = 24.25 and blocks, while (3,0,3) has exactly 25 and does not.
        if (R2 > std::max(0.0f, d2))
            return NoCandidate;
    }
    return c;
}

void CORVAMeshing::AddTriangle(int32_t a, int32_t b, int32_t c)
{
    std::vector<CORVAPt>& points = m_pCloud->m_vPoints;
    const int32_t corners[3] = {a, b, c};
    int32_t vertices[3];
    for (int k = 0; k < 3; ++k) {
        CORVAPt& p = points[static_cast<size_t>(corners[k])];
        // A negative tag means the point is not a vertex yet. The copy starts with counter 2, for
        // the two front edges that meet at a new corner. The tag is set before the push, when the
        // point count equals the index the vertex will get.
        if (p.tag < 0) {
            CORVAPt vertex = p;
            vertex.tag = 2;
            p.tag = m_pMesh->GetNumPoints();
            m_pMesh->m_vPoints.push_back(vertex);
            m_vPartPoints.push_back(corners[k]);
            ++m_nPointsAdded;
        }
        vertices[k] = p.tag;
    }
    CORVAMeshTri tri(vertices[0], vertices[1], vertices[2]);
    float n[3];
    m_pMesh->ComputeNormalOfPoints(points[static_cast<size_t>(a)], points[static_cast<size_t>(b)],
                                   points[static_cast<size_t>(c)], n);
    // GrowPart reads this stored normal back as N when it works on the front edges of this
    // triangle.
    tri.nx = n[0];
    tri.ny = n[1];
    tri.nz = n[2];
    tri.tag = 0;
    m_pMesh->m_vTriangles.push_back(tri);
}

void CORVAMeshing::DeletePart(int32_t pointCount, int32_t triangleCount)
{
    // Parts are appended at the end, so cutting both vectors to the old sizes removes exactly the
    // last one: from 104 points and 182 triangles back to 100 and 180, for example.
    m_Edges.Rollback(triangleCount);
    if (m_pMesh->GetNumPoints() > pointCount)
        m_pMesh->m_vPoints.resize(static_cast<size_t>(pointCount));
    if (m_pMesh->GetNumTriangles() > triangleCount)
        m_pMesh->m_vTriangles.resize(static_cast<size_t>(triangleCount));
    // Edges, grid and average edge length derived from the removed triangles would no longer match
    // the mesh, so they are discarded.
    m_pMesh->DeleteMeshEdges();
    m_pMesh->DeleteMeshGrid();
    m_pMesh->m_fAverageEdgeLength = -1.0f;
}
