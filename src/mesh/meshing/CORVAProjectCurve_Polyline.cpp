// Curves onto meshes: projected points joined by plane sections of the mesh,
// across holes along their border loops.

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/CORVAMathCore.h"
#include "core/CORVAMonitor.h"
#include "mesh/meshing/CORVAClipMesh.h"
#include "mesh/meshing/CORVAProjectCurve.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjCircle.h"
#include "objects/CObjLine.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVAView.h"
#include "objects/document/ObjectCommand.h"
#include "platform/StandardDialogs.h"

namespace {

constexpr int CircleSamples = 1000;
constexpr float NeighbourWeight = 0.3f;
constexpr int PolylineDisplayMode = 5;

float Distance(const CORVAPt& a, const CORVAPt& b)
{
    const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

CORVAPt At(float x, float y, float z)
{
    CORVAPt p;
    p.x = x;
    p.y = y;
    p.z = z;
    return p;
}

// A section of the plane: closed ones repeat their first point at the end.
struct Section {
    // Owns the cloud, so the early returns of TraceSectionPath release the sections without
    // further code.
    std::unique_ptr<CObjPtCloud> cloud;
    bool Closed() const
    {
        // The last point is a copy of the first, so an exact zero distance is the right test. More
        // than two points are required, so that two coinciding points do not count as a loop.
        const int n = cloud->GetNumPoints();
        return n > 2 && Distance(cloud->m_vPoints.front(), cloud->m_vPoints.back()) == 0.0f;
    }
    const CORVAPt& Point(int i) const { return cloud->m_vPoints[static_cast<size_t>(i)]; }
    int Size() const { return cloud->GetNumPoints(); }
};

// Points from..to of an open section, stepping by +1 or -1, both included.
void AppendRun(const Section& s, int from, int to, CObjPtCloud& out)
{
    // From 4 to 2 appends the points 4, 3, 2; equal ends append one point. The indices are not
    // checked, so both must lie within the section.
    const int step = to >= from ? 1 : -1;
    for (int i = from;; i += step) {
        out.m_vPoints.push_back(s.Point(i));
        if (i == to)
            break;
    }
}

}   // namespace

int CORVAProjectCurve::PrepareMesh(CObjTriMesh& mesh)
{
    ScopedStopwatch stopwatch(m_pMonitor, "Ini projection");
    const int n = mesh.GetNumPoints();
    // Checked before the target is set: a mesh with a bad corner leaves the earlier target, grid
    // and loops in place.
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        if (t.i0 < 0 || t.i1 < 0 || t.i2 < 0 || t.i0 >= n || t.i1 >= n || t.i2 >= n)
            return -1;
    m_pTargetMesh = &mesh;
    if (!PrepareTargetMesh())
        return -1;
    // Last, because it needs the target mesh. TraceSectionPath later looks up in these loops which
    // hole a section ends at.
    CollectBorderLoops();
    return 0;
}

void CORVAProjectCurve::CollectBorderLoops()
{
    // Cleared first, so that no loops of an earlier mesh remain even when there is no target.
    m_vBorderLoops.clear();
    m_vEdgeLoops.clear();
    if (m_pTargetMesh == nullptr)
        return;
    std::vector<CObjPtCloud*> loops;
    CORVAMeshFunc meshFunc;
    meshFunc.GetMeshBoundaries(*m_pTargetMesh, loops, -1);
    // Three entries per triangle, all -1 until a loop claims the edge.
    m_vEdgeLoops.assign(3 * static_cast<size_t>(m_pTargetMesh->GetNumTriangles()), -1);
    for (CObjPtCloud* loop : loops) {
        // Taken before the loop is stored, so it is the slot the loop is about to get.
        const int index = static_cast<int>(m_vBorderLoops.size());
        // Ownership of the raw pointer passes to the member here.
        m_vBorderLoops.emplace_back(loop);
        // The tag of a loop point is its edge number, 3 × triangle + slot: tag 22 is slot 1 of
        // triangle 7. Tags outside the table are passed over.
        for (const CORVAPt& p : loop->m_vPoints)
            if (p.tag >= 0 && static_cast<size_t>(p.tag) < m_vEdgeLoops.size())
                m_vEdgeLoops[static_cast<size_t>(p.tag)] = index;
    }
}

int CORVAProjectCurve::ProjectCurve(const CORVAObject& curve, CObjTriMesh& mesh, float radius, CObjPtCloud& result,
                                    const float* direction)
{
    // Filled for lines and circles only; a point cloud is handed on directly and leaves the switch
    // early.
    CObjPtCloud polyline;
    bool closed = false;
    switch (curve.GetKind()) {
    case kindPtCloud: {
        const auto* cloud = dynamic_cast<const CObjPtCloud*>(&curve);
        if (cloud == nullptr)
            return -1;
        return ProjectPolylineObject(*cloud, mesh, radius, result, direction);
    }
    case kindLine: {
        const auto* line = dynamic_cast<const CObjLine*>(&curve);
        if (line == nullptr)
            return -1;
        float x, y, z;
        line->GetStartPoint(x, y, z);
        // A line becomes a polyline of two points, so ProjectPolyline has a single pair to join.
        polyline.AddPoint(At(x, y, z));
        line->GetEndPoint(x, y, z);
        polyline.AddPoint(At(x, y, z));
        break;
    }
    case kindCircle: {
        const auto* circle = dynamic_cast<const CObjCircle*>(&curve);
        if (circle == nullptr)
            return -1;
        circle->SampleToCloud(CircleSamples, polyline);
        // Makes ProjectPolyline join the last sample back to the first.
        closed = true;
        break;
    }
    default:
        return -1;
    }
    // Done after the switch, so an unsupported kind returns before the grid and border loops are
    // built.
    if (PrepareMesh(mesh) != 0)
        return -1;
    return ProjectPolyline(polyline, closed, result, radius, direction);
}

int CORVAProjectCurve::ProjectPolylineObject(const CObjPtCloud& polyline, CObjTriMesh& mesh, float radius,
                                             CObjPtCloud& result, const float* direction)
{
    if (PrepareMesh(mesh) != 0)
        return -1;
    // Read from the polyline's own draw flag; it decides whether a last section joins the end to
    // the start.
    const bool closed = (polyline.m_cDrawFlags & CObjPtCloud::drawClosed) != 0;
    return ProjectPolyline(polyline, closed, result, radius, direction);
}

int CORVAProjectCurve::RemovePointsWithoutFoot(const CObjPtCloud& work, bool closed, CObjPtCloud& kept) const
{
    kept.Clear();
    const int n = work.GetNumPoints();
    int first = -1, last = -1;
    // Finds the first and last points that have a foot; what lies outside them can only be an end
    // of the curve.
    for (int i = 0; i < n; ++i)
        if (work.m_vPoints[static_cast<size_t>(i)].tag >= 0) {
            if (first < 0)
                first = i;
            last = i;
        }
    if (first >= 0) {
        // Example for tags -1, -1, 5, -1, 8, -1: first is 2 and last is 4. An open curve keeps the
        // points 1, 2, 4 and 5, a closed one only 2 and 4. The added ends keep their tag -1, by
        // which ProjectPolyline knows not to trace to them.
        if (!closed && first > 0)
            kept.m_vPoints.push_back(work.m_vPoints[static_cast<size_t>(first - 1)]);
        for (int i = first; i <= last; ++i)
            if (work.m_vPoints[static_cast<size_t>(i)].tag >= 0)
                kept.m_vPoints.push_back(work.m_vPoints[static_cast<size_t>(i)]);
        if (!closed && last + 1 < n)
            kept.m_vPoints.push_back(work.m_vPoints[static_cast<size_t>(last + 1)]);
    }
    // A single point has no neighbour to be joined to.
    if (kept.GetNumPoints() < 2) {
        if (m_pMonitor)
            m_pMonitor->LogFormat("Deleting invalid points failed!\n");
        return -1;
    }
    return 0;
}

bool CORVAProjectCurve::ComputeSectionNormal(const CObjPtCloud& kept, int a, int b, bool closed, float* normal) const
{
    const int n = kept.GetNumPoints();
    const CORVAPt& A = kept.m_vPoints[static_cast<size_t>(a)];
    const CORVAPt& B = kept.m_vPoints[static_cast<size_t>(b)];
    // The normals of the two ends count fully and those beside them 0.3 each, which smooths the
    // turn of the plane from pair to pair. With four equal normals the sum is 2.6 times one of
    // them.
    float sum[3] = {A.nx + B.nx, A.ny + B.ny, A.nz + B.nz};
    const auto addNeighbour = [&](int i) {
        // An open curve has nothing before its first or after its last point. On a closed one the
        // index wraps instead: -1 becomes n - 1.
        if (!closed && (i < 0 || i >= n))
            return;
        const CORVAPt& p = kept.m_vPoints[static_cast<size_t>((i + n) % n)];
        // An unprojected end still has the normal of its source point, which says nothing about
        // the mesh.
        if (p.tag < 0)
            return;
        sum[0] += NeighbourWeight * p.nx;
        sum[1] += NeighbourWeight * p.ny;
        sum[2] += NeighbourWeight * p.nz;
    };
    addNeighbour(a - 1);
    addNeighbour(b + 1);
    float d[3] = {B.x - A.x, B.y - A.y, B.z - A.z};
    // A nonzero return means a vector without direction: normals that cancel out, or two points at
    // the same place.
    if (m_pMathCore->Normalize(sum[0], sum[1], sum[2]) != 0 || m_pMathCore->Normalize(d[0], d[1], d[2]) != 0)
        return false;
    // The plane holds both the mean normal and the line from a to b. With mean normal (0,0,1) and
    // direction (1,0,0) the result is (0,1,0).
    float c[3] = {sum[1] * d[2] - sum[2] * d[1], sum[2] * d[0] - sum[0] * d[2], sum[0] * d[1] - sum[1] * d[0]};
    // Fails when the mean normal runs along a → b, since the two then span no plane.
    if (m_pMathCore->Normalize(c[0], c[1], c[2]) != 0)
        return false;
    std::copy_n(c, 3, normal);
    return true;
}

int CORVAProjectCurve::GetSegmentTriangle(const CObjPtCloud& section, int i) const
{
    // Segment i needs point i + 1 as well, so the last point of a section starts none.
    if (m_pTargetMesh == nullptr || i < 0 || i + 1 >= section.GetNumPoints())
        return -1;
    // The tag of a section point is the mesh edge that the plane crosses there; the segment lies
    // in the triangle that has both edges.
    int32_t a = section.m_vPoints[static_cast<size_t>(i)].tag;
    int32_t b = section.m_vPoints[static_cast<size_t>(i + 1)].tag;
    return CORVAClipMesh::FindCommonTriangle(*m_pTargetMesh, a, b);
}

float CORVAProjectCurve::DistanceAlongLoop(int loop, int32_t edgeA, int32_t edgeB) const
{
    if (loop < 0 || static_cast<size_t>(loop) >= m_vBorderLoops.size() || !m_vBorderLoops[static_cast<size_t>(loop)])
        return -1.0f;
    const CObjPtCloud& l = *m_vBorderLoops[static_cast<size_t>(loop)];
    const int n = l.GetNumPoints();
    // One walk round the loop notes how far along it each edge is met. The walk starts at 0, so -1
    // safely means "not met".
    float along = 0.0f, total = 0.0f, atA = -1.0f, atB = -1.0f;
    for (int i = 0; i < n; ++i) {
        const CORVAPt& p = l.m_vPoints[static_cast<size_t>(i)];
        if (p.tag == edgeA)
            atA = along;
        if (p.tag == edgeB)
            atB = along;
        // The modulo adds the step from the last point back to the first, so total is the full
        // length round.
        const float step = Distance(p, l.m_vPoints[static_cast<size_t>((i + 1) % n)]);
        along += step;
        total += step;
    }
    if (atA < 0.0f || atB < 0.0f)
        return -1.0f;
    // On a loop of length 10 with the edges at 1 and 8, the direct way is 7 and the other way 3,
    // so 3 is returned.
    const float d = std::fabs(atB - atA);
    return std::min(d, total - d);
}

int CORVAProjectCurve::TraceSectionPath(const CORVAPt& a, const CORVAPt& b, const float* normal, CObjPtCloud& out)
{
    // Both tags must be 0 or more; ProjectPolyline skips pairs with an unprojected end before it
    // calls this.
    const int ta = a.tag / 3, tb = b.tag / 3;
    // Within one triangle the straight piece from a to b already lies on the mesh, so no points
    // are needed between them.
    if (ta == tb)
        return 0;
    std::vector<CObjPtCloud*> raw;
    CORVAMeshFunc meshFunc;
    const float point[3] = {a.x, a.y, a.z};
    // The normal is square to a → b, so the plane through a holds b as well.
    meshFunc.IntersectWithPlaneByGrid(*m_pTargetMesh, point, normal, raw, true);
    std::vector<Section> sections;
    // Takes over the raw clouds at once.
    for (CObjPtCloud* c : raw)
        sections.push_back({std::unique_ptr<CObjPtCloud>(c)});

    // The section and segment through each foot's triangle.
    int sa = -1, ia = -1, sb = -1, ib = -1;
    // The first match counts, for a and b separately. Index ia is the point where the segment
    // starts, so foot a lies between the points ia and ia + 1, and b likewise with ib.
    for (int s = 0; s < static_cast<int>(sections.size()); ++s)
        for (int i = 0; i + 1 < sections[static_cast<size_t>(s)].Size(); ++i) {
            const int t = GetSegmentTriangle(*sections[static_cast<size_t>(s)].cloud, i);
            if (t == ta && sa < 0) {
                sa = s;
                ia = i;
            }
            if (t == tb && sb < 0) {
                sb = s;
                ib = i;
            }
        }
    // Without a section through both triangles there is nothing to follow.
    if (sa < 0 || sb < 0)
        return -1;

    if (sa == sb) {
        const Section& s = sections[static_cast<size_t>(sa)];
        if (m_pMonitor)
            m_pMonitor->LogFormat("Adding section %d from pt %d to %d\n", sa, ia, ib);
        if (ia == ib)
            return 0;
        // With ia = 2 and ib = 5, the points between the feet are 3, 4, 5. With ia = 5 and ib = 2
        // they are 5, 4, 3. That is why the start or the end shifts by one with the direction.
        if (!s.Closed()) {
            if (ia < ib)
                AppendRun(s, ia + 1, ib, out);
            else
                AppendRun(s, ia, ib + 1, out);
            return 0;
        }
        // Round a closed section: the shorter way.
        const int m = s.Size() - 1;
        // m leaves out the repeated last point: 6 stored points give m = 5 and indices 0 to 4.
        // Point(i + 1) still exists for i = 4, where it is the copy of the first. Both sums run
        // between the points ia and ib.
        float forward = 0.0f, backward = 0.0f;
        for (int i = ia; i != ib; i = (i + 1) % m)
            forward += Distance(s.Point(i), s.Point(i + 1));
        for (int i = ia; i != ib; i = (i + m - 1) % m)
            backward += Distance(s.Point(i), s.Point((i + m - 1) % m));
        // Equal lengths go forward. With m = 5, ia = 3 and ib = 1, the forward way appends 4, 0, 1
        // and the backward way 3, 2.
        if (forward <= backward)
            for (int i = (ia + 1) % m;; i = (i + 1) % m) {
                out.m_vPoints.push_back(s.Point(i));
                if (i == ib % m)
                    break;
            }
        else
            for (int i = ia;; i = (i + m - 1) % m) {
                out.m_vPoints.push_back(s.Point(i));
                if (i == (ib + 1) % m)
                    break;
            }
        return 0;
    }

    // Across holes: from a's section toward b to the border, then from
    // section to section by the nearest start on the same border loop.
    const Section& first = sections[static_cast<size_t>(sa)];
    // A closed section has no end on the border, so there is no hole from which to go on.
    if (first.Closed())
        return -1;
    const CORVAPt& p0 = first.Point(ia);
    const CORVAPt& p1 = first.Point(ia + 1);
    // Compares the direction of a's segment with a → b to choose the end of the section to run to.
    const bool forward = (p1.x - p0.x) * (b.x - a.x) + (p1.y - p0.y) * (b.y - a.y) + (p1.z - p0.z) * (b.z - a.z) >=
                         0.0f;
    if (forward)
        AppendRun(first, ia + 1, first.Size() - 1, out);
    else
        AppendRun(first, ia, 0, out);
    // The section now ends on the border, so the tag of its last point is the border edge where
    // the path stopped.
    int32_t edge = out.m_vPoints.back().tag;
    // A section is used once at most, so the path cannot go back and forth over a hole, and the
    // number of sections bounds the hops.
    std::vector<bool> used(sections.size(), false);
    used[static_cast<size_t>(sa)] = true;
    for (size_t hop = 0; hop < sections.size(); ++hop) {
        // The hole is the border loop of that edge. An edge on no known loop gives -1, and the
        // search below then finds nothing.
        const int hole =
            edge >= 0 && static_cast<size_t>(edge) < m_vEdgeLoops.size() ? m_vEdgeLoops[static_cast<size_t>(edge)] : -1;
        int best = -1;
        bool atStart = true;
        float bestDistance = 0.0f;
        for (int s = 0; hole >= 0 && s < static_cast<int>(sections.size()); ++s) {
            const Section& c = sections[static_cast<size_t>(s)];
            if (used[static_cast<size_t>(s)] || c.Closed() || c.Size() < 2)
                continue;
            // Both ends are tried, since a section may run in either direction. The one met first
            // is kept on a tie.
            for (const bool start : {true, false}) {
                const float d = DistanceAlongLoop(hole, edge, c.Point(start ? 0 : c.Size() - 1).tag);
                // A negative distance means that this end does not lie on the same loop. The
                // distance only ranks the candidates: no points of the loop are appended, so the
                // path goes straight from one section end to the next.
                if (d >= 0.0f && (best < 0 || d < bestDistance)) {
                    best = s;
                    atStart = start;
                    bestDistance = d;
                }
            }
        }
        if (best < 0) {
            if (m_pMonitor)
                m_pMonitor->LogFormat("Connecting sections from %d to %d: section at hole %d not found!\n", sa, sb,
                                      hole);
            return -1;
        }
        const Section& next = sections[static_cast<size_t>(best)];
        used[static_cast<size_t>(best)] = true;
        // In b's own section the run stops at b. For 6 points and ib = 2, entering at the start
        // appends 0, 1, 2 and entering at the end appends 5, 4, 3.
        if (best == sb) {
            if (atStart)
                AppendRun(next, 0, ib, out);
            else
                AppendRun(next, next.Size() - 1, ib + 1, out);
            return 0;
        }
        if (m_pMonitor)
            m_pMonitor->LogFormat("Connecting sections from %d to %d: added section %d at hole %d\n", sa, sb, best,
                                  hole);
        // A section in between is crossed from the end that was reached to the opposite one.
        if (atStart)
            AppendRun(next, 0, next.Size() - 1, out);
        else
            AppendRun(next, next.Size() - 1, 0, out);
        // The far end of that section is where the next hole is looked up.
        edge = out.m_vPoints.back().tag;
    }
    return -1;
}

int CORVAProjectCurve::ProjectPolyline(const CObjPtCloud& polyline, bool closed, CObjPtCloud& result, float radius,
                                       const float* direction)
{
    ScopedStopwatch total(m_pMonitor, "Projecting polyline");
    // The target must have been set by PrepareMesh, and a negative radius is only usable together
    // with a direction.
    if (polyline.GetNumPoints() < 2 || m_pTargetMesh == nullptr || (radius < 0.0f && direction == nullptr))
        return -1;
    CObjPtCloud work;
    {
        ScopedStopwatch stopwatch(m_pMonitor, "Projecting points");
        // Here the sign of the radius chooses the mode, so a direction passed with a radius of 0
        // or more is not used.
        const int found = radius < 0.0f ? ProjectPointsAlongDirection(polyline, work, direction)
                                        : ProjectPointsNearest(polyline, work, radius);
        if (found != 0)
            return -1;
    }
    CObjPtCloud kept;
    if (RemovePointsWithoutFoot(work, closed, kept) != 0)
        return -1;

    ScopedStopwatch sectioning(m_pMonitor, "Cross sectioning");
    const int k = kept.GetNumPoints();
    // With four kept points a closed curve has 4 pairs, the last from 3 back to 0, and an open one
    // has 3.
    const int pairs = closed ? k : k - 1;
    CObjPtCloud path;
    for (int p = 0; p < pairs; ++p) {
        const int q = (p + 1) % k;
        const CORVAPt& A = kept.m_vPoints[static_cast<size_t>(p)];
        const CORVAPt& B = kept.m_vPoints[static_cast<size_t>(q)];
        // Only the first point of the pair is appended; the second follows as the start of the
        // next pair, so none appears twice.
        result.m_vPoints.push_back(A);
        // An unprojected end of an open curve is kept as it is.
        if (A.tag < 0 || B.tag < 0)
            continue;
        float normal[3];
        if (!ComputeSectionNormal(kept, p, q, closed, normal)) {
            if (m_pMonitor)
                m_pMonitor->LogFormat("Calculating section normal %d failed!\n", p);
            // A single pair that fails discards the whole curve, so the caller never gets a part
            // of it.
            result.Clear();
            return -1;
        }
        // TraceSectionPath appends, so the path of the pair before has to go first.
        path.Clear();
        if (TraceSectionPath(A, B, normal, path) != 0) {
            if (m_pMonitor)
                m_pMonitor->LogFormat("Calculating path %d failed!\n", p);
            result.Clear();
            return -1;
        }
        result.m_vPoints.insert(result.m_vPoints.end(), path.m_vPoints.begin(), path.m_vPoints.end());
    }
    // The last point of an open curve starts no pair and would be lost without this. On a closed
    // curve the first point already ends the last pair.
    if (!closed)
        result.m_vPoints.push_back(kept.m_vPoints.back());
    // Ends the timing here, so the bounding box is not counted in it.
    sectioning.Stop();
    result.ComputeBoundingBox();
    return 0;
}

void CORVAProjectCurve::OnProjectCurveOntoMesh(const std::vector<CORVAObject*>& curves, CORVAObject* meshObject)
{
    auto* mesh = dynamic_cast<CObjTriMesh*>(meshObject);
    if (mesh == nullptr)
        return;
    orvena::platform::SingleParamRequest request{"Project Curve Onto Mesh", "Search Radius:", "mm              ", 5.0f};
    if (!orvena::document::AskEditParameters(*this, request))
        return;
    const float radius = request.value;
    float direction[3] = {0.0f, 0.0f, -1.0f};
    // The same rule as for points: a negative radius projects along the view, or straight down -z
    // when there is none.
    if (radius < 0.0f)
        if (const CORVAView* view = orvena::document::ActiveViewOf(*this)) {
            view->GetViewDirection(direction);
            for (float& c : direction)
                c = -c;
        }
    const orvena::document::ObjectCommand command{.undoLabel = "Project Curve Onto Mesh",
                                                  .statusText = "Projecting...",
                                                  .resultStatus = "Projected",
                                                  .keepOldData = request.keepOldData != 0,
                                                  .failureMessage = "Projection failed!",
                                                  .finishResult = [](CORVAObject& result) {
                                                      // Makes the resulting cloud show as a connected line
                                                      // instead of loose points.
                                                      result.SetDisplayMode(PolylineDisplayMode);
                                                  }};
    orvena::document::ScopedViewWaitCursor waitCursor(orvena::document::ActiveViewOf(*this));
    // The filter leaves out the target mesh itself, in case it is among the selected objects.
    orvena::document::RunObjectCommand(
        *this, command, curves, [mesh](const CORVAObject& object) { return &object != mesh; },
        [&](CORVAObject& curve) -> std::unique_ptr<CORVAObject> {
            auto cloud = std::make_unique<CObjPtCloud>();
            // ProjectCurve prepares the mesh anew for each curve, so the border loops are
            // collected again each time.
            if (ProjectCurve(curve, *mesh, radius, *cloud, radius < 0.0f ? direction : nullptr) != 0)
                return nullptr;
            return cloud;
        });
}
