// The local geometry of the cutting: new triangles for one cut triangle, a
// point inside each closed curve that lies within one triangle, and the two
// curve filters of ComputeIntersection.
#include <atomic>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "core/CORVAMonitor.h"
#include "mesh/meshing/CORVAMeshPolygon.h"
#include "mesh/repair/CORVADelaunay.h"
#include "volume/booleans/CORVAIntersection.h"
#include "volume/booleans/CORVAIntersection_Retriangulate.h"

namespace {

// The stored unit normal of the triangle, or the one of its corners when
// the record holds none.
void TriangleNormal(const CObjTriMesh& mesh, int triangle, float* n)
{
    const CORVAMeshTri& t = mesh.m_vTriangles[static_cast<size_t>(triangle)];
    n[0] = t.nx;
    n[1] = t.ny;
    n[2] = t.nz;
    // A unit normal has squared length 1 and an unset one 0, so 0.5 separates the two without
    // demanding an exactly normalised value.
    if (n[0] * n[0] + n[1] * n[1] + n[2] * n[2] > 0.5f)
        return;
    mesh.ComputeTriangleNormalAt(triangle, n);
}

}   // namespace

// Works on the run [first, next) of m_vCutSegments, which must be non-empty and belong to one
// triangle, since the triangle and mesh are read from its front. The polygons that the cuts leave
// are triangulated in the plane of the old triangle, and the results are appended to the list of
// the mesh concerned. Failure is reported by setting status to -1; no exception leaves the method.
void CORVAIntersection::RetriangulateCutTriangle(int first, int next, std::vector<CORVAMeshTri>& newTrianglesA,
                                                 std::vector<CORVAMeshTri>& newTrianglesB,
                                                 RetriangulationScratch& scratch, int& status)
{
    // The flag is a plain int shared by the threads. Relaxed order is enough because it carries
    // nothing but "stop": no other data is read on the strength of it.
    std::atomic_ref<int> shared(status);
    if (shared.load(std::memory_order_relaxed) != 0)
        return;
    try {
        scratch.segments.assign(m_vCutSegments.begin() + first, m_vCutSegments.begin() + next);
        // An entry edge number counts three per triangle, so 15, 16 and 17 all give triangle 5.
        const int triangle = scratch.segments.front().entryEdge / 3;
        const int mesh = scratch.segments.front().mesh;
        // Each cut that runs across the triangle adds at most one piece, so n segments need up to
        // n + 1 slots: two cuts can leave three polygons.
        scratch.polygons.resize(scratch.segments.size() + 1);
        // The scratch still holds the polygons of the triangle handled before. Slots that this
        // triangle leaves empty are skipped below, so old points must go first.
        for (CObjPtCloud& polygon : scratch.polygons)
            polygon.Clear();
        if (BuildTrianglePolygons(scratch.segments, scratch.chains, scratch.points, scratch.polygons, 0) != 0) {
            m_pMonitor->LogFormat("Getting polygons of triangle failed\n");
            throw std::runtime_error("Getting polygons of triangle failed");
        }
        CObjTriMesh& work = WorkMesh(mesh);
        float n[3];
        TriangleNormal(work, triangle, n);
        // The chosen list is appended to without a lock, so no other thread may be using the same
        // two vectors meanwhile.
        std::vector<CORVAMeshTri>& out = mesh == 0 ? newTrianglesA : newTrianglesB;
        for (const CObjPtCloud& polygon : scratch.polygons) {
            if (polygon.GetNumPoints() == 0)
                continue;
            scratch.mesh.Clear();
            if (scratch.triangulator.TriangulateBorderAlongDirection(polygon, n, scratch.mesh) != 0)
                throw std::runtime_error("Triangulating a polygon of a cut triangle failed");
            // The scratch mesh holds the polygon's points in order, so a
            // corner names the polygon point whose tag is the work vertex.
            for (const CORVAMeshTri& t : scratch.mesh.m_vTriangles) {
                CORVAMeshTri added(polygon.m_vPoints[static_cast<size_t>(t.i0)].tag,
                                   polygon.m_vPoints[static_cast<size_t>(t.i1)].tag,
                                   polygon.m_vPoints[static_cast<size_t>(t.i2)].tag);
                // The pieces lie in the plane of the cut triangle and take over its normal instead
                // of computing one from corners that may be nearly collinear.
                added.nx = n[0];
                added.ny = n[1];
                added.nz = n[2];
                added.tag = 0;
                out.push_back(added);
            }
        }
        // The old triangle is marked and not erased, which keeps the triangle indices held by the
        // other cut segments valid. The mark comes last, so a triangle whose pieces could not be
        // made keeps its tag.
        work.m_vTriangles[static_cast<size_t>(triangle)].tag = -1;
    } catch (...) {
        shared.store(-1, std::memory_order_relaxed);
    }
}

// Appends to out without clearing it. A curve that cannot be filled with triangles adds no point,
// so out can gain fewer points than there are curves; match them by tag, not by position.
void CORVAIntersection::FindLoopInteriorPoints(const std::vector<int>& curves, int mesh, int triangle, CObjPtCloud& out)
{
    float n[3];
    TriangleNormal(WorkMesh(mesh), triangle, n);
    CObjPtCloud polygon;
    CObjTriMesh scratch;
    CORVAMeshPolygon triangulator;
    CORVADelaunay delaunay;
    for (const int c : curves) {
        const Curve& curve = m_vCurvesA[static_cast<size_t>(c)];
        // A closed curve may repeat its first index at the end: {7, 8, 9, 7} gives three polygon
        // points. Keeping the repeat would add an edge of length zero.
        const size_t count = curve.size() - (curve.size() > 1 && curve.front() == curve.back() ? 1 : 0);
        polygon.Clear();
        for (size_t i = 0; i < count; ++i) {
            const IntersectionPoint& p = m_vPoints[static_cast<size_t>(curve[i])];
            CORVAPt point;
            point.x = p.x;
            point.y = p.y;
            point.z = p.z;
            point.nx = n[0];
            point.ny = n[1];
            point.nz = n[2];
            point.colour = CORVAPt::DefaultColour;
            polygon.AddPoint(point);
        }
        scratch.Clear();
        triangulator.TriangulatePolygon(polygon, scratch, n);
        if (scratch.GetNumTriangles() == 0)
            continue;
        // The centroid of a triangle of the filled curve lies inside the
        // curve even where the curve is not convex; the Delaunay flips make
        // the triangle nearest the middle a well-shaped one.
        delaunay.FlipToDelaunay(scratch, CORVADelaunay::CriterionMaxMinAngle, scratch);
        scratch.ComputeBoundingBox();
        // The box holds a minimum and a maximum per axis in turn. Its centre merely serves as a
        // target for the choice below, since in a curve that is not convex it may lie outside.
        const float centre[3] = {0.5f * (scratch.m_fBBox[0] + scratch.m_fBBox[1]),
                                 0.5f * (scratch.m_fBBox[2] + scratch.m_fBBox[3]),
                                 0.5f * (scratch.m_fBBox[4] + scratch.m_fBBox[5])};
        float best = std::numeric_limits<float>::infinity();
        float chosen[3] = {0.0f, 0.0f, 0.0f};
        for (const CORVAMeshTri& t : scratch.m_vTriangles) {
            const CORVAPt& a = scratch.m_vPoints[static_cast<size_t>(t.i0)];
            const CORVAPt& b = scratch.m_vPoints[static_cast<size_t>(t.i1)];
            const CORVAPt& d = scratch.m_vPoints[static_cast<size_t>(t.i2)];
            const float g[3] = {(a.x + b.x + d.x) / 3.0f, (a.y + b.y + d.y) / 3.0f, (a.z + b.z + d.z) / 3.0f};
            const float dx = g[0] - centre[0], dy = g[1] - centre[1], dz = g[2] - centre[2];
            const float dist2 = dx * dx + dy * dy + dz * dz;
            // Starting from infinity lets the first finite centroid win. The strict comparison
            // keeps the earlier triangle when two are equally near.
            if (dist2 < best) {
                best = dist2;
                chosen[0] = g[0];
                chosen[1] = g[1];
                chosen[2] = g[2];
            }
        }
        CORVAPt point;
        point.x = chosen[0];
        point.y = chosen[1];
        point.z = chosen[2];
        point.nx = n[0];
        point.ny = n[1];
        point.nz = n[2];
        point.colour = CORVAPt::DefaultColour;
        // The tag tells the caller which triangle of the mesh the point lies in.
        point.tag = triangle;
        out.AddPoint(point);
    }
}

namespace {

// The edge's two vertices are sorted so that both directions give one key: (9, 4) and (4, 9) both
// become 4, 9. The key has to equal the one the point was entered under, or the erase calls below
// find nothing.
CORVAIntersection::PointKey KeyOf(const CORVAIntersection::IntersectionPoint& p)
{
    return CORVAIntersection::PointKey{p.edgeMesh, std::min(p.firstVertex, p.secondVertex),
                                       std::max(p.firstVertex, p.secondVertex), p.triangle};
}

}   // namespace

// Returns -1 and changes nothing when there are fewer than two curves, so the last curve is not
// dropped.
int CORVAIntersection::DropLowestCurve()
{
    if (m_vCurvesA.size() < 2)
        return -1;
    size_t lowest = 0;
    float lowestZ = std::numeric_limits<float>::infinity();
    for (size_t c = 0; c < m_vCurvesA.size(); ++c) {
        float z = std::numeric_limits<float>::infinity();
        // The height of a curve is that of its lowest point. A curve without points stays at
        // infinity and loses to one that has points.
        for (const int32_t index : m_vCurvesA[c])
            z = std::min(z, m_vPoints[static_cast<size_t>(index)].z);
        if (z < lowestZ) {
            lowestZ = z;
            lowest = c;
        }
    }
    // Just the map entries go. The points stay in m_vPoints because the remaining curves refer to
    // them by position.
    for (const int32_t index : m_vCurvesA[lowest])
        m_PointMap.erase(KeyOf(m_vPoints[static_cast<size_t>(index)]));
    // The last curve fills the gap, so the order of the curves changes. The test avoids moving a
    // curve onto itself.
    if (lowest + 1 != m_vCurvesA.size())
        m_vCurvesA[lowest] = std::move(m_vCurvesA.back());
    m_vCurvesA.pop_back();
    return 0;
}

int CORVAIntersection::KeepInnerCurves()
{
    if (m_vCurvesA.size() < 2)
        return 0;
    // Squared distance from the z axis to the curve's nearest point; z itself plays no part.
    auto radius2 = [&](const Curve& curve) {
        float r2 = std::numeric_limits<float>::infinity();
        for (const int32_t index : curve) {
            const IntersectionPoint& p = m_vPoints[static_cast<size_t>(index)];
            r2 = std::min(r2, p.x * p.x + p.y * p.y);
        }
        return r2;
    };
    float r2Min = std::numeric_limits<float>::infinity();
    for (const Curve& curve : m_vCurvesA)
        r2Min = std::min(r2Min, radius2(curve));
    // Curves farther than 1 mm² (in squared radius) from the innermost one go.
    size_t c = 0;
    while (c < m_vCurvesA.size()) {
        // With an innermost value of 4, curves whose own value is below 5 stay. The innermost
        // curve passes its own test, so it is kept.
        if (radius2(m_vCurvesA[c]) < r2Min + 1.0f) {
            ++c;
            continue;
        }
        for (const int32_t index : m_vCurvesA[c])
            m_PointMap.erase(KeyOf(m_vPoints[static_cast<size_t>(index)]));
        // The curve moved into slot c has not been tested yet, which is why c does not advance
        // here.
        if (c + 1 != m_vCurvesA.size())
            m_vCurvesA[c] = std::move(m_vCurvesA.back());
        m_vCurvesA.pop_back();
    }
    return 0;
}
