// The union of the rings, the re-meshing of the band around its seams, the
// stops and the torus that nothing builds.
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/CORVAMathCore.h"
#include "core/CORVAMonitor.h"
#include "mesh/repair/CORVAFillHole.h"
#include "mesh/resolution/CORVASmoother.h"
#include "mesh/resolution/CReduceSTLFunc.h"
#include "mesh/topology/CORVAMeshBoundaries.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/document/CORVADoc.h"
#include "objects/grids/CORVACloudGrid.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "platform/Services.h"
#include "pointcloud/CORVAEditFunc.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "tray/core/CCastRetentionArea.h"
#include "tray/core/CCastRetentionAreaTZ.h"
#include "tray/core/CORVAKerbixCore.h"
#include "volume/booleans/CORVABoole.h"

namespace {

constexpr const char* kStopsFailedText = "Unable to add stops to construction!";
constexpr const char* kOffsetName = "RetentionOffsetIP";
// Re-meshing of the seam band.
constexpr int kBandSmoothPasses = 10;
constexpr float kReduceTolerance = 0.005f;
constexpr float kReduceFeatureCosine = 0.0f;
constexpr float kReduceMinQuality = 0.05f;
constexpr int kReduceFixedBoundary = 1;
constexpr int kReducePasses = 50;
// Vertex and triangle tags of the band during ReduceIntersectionArea.
constexpr int32_t kOutsideBand = 0;
constexpr int32_t kFirstRing = 1;
constexpr int32_t kSecondRing = 2;
constexpr int32_t kDeleted = -1;

// Geometry only: the construction is a document object whose name, status
// and colours stay.
void ReplaceGeometry(CObjTriMesh& target, const CObjTriMesh& source)
{
    CObjTriMesh copy;
    copy = source;
    target.SwapGeometry(copy);
}

// collected ∪= next (next's geometry taken over while collected is empty).
// False when the union fails; collected is then unchanged.
bool UniteInto(CObjTriMesh& collected, CObjTriMesh& next)
{
    if (collected.GetNumTriangles() == 0) {
        collected.SwapGeometry(next);
        return true;
    }
    CObjTriMesh united;
    CORVABoole boole;
    if (boole.Unite(collected, next, united) != 0)
        return false;
    collected.SwapGeometry(united);
    return true;
}

}   // namespace

int CCastRetentionAreaTZ::UniteElements(CObjTriMesh& construction, std::vector<CObjTriMesh>& stops)
{
    construction.Clear();
    if (m_vElements.empty())
        return Success;
    ReplaceGeometry(construction, m_vElements[0]);
    CObjPtCloud seam;
    KerbixLogSwitch log(m_pMonitor);
    for (size_t i = 1; i < m_vElements.size(); ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "Adding element %d: ", static_cast<int>(i));
        log.Line(line);
        CObjTriMesh united;
        CORVABoole boole;
        if (boole.Unite(construction, m_vElements[i], united) != 0)
            return Failure;
        for (const CORVAPt& p : united.m_vPoints)
            if (p.tag >= 0)
                seam.AddPoint(p);
        construction.SwapGeometry(united);
    }
    log.Restore();
    construction.ComputeBoundingBox();
    MarkIntersectionPoints(construction, seam);
    if (!stops.empty() && AddStops(construction, stops) != Success)
        orvena::platform::Ui().Message(kStopsFailedText, orvena::platform::MsgButtons::Ok);
    construction.ComputeBoundingBox();
    construction.UpdateNormals(false);
    return Success;
}

void CCastRetentionAreaTZ::MarkIntersectionPoints(CObjTriMesh& construction, CObjPtCloud& seam)
{
    for (CORVAPt& p : construction.m_vPoints)
        p.tag = -1;
    CObjPtCloud vertices;
    CORVAEditFunc editFunc;
    editFunc.CopyMeshPointsToCloud(construction, vertices);
    if (vertices.GetNumPoints() > 0 && seam.GetNumPoints() > 0) {
        CORVACloudGrid* grid = vertices.GetCloudGrid(3.0f * vertices.GetAveragePointDistance());
        for (const CORVAPt& q : seam.m_vPoints) {
            const CORVAPt* nearest = grid ? grid->FindNearestPoint(q.x, q.y, q.z, SeamMatchDistance) : nullptr;
            if (nearest)
                construction.m_vPoints[static_cast<size_t>(nearest - vertices.m_vPoints.data())].tag = 1;
        }
    }
    ReduceIntersectionArea(construction);
}

int CCastRetentionAreaTZ::ReduceIntersectionArea(CObjTriMesh& construction)
{
    const int timer = m_pMonitor ? m_pMonitor->StartTimer() : -1;
    CObjTriMesh& c = construction;
    c.EnsureMeshEdges();
    for (CORVAMeshTri& t : c.m_vTriangles)
        t.tag = kOutsideBand;
    std::vector<CORVAMeshTri*> band;
    std::vector<CORVAMeshTri*> around;
    for (int v = 0; v < c.GetNumPoints(); ++v) {
        if (c.m_vPoints[static_cast<size_t>(v)].tag < 0)
            continue;
        c.GetMeshEdges()->GetVertexTriangles(v, around);
        for (CORVAMeshTri* t : around)
            if (t->tag == kOutsideBand) {
                t->tag = kFirstRing;
                band.push_back(t);
            }
    }
    const size_t firstRing = band.size();
    for (size_t i = 0; i < firstRing; ++i) {
        const CORVAMeshTri* seed = band[i];
        const int32_t corners[3] = {seed->i0, seed->i1, seed->i2};
        for (int32_t v : corners) {
            c.GetMeshEdges()->GetVertexTriangles(v, around);
            for (CORVAMeshTri* t : around)
                if (t->tag == kOutsideBand) {
                    t->tag = kSecondRing;
                    band.push_back(t);
                }
        }
    }
    // Without seam vertices there is no band to re-mesh.
    if (band.empty())
        return Failure;
    CObjTriMesh bandMesh;
    c.ExtractSubMesh(band, bandMesh);
    CORVAMeshFunc meshFunc;
    if (meshFunc.HasMultiEdges(bandMesh))
        return Failure;
    {
        // The band's border stays where it is, so that it still fits the hole.
        CORVAMeshBoundaries boundaries;
        CObjPtCloud borderCloud;
        std::vector<bool> onBorder;
        boundaries.GetBoundaryVertices(bandMesh, borderCloud, &onBorder);
        std::vector<CORVAPt*> movable;
        for (int v = 0; v < bandMesh.GetNumPoints(); ++v)
            if (v >= static_cast<int>(onBorder.size()) || !onBorder[static_cast<size_t>(v)])
                movable.push_back(&bandMesh.m_vPoints[static_cast<size_t>(v)]);
        CORVASmoother smoother;
        smoother.SmoothMeshOnSurface(bandMesh, bandMesh, kBandSmoothPasses, &movable);
    }
    CObjTriMesh reduced;
    {
        CReduceSTLFunc reducer;
        reducer.m_bShowProgress = false;
        const bool logging = m_pMonitor ? m_pMonitor->m_bLogging.load() : false;
        if (m_pMonitor)
            m_pMonitor->m_bLogging = false;
        const int result = reducer.ReduceMesh(bandMesh, reduced, kReduceTolerance, kReduceFeatureCosine,
                                              kReduceMinQuality, kReduceFixedBoundary, kReducePasses,
                                              c.GetAverageEdgeLength());
        if (m_pMonitor)
            m_pMonitor->m_bLogging = logging;
        if (result != 0)
            return Failure;
    }
    meshFunc.AlignNormals(reduced, reduced);
    // The band leaves the construction; its border vertices stay (tag 1).
    for (CORVAPt& p : c.m_vPoints)
        p.tag = 0;
    for (CORVAMeshTri& t : c.m_vTriangles)
        if (t.tag == kFirstRing || t.tag == kSecondRing) {
            c.m_vPoints[static_cast<size_t>(t.i0)].tag = 1;
            c.m_vPoints[static_cast<size_t>(t.i1)].tag = 1;
            c.m_vPoints[static_cast<size_t>(t.i2)].tag = 1;
            t.tag = kDeleted;
        }
    c.PurgeDeletedTriangles();
    const int32_t kept = c.GetNumPoints();
    CObjPtCloud border;
    for (int32_t v = 0; v < kept; ++v) {
        const CORVAPt& p = c.m_vPoints[static_cast<size_t>(v)];
        if (p.tag != 0) {
            CORVAPt copy = p;
            copy.tag = v;
            border.AddPoint(copy);
        }
    }
    border.ComputeBoundingBox();
    CORVACloudGrid* grid = border.GetNumPoints() > 0 ? border.GetCloudGrid(3.0f * border.GetAveragePointDistance())
                                                     : nullptr;
    reduced.ComputeMinEdgeLength();
    const float rho = 0.5f * reduced.GetMinEdgeLength();
    int32_t nextIndex = kept;
    for (CORVAPt& p : reduced.m_vPoints) {
        const CORVAPt* glued = grid ? grid->FindNearestPoint(p.x, p.y, p.z, rho) : nullptr;
        p.tag = glued ? glued->tag : nextIndex++;
    }
    for (const CORVAPt& p : reduced.m_vPoints)
        if (p.tag >= kept)
            c.m_vPoints.push_back(p);
    for (const CORVAMeshTri& t : reduced.m_vTriangles) {
        CORVAMeshTri glued = t;
        glued.i0 = reduced.m_vPoints[static_cast<size_t>(t.i0)].tag;
        glued.i1 = reduced.m_vPoints[static_cast<size_t>(t.i1)].tag;
        glued.i2 = reduced.m_vPoints[static_cast<size_t>(t.i2)].tag;
        c.m_vTriangles.push_back(glued);
    }
    c.ComputeBoundingBox();
    c.DeleteMeshEdges();
    c.DeleteMeshGrid();
    c.m_fAverageEdgeLength = -1.0f;
    c.m_fMinEdgeLength = -1.0f;
    {
        CORVAFillHole filler;
        const int holes = filler.FindHoles(c, -1.0f, 1);
        for (int i = 0; i < holes; ++i)
            filler.FillOneHole(i, 0, 1);
    }
    if (m_pMonitor) {
        char label[96];
        std::snprintf(label, sizeof label, "Reducing intersection area, %d->%d tris", bandMesh.GetNumTriangles(),
                      reduced.GetNumTriangles());
        m_pMonitor->StopTimer(timer, label);
    }
    return Success;
}

int CCastRetentionAreaTZ::AddStops(CObjTriMesh& construction, std::vector<CObjTriMesh>& stops)
{
    if (stops.empty())
        return Success;
    CCastRetentionArea retention;
    CObjTriMesh stopUnion;
    for (const CObjTriMesh& stop : stops) {
        CObjTriMesh tube;
        tube = stop;
        retention.CloseRingTube(tube);
        if (!UniteInto(stopUnion, tube))
            return Failure;
    }
    stopUnion.ComputeBoundingBox();
    stopUnion.UpdateNormals(false);
    CObjTriMesh withStops;
    {
        CORVABoole boole;
        if (boole.Unite(construction, stopUnion, withStops) != 0)
            return Failure;
    }
    // Stops that do not touch the construction fall away with the smaller parts.
    CObjTriMesh largest;
    CORVAMeshFunc meshFunc;
    if (meshFunc.RemoveOutlierParts(withStops, largest, -1) != 0)
        return Failure;
    construction.SwapGeometry(largest);
    construction.ComputeBoundingBox();
    MarkStopsCrossing(construction, stops);
    CObjTriMesh cut;
    for (const CObjTriMesh& stop : stops) {
        if (stop.m_nScanGridSize != 1)
            continue;
        CObjTriMesh tube;
        retention.BuildRingTube(stop, tube);
        if (!UniteInto(cut, tube))
            return Failure;
    }
    if (cut.GetNumTriangles() == 0)
        return Success;
    cut.ComputeBoundingBox();
    cut.UpdateNormals(false);
    auto* offset = m_pDoc ? dynamic_cast<CObjTriMesh*>(m_pDoc->GetObjects().FindByName(kOffsetName)) : nullptr;
    if (!offset)
        return Failure;
    CObjTriMesh difference;
    CORVABoole boole;
    if (boole.Subtract(*offset, cut, difference) != 0)
        return Failure;
    offset->SwapGeometry(difference);
    offset->ComputeBoundingBox();
    return Success;
}

void CCastRetentionAreaTZ::MarkStopsCrossing(CObjTriMesh& mesh, std::vector<CObjTriMesh>& stops)
{
    if (stops.empty())
        return;
    const int h = stops[0].GetNumPoints() / 2;
    mesh.ComputeBoundingBox();
    CORVAMeshGrid* grid = mesh.GetNumTriangles() > 0 ? mesh.GetMeshGrid(mesh.GetAverageEdgeLength()) : nullptr;
    for (CObjTriMesh& stop : stops) {
        stop.m_nScanGridSize = -1;
        if (!grid || h <= 0 || h >= stop.GetNumPoints())
            continue;
        const CORVAPt& top = stop.m_vPoints[0];
        const CORVAPt& bottom = stop.m_vPoints[static_cast<size_t>(h)];
        const float start[3] = {top.x, top.y, top.z};
        const float end[3] = {bottom.x, bottom.y, bottom.z};
        int triangle = -1;
        float crossing[3];
        if (grid->IntersectSegmentFirst(start, end, triangle, crossing, nullptr) == 0)
            stop.m_nScanGridSize = 1;
    }
}

void CCastRetentionAreaTZ::BuildTorus(float a, float b)
{
    m_WorkMesh.Clear();
    const int count = m_CircleProfile.GetNumPoints();
    const int K = m_EllipseProfile.GetNumPoints();
    if (count == 0 || K == 0)
        return;
    CObjPtCloud profile;
    profile = m_EllipseProfile;
    for (CORVAPt& q : profile.m_vPoints) {
        q.x *= a;
        q.y *= a;
    }
    // The centre line carries the world z axis as its normal.
    CObjPtCloud centre;
    const float up[3] = {0.0f, 0.0f, 1.0f};
    for (const CORVAPt& q : m_CircleProfile.m_vPoints) {
        const float p[3] = {q.x * (a + b), q.y * (a + b), q.z * (a + b) + a / 4.0f};
        centre.AddPoint(CORVAPt::At(p, 0, up));
    }
    SweepProfile(centre, profile, m_WorkMesh);
    JoinRings(m_WorkMesh, count, K);
}
