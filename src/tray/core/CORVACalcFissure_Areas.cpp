// Fissure areas of a tooth mesh: the occlusal surface, the strips within a
// radius of its fissures with their borders, the visible-part variant and
// the "Calculate Fissure Areas" command body.

#include <cstdint>
#include <memory>
#include <string>

#include "core/CORVAString.h"
#include "mesh/repair/CORVAFillHole.h"
#include "mesh/resolution/CORVASmoother.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/ObjectCommand.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "platform/Services.h"
#include "platform/StandardDialogs.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "tray/core/CORVACalcFissure.h"
#include "tray/core/CORVAUndercuts.h"

namespace {

// A triangle at exactly 0.5 passes. The test reads the stored face normals, so it holds only as a
// 60° limit while these have unit length.
constexpr float SteepNormalZ = 0.5f;   // cos 60°
// Multiplied by the mesh's average edge length to give the grid request: an average edge of 0.2 mm
// asks for 0.6 mm.
constexpr float GridEdgeFactor = 3.0f;
constexpr float VisibleHoleArea = 10.0f;
constexpr float VisibleMinLoop = 0.5f;
constexpr float VisibleSpacing = 0.2f;
// Passed along with the spacing, because a 0.5 mm loop has room for only two or three points at
// 0.2 mm.
constexpr int VisibleMinPoints = 10;

constexpr uint32_t AreaFissureColour = 0xFF0000;
constexpr uint32_t AreaColour = 0x00FF00;
constexpr uint32_t BorderColour = 0x0000FF;
constexpr uint8_t DrawClosed = 2;
constexpr uint8_t DrawSpheres = 4;

// For lists that still own their clouds. Clearing afterwards leaves no dangling pointers, so a
// second call does nothing.
void DeleteAll(std::vector<CObjPtCloud*>& clouds)
{
    for (CObjPtCloud* c : clouds)
        delete c;
    clouds.clear();
}

// Hands the fissures to `out`, or deletes them without one.
void HandOver(std::vector<CObjPtCloud*>& fissures, std::vector<CObjPtCloud*>* out)
{
    // The pointers are appended, not the clouds copied, so entries the caller already had stay in
    // front. Clearing the local list below leaves each cloud with a single owner.
    if (out != nullptr)
        out->insert(out->end(), fissures.begin(), fissures.end());
    else
        for (CObjPtCloud* f : fissures)
            delete f;
    fissures.clear();
}

// Deletes what HandOver put into `out` from position `from` on.
void TakeBack(std::vector<CObjPtCloud*>* out, size_t from)
{
    if (out == nullptr)
        return;
    // Entries before `from` belong to the caller from earlier calls and must survive a failed one.
    for (size_t i = from; i < out->size(); ++i)
        delete (*out)[i];
    out->resize(from);
}

}   // namespace

// Collects the steep or undercut triangles, joins them into connected patches and takes out the
// large patches only, so that small steep spots, such as fissure walls, do not tear holes into the
// surface. Triangle tags serve in turn as source index, part number and deletion mark, so the
// order of the steps matters.
void CORVACalcFissure::ExtractOcclusalSurface(CObjTriMesh& mesh, CObjTriMesh& output)
{
    const float up[3] = {0.0f, 0.0f, 1.0f};
    std::vector<float> classes;
    CORVAUndercuts().ComputeUndercutPercentage(mesh, up, classes);
    // Classes are looked up per vertex. A vertex without an entry counts as free of undercut; a
    // negative index turns into a huge unsigned one and fails the same bounds test.
    const auto undercut = [&classes](int32_t v) {
        const auto k = static_cast<size_t>(v);
        return k < classes.size() && classes[k] > 0.0f;
    };
    std::vector<CORVAMeshTri*> steep;
    // One undercut corner is enough to make the triangle a candidate. The pointers stay valid
    // because the mesh's triangle vector is not resized while they are in use.
    for (CORVAMeshTri& tri : mesh.m_vTriangles)
        if (tri.nz < SteepNormalZ || undercut(tri.i0) || undercut(tri.i1) || undercut(tri.i2))
            steep.push_back(&tri);

    // Must come before the extraction, which carries these numbers into the patches. The mesh
    // keeps them too, except where a large patch is marked -1 below.
    for (size_t i = 0; i < mesh.m_vTriangles.size(); ++i)
        mesh.m_vTriangles[i].tag = static_cast<int32_t>(i);
    if (!steep.empty()) {
        CObjTriMesh patches;
        mesh.ExtractSubMesh(steep, patches);
        // The copies' tags hold their source triangles; keep them before the
        // labelling writes part numbers.
        std::vector<int32_t> source(patches.m_vTriangles.size());
        for (size_t i = 0; i < source.size(); ++i)
            source[i] = patches.m_vTriangles[i].tag;
        std::vector<int32_t> counts;
        CORVAMeshFunc().LabelParts(patches, counts);
        // Sums area per connected part, not per triangle: 300 steep triangles of 0.04 mm² in one
        // part make 12 mm² and go, while the same triangles scattered in small parts stay.
        std::vector<float> area(counts.size(), 0.0f);
        for (const CORVAMeshTri& tri : patches.m_vTriangles) {
            const auto part = static_cast<size_t>(tri.tag);
            // Also catches a negative tag, which the cast turns into a value beyond the vector.
            if (part >= area.size())
                continue;
            const CORVAPt& A = patches.m_vPoints[static_cast<size_t>(tri.i0)];
            const CORVAPt& B = patches.m_vPoints[static_cast<size_t>(tri.i1)];
            const CORVAPt& C = patches.m_vPoints[static_cast<size_t>(tri.i2)];
            const float a[3] = {A.x, A.y, A.z}, b[3] = {B.x, B.y, B.z}, c[3] = {C.x, C.y, C.z};
            area[part] += m_MathCore.ComputeTriangleArea(a, b, c);
        }
        for (size_t i = 0; i < patches.m_vTriangles.size(); ++i) {
            const auto part = static_cast<size_t>(patches.m_vTriangles[i].tag);
            // A patch of exactly 10 mm² stays. The part number is read from the patch triangle,
            // but the mark goes to its source triangle in the mesh.
            if (part < area.size() && area[part] > OcclusalPatchLimit)
                mesh.m_vTriangles[static_cast<size_t>(source[i])].tag = -1;
        }
    }
    // Drops the triangles tagged -1; the others take their index tags along, which lets callers
    // map the output back to the mesh.
    mesh.CopyWithoutDeletedTriangles(output);
    output.ComputeBoundingBox();
}

// Searches the fissures on the occlusal surface but gathers the strips on the full mesh, so that
// areas refer to the mesh's own triangle indices. Areas and borders are appended behind what the
// caller's vectors already hold, and new entries keep the same order in both.
int CORVACalcFissure::FindFissureAreas(CObjTriMesh& mesh, float radius, std::vector<CObjPtCloud*>* fissuresOut,
                                       std::vector<CObjTriMesh*>& areas, std::vector<CObjPtCloud*>& borders)
{
    const size_t nTriangles = mesh.m_vTriangles.size();
    if (nTriangles == 0)
        return -1;
    CObjTriMesh occlusal;
    ExtractOcclusalSurface(mesh, occlusal);
    // Taken down now because the fissure search overwrites the triangle tags of `occlusal`, and
    // the way back to the mesh indices would be lost.
    std::vector<uint8_t> inOcclusal(nTriangles, 0);
    for (const CORVAMeshTri& tri : occlusal.m_vTriangles)
        if (tri.tag >= 0 && static_cast<size_t>(tri.tag) < nTriangles)
            inOcclusal[static_cast<size_t>(tri.tag)] = 1;

    std::vector<CObjPtCloud*> fissures;
    if (occlusal.GetNumTriangles() == 0 || FindMeshFissures(occlusal, fissures) != 0 || fissures.empty()) {
        DeleteAll(fissures);
        return -1;
    }

    mesh.ComputeBoundingBox();
    CORVAMeshGrid* grid = mesh.GetMeshGrid(GridEdgeFactor * mesh.GetAverageEdgeLength());
    // The points are copied before the hand-over, which deletes the fissures when the caller wants
    // none.
    CObjPtCloud points;
    for (CObjPtCloud* f : fissures)
        points.AppendCloud(*f);
    const size_t handedFrom = fissuresOut != nullptr ? fissuresOut->size() : 0;
    HandOver(fissures, fissuresOut);
    if (grid == nullptr) {
        TakeBack(fissuresOut, handedFrom);
        return -1;
    }

    for (CORVAMeshTri& tri : mesh.m_vTriangles)
        tri.tag = 0;
    // Strips around neighbouring fissure points overlap; a flag per triangle takes each one once
    // however often it is found.
    std::vector<uint8_t> inArea(nTriangles, 0);
    std::vector<CORVAMeshTri*> near;
    for (const CORVAPt& p : points.m_vPoints) {
        near.clear();
        grid->GetTrianglesInRadius(p.x, p.y, p.z, near, radius);
        for (CORVAMeshTri* tri : near) {
            const auto t = static_cast<size_t>(mesh.GetTriangleIndex(tri));
            // The grid covers the whole mesh, so the radius can reach over a rim onto triangles
            // that were excluded as steep or undercut.
            if (inOcclusal[t])
                inArea[t] = 1;
        }
    }
    // Triangle 7 inside a strip gets tag 7, one outside gets -1 and is left out of the copy below.
    for (size_t i = 0; i < nTriangles; ++i)
        mesh.m_vTriangles[i].tag = inArea[i] ? static_cast<int32_t>(i) : -1;
    CObjTriMesh strips;
    mesh.CopyWithoutDeletedTriangles(strips);
    // The copy keeps the tags: the source indices.
    std::vector<int32_t> source(strips.m_vTriangles.size());
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = strips.m_vTriangles[i].tag;

    CORVAMeshFunc meshFunc;
    const size_t firstArea = areas.size();
    if (strips.GetNumTriangles() > 0) {
        strips.ComputeBoundingBox();
        meshFunc.GetConnectedParts(strips, areas);
    }
    // After the split a tag is a position in `strips`; `source` turns it into the mesh index. If
    // strip triangle 2 was copied from mesh triangle 7, an area triangle tagged 2 ends with 7.
    for (size_t j = firstArea; j < areas.size(); ++j) {
        CObjTriMesh& area = *areas[j];
        area.ComputeBoundingBox();
        for (CORVAMeshTri& tri : area.m_vTriangles)
            if (tri.tag >= 0 && static_cast<size_t>(tri.tag) < source.size())
                tri.tag = source[static_cast<size_t>(tri.tag)];
    }

    CORVAPtCloudFunc cloudFunc;
    const size_t firstBorder = borders.size();
    // No increment in the header: a dropped area is replaced by the last one, which must be tested
    // in the same slot. With areas 0 to 3 and area 1 too short, area 3 moves to slot 1. A border
    // is stored only when its area stays, which keeps the two lists in step.
    for (size_t j = firstArea; j < areas.size();) {
        auto border = std::make_unique<CObjPtCloud>();
        // The loop search needs the area's adjacency and rewrites tags: work
        // on a copy so that the area keeps its source indices.
        CObjTriMesh work(*areas[j]);
        work.EnsureMeshEdges();
        // Stays 0 when no loop is found, so an area without a boundary is dropped by the length
        // test.
        float length = 0.0f;
        if (meshFunc.GetLongestMeshBoundary(work, *border) == 0)
            length = cloudFunc.GetPolylineLength(*border, true);
        if (length < MinBorderLength) {
            delete areas[j];
            areas[j] = areas.back();
            areas.pop_back();
            continue;
        }
        Log("Border %d: len = %f\n", static_cast<int>(j - firstArea), static_cast<double>(length));
        border->ComputeBoundingBox();
        borders.push_back(border.release());
        ++j;
    }
    // No new border means that the loop has deleted every new area, so only the fissures are left
    // to take back.
    if (borders.size() == firstBorder) {
        TakeBack(fissuresOut, handedFrom);
        return -1;
    }
    return 0;
}

// Here the strips are cut from a hole-filled copy of the undercut-free part, and each of their
// boundary loops counts, not just the longest per area. The loops are finally projected onto the
// original mesh, since the working copy has filled-in surface of its own.
int CORVACalcFissure::FindFissureAreasOnVisiblePart(CObjTriMesh& mesh, float radius,
                                                    std::vector<CObjPtCloud*>* fissuresOut,
                                                    std::vector<CObjPtCloud*>& borders)
{
    if (mesh.GetNumTriangles() == 0)
        return -1;
    const float up[3] = {0.0f, 0.0f, 1.0f};
    CObjTriMesh free;
    if (CORVAUndercuts().ComputeUndercuts(mesh, up, free) != 0 || free.GetNumTriangles() == 0)
        return -1;
    CObjTriMesh visible;
    if (CORVAFillHole().FillHoles(free, visible, 1, VisibleHoleArea, 0) != 0)
        return -1;
    std::vector<CObjPtCloud*> fissures;
    if (FindMeshFissures(visible, fissures) != 0 || fissures.empty()) {
        DeleteAll(fissures);
        return -1;
    }
    CObjPtCloud points;
    for (CObjPtCloud* f : fissures)
        points.AppendCloud(*f);
    const size_t handedFrom = fissuresOut != nullptr ? fissuresOut->size() : 0;
    HandOver(fissures, fissuresOut);

    // The fissure search has left -1 on the triangles it did not select; all of them take part
    // again in the radius search.
    for (CORVAMeshTri& tri : visible.m_vTriangles)
        tri.tag = 0;
    visible.ComputeBoundingBox();
    CORVAMeshGrid* grid = visible.GetMeshGrid(GridEdgeFactor * visible.GetAverageEdgeLength());
    if (grid == nullptr) {
        TakeBack(fissuresOut, handedFrom);
        return -1;
    }
    std::vector<uint8_t> marked(visible.m_vTriangles.size(), 0);
    std::vector<CORVAMeshTri*> near;
    for (const CORVAPt& p : points.m_vPoints) {
        near.clear();
        grid->GetTrianglesInRadius(p.x, p.y, p.z, near, radius);
        for (CORVAMeshTri* tri : near)
            marked[static_cast<size_t>(visible.GetTriangleIndex(tri))] = 1;
    }
    // Only the sign matters here: unlike in FindFissureAreas no source index is needed, because
    // the result consists of loops alone.
    for (size_t i = 0; i < marked.size(); ++i)
        visible.m_vTriangles[i].tag = marked[i] ? 0 : -1;
    visible.PurgeDeletedTriangles();
    // Purging renumbers the triangles, so the grid no longer fits and `grid` must not be used from
    // here on. The edges are rebuilt for the same reason, before the boundary search reads them.
    visible.DeleteMeshGrid();
    visible.RebuildMeshEdges();

    CORVAMeshFunc meshFunc;
    const size_t firstBorder = borders.size();
    if (visible.GetNumTriangles() > 0)
        meshFunc.GetMeshBoundaries(visible, borders, 0);
    if (borders.size() == firstBorder) {
        TakeBack(fissuresOut, handedFrom);
        return -1;
    }

    mesh.ComputeBoundingBox();
    CORVAMeshGrid* meshGrid = mesh.GetMeshGrid(GridEdgeFactor * mesh.GetAverageEdgeLength());
    CORVAPtCloudFunc cloudFunc;
    CORVASmoother smoother;
    // Same swap-with-last removal as for the areas: the slot is tested again after a drop, so the
    // order of the loops may change.
    for (size_t j = firstBorder; j < borders.size();) {
        CObjPtCloud& loop = *borders[j];
        if (cloudFunc.GetPolylineLength(loop, true) < VisibleMinLoop) {
            delete borders[j];
            borders[j] = borders.back();
            borders.pop_back();
            continue;
        }
        CObjPtCloud resampled;
        cloudFunc.ResampleClosedPolylineBySpacing(loop, resampled, VisibleSpacing, VisibleMinPoints);
        // The first pass reads the resampled points and writes into `loop`, replacing the raw
        // boundary; the second works on `loop` in place.
        smoother.SmoothPolyline(resampled, 0, 1, 1, loop, 1, -1.0f);
        smoother.SmoothPolyline(loop, 1, 2, 1, loop, 1, -1.0f);
        // Smoothing pulls points off the surface. Without a grid the loops keep their smoothed
        // positions and the call still succeeds.
        if (meshGrid != nullptr) {
            for (CORVAPt& p : loop.m_vPoints) {
                const float position[3] = {p.x, p.y, p.z};
                float s = 0.0f, t = 0.0f, distance = 0.0f;
                int location = 0;
                // The huge search distance means that even a point over a filled hole finds a
                // triangle. The position comes back as s and t, which are turned into coordinates
                // with the corners in the order i0, i1, i2.
                const CORVAMeshTri* tri = meshGrid->FindNearestTriangle(position, 1e30f, s, t, distance, location,
                                                                        false);
                if (tri == nullptr)
                    continue;
                const CORVAPt& A = mesh.m_vPoints[static_cast<size_t>(tri->i0)];
                const CORVAPt& B = mesh.m_vPoints[static_cast<size_t>(tri->i1)];
                const CORVAPt& C = mesh.m_vPoints[static_cast<size_t>(tri->i2)];
                const float a[3] = {A.x, A.y, A.z}, b[3] = {B.x, B.y, B.z}, c[3] = {C.x, C.y, C.z};
                float foot[3];
                m_MathCore.PointFromBarycentric(a, b, c, s, t, foot);
                p.x = foot[0];
                p.y = foot[1];
                p.z = foot[2];
            }
        }
        loop.ComputeBoundingBox();
        ++j;
    }
    return 0;
}

// All selected objects share one radius and one undo step. An object that fails is reported and
// skipped, and the rest are still processed.
void CORVACalcFissure::CalcFissureAreas(const std::vector<CORVAObject*>& selection)
{
    orvena::platform::SingleParamRequest request{"Calculate Fissure Areas", "   Radius:", "mm             ", 1.0f, 1};
    // Leaving before the undo step is opened means that a cancelled dialog adds no empty step.
    if (!orvena::platform::AskSingleParam(request) || m_pDoc == nullptr)
        return;
    const float radius = request.value;
    m_pDoc->BeginUndoStep("Calculate fissure areas");
    // The block below ends the wait cursors before the status returns to "Ready".
    orvena::platform::Status().SetText(0, "Calculating fissure areas...");
    {
        orvena::platform::WaitCursor wait;
        orvena::document::ScopedViewWaitCursor cursor(orvena::document::ActiveViewOf(*this));
        for (CORVAObject* object : selection) {
            if (object == nullptr)
                continue;
            std::vector<CObjPtCloud*> fissures, borders;
            std::vector<CObjTriMesh*> areas;
            // The kind is tested first because the cast is valid for meshes only. On failure
            // nothing has been handed out, so the local vectors hold nothing to delete.
            if (object->GetKind() != kindTriMesh ||
                FindFissureAreas(static_cast<CObjTriMesh&>(*object), radius, &fissures, areas, borders) != 0) {
                orvena::platform::Ui().Message("Error calculating fissure areas!");
                continue;
            }
            for (size_t i = 0; i < fissures.size(); ++i) {
                CObjPtCloud* f = fissures[i];
                m_pDoc->AddObject(object, f, 1);
                f->SetStatus(StrPrintf("Fissure %d", static_cast<int>(i)));
                f->SetColor(AreaFissureColour);
                f->m_cDrawFlags |= DrawSpheres;
                f->SetPointSize(2.0f);
                // Numbering restarts at 0 for each source object, in the names as well as in the
                // mosaic index.
                f->SetMosaicIndex(static_cast<int>(i));
            }
            for (size_t i = 0; i < areas.size(); ++i) {
                CObjTriMesh* area = areas[i];
                m_pDoc->AddObject(object, area, 1);
                area->SetStatus(StrPrintf("Area %d", static_cast<int>(i)));
                area->SetColor(AreaColour);
            }
            // Border i and area i carry the same number because both lists were filled in step.
            for (size_t i = 0; i < borders.size(); ++i) {
                CObjPtCloud* b = borders[i];
                m_pDoc->AddObject(object, b, 1);
                b->SetStatus(StrPrintf("Border %d", static_cast<int>(i)));
                b->SetColor(BorderColour);
                b->m_cDrawFlags |= DrawSpheres | DrawClosed;
                b->SetDisplayMode(dispPolyline);
                b->SetPointSize(2.0f);
                b->SetMosaicIndex(static_cast<int>(i));
            }
            // Comes last, as the source object is passed to each AddObject call above.
            if (request.keepOldData == 0)
                orvena::document::TakeOutIntoUndo(*m_pDoc, object);
        }
    }
    orvena::platform::Status().SetText(0, "Ready");
}
