/*
 * Runs two dialog commands on triangle meshes: one builds a tapered root under each line and cuts
 * the lines out of a copy of the jaw, the other cuts stumps near a common z level and closes them
 * with a wall down to it. The stump command carries its border as two parallel loops, the 3-D one
 * and its projection onto the level, and index i must mean the same point in both. Point tags link
 * the stages: border positions first, then vertex indices of the mesh, with -1 for a new vertex.
 * Only the two commands touch the document, and they begin their undo step once there is a result
 * to add.
 */
#include "modelling/CORVACreateModel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/CORVASettings.h"
#include "mesh/dialogs/CUnifyZLevelDlg.h"
#include "mesh/meshing/CORVAClipMesh.h"
#include "mesh/meshing/CORVAMWTriangulation.h"
#include "mesh/resolution/CORVACollapseEdge.h"
#include "mesh/resolution/CORVARefineMesh.h"
#include "mesh/resolution/CORVASmoother.h"
#include "mesh/topology/CORVAMeshBoundaries.h"
#include "mesh/topology/CORVAPriorityQueue.h"
#include "modelling/CCreateModelDlg.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/Services.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "volume/booleans/CORVAOffsetPolyline.h"

namespace {

constexpr float PiF = 3.1415927f;

void SetStatusText(CORVAApp* app, const char* text)
{
    if (app)
        app->SetStatusText(text, 0);
}

// Gives the dialogs' preset for keeping the source objects. A missing application counts as 0, as
// does any setting other than 1.
int KeepOldDataSetting(CORVAApp* app) { return app && app->m_Settings.m_nKOD == 1 ? 1 : 0; }

// 1 - steepness of the segment a -> b: 1 horizontal, 0 vertical. The angle
// against the horizontal comes from atan2 of the rise over the run, so that
// a rise of exactly 45 degrees gives the key 0.5 exactly.
double SegmentKey(const CORVAPt& a, const CORVAPt& b)
{
    const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
    const double rise = std::fabs(static_cast<double>(b.z) - a.z);
    const double run = std::sqrt(dx * dx + dy * dy);
    // Coincident points have no direction; they count as horizontal, so a zero-length segment is
    // not treated as steep.
    if (rise == 0.0 && run == 0.0)
        return 1.0;
    // Maps the angle from 0 to 90 degrees onto 0 to 1. A rise of 1 over a run of 1 gives s = 0.5
    // and key 0.5; a rise of 3 over a run of 0 gives s = 1 and key 0.
    const double s = std::clamp(std::atan2(rise, run) / (M_PI / 2.0), 0.0, 1.0);
    return 1.0 - s;
}

void ComputeBox(CObjPtCloud& cloud) { cloud.ComputeBoundingBox(); }

}   // namespace

CORVACreateModel::CORVACreateModel() {}

CORVACreateModel::~CORVACreateModel() {}

// Makes a closed doubly linked list over 0 to n - 1: ring[2i] is the predecessor, ring[2i + 1] the
// successor. For n = 4, entry 0 holds 3 and 1. A negative or zero n gives an empty ring.
void CORVACreateModel::InitIndexRing(std::vector<int32_t>& ring, int n)
{
    ring.assign(2 * static_cast<size_t>(std::max(n, 0)), 0);
    for (int i = 0; i < n; ++i) {
        ring[2 * i] = (i - 1 + n) % n;
        ring[2 * i + 1] = (i + 1) % n;
    }
}

// ---- model creation from jaw and stumps ---------------------------------------------

int CORVACreateModel::BuildRoot(const CObjPtCloud& line, CObjTriMesh& root, float length, float angleDeg)
{
    root.m_vPoints.clear();
    root.m_vTriangles.clear();
    root.DeleteMeshEdges();
    const int n = line.GetNumPoints();
    if (n < 3)
        return -1;
    float zmin = line.m_vPoints[0].z;
    double sx = 0.0, sy = 0.0;
    for (const CORVAPt& p : line.m_vPoints) {
        zmin = std::min(zmin, p.z);
        sx += p.x;
        sy += p.y;
    }
    const float cx = static_cast<float>(sx / n), cy = static_cast<float>(sy / n);
    // The floor lies at the given length below the lowest point of the line, so with a positive
    // length each wall edge runs downwards, also under a line that rises and falls.
    const float bottom = zmin - length;
    const float t = std::tan(angleDeg * PiF / 180.0f);
    root.ReserveTrianglesAndPoints(3 * n, 2 * n + 1);
    for (const CORVAPt& p : line.m_vPoints)
        root.AddVertex(p);
    for (const CORVAPt& p : line.m_vPoints) {
        // Each bottom point moves towards the mean x and y of the line by the tangent of the angle
        // times its own drop. At 45 degrees a point 10 above the floor moves 10 inwards; one 12
        // above it moves 12, so the slope is the same all round.
        const float h = t * std::fabs(p.z - bottom);
        float dx = cx - p.x, dy = cy - p.y;
        const float len = std::sqrt(dx * dx + dy * dy);
        if (len > 0.0f) {
            dx /= len;
            dy /= len;
        } else {
            // A point exactly on the axis has no direction inwards; it goes straight down instead
            // of dividing by zero.
            dx = dy = 0.0f;
        }
        CORVAPt b;
        b.x = p.x + h * dx;
        b.y = p.y + h * dy;
        b.z = bottom;
        root.AddVertex(b);
    }
    CORVAPt centre;
    centre.x = cx;
    centre.y = cy;
    centre.z = bottom;
    root.AddVertex(centre);
    for (int k = 0; k < n; ++k) {
        const int k1 = (k + 1) % n;
        // Two wall triangles and one floor triangle per segment, 3n in all. For a line running
        // counter-clockwise seen from above, the wall faces outwards and the floor down; a
        // clockwise line turns all of them round together.
        root.m_vTriangles.emplace_back(k1, k, n + k);
        root.m_vTriangles.emplace_back(n + k, n + k1, k1);
        root.m_vTriangles.emplace_back(n + k1, n + k, 2 * n);
    }
    root.ComputeBoundingBox();
    root.EnsureMeshEdges();
    root.UpdateNormals(false);
    return 0;
}

// Cuts a copy, so the jaw keeps its geometry and result is written only after each step has
// succeeded. Every cut works on what the previous one left, and the search distance comes from the
// uncut jaw so that it is the same for each line. A null line or a failed cut gives -1.
int CORVACreateModel::CutOutStumps(const std::vector<CObjPtCloud*>& lines, CObjTriMesh& jaw, CObjTriMesh& result)
{
    const float e = jaw.GetAverageEdgeLength();
    CObjTriMesh current(jaw);
    for (CObjPtCloud* line : lines) {
        if (!line)
            return -1;
        CObjTriMesh inner, outer;
        CObjPtCloud projected;
        CORVAClipMesh clip;
        if (clip.ClipMeshWithCurve(current, *line, true, inner, outer, projected, 0, 0, ClipSearchFactor * e) != 0)
            return -1;
        // The larger part is the jaw; on a tie the second part.
        CObjTriMesh& kept = inner.GetNumTriangles() > outer.GetNumTriangles() ? inner : outer;
        current.SwapGeometry(kept);
    }
    // The cuts have changed the triangles, so the stored average is marked as not computed before
    // it is asked for; the collapse limit then fits the mesh as cut.
    current.m_fAverageEdgeLength = -1.0f;
    const float limit = CutCollapseFactor * current.GetAverageEdgeLength();
    CORVACollapseEdge collapse;
    if (collapse.CollapseShortEdges(current, current, limit, 1, 0) != 0)
        return -1;
    current.ComputeBoundingBox();
    current.UpdateNormals(false);
    result.SwapGeometry(current);
    result.m_fAverageEdgeLength = -1.0f;
    result.m_fMinEdgeLength = -1.0f;
    result.ComputeBoundingBox();
    return 0;
}

// Appends one root per line in the order of the lines, which CreateModel relies on to pair them.
// The caller owns the roots, also after -1, when those built before the failure are still in the
// list.
int CORVACreateModel::BuildModel(const std::vector<CObjPtCloud*>& lines, CObjTriMesh& jaw, float length, float angleDeg,
                                 std::vector<CObjTriMesh*>& roots, CObjTriMesh& jawResult)
{
    for (CObjPtCloud* line : lines) {
        if (!line)
            return -1;
        auto root = std::make_unique<CObjTriMesh>();
        if (BuildRoot(*line, *root, length, angleDeg) < 0)
            return -1;
        roots.push_back(root.release());
    }
    return CutOutStumps(lines, jaw, jawResult);
}

void CORVACreateModel::CreateModel(const std::vector<CORVAObject*>& lineObjects, CORVAObject* jawObject)
{
    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    CCreateModelDlg dlg;
    dlg.Preset(KeepOldDataSetting(app));
    if (!dlg.DoModal())
        return;
    orvena::platform::WaitCursor wait;
    SetStatusText(app, "Creating model...");
    std::vector<CObjPtCloud*> lines;
    // An object of another type becomes null here, and BuildModel then returns -1, so one wrong
    // entry fails the whole command.
    for (CORVAObject* object : lineObjects)
        lines.push_back(dynamic_cast<CObjPtCloud*>(object));
    auto* jaw = dynamic_cast<CObjTriMesh*>(jawObject);
    std::vector<CObjTriMesh*> roots;
    auto jawResult = std::make_unique<CObjTriMesh>();
    const int result = jaw ? BuildModel(lines, *jaw, dlg.m_fRootLength, dlg.m_fRootAngle, roots, *jawResult) : -1;
    // Nothing has reached the document yet, so the roots must be freed here; jawResult frees
    // itself. A missing document ends the command without a message.
    if (result != 0 || !m_pDoc) {
        for (CObjTriMesh* root : roots)
            delete root;
        if (result != 0)
            orvena::platform::Ui().Message("Error creating model");
        SetStatusText(app, "Ready");
        return;
    }
    // Begun only now: a failed command keeps the user's previous step.
    m_pDoc->BeginUndoStep("Create Model");
    for (size_t i = 0; i < roots.size(); ++i) {
        m_pDoc->AddObject(lines[i], roots[i], dlg.m_nKeepOldData);
        roots[i]->SetDisplayMode(RootDisplayMode);
        roots[i]->SetColor(RootColour);
        roots[i]->SetStatus("Modelroot");
    }
    CObjTriMesh* added = jawResult.release();
    m_pDoc->AddObject(jaw, added, dlg.m_nKeepOldData);
    added->SetDisplayMode(jaw->GetDisplayMode());
    added->SetStatus("Modeljaw");
    SetStatusText(app, "Ready");
}

// ---- stump z-level unification -----------------------------------------------------

int CORVACreateModel::CutBelowLevel(CObjTriMesh& mesh, float level, CObjTriMesh& result)
{
    // The tags mark the triangles to leave out of the copy; the mesh (a
    // document object) gets its own tags back, so that no triangle of it
    // stays marked for deletion.
    std::vector<int32_t> saved(mesh.m_vTriangles.size());
    for (size_t i = 0; i < mesh.m_vTriangles.size(); ++i) {
        CORVAMeshTri& t = mesh.m_vTriangles[i];
        saved[i] = t.tag;
        const bool below = mesh.m_vPoints[t.i0].z < level || mesh.m_vPoints[t.i1].z < level ||
                           mesh.m_vPoints[t.i2].z < level;
        t.tag = below ? -1 : 0;
    }
    mesh.CopyWithoutDeletedTriangles(result);
    for (size_t i = 0; i < mesh.m_vTriangles.size(); ++i)
        mesh.m_vTriangles[i].tag = saved[i];
    // The limit comes from the whole mesh, not from the cut copy, so it does not depend on where
    // the cut fell.
    const float limit = CutCollapseFactor * mesh.GetAverageEdgeLength();
    CORVACollapseEdge collapse;
    return collapse.CollapseShortEdges(result, result, limit, 1, 0);
}

// Removes the upper end of each steep segment until no queued segment is left. Both loops are then
// thinned at the same indices. On -1 neither loop has been changed.
int CORVACreateModel::DeleteSteepAreas(CObjPtCloud& loop3D, CObjPtCloud& projected)
{
    const int n = loop3D.GetNumPoints();
    if (n == 0 || projected.GetNumPoints() != n)
        return -1;
    std::vector<int32_t> ring;
    InitIndexRing(ring, n);
    // The queue holds pointers into this copy, and p is recovered from the pointer's offset, so
    // the vector must not be resized while the queue is in use. Working on a copy also keeps the
    // border positions in the tags of loop3D.
    std::vector<CORVAPt> work(loop3D.m_vPoints);
    for (CORVAPt& p : work)
        p.tag = -1;
    auto prev = [&ring](int i) -> int32_t& { return ring[2 * i]; };
    auto next = [&ring](int i) -> int32_t& { return ring[2 * i + 1]; };
    CORVAPriorityQueue<CORVAPt> queue;
    for (int i = 0; i < n; ++i) {
        // Entry i stands for the segment from point i to its successor. Steeper segments have
        // smaller keys, so those at or below the limit are queued.
        const double key = SegmentKey(work[i], work[(i + 1) % n]);
        if (key <= SteepKeyLimit)
            queue.Insert(&work[i], key);
    }
    std::vector<char> alive(n, 1);
    int count = n;
    while (!queue.IsEmpty() && count > 0) {
        CORVAPt* top = queue.Pop();
        const int p = static_cast<int>(top - work.data());
        const int q = next(p);
        int a, b;
        // The higher end goes; on equal heights p goes. If q goes, its own segment leaves the
        // queue and p is joined to the point after q. If p goes, the segment ending in p, queued
        // under its predecessor, leaves and the predecessor is joined to q. With p at z = 0 and q
        // at z = 5, q is dropped.
        if (work[p].z < work[q].z) {
            queue.Remove(&work[q]);
            alive[q] = 0;
            a = p;
            b = next(q);
        } else {
            alive[p] = 0;
            a = prev(p);
            b = q;
            queue.Remove(&work[a]);
        }
        // The joined segment can be steep again, so it is tested anew under its start point a. One
        // exactly at the limit is left alone here, unlike in the first pass.
        const double key = SegmentKey(work[a], work[b]);
        if (key < SteepKeyLimit)
            queue.Insert(&work[a], key);
        prev(b) = a;
        next(a) = b;
        --count;
    }
    if (m_pMonitor)
        m_pMonitor->LogFormat("Deleted steep areas: %d -> %d points\n", n, count);
    if (count <= 0)
        return -1;
    int start = 0;
    while (!alive[start])
        ++start;
    std::vector<CORVAPt> new3D, newProjected;
    new3D.reserve(count);
    newProjected.reserve(count);
    int e = start;
    for (int k = 0; k < count; ++k) {
        new3D.push_back(loop3D.m_vPoints[e]);
        newProjected.push_back(projected.m_vPoints[e]);
        const int f = next(e);
        // A step of 1 round the ring means nothing was removed in between. With n = 10, going from
        // 9 to 0 gives 1, while 8 to 1 gives 3 and is logged as a hole.
        if ((f + n - e) % n != 1 && m_pMonitor)
            m_pMonitor->LogFormat("Steep area hole: [%d,%d]\n", e, f);
        e = f;
    }
    loop3D.m_vPoints.swap(new3D);
    projected.m_vPoints.swap(newProjected);
    ComputeBox(loop3D);
    ComputeBox(projected);
    return 0;
}

// Offsets the projected loop and marks the points that lie too far from the offset curve, as
// happens in a notch the curve does not follow. Each marked run is then kept or dropped by its
// angle. On -1 both loops are unchanged.
int CORVACreateModel::RemoveConcavePoints(CObjPtCloud& loop3D, CObjPtCloud& projected)
{
    const int n = projected.GetNumPoints();
    if (n == 0 || loop3D.GetNumPoints() != n)
        return -1;
    CORVAPtCloudFunc func;
    // The mean segment length of the closed loop, used so that the offset curve is about as finely
    // divided as the loop itself.
    const float spacing = func.GetPolylineLength(projected, true) / static_cast<float>(n);
    CObjPtCloud offset;
    CORVAOffsetPolyline offsetter;
    if (offsetter.OffsetPolylineSingle(projected, ConcaveOffset, spacing, spacing, 1, offset) != 0)
        return -1;
    std::vector<char> marked(n, 0);
    int markedCount = 0;
    for (int i = 0; i < n; ++i) {
        const CORVAPt& p = projected.m_vPoints[i];
        const float pos[3] = {p.x, p.y, p.z};
        if (func.GetDistanceToPolyline(pos, offset, true) > ConcaveDistance) {
            marked[i] = 1;
            ++markedCount;
        }
    }
    if (m_pMonitor)
        m_pMonitor->LogFormat("Found %d concave points\n", markedCount);
    // Stops when nothing is marked or when fewer than 3 points would remain: with n = 10, 8 marked
    // points leave both loops as they are. It also ensures that the searches for an unmarked point
    // below come to an end.
    if (markedCount < 1 || markedCount > n - 3)
        return 0;
    // Runs of marked points, starting after an unmarked point.
    int first = 0;
    while (marked[first])
        ++first;
    auto pos = [&projected](int i) {
        const CORVAPt& p = projected.m_vPoints[i];
        return std::array<float, 3>{p.x, p.y, p.z};
    };
    // Visits each index once and acts only on the first point of a run. Starting after an unmarked
    // point keeps a run across the end of the array in one piece.
    for (int s = 1; s <= n; ++s) {
        const int i = (first + s) % n;
        if (!marked[i] || marked[(i - 1 + n) % n] != 0)
            continue;
        const int k = (i - 1 + n) % n;
        // m may pass n and is reduced only on access. With n = 10 and points 9 and 0 marked, i =
        // 9, k = 8 and m = 11, so the neighbours are 8 and 1.
        int m = i;
        while (marked[m % n])
            ++m;
        const auto A = pos(k), B = pos(m % n);
        float g = PiF;
        // Takes the smallest angle under which a point of the run sees its two unmarked
        // neighbours. With those at (0, 0) and (2, 0), a point at (1, 1) gives 90 degrees and one
        // at (1, 5) about 23, so a deep notch gives a small angle.
        for (int r = i; r < m; ++r) {
            const auto P = pos(r % n);
            g = std::min(g, m_MathCore.AngleAtVertex(A.data(), P.data(), B.data()));
        }
        if (m_pMonitor) {
            m_pMonitor->LogFormat("Area [%d,%d]\n", k, m % n);
            m_pMonitor->LogFormat("  min angle = %.1f\xC2\xB0, limit = %.1f\xC2\xB0\n",
                                  static_cast<double>(g * 57.2957763671875f), 45.0);
        }
        // A run whose smallest angle is above the limit is a shallow dent and is kept by clearing
        // its marks.
        if (g > ConcaveAngleLimit)
            for (int r = i; r < m; ++r)
                marked[r % n] = 0;
    }
    std::vector<CORVAPt> new3D, newProjected;
    for (int i = 0; i < n; ++i)
        if (!marked[i]) {
            new3D.push_back(loop3D.m_vPoints[i]);
            newProjected.push_back(projected.m_vPoints[i]);
        }
    loop3D.m_vPoints.swap(new3D);
    projected.m_vPoints.swap(newProjected);
    ComputeBox(loop3D);
    ComputeBox(projected);
    return 0;
}

// Removes self-crossings from the projected loop and follows the surviving points back into the
// 3-D loop, so that the two stay parallel.
void CORVACreateModel::RemoveBorderLoops(CObjPtCloud& loop3D, CObjPtCloud& projected)
{
    const int n = projected.GetNumPoints();
    if (n == 0 || loop3D.GetNumPoints() != n)
        return;
    std::vector<int32_t> saved(n);
    for (int i = 0; i < n; ++i) {
        saved[i] = projected.m_vPoints[i].tag;
        // The tag holds the point's index while the loops are removed; it is the only link from an
        // output point to its 3-D partner. The former tag is put back below.
        projected.m_vPoints[i].tag = i;
    }
    CObjPtCloud out;
    CORVAPtCloudFunc func;
    func.RemoveSelfIntersectionLoops(projected, out, -1.0f, true);
    std::vector<CORVAPt> new3D, newProjected;
    for (const CORVAPt& p : out.m_vPoints) {
        const int former = p.tag;
        // An output point without a valid index has no 3-D partner and is left out of both loops.
        if (former < 0 || former >= n)
            continue;
        new3D.push_back(loop3D.m_vPoints[former]);
        CORVAPt q = p;
        q.tag = saved[former];
        newProjected.push_back(q);
    }
    loop3D.m_vPoints.swap(new3D);
    projected.m_vPoints.swap(newProjected);
    ComputeBox(loop3D);
    ComputeBox(projected);
}

// Joins the loops by one quad of two triangles per segment. Base must be empty on entry, as the
// indices count from 0: the 3-D loop takes 0 to n - 1 and the projection n to 2n - 1. With n = 4,
// the last segment gives (3, 7, 4) and (3, 4, 0), closing the band.
int CORVACreateModel::BuildWallBand(const CObjPtCloud& loop3D, const CObjPtCloud& projected, CObjTriMesh& base)
{
    const int n = loop3D.GetNumPoints();
    for (const CORVAPt& p : loop3D.m_vPoints)
        base.AddVertex(p);
    for (const CORVAPt& p : projected.m_vPoints) {
        CORVAPt q = p;
        // Tag -1 makes MergeBase create a new vertex; the 3-D points keep their border positions
        // and so lead back to existing ones.
        q.tag = -1;
        base.AddVertex(q);
    }
    for (int i = 0; i < n; ++i) {
        const int i1 = (i + 1) % n;
        base.m_vTriangles.emplace_back(i, n + i, n + i1);
        base.m_vTriangles.emplace_back(i, n + i1, i1);
    }
    base.ComputeBoundingBox();
    base.ComputeTriangleNormals();
    base.DeleteMeshEdges();
    return 0;
}

// Where the filters removed border points, the wall's upper edge takes a short cut; this fills the
// gap between it and the real border. It must run directly after BuildWallBand, while base vertex
// i is still 3-D loop point i and the tags are still border positions.
int CORVACreateModel::CloseWallHoles(const CObjPtCloud& border, const CObjPtCloud& loop3D, CObjTriMesh& base)
{
    const int N = border.GetNumPoints();
    const int n = loop3D.GetNumPoints();
    if (N == 0 || n == 0)
        return 0;
    // Every 3-D loop point names a border position.
    for (const CORVAPt& p : loop3D.m_vPoints)
        if (p.tag < 0 || p.tag >= N)
            return 0;
    std::vector<int32_t> ring;
    InitIndexRing(ring, N);
    // Relinks the full border ring so that it steps only over the surviving points; a step longer
    // than 1 is then a gap.
    for (int k = 0; k < n; ++k) {
        const int a = loop3D.m_vPoints[k].tag, b = loop3D.m_vPoints[(k + 1) % n].tag;
        ring[2 * b] = a;
        ring[2 * a + 1] = b;
    }
    int current = loop3D.m_vPoints[0].tag;
    int hole = 0;
    for (int i = 0; i < n; ++i) {
        const int a = current;
        const int c = ring[2 * a + 1];
        if ((c + N - a) % N != 1) {
            // Unwraps the end of a gap that crosses the start of the border. With N = 10, a = 8
            // and c = 1, end is 11 and the polygon takes border points 8, 9, 0 and 1.
            const int end = a < c ? c : c + N;
            if (m_pMonitor)
                m_pMonitor->LogFormat("Hole %d: %d points, idx: %d...%d\n", hole, end - a + 1, a, c);
            CObjPtCloud polygon;
            for (int j = a; j <= end; ++j) {
                CORVAPt p = border.m_vPoints[j % N];
                // In the polygon a tag is a vertex index of base. The two ends reuse wall
                // vertices; the points between are added to base with their border position as
                // tag, so that they later merge with the mesh.
                if (j == a) {
                    p.tag = i;
                } else if (j == end) {
                    p.tag = (i + 1) % n;
                } else {
                    CORVAPt v = p;
                    v.tag = j % N;
                    p.tag = base.GetNumPoints();
                    base.AddVertex(v);
                }
                polygon.AddPoint(p);
            }
            CObjTriMesh patch;
            CORVAMWTriangulation triangulation;
            int result;
            {
                ScopedLoggingOff quiet(m_pMonitor);
                result = triangulation.TriangulateBorder(polygon, patch, HolePatchMode, nullptr);
            }
            // The patch is numbered on its own, so its corners are translated through the tags. A
            // gap that cannot be triangulated gets no triangles, and the next one is still
            // handled.
            if (result == 0)
                for (CORVAMeshTri t : patch.m_vTriangles) {
                    t.i0 = patch.m_vPoints[t.i0].tag;
                    t.i1 = patch.m_vPoints[t.i1].tag;
                    t.i2 = patch.m_vPoints[t.i2].tag;
                    base.m_vTriangles.push_back(t);
                }
            ++hole;
        }
        current = c;
    }
    return 0;
}

// Appends base to mesh and joins them along the border by vertex index instead of by position.
// With 100 vertices in mesh, tag 42 maps to vertex 42, while the first tag of -1 maps to the new
// vertex 100.
void CORVACreateModel::MergeBase(CObjTriMesh& base, int smooth, CObjTriMesh& mesh)
{
    const int oldCount = mesh.GetNumPoints();
    std::vector<int32_t> map(base.GetNumPoints());
    for (int v = 0; v < base.GetNumPoints(); ++v) {
        const CORVAPt& p = base.m_vPoints[v];
        // A tag that names no vertex of the mesh is taken as a new vertex.
        if (p.tag < 0 || p.tag >= oldCount) {
            map[v] = mesh.GetNumPoints();
            mesh.AddVertex(p);
        } else {
            map[v] = p.tag;
        }
    }
    for (CORVAMeshTri t : base.m_vTriangles) {
        t.i0 = map[t.i0];
        t.i1 = map[t.i1];
        t.i2 = map[t.i2];
        mesh.m_vTriangles.push_back(t);
    }
    mesh.DeleteMeshEdges();
    if (smooth != 1)
        return;
    mesh.EnsureMeshEdges();
    for (CORVAPt& p : mesh.m_vPoints)
        p.tag = 0;
    // Border vertices: both ends of every edge without a neighbour.
    std::vector<char> onBorder(mesh.GetNumPoints(), 0);
    {
        std::vector<std::pair<uint64_t, int>> edges;
        edges.reserve(3 * mesh.m_vTriangles.size());
        for (const CORVAMeshTri& t : mesh.m_vTriangles)
            for (int k = 0; k < 3; ++k) {
                const uint32_t u = static_cast<uint32_t>(t.Corner(k)), w = static_cast<uint32_t>(t.Corner((k + 1) % 3));
                // The smaller index goes into the upper 32 bits, so both directions of an edge
                // give one key: 7 to 3 and 3 to 7 are equal. After sorting, a key that occurs once
                // belongs to a border edge.
                edges.emplace_back((static_cast<uint64_t>(std::min(u, w)) << 32) | std::max(u, w), 0);
            }
        std::sort(edges.begin(), edges.end());
        for (size_t i = 0; i < edges.size();) {
            size_t j = i;
            while (j < edges.size() && edges[j].first == edges[i].first)
                ++j;
            if (j - i == 1) {
                onBorder[edges[i].first >> 32] = 1;
                onBorder[edges[i].first & 0xFFFFFFFFu] = 1;
            }
            i = j;
        }
    }
    std::vector<CORVAPt*> movable;
    // Only vertices added by this merge and off the border may move, so the stump's own surface
    // and the open lower rim keep their place. The list points into m_vPoints, which must not grow
    // before the smoothing is done.
    for (int v = oldCount; v < mesh.GetNumPoints(); ++v) {
        mesh.m_vPoints[v].tag = onBorder[v];
        if (!onBorder[v])
            movable.push_back(&mesh.m_vPoints[v]);
    }
    for (int v = 0; v < oldCount; ++v)
        mesh.m_vPoints[v].tag = onBorder[v];
    CORVASmoother smoother;
    smoother.SmoothMeshLaplacian(mesh, mesh, 3, &movable);
}

// The order is fixed by the tags: cut, extract the border, filter both loops, build the wall, fill
// its gaps, refine, merge. After -1 result may hold a partly finished mesh, which the caller has
// to discard.
int CORVACreateModel::UnifyStump(CObjTriMesh& stump, float level, int justClipping, CObjTriMesh& result)
{
    ScopedStopwatch total(m_pMonitor, "Stump total");
    ScopedStopwatch cutTime(m_pMonitor, "Stump cut");
    if (CutBelowLevel(stump, level, result) < 0)
        return -1;
    if (justClipping == 1)
        return 0;
    CORVACollapseEdge collapse;
    if (collapse.CollapseShortEdges(result, result, StumpCollapseLength, 1, 0) != 0)
        return -1;
    cutTime.Stop();
    ScopedStopwatch borderTime(m_pMonitor, "Stump border");
    CObjPtCloud border;
    CORVAMeshBoundaries boundaries;
    if (boundaries.GetLongestBoundary(result, border) < 0)
        return -1;
    for (CORVAPt& p : border.m_vPoints) {
        // The boundary tag packs triangle and corner as 3 * triangle + corner: 17 means corner 2
        // of triangle 5. It is replaced by the vertex index, which MergeBase needs at the end.
        const int t = p.tag / 3, c = p.tag % 3;
        if (p.tag < 0 || t >= result.GetNumTriangles())
            return -1;
        p.tag = result.m_vTriangles[t].Corner(c);
    }
    CObjPtCloud loop3D(border), projected;
    // The loops carry positions in border instead of vertex indices, because the filters and
    // CloseWallHoles detect gaps by position.
    for (int i = 0; i < loop3D.GetNumPoints(); ++i)
        loop3D.m_vPoints[i].tag = i;
    projected.m_vPoints = loop3D.m_vPoints;
    for (CORVAPt& p : projected.m_vPoints)
        p.z = level;
    ComputeBox(loop3D);
    ComputeBox(projected);
    borderTime.Stop();
    ScopedStopwatch filterTime(m_pMonitor, "Stump filters");
    // The return values are not needed: a filter that gives -1 has left both loops as they were,
    // and the work goes on with them.
    DeleteSteepAreas(loop3D, projected);
    RemoveConcavePoints(loop3D, projected);
    RemoveBorderLoops(loop3D, projected);
    filterTime.Stop();
    ScopedStopwatch wallTime(m_pMonitor, "Stump wall");
    CObjTriMesh base;
    BuildWallBand(loop3D, projected, base);
    CloseWallHoles(border, loop3D, base);
    // Now that the gaps are filled, border positions are exchanged for vertex indices of result,
    // the form MergeBase reads. Points of the projected loop keep -1.
    for (CORVAPt& p : base.m_vPoints)
        if (p.tag >= 0)
            p.tag = border.m_vPoints[p.tag].tag;
    CORVAPtCloudFunc func;
    const int baseCount = base.GetNumPoints();
    // The target edge length is the mean segment of the lower loop: 60 points on a length of 30
    // give 0.5.
    const float edge = func.GetPolylineLength(projected, true) / static_cast<float>(projected.GetNumPoints());
    CORVARefineMesh refine;
    refine.RefineToEdgeLength(base, base, edge, nullptr);
    // Vertices made by the refinement belong to no vertex of the stump; with -1 they are added as
    // new, whatever tag they were created with.
    for (int v = baseCount; v < base.GetNumPoints(); ++v)
        base.m_vPoints[v].tag = -1;
    wallTime.Stop();
    ScopedStopwatch mergeTime(m_pMonitor, "Stump merge");
    MergeBase(base, 1, result);
    result.ComputeBoundingBox();
    result.m_fAverageEdgeLength = -1.0f;
    result.m_fMinEdgeLength = -1.0f;
    result.EnsureMeshEdges();
    result.UpdateNormals(false);
    return 0;
}

// The level is common to all stumps: the lowest z of all lines less the distance from the dialog,
// so -2.5 and 1 give -3.5. A stump that fails is skipped and the others are still done.
void CORVACreateModel::UnifyStumpLevels(const std::vector<CORVAObject*>& stumps, const std::vector<CORVAObject*>& lines)
{
    bool haveLine = false;
    float zmin = 0.0f;
    for (CORVAObject* line : lines) {
        if (!line)
            continue;
        float x0, x1, y0, y1, z0, z1;
        line->ComputeBoundingBox();
        line->GetBoundingBox(x0, x1, y0, y1, z0, z1);
        zmin = haveLine ? std::min(zmin, z0) : z0;
        haveLine = true;
    }
    // Without a preparation line the level is not defined.
    if (!haveLine)
        return;
    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    CUnifyZLevelDlg dlg;
    dlg.Preset(KeepOldDataSetting(app));
    if (!dlg.DoModal())
        return;
    orvena::platform::WaitCursor wait;
    SetStatusText(app, "Unifying stumps...");
    const float level = zmin - dlg.m_fDistance;
    bool stepBegun = false;
    for (CORVAObject* object : stumps) {
        auto* stump = dynamic_cast<CObjTriMesh*>(object);
        if (!stump || !m_pDoc)
            continue;
        auto result = std::make_unique<CObjTriMesh>();
        if (UnifyStump(*stump, level, dlg.m_nJustClipping, *result) != 0)
            continue;
        // Begun with the first result: a run without one keeps the previous step.
        if (!stepBegun) {
            m_pDoc->BeginUndoStep("Unify Z-Level");
            stepBegun = true;
        }
        CObjTriMesh* added = result.release();
        m_pDoc->AddObject(stump, added, dlg.m_nKeepOldData);
        added->SetStatus("Z-Unified");
    }
    SetStatusText(app, "Ready");
}
