/*
 * Finishes a cast construction in the document: it subtracts an antagonist from selected elements,
 * merges elements into one solid, and takes such a solid apart again. Each operation runs in its
 * own undo step and works on copies. Merging tries mesh booleans first and repeats the work on
 * voxel grids if they fail; after the booleans, the seams between united elements are found again
 * by position and re-meshed. The merged object keeps the ids of its locked parts in
 * m_vAttachedInts, and separation relies on that list to bring them back.
 */
#include "restorations/cast/CCastFinalize.h"

#include <cstdio>
#include <string>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "mesh/repair/CORVARepairMesh.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CORVADataStructure.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/grids/CORVACloudGrid.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "platform/Services.h"
#include "pointcloud/CORVAEditFunc.h"
#include "tray/core/CORVAKerbixCore.h"
#include "volume/booleans/CORVABoole.h"
#include "volume/booleans/IntersectionAreaPatch.h"
#include "volume/grids/CORVAExtMCGrid.h"

static_assert(CCastFinalize::VoxelCell == CORVAKerbixCore::VolumetricCellSize,
              "the fallback meshes on the tray core's grids");

namespace {

constexpr const char* FinalName = "FinalConstruction";
constexpr const char* CastStatus = "CastConst";
constexpr const char* RetentionOffsetName = "RetentionOffset";

// Held in a function-local static, so it is created on first use and shared by all instances. It
// starts out empty.
CCastFinalize::BooleFactory& Factory()
{
    static CCastFinalize::BooleFactory factory;
    return factory;
}

std::string Formatted(const char* format, int value)
{
    // Longer text is cut at 95 characters; the format must hold exactly one integer conversion.
    char text[96];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Removed elements are told apart by name alone: one that does not carry this exact name is
// handled as a cement gap.
bool IsRetentionOffset(const CObjTriMesh& element) { return element.GetName() == RetentionOffsetName; }

// A grid over the cloud's points with cells of three average point distances
// (1 mm for a single point).
CORVACloudGrid* SpacingGrid(CObjPtCloud& cloud)
{
    cloud.ComputeBoundingBox();
    const float spacing = cloud.GetAveragePointDistance();
    return cloud.GetCloudGrid(spacing > 0.0f ? 3.0f * spacing : 1.0f);
}

// The sign tells which way an open scan mainly faces: above 0 its normals point mostly to +z.
// Summed in double because a scan can have a great many vertices.
float NormalZSum(const CObjTriMesh& mesh)
{
    double sum = 0.0;
    for (const CORVAPt& p : mesh.m_vPoints)
        sum += p.nz;
    return static_cast<float>(sum);
}

}   // namespace

void CCastFinalize::SetBooleFactoryForTests(BooleFactory factory) { Factory() = std::move(factory); }

// Falls back to a plain CORVABoole when no factory is set or when the factory returns null, so
// callers can use the result unchecked.
std::unique_ptr<CORVABoole> CCastFinalize::NewBoole()
{
    std::unique_ptr<CORVABoole> boole = Factory() ? Factory()() : nullptr;
    return boole ? std::move(boole) : std::make_unique<CORVABoole>();
}

void CCastFinalize::SetStatusText(int id, const char* english)
{
    if (m_pApp)
        m_pApp->SetStatusText(m_pApp->GetString(id, english), 0);
}

void CCastFinalize::ShowMessage(int id, const char* english) { ShowTableMessage(id, english); }

// Last step of both merge routes, reached only on success; without a document it still builds the
// reduced copy.
void CCastFinalize::FinishResult(CObjTriMesh& result)
{
    result.BuildReducedMesh(ReducedCopyTolerance);
    if (m_pDoc) {
        m_pDoc->m_bChanged = 1;
        m_pDoc->OnToolCommitted();
    }
}

// ---- penetration --------------------------------------------------------------------

void CCastFinalize::RemovePenetration(CObjTriMesh* antagonist, const std::vector<CORVAObject*>& selection)
{
    constexpr const char* failedText = "Removing penetration failed!";
    // Nothing to subtract or nothing to subtract from: no step is begun.
    if (!m_pDoc || !antagonist || antagonist->GetNumTriangles() == 0 || selection.empty()) {
        ShowMessage(RemovePenetrationFailedString, failedText);
        return;
    }
    m_pDoc->BeginUndoStep(TableText(RemovePenetrationString, "Remove Penetration"));
    orvena::platform::WaitCursor wait;
    SetStatusText(ProcessingString, "Processing...");
    bool failed = false;
    CObjTriMesh* last = nullptr;
    for (CORVAObject* object : selection) {
        auto* element = dynamic_cast<CObjTriMesh*>(object);
        auto* result = new CObjTriMesh;
        // A selected object that is not a mesh fails the whole operation, so the selection is
        // changed completely or not at all. The result does not belong to the document yet and is
        // deleted here.
        if (!element || SubtractAntagonist(*antagonist, *element, *result) < 0) {
            delete result;
            failed = true;
            break;
        }
        // From here the document owns result. The element is still read below although it has been
        // replaced; the undo step holds on to it.
        m_pDoc->AddObject(element, result, 0);
        result->m_fTransparency = element->m_fTransparency;
        std::copy(std::begin(element->m_fFrameTranslation), std::end(element->m_fFrameTranslation),
                  result->m_fFrameTranslation);
        std::copy(std::begin(element->m_fFrameRotation), std::end(element->m_fFrameRotation), result->m_fFrameRotation);
        last = result;
    }
    SetStatusText(ReadyString, "Ready");
    if (failed) {
        ShowMessage(RemovePenetrationFailedString, failedText);
        // Puts back the elements already replaced and drops their results.
        m_pDoc->m_Undo.CancelStep();
        m_pDoc->UpdateAllViews(0);
        return;
    }
    m_pDoc->UpdateAllViews(0);
    if (last)
        last->BuildReducedMesh(ReducedCopyTolerance);
    m_pDoc->m_bChanged = 1;
    m_pDoc->OnToolCommitted();
}

int CCastFinalize::SubtractAntagonist(CObjTriMesh& antagonist, CObjTriMesh& element, CObjTriMesh& result)
{
    // The element the user sees keeps its holes: Undo must give it back as
    // it was. The antagonist is turned on a copy, so no exit leaves the
    // document's scan inverted.
    CObjTriMesh filled;
    filled = element;
    FillEveryHole(filled);
    CObjTriMesh turned;
    CObjTriMesh* subtrahend = &antagonist;
    // The subtrahend is wanted with its normals mostly towards -z. A scan whose sum is 0 or below
    // is used directly, without the cost of a copy.
    if (NormalZSum(antagonist) > 0.0f) {
        turned = antagonist;
        CORVAMeshFunc func;
        func.InvertOrientation(turned);
        subtrahend = &turned;
    }
    // An exception from the boolean becomes -1 with an empty result, so RemovePenetration has one
    // failure path and can still cancel its step.
    try {
        std::unique_ptr<CORVABoole> boole = NewBoole();
        return boole->Subtract(filled, *subtrahend, result);
    } catch (...) {
        result.Clear();
        return -1;
    }
}

// ---- merge --------------------------------------------------------------------------

void CCastFinalize::MergeElements(CObjTriMesh* reference, const std::vector<CObjTriMesh*>& add,
                                  const std::vector<CObjTriMesh*>& remove)
{
    constexpr const char* failedText = "Merging failed!";
    if (!m_pDoc || add.empty() || !add.front()) {
        ShowMessage(MergeFailedString, failedText);
        return;
    }
    m_pDoc->BeginUndoStep(TableText(MergeElementsString, "Merge Elements"));
    orvena::platform::WaitCursor wait;
    const int timer = m_pMonitor ? m_pMonitor->StartTimer() : -1;
    SetStatusText(ProcessingString, "Processing...");

    // The repairs run on these copies; the document's elements stay as they
    // are until they move into the undo step below.
    std::vector<std::unique_ptr<CObjTriMesh>> working;
    // Plain pointers into working, which owns the copies and must outlive both merge attempts.
    std::vector<CObjTriMesh*> workingAdd;
    for (CObjTriMesh* element : add) {
        if (!element) {
            ShowMessage(MergeFailedString, failedText);
            return;
        }
        working.push_back(std::make_unique<CObjTriMesh>());
        *working.back() = *element;
        workingAdd.push_back(working.back().get());
    }
    auto result = std::make_unique<CObjTriMesh>();
    // The mesh route repairs the working copies in place, so the voxel route, if needed, starts
    // from the repaired elements. The removed elements are passed as they are and neither route
    // changes them.
    int status = MergeByMeshBooleans(reference, workingAdd, remove, *result);
    if (status != 0)
        status = MergeVolumetric(reference, workingAdd, remove, *result);

    if (m_pMonitor)
        m_pMonitor->StopTimer(timer, "Merge Elements");
    SetStatusText(ReadyString, "Ready");
    if (status != 0) {
        ShowMessage(MergeFailedString, failedText);
        m_pDoc->m_Undo.CancelStep();
        return;
    }
    CObjTriMesh* merged = result.release();
    // The last argument keeps add.front() in the document, because the loop below still has to
    // replace it by its own copy.
    m_pDoc->AddObject(add.front(), merged, 1);
    // The mesh route starts result as a copy of the first element, so ids that element carried are
    // dropped before the new ones go in.
    merged->m_vAttachedInts.clear();
    merged->SetName(FinalName);
    merged->SetStatus(CastStatus);
    // Replaces each source element by its working copy, locked while it is part of the merged
    // object. The id is read after AddObject, when the copy is in the document; three elements
    // leave three ids for SeparateElements.
    for (size_t i = 0; i < add.size(); ++i) {
        auto* copy = new CObjTriMesh;
        *copy = *working[i];
        m_pDoc->AddObject(add[i], copy, 0);
        copy->m_nLockFlag = 1;
        merged->m_vAttachedInts.push_back(copy->GetId());
    }
    m_pDoc->UpdateAllViews(0);
}

// Unites the elements one after another into result, then subtracts the removals from that sum. A
// failing step returns -1 at once and leaves result half done, so the caller must not use it then.
int CCastFinalize::MergeByMeshBooleans(CObjTriMesh* reference, const std::vector<CObjTriMesh*>& add,
                                       const std::vector<CObjTriMesh*>& remove, CObjTriMesh& result)
{
    if (add.empty() || !add.front())
        return -1;
    KerbixLogSwitch log(m_pMonitor);
    try {
        CORVARepairMesh repair;
        CORVAMeshFunc func;
        for (CObjTriMesh* element : add) {
            if (!element)
                return -1;
            log.Off();
            // Input and output are the same mesh: the boolean needs walls that do not cross
            // themselves, and the caller's copies keep the repair.
            repair.RemoveSelfIntersections(*element, *element, SelfIntersectionHoleLimit);
            if (m_pMonitor)
                m_pMonitor->m_bLogging = true;
            func.CorrectFoldOvers(*element, FoldOverLimit, *element);
            log.Off();
        }
        result = *add.front();
        CObjPtCloud intersections;
        // Element 0 is already in result, so the loop and the logged numbers begin with the second
        // element as 1.
        for (size_t i = 1; i < add.size(); ++i) {
            log.Line(Formatted("Adding element %d: ", static_cast<int>(i)));
            CObjTriMesh united;
            std::unique_ptr<CORVABoole> boole = NewBoole();
            boole->m_nTries = BooleanTries;
            boole->m_nProgressStart = -1;
            if (boole->Unite(result, *add[i], united) != 0)
                return -1;
            // Vertices with a tag of 0 or more are taken as points of the intersection line. They
            // are collected by position because the next boolean renumbers the vertices. Seams
            // from the subtractions below are not collected, so those edges are left sharp.
            for (const CORVAPt& p : united.m_vPoints)
                if (p.tag >= 0)
                    intersections.m_vPoints.push_back(p);
            result.SwapGeometry(united);
        }
        for (size_t j = 0; j < remove.size(); ++j) {
            if (!remove[j])
                return -1;
            const bool retention = IsRetentionOffset(*remove[j]);
            log.Line(
                Formatted(retention ? "Removing element %d (Retention Offset): " : "Removing element %d (Cement Gap): ",
                          static_cast<int>(j + 1)));
            // Moved as a copy: the element itself keeps its place for the
            // next merge and for Undo.
            CObjTriMesh moved;
            moved = *remove[j];
            // The shift differs by kind of removal and is applied along the vertex normals, so the
            // removed body grows or shrinks by the sign of the distance.
            OffsetAlongNormals(moved, retention ? RetentionOffsetMove : CementGapMove);
            CObjTriMesh difference;
            std::unique_ptr<CORVABoole> boole = NewBoole();
            boole->m_nTries = BooleanTries;
            boole->m_nProgressStart = -1;
            if (boole->Subtract(result, moved, difference) != 0)
                return -1;
            result.SwapGeometry(difference);
        }
        log.Restore();
        result.ComputeBoundingBox();
        // The outcome is not checked: if the seam cannot be re-meshed, the construction keeps its
        // sharp seam and the merge still counts as done.
        MarkIntersectionArea(reference, result, intersections);
        result.ComputeBoundingBox();
        result.UpdateNormals();
    } catch (...) {
        return -1;
    }
    FinishResult(result);
    return 0;
}

// Repeats the merge on voxels, where crossing or touching walls do not matter as they do to a mesh
// boolean. The removals go in at their own place, without the shift along the normals, and no seam
// is marked or re-meshed.
int CCastFinalize::MergeVolumetric(CObjTriMesh* /*reference*/, const std::vector<CObjTriMesh*>& add,
                                   const std::vector<CObjTriMesh*>& remove, CObjTriMesh& result)
{
    if (add.empty() || !add.front())
        return -1;
    KerbixLogSwitch log(m_pMonitor);
    log.Line("\n*** Volumetric Fallback ***\n");
    try {
        CORVAExtMCGrid first;
        CORVAExtMCGrid second;
        // Scan conversion may bring a mesh's caches up to date; the document's
        // objects are read through copies so that they stay byte for byte.
        CObjTriMesh input;
        input = *add.front();
        CORVAKerbixCore::ScanConvertOnGrid(first, input);
        for (size_t i = 1; i < add.size(); ++i) {
            if (!add[i])
                return -1;
            log.Line(Formatted("Adding element %d\n", static_cast<int>(i)));
            input = *add[i];
            CORVAKerbixCore::ScanConvertOnGrid(second, input);
            // Both grids come from the same scan conversion, so they are combined without any cell
            // offset.
            if (first.UniteGrid(0, 0, 0, second) != 0)
                return -1;
        }
        for (size_t j = 0; j < remove.size(); ++j) {
            if (!remove[j])
                return -1;
            log.Line(Formatted(IsRetentionOffset(*remove[j]) ? "Removing element %d (Retention Offset)\n"
                                                             : "Removing element %d (Cement Gap)\n",
                               static_cast<int>(j + 1)));
            input = *remove[j];
            CORVAKerbixCore::ScanConvertOnGrid(second, input);
            if (first.SubtractGrid(0, 0, 0, second) != 0)
                return -1;
        }
        // A mesh without triangles counts as failure too, for instance when the removals swallow
        // the whole body.
        if (CORVAKerbixCore::MeshGridAndHeal(first, result) != 0 || result.GetNumTriangles() == 0)
            return -1;
    } catch (...) {
        return -1;
    }
    FinishResult(result);
    return 0;
}

void CCastFinalize::MarkIntersectionArea(CObjTriMesh* reference, CObjTriMesh& merged, const CObjPtCloud& points)
{
    // Clears the tags left by the booleans, since ReduceIntersectionArea is meant to see just the
    // marks set here.
    for (CORVAPt& p : merged.m_vPoints)
        p.tag = -1;
    if (merged.m_vPoints.empty() || points.m_vPoints.empty()) {
        ReduceIntersectionArea(merged);
        return;
    }
    CObjPtCloud vertices;
    CORVAEditFunc edit;
    edit.CopyMeshPointsToCloud(merged, vertices);
    CORVACloudGrid* grid = SpacingGrid(vertices);
    // Stays null without a usable reference, and then no seam point is held back.
    const CORVAMeshGrid* referenceGrid = nullptr;
    if (reference && reference->GetNumTriangles() > 0)
        referenceGrid = reference->GetMeshGrid(3.0f * reference->GetAverageEdgeLength());
    for (const CORVAPt& q : points.m_vPoints) {
        const CORVAPt* nearest = grid ? grid->FindNearestPoint(q.x, q.y, q.z, IntersectionMatchRadius) : nullptr;
        if (!nearest)
            continue;
        if (referenceGrid) {
            const float at[3] = {q.x, q.y, q.z};
            float s = 0.0f, t = 0.0f, distance = 0.0f;
            int location = 0;
            // Seam points close to the reference surface are skipped, so that the re-meshing does
            // not alter the construction where it has to follow that surface.
            if (referenceGrid->FindNearestTriangle(at, ReferenceKeepDistance, s, t, distance, location, false))
                continue;
        }
        // The cloud lists the vertices in the order of the mesh, so the distance from its first
        // point is the vertex index: a hit 42 points in marks vertex 42. The cloud must not change
        // while the grid is in use.
        merged.m_vPoints[static_cast<size_t>(nearest - vertices.m_vPoints.data())].tag = 1;
    }
    ReduceIntersectionArea(merged);
}

// Works on a copy and swaps it in at the end, so a return of -1 leaves the geometry of merged as
// it was.
int CCastFinalize::ReduceIntersectionArea(CObjTriMesh& merged)
{
    IntersectionPatchOptions options;
    options.reduceTolerance = 0.01f;
    options.failWithoutSeam = true;
    options.fillHoles = true;
    options.tagNewVertices = true;
    options.timed = true;
    // Smoothing a band that straddles a sharp seam can fold it through the
    // other element's wall: such a re-meshing is not taken, the seam stays
    // sharp and the construction a solid.
    CObjTriMesh trial;
    trial = merged;
    if (ReduceIntersectionPatch(trial, options, m_pMonitor) != 0)
        return -1;
    trial.ComputeBoundingBox();
    CORVAMeshFunc func;
    // The patch is turned down only if it brings in crossings. With 3 in the trial and 0 before,
    // it is refused; with 3 in the trial and 2 before, it is taken, because the construction
    // crossed itself already.
    if (func.FindSelfIntersections(trial, nullptr) != 0) {
        merged.ComputeBoundingBox();
        if (func.FindSelfIntersections(merged, nullptr) == 0) {
            if (m_pMonitor)
                m_pMonitor->Log("Reducing intersection area: the patch crosses the construction, not taken\n");
            return -1;
        }
    }
    merged.SwapGeometry(trial);
    return 0;
}

// Moves each vertex by distance times its stored normal, so the shift has that length only for
// unit normals. At distance 0.1, a vertex at x = 1.0 with normal (1, 0, 0) goes to 1.1.
void CCastFinalize::OffsetAlongNormals(CObjTriMesh& mesh, float distance)
{
    for (CORVAPt& p : mesh.m_vPoints) {
        p.x += distance * p.nx;
        p.y += distance * p.ny;
        p.z += distance * p.nz;
    }
    // The search grid and the box describe the old positions; a later query would otherwise miss
    // the moved surface. The normals are left as they were.
    mesh.DeleteMeshGrid();
    mesh.ComputeBoundingBox();
}

// ---- separation ---------------------------------------------------------------------

void CCastFinalize::SeparateElements(CObjTriMesh& merged)
{
    if (!m_pDoc)
        return;
    m_pDoc->BeginUndoStep(TableText(SeparateElementsString, "Separate Elements"));
    orvena::platform::WaitCursor wait;
    // A copy of the list, so the loop does not depend on merged while objects are exchanged in the
    // document.
    const std::vector<int32_t> ids = merged.m_vAttachedInts;
    for (const int32_t id : ids) {
        auto* copy = dynamic_cast<CObjTriMesh*>(m_pDoc->GetObjects().FindById(id));
        // An id whose object is gone or is not a mesh is passed over, and the remaining parts are
        // still released.
        if (!copy)
            continue;
        // The locked part is replaced by an unlocked duplicate instead of being changed in place,
        // so that Undo brings back the locked one.
        auto* element = new CObjTriMesh;
        *element = *copy;
        m_pDoc->AddObject(copy, element, 0);
        element->m_nLockFlag = 0;
    }
    // Removed last, after its parts are back. The object taken from the list goes to the undo
    // step, which can then restore it; it is not deleted here.
    if (CORVAObject* removed = m_pDoc->GetObjects().RemoveById(merged.GetId()))
        m_pDoc->m_Undo.AddRemovedObject(removed);
    m_pDoc->UpdateAllViews(0);
}
