// Removal of concave areas: selected regions of a mesh are cut out, each is
// closed morphologically (offset outwards twice, then back) and the cover is
// stitched into the hole the region left and faired along the seam.

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "mesh/repair/CORVAFillHole.h"
#include "mesh/repair/CORVAStitchMeshes.h"
#include "mesh/resolution/CORVASmoother.h"
#include "mesh/topology/CORVAMeshBoundaries.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "mesh/topology/MeshAdjacency.h"
#include "mesh/topology/RegionOffset.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/ObjectCommand.h"
#include "objects/grids/CORVACloudGrid.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "platform/Services.h"
#include "platform/StandardDialogs.h"

namespace {

// Cover vertices this near (mm) to the mesh's border are cut off before the
// stitch; after it, band and cover vertices this near to the cover's border
// and all vertices this near to the mesh's border are faired.
constexpr float CoverCutRadius = 4.0f;
// Applies only to vertices that the stitch added, since the call using it passes the old vertex
// count as the lowest index allowed.
constexpr float CoverFairRadius = 1.0f;
constexpr float BorderFairRadius = 0.5f;
// Offsets of the closing (mm) and the cell size of the two growing ones in
// average edge lengths.
constexpr float GrowOffset = 3.0f;
// Must stay minus twice GrowOffset, so that the three offsets cancel (3 + 3 - 6 = 0) and the
// closed patch comes back to the level of the original surface. Change both constants together.
constexpr float ShrinkOffset = -6.0f;
constexpr float CoarseCells = 3.0f;
// Smallest distance (mm) at which a region's border matches a border of the rest.
constexpr float MinBorderMatch = 0.005f;
// Selection-mesh triangles pick the mesh triangle within this distance (mm).
constexpr float SelectionReach = 0.1f;
// One pass carries a weight across one edge, so five passes blend values up to five edges apart.
constexpr int WeightSmoothingPasses = 5;

// Cell size of a point grid over a polyline or cloud: three average point distances.
CORVACloudGrid* GridOverCloud(CObjPtCloud& cloud)
{
    // The bounding box is computed before the grid is built, here as for the other grids in this
    // code. The result can be null and callers test for that. With an average point distance of
    // 0.5 the cells are 1.5 wide.
    cloud.ComputeBoundingBox();
    return cloud.BuildCloudGrid(3.0f * cloud.GetAveragePointDistance());
}

// The scale runs from 0 to 1000. A null app falls back to the current application, so callers can
// pass m_pApp unchecked.
void SetProgress(CORVAApp* app, int permille) { (app ? app : CORVAApp::GetCurrent())->SetProgress(permille); }

// Pointers to the triangles whose bit equals `inRegion`.
std::vector<CORVAMeshTri*> TrianglesWhere(CObjTriMesh& mesh, const std::vector<bool>& region, bool inRegion)
{
    // The pointers refer into mesh.m_vTriangles and hold only until that vector grows or is
    // rebuilt. The region needs one bit for each triangle of the mesh.
    std::vector<CORVAMeshTri*> out;
    for (size_t t = 0; t < mesh.m_vTriangles.size(); ++t)
        if (region[t] == inRegion)
            out.push_back(&mesh.m_vTriangles[t]);
    return out;
}

// Saves the tags that ExtractSubMesh leaves on a sub-mesh, which SplitRegionParts reads as
// triangle indices into the source mesh.
std::vector<int32_t> TriangleTags(const CObjTriMesh& mesh)
{
    std::vector<int32_t> tags;
    tags.reserve(mesh.m_vTriangles.size());
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        tags.push_back(t.tag);
    return tags;
}

void DeleteMeshes(std::vector<CObjTriMesh*>& meshes)
{
    for (CObjTriMesh* m : meshes)
        delete m;
    meshes.clear();
}

void DeleteClouds(std::vector<CObjPtCloud*>& clouds)
{
    for (CObjPtCloud* c : clouds)
        delete c;
    clouds.clear();
}

}   // namespace

// Works on one bit per triangle of the mesh: the selection sets bits, then border contact,
// connectivity and size correct them, and the final bits decide what goes into rest. The regions
// are appended as heap meshes that the caller must delete. Returns the number of regions kept, or
// -1 when there is none, so a result that is not negative is at least 1.
int CORVAMeshFunc::SplitRegionParts(CObjTriMesh& mesh, const std::vector<CORVAMeshTri*>& selection, CObjTriMesh& rest,
                                    std::vector<CObjTriMesh*>& regions)
{
    const size_t triangleCount = mesh.m_vTriangles.size();
    std::vector<bool> region(triangleCount, false);
    for (const CORVAMeshTri* tri : selection) {
        // Pointers that do not belong to this mesh give a negative index and are skipped. A
        // triangle selected twice sets the same bit again, so duplicates do no harm.
        const int t = orvena::mesh::TriangleIndexOf(mesh, tri);
        if (t >= 0)
            region[static_cast<size_t>(t)] = true;
    }

    std::vector<bool> borderVertex;
    {
        CObjPtCloud borderPoints;
        CORVAMeshBoundaries boundaries;
        boundaries.m_pMonitor = m_pMonitor;
        ScopedLoggingOff quiet(m_pMonitor);
        if (boundaries.GetBoundaryVertices(mesh, borderPoints, &borderVertex) < 0)
            return -1;
    }
    int atBorder = 0;
    for (size_t t = 0; t < triangleCount; ++t) {
        if (!region[t])
            continue;
        const CORVAMeshTri& tri = mesh.m_vTriangles[t];
        // One corner on the mesh's open border is enough to drop a triangle. A region reaching
        // that border would have a stretch of outline with no remaining mesh on its other side to
        // stitch to.
        if (borderVertex[static_cast<size_t>(tri.i0)] || borderVertex[static_cast<size_t>(tri.i1)] ||
            borderVertex[static_cast<size_t>(tri.i2)]) {
            region[t] = false;
            ++atBorder;
        }
    }
    if (m_pMonitor)
        m_pMonitor->LogFormat("Deleted %d tris at border\n", atBorder);

    // Every outside part but the largest joins the region: islands of
    // unselected triangles inside a selection are closed with it.
    mesh.ExtractSubMesh(TrianglesWhere(mesh, region, false), rest);
    // Taken before the split, because the parts' tags index rest and not the mesh. Getting back to
    // a mesh triangle takes two steps: a part triangle with tag 7 is rest triangle 7, and
    // restSources[7] = 42 names mesh triangle 42.
    const std::vector<int32_t> restSources = TriangleTags(rest);
    std::vector<CObjTriMesh*> outsideParts;
    {
        ScopedLoggingOff quiet(m_pMonitor);
        GetConnectedParts(rest, outsideParts);
    }
    if (m_pMonitor)
        m_pMonitor->LogFormat("Splitted non-region tris in %d parts\n", static_cast<int>(outsideParts.size()));
    // No outside part means that the selection covers the whole mesh, which leaves nothing to
    // stitch a cover into.
    if (outsideParts.empty()) {
        SetProgress(m_pApp, 0);
        return -1;
    }
    size_t largest = 0;
    // The strict comparison keeps the first of several parts of equal size.
    for (size_t k = 1; k < outsideParts.size(); ++k)
        if (outsideParts[k]->GetNumTriangles() > outsideParts[largest]->GetNumTriangles())
            largest = k;
    // The bits are rebuilt from scratch: everything is region except the triangles of the largest
    // outside part, which are cleared through the two-step index.
    std::fill(region.begin(), region.end(), true);
    for (const CORVAMeshTri& t : outsideParts[largest]->m_vTriangles)
        region[static_cast<size_t>(restSources[static_cast<size_t>(t.tag)])] = false;
    DeleteMeshes(outsideParts);

    CObjTriMesh regionMesh;
    mesh.ExtractSubMesh(TrianglesWhere(mesh, region, true), regionMesh);
    // The same two-step mapping as for rest, now from a region part through regionMesh back to the
    // mesh.
    const std::vector<int32_t> regionSources = TriangleTags(regionMesh);
    std::vector<CObjTriMesh*> parts;
    {
        ScopedLoggingOff quiet(m_pMonitor);
        GetConnectedParts(regionMesh, parts);
    }
    const int partCount = static_cast<int>(parts.size());
    int kept = 0;
    for (int k = 0; k < partCount; ++k) {
        CObjTriMesh* part = parts[static_cast<size_t>(k)];
        if (m_pMonitor)
            m_pMonitor->LogFormat("Region %d/%d: %d tris\n", k + 1, partCount, part->GetNumTriangles());
        // A part that is too small goes back to the rest by clearing its bits, so its triangles
        // reappear unchanged in the result. It is deleted here because it never enters regions,
        // whose meshes the caller frees.
        if (part->GetNumTriangles() < MinRegionTriangles) {
            for (const CORVAMeshTri& t : part->m_vTriangles)
                region[static_cast<size_t>(regionSources[static_cast<size_t>(t.tag)])] = false;
            delete part;
            if (m_pMonitor)
                m_pMonitor->LogFormat("Region %d deleted\n", k + 1);
            continue;
        }
        regions.push_back(part);
        ++kept;
    }
    // Until now rest held the outside triangles as a working copy. It is extracted again because
    // islands have left it and small parts have returned to it.
    rest.Clear();
    mesh.ExtractSubMesh(TrianglesWhere(mesh, region, false), rest);
    return kept > 0 ? kept : -1;
}

// Moves every vertex by the same signed offset through OffsetRegionSurface and then reduces the
// new surface to a single border, which the stitch needs. The patch and out must be different
// meshes, since out is cleared before the patch is read. Returns 0 on success and -1 for bad
// corners, a failed offset or a surface without a border.
int CORVAMeshFunc::OffsetRegionPatch(CObjTriMesh& patch, const CObjPtCloud* /*border*/, float resolution, float offset,
                                     CObjTriMesh& out)
{
    if (!orvena::mesh::HasValidCorners(patch))
        return -1;
    const std::vector<float> offsets(patch.m_vPoints.size(), offset);
    out.Clear();
    const int slot = m_pMonitor ? m_pMonitor->StartTimer() : -1;
    int result = 0;
    {
        // The inner braces end the muting before the messages that follow, so only the called step
        // is silent.
        ScopedLoggingOff quiet(m_pMonitor);
        result = orvena::mesh::OffsetRegionSurface(patch, out, resolution, offsets);
    }
    if (result != 0) {
        if (m_pMonitor)
            m_pMonitor->LogFormat("Offset with %f failed!\n", static_cast<double>(offset));
        return -1;
    }
    const double seconds = m_pMonitor ? m_pMonitor->GetElapsedTime(slot) : 0.0;
    if (m_pMonitor)
        m_pMonitor->LogFormat("Offset = %f, res = %f, %d tris: %.2f sec\n", static_cast<double>(offset),
                              static_cast<double>(resolution), out.GetNumTriangles(), seconds);

    CORVAFillHole filler;
    filler.m_pMonitor = m_pMonitor;
    int borders = 0;
    {
        ScopedLoggingOff quiet(m_pMonitor);
        borders = filler.FindSortedHoles(out, -1.0f, CORVAFillHole::KindArea);
    }
    if (m_pMonitor)
        m_pMonitor->LogFormat("Offset patch: %d border(s)\n", borders);
    // A surface without any border is closed and has no curve that could be joined to the mesh.
    if (borders <= 0)
        return -1;
    // The largest hole is taken as the patch's outer border and stays open; the others are filled.
    // With sizes 12, 80 and 9, holes 0 and 2 are filled and hole 1 remains. The patches only
    // become part of the mesh with MergeAllPatches, after the loop, so the hole indices are used
    // while the list is still as it was found.
    if (borders > 1) {
        int largest = 0;
        for (int i = 1; i < borders; ++i)
            if (filler.GetHoleSize(i) > filler.GetHoleSize(largest))
                largest = i;
        ScopedLoggingOff quiet(m_pMonitor);
        for (int i = 0; i < borders; ++i)
            if (i != largest)
                filler.FillOneHole(i, 0, 0);
        filler.MergeAllPatches();
    }
    return 0;
}

// Trims the cover back from the mesh's border, joins the two border curves with a band of
// triangles and fairs the vertices around both seams. The cover is changed along the way, so
// callers must not count on its contents afterwards. The fairing comes after the join, so a -1
// from there leaves the mesh with the cover already in it.
int CORVAMeshFunc::StitchPatchIntoMesh(CObjTriMesh& mesh, CObjPtCloud& border, CObjTriMesh& cover)
{
    if (!orvena::mesh::HasValidCorners(mesh) || !orvena::mesh::HasValidCorners(cover))
        return -1;
    const int slot = m_pMonitor ? m_pMonitor->StartTimer() : -1;
    // Must be read before the stitch: afterwards it separates the mesh's own vertices from the
    // indices that the stitch appended.
    const int oldVertices = mesh.GetNumPoints();

    {
        CObjPtCloud coverPoints;
        cover.CopyVerticesToCloud(coverPoints);
        // The tags serve as marks in the loops below, so they are reset first. Point i of the
        // cloud stands for vertex i of the cover, which lets the triangle loop look marks up by
        // corner index.
        for (CORVAPt& p : coverPoints.m_vPoints)
            p.tag = 0;
        CORVACloudGrid* grid = GridOverCloud(coverPoints);
        std::vector<CORVAPt*> near;
        for (const CORVAPt& b : border.m_vPoints) {
            near.clear();
            if (grid)
                grid->GetPointsInRadius(b.x, b.y, b.z, near, CoverCutRadius);
            for (CORVAPt* p : near)
                p->tag = 1;
        }
        for (CORVAMeshTri& t : cover.m_vTriangles) {
            const auto marked = [&](int32_t v) { return coverPoints.m_vPoints[static_cast<size_t>(v)].tag == 1; };
            // One marked corner removes the whole triangle, so the cover's new border keeps clear
            // of the mesh's border and leaves a gap for the connecting band.
            t.tag = marked(t.i0) || marked(t.i1) || marked(t.i2) ? -1 : 0;
        }
        cover.PurgeDeletedTriangles();
    }

    {
        ScopedLoggingOff quiet(m_pMonitor);
        if (RemoveOutlierParts(cover, cover, -1) != 0 || InvertOrientation(cover) != 0)
            return -1;
    }
    // Taken only after trimming and outlier removal, because both change where the cover's border
    // runs.
    CObjPtCloud coverBorder;
    {
        CORVAMeshBoundaries boundaries;
        boundaries.m_pMonitor = m_pMonitor;
        ScopedLoggingOff quiet(m_pMonitor);
        if (boundaries.GetLongestPartBoundary(cover, coverBorder) != 0)
            return -1;
    }
    {
        CORVAStitchMeshes stitcher;
        stitcher.m_pMonitor = m_pMonitor;
        ScopedLoggingOff quiet(m_pMonitor);
        if (stitcher.ConnectBorderCurves(cover, mesh, coverBorder, border, false) != 0)
            return -1;
    }
    if (m_pMonitor)
        m_pMonitor->LogFormat("Stitched %d tris, result: %d tris\n", cover.GetNumTriangles(), mesh.GetNumTriangles());

    // Tags: -1 fixed (a corner of a triangle at the result's border), 1 chosen.
    CObjPtCloud points;
    mesh.CopyVerticesToCloud(points);
    for (CORVAPt& p : points.m_vPoints)
        p.tag = 0;
    {
        std::vector<bool> borderVertex;
        CObjPtCloud borderPoints;
        CORVAMeshBoundaries boundaries;
        ScopedLoggingOff quiet(m_pMonitor);
        boundaries.GetBoundaryVertices(mesh, borderPoints, &borderVertex);
        mesh.EnsureMeshEdges();
        const CORVAMeshEdges* edges = mesh.GetMeshEdges();
        std::vector<CORVAMeshTri*> around;
        // All corners of every triangle around a border vertex are fixed, not just the border
        // vertex itself, so the fairing leaves the first row of triangles at the open border in
        // place.
        for (size_t v = 0; v < borderVertex.size(); ++v) {
            if (!borderVertex[v])
                continue;
            around.clear();
            edges->GetVertexTriangles(static_cast<int>(v), around);
            for (const CORVAMeshTri* t : around)
                for (int k = 0; k < 3; ++k)
                    points.m_vPoints[static_cast<size_t>(t->Corner(k))].tag = -1;
        }
    }
    std::vector<int32_t> chosen;
    CORVACloudGrid* grid = GridOverCloud(points);
    std::vector<CORVAPt*> near;
    // Collects the vertices within the radius of any point of a curve. A tag other than 0 rejects
    // both fixed vertices and those already chosen, so an index enters the list once even where
    // the two calls overlap.
    const auto choose = [&](const CObjPtCloud& around, float radius, int firstIndex) {
        for (const CORVAPt& c : around.m_vPoints) {
            near.clear();
            if (grid)
                grid->GetPointsInRadius(c.x, c.y, c.z, near, radius);
            for (CORVAPt* p : near) {
                // The grid hands back pointers into points.m_vPoints, so the difference to its
                // start is the vertex index. The vector must not grow while the grid is in use.
                const int index = static_cast<int>(p - points.m_vPoints.data());
                if (p->tag != 0 || index < firstIndex)
                    continue;
                p->tag = 1;
                chosen.push_back(index);
            }
        }
    };
    choose(coverBorder, CoverFairRadius, oldVertices);
    choose(border, BorderFairRadius, 0);

    CORVASmoother smoother;
    smoother.m_pMonitor = m_pMonitor;
    int faired = 0;
    {
        ScopedLoggingOff quiet(m_pMonitor);
        faired = smoother.FairVertices(mesh, chosen, 1.0f);
    }
    if (faired != 0)
        return -1;
    const double seconds = m_pMonitor ? m_pMonitor->GetElapsedTime(slot) : 0.0;
    if (m_pMonitor)
        m_pMonitor->LogFormat("Faired %d pts, stitching total: %.2f sec\n", static_cast<int>(chosen.size()), seconds);
    return 0;
}

// Returns the first cloud in list order with at least one point within the radius of the mesh's
// longest border, which need not be the nearest cloud. Null entries are skipped. The pointer is
// one of the caller's own, and null means no match or no usable border.
CObjPtCloud* CORVAMeshFunc::FindCloudNearMeshBoundary(const std::vector<CObjPtCloud*>& clouds, float radius,
                                                      CObjTriMesh& mesh)
{
    CObjPtCloud loop;
    {
        CORVAMeshBoundaries boundaries;
        boundaries.m_pMonitor = m_pMonitor;
        ScopedLoggingOff quiet(m_pMonitor);
        if (boundaries.GetLongestPartBoundary(mesh, loop) != 0)
            return nullptr;
    }
    const CORVACloudGrid* grid = GridOverCloud(loop);
    if (!grid)
        return nullptr;
    for (CObjPtCloud* cloud : clouds) {
        if (!cloud)
            continue;
        for (const CORVAPt& p : cloud->m_vPoints)
            if (grid->FindNearestPoint(p.x, p.y, p.z, radius))
                return cloud;
    }
    return nullptr;
}

// On entry values[0] carries the scale and the other entries serve as defaults. Weights are 0 on
// the cloud and rise to the scale at the radius; vertices farther away keep the value they came
// with. The call does nothing unless there is exactly one value per vertex.
void CORVAMeshFunc::ComputeSmoothPatchWeights(CObjTriMesh& mesh, CObjPtCloud& cloud, float radius,
                                              std::vector<float>& values)
{
    if (values.empty() || values.size() != mesh.m_vPoints.size() || !orvena::mesh::HasValidCorners(mesh))
        return;
    const int slot = m_pMonitor ? m_pMonitor->StartTimer() : -1;
    // Read before the loop, which may overwrite values[0] at its first vertex.
    const float scale = values[0];
    cloud.ComputeBoundingBox();
    const CORVACloudGrid* grid = cloud.BuildCloudGrid(radius);
    const size_t n = mesh.m_vPoints.size();
    for (size_t i = 0; grid && i < n; ++i) {
        const CORVAPt& v = mesh.m_vPoints[i];
        const CORVAPt* nearest = grid->FindNearestPoint(v.x, v.y, v.z, radius);
        if (!nearest)
            continue;
        const float dx = nearest->x - v.x, dy = nearest->y - v.y, dz = nearest->z - v.z;
        const float f = std::sqrt(dx * dx + dy * dy + dz * dz) / radius;
        // The cubic 3f² - 2f³ has zero slope at both ends, so the weights leave 0 and reach the
        // scale without a kink. At half the radius f = 0.5 gives 0.75 - 0.25 = 0.5, which with a
        // scale of 2 is a weight of 1.
        values[i] = (3.0f * f * f - 2.0f * f * f * f) * scale;
    }
    const double seconds = m_pMonitor ? m_pMonitor->GetElapsedTime(slot) : 0.0;
    if (m_pMonitor)
        m_pMonitor->LogFormat("Nb of %d patch points with rad = %f, g = %f: %f sec\n", static_cast<int>(n),
                              static_cast<double>(radius), static_cast<double>(radius), seconds);

    mesh.EnsureMeshEdges();
    CORVAMeshEdges* edges = mesh.GetMeshEdges();
    if (!edges)
        return;
    std::vector<float> previous;
    std::vector<CORVAPt*> ring;
    for (int pass = 0; pass < WeightSmoothingPasses; ++pass) {
        // Each pass reads from a copy, so the outcome does not depend on the order of the
        // vertices.
        previous = values;
        for (size_t i = 0; i < n; ++i) {
            ring.clear();
            edges->GetNeighbourVertices(static_cast<int>(i), ring);
            float sum = previous[i];
            for (const CORVAPt* p : ring)
                sum += previous[static_cast<size_t>(p - mesh.m_vPoints.data())];
            // The mean includes the vertex itself, so a vertex without neighbours divides by 1 and
            // keeps its value. A 0 among six neighbours of 1 becomes 6/7, about 0.86.
            values[i] = sum / static_cast<float>(ring.size() + 1);
        }
    }
}

// Splits the mesh into the rest, which becomes the result, and the regions, then closes each
// region and stitches it back into the result in turn. The first failing region ends the whole
// call with -1, and the result may then already hold covers of earlier regions, so use it only
// when 0 is returned.
int CORVAMeshFunc::RemoveConcaveAreas(CObjTriMesh& mesh, const std::vector<CORVAMeshTri*>& selection,
                                      CObjTriMesh& result)
{
    if (!orvena::mesh::HasValidCorners(mesh))
        return -1;
    ScopedStopwatch stopwatch(m_pMonitor, "CWL");
    const float fine = mesh.GetAverageEdgeLength();
    const float coarse = CoarseCells * fine;
    SetProgress(m_pApp, 50);

    std::vector<CObjTriMesh*> regions;
    std::vector<CObjPtCloud*> borders;
    // Every return after this point goes through here, because regions and borders hold raw
    // pointers that are owned by this call.
    const auto finish = [&](int code) {
        DeleteMeshes(regions);
        DeleteClouds(borders);
        SetProgress(m_pApp, 0);
        return code;
    };
    const int regionCount = SplitRegionParts(mesh, selection, result, regions);
    if (regionCount < 0)
        return finish(-1);
    {
        CORVAMeshBoundaries boundaries;
        boundaries.m_pMonitor = m_pMonitor;
        ScopedLoggingOff quiet(m_pMonitor);
        boundaries.GetPartBoundaries(result, borders);
    }
    result.ComputeMinEdgeLength();
    // Half the shortest edge keeps a match from reaching over to a neighbouring vertex, and the
    // lower limit leaves room for rounding on very fine meshes. A shortest edge of 0.2 gives 0.1;
    // one of 0.004 gives 0.005 instead of 0.002.
    const float match = std::max(0.5f * result.GetMinEdgeLength(), MinBorderMatch);
    // Spreads four reports per region from 100 up to at most 999. One region gives a step of 299
    // and the reports 100, 399, 698 and 997; two regions give a step of 128 and end at 996. The
    // divisor is at least 3, as regionCount is at least 1 here.
    const int step = 899 / (4 * regionCount - 1);
    int position = 100;

    CObjTriMesh scratch;
    for (CObjTriMesh* region : regions) {
        // The outline has to be taken before the offsets, since the second one overwrites the
        // region mesh.
        CObjPtCloud regionBorder;
        {
            CORVAMeshBoundaries boundaries;
            boundaries.m_pMonitor = m_pMonitor;
            ScopedLoggingOff quiet(m_pMonitor);
            if (boundaries.GetLongestPartBoundary(*region, regionBorder) != 0) {
                SetProgress(m_pApp, 1000);
                return finish(-1);
            }
        }
        const CORVACloudGrid* grid = GridOverCloud(regionBorder);
        CObjPtCloud* seam = nullptr;
        // One matching point is enough to choose the border: region and rest were cut from the
        // same mesh, so their outlines meet along the cut.
        for (CObjPtCloud* border : borders) {
            for (const CORVAPt& p : border->m_vPoints)
                if (grid && grid->FindNearestPoint(p.x, p.y, p.z, match)) {
                    seam = border;
                    break;
                }
            if (seam)
                break;
        }
        if (!seam) {
            SetProgress(m_pApp, 1000);
            return finish(-1);
        }
        SetProgress(m_pApp, position);
        // The patch moves back and forth between two meshes, region to scratch, scratch to region
        // and region to scratch, so input and output always differ and the closed cover ends up in
        // scratch. Both growing steps use the coarse cells, and only the final shrinking step uses
        // the fine ones.
        bool done = OffsetRegionPatch(*region, nullptr, coarse, GrowOffset, scratch) == 0;
        if (done) {
            SetProgress(m_pApp, position + step);
            done = OffsetRegionPatch(scratch, nullptr, coarse, GrowOffset, *region) == 0;
        }
        if (done) {
            SetProgress(m_pApp, position + 2 * step);
            done = OffsetRegionPatch(*region, nullptr, fine, ShrinkOffset, scratch) == 0;
        }
        if (done) {
            SetProgress(m_pApp, position + 3 * step);
            // Advanced once all three offsets have succeeded, so the next region's reports start
            // four steps further on.
            position += 4 * step;
            done = StitchPatchIntoMesh(result, *seam, scratch) == 0;
        }
        if (!done) {
            SetProgress(m_pApp, 1000);
            return finish(-1);
        }
    }
    SetProgress(m_pApp, 1000);
    result.ComputeBoundingBox();
    return finish(0);
}

// Turns the selection mesh into triangles of the mesh by looking up the one nearest to each
// centroid. Centroids farther away than the reach select nothing, and several may pick the same
// triangle, which the region bits absorb.
int CORVAMeshFunc::RemoveConcaveAreasBySelectionMesh(CObjTriMesh& mesh, CObjTriMesh& selectionMesh, CObjTriMesh& result)
{
    if (!orvena::mesh::HasValidCorners(mesh) || !orvena::mesh::HasValidCorners(selectionMesh))
        return -1;
    mesh.ComputeBoundingBox();
    const CORVAMeshGrid* grid = mesh.BuildMeshGrid(3.0f * mesh.GetAverageEdgeLength());
    std::vector<CORVAMeshTri*> selection;
    for (size_t t = 0; grid && t < selectionMesh.m_vTriangles.size(); ++t) {
        float centroid[3];
        selectionMesh.GetTriangleCenter(static_cast<int>(t), centroid);
        float s = 0.0f, u = 0.0f, distance = 0.0f;
        int location = 0;
        if (CORVAMeshTri* tri = grid->FindNearestTriangle(centroid, SelectionReach, s, u, distance, location, false))
            selection.push_back(tri);
    }
    return RemoveConcaveAreas(mesh, selection, result);
}

// Objects of another type, or null ones, end the command silently, and so does a declined dialog,
// before the undo step is opened.
void CORVAMeshFunc::RemoveConcaveAreasCommand(CORVAObject* meshObject, CORVAObject* selectionObject)
{
    auto* mesh = dynamic_cast<CObjTriMesh*>(meshObject);
    auto* selectionMesh = dynamic_cast<CObjTriMesh*>(selectionObject);
    if (!mesh || !selectionMesh)
        return;
    orvena::platform::KeepOldDataRequest request{"Remove Concave Areas", 1};
    if (!orvena::platform::AskKeepOldData(request))
        return;
    CORVADoc* doc = m_pDoc;
    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    if (doc)
        doc->BeginUndoStep("Remove Concave Areas");
    app->SetStatusText("Removing concave areas...", 0);
    orvena::platform::WaitCursor wait;
    // Held by a unique_ptr so that the mesh is freed on failure or when there is no document;
    // ownership is released only right before the mesh is added.
    auto result = std::make_unique<CObjTriMesh>();
    const int code = RemoveConcaveAreasBySelectionMesh(*mesh, *selectionMesh, *result);
    app->SetStatusText("Ready", 0);
    if (code != 0) {
        orvena::platform::Ui().Message(RemoveConcaveAreasFailedMessage);
        return;
    }
    if (!doc)
        return;
    CORVAObject* added = result.release();
    doc->AddObject(mesh, added, 1);
    added->SetStatus("Created");
    // When the old data is not kept, both the mesh and the selection mesh leave the document, but
    // through the undo step, so they can be brought back.
    if (request.keepOldData == 0) {
        orvena::document::TakeOutIntoUndo(*doc, mesh);
        orvena::document::TakeOutIntoUndo(*doc, selectionMesh);
    }
    doc->UpdateAllViews(1);
}
