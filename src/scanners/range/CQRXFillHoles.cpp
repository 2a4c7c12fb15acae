#include "scanners/range/CQRXFillHoles.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/CORVADoc.h"
#include "platform/Services.h"
#include "pointcloud/CORVAPtCloudFunc.h"

namespace {

// How "Find Holes" shows a loop: a red polyline.
constexpr int PolylineDisplayMode = 5;
constexpr uint32_t LoopColour = 255;

}   // namespace

CQRXFillHoles::CQRXFillHoles() { m_vActiveList.reserve(ActiveListReserve); }

CQRXFillHoles::~CQRXFillHoles() { ClearHoles(); }

void CQRXFillHoles::ShowStatus(const char* text) const
{
    if (m_pApp)
        m_pApp->SetStatusText(text, 0);
}

void CQRXFillHoles::Log(const char* text) const
{
    if (m_pLogSink)
        m_pLogSink->append(text);
    else if (m_pMonitor)
        m_pMonitor->Log(text);
}

// ---- the hole list ----------------------------------------------------------------------

void CQRXFillHoles::ClearHoles()
{
    for (HoleElement& hole : m_vHoles) {
        delete hole.boundary;
        delete hole.patch;
    }
    m_vHoles.clear();
}

CObjTriMesh* CQRXFillHoles::GetPatch(int position) const
{
    return position >= 0 && position < GetHoleCount() ? m_vHoles[static_cast<size_t>(position)].patch : nullptr;
}

CObjPtCloud* CQRXFillHoles::GetBoundary(int position) const
{
    return position >= 0 && position < GetHoleCount() ? m_vHoles[static_cast<size_t>(position)].boundary : nullptr;
}

float CQRXFillHoles::GetHoleArea(int position) const
{
    return position >= 0 && position < GetHoleCount() ? m_vHoles[static_cast<size_t>(position)].area : -1.0f;
}

int CQRXFillHoles::FindBoundaries(CObjTriMesh& mesh)
{
    if (!m_vHoles.empty())
        return GetHoleCount();
    mesh.EnsureMeshEdges();
    std::vector<CObjPtCloud*> loops;
    CORVAMeshFunc meshFunc;
    meshFunc.GetMeshBoundaries(mesh, loops, -1);
    CORVAPtCloudFunc cloudFunc;
    m_vHoles.reserve(loops.size());
    for (CObjPtCloud* loop : loops) {
        HoleElement hole;
        hole.boundary = loop;
        // An area that is not a number would break the ordering; such a loop
        // counts as enclosing nothing.
        const float area = cloudFunc.EstimateEnclosedArea(*loop);
        hole.area = std::isfinite(area) ? area : 0.0f;
        m_vHoles.push_back(hole);
    }
    // Equal areas keep the order of the boundary walk.
    std::stable_sort(m_vHoles.begin(), m_vHoles.end());
    for (size_t j = 0; j < m_vHoles.size(); ++j) {
        m_vHoles[j].boundary->SetStatus("Boundary " + std::to_string(j));
        m_vHoles[j].boundary->m_nScanGridSize = static_cast<int32_t>(j);
    }
    return GetHoleCount();
}

int CQRXFillHoles::FindHoles(const std::vector<CORVAObject*>& selection)
{
    if (m_pDoc)
        m_pDoc->BeginUndoStep("Find Holes");
    orvena::platform::WaitCursor wait;
    for (CORVAObject* object : selection) {
        auto* mesh = object && object->GetKind() == kindTriMesh ? dynamic_cast<CObjTriMesh*>(object) : nullptr;
        if (!mesh)
            continue;
        mesh->EnsureMeshEdges();
        ClearHoles();
        FindBoundaries(*mesh);
        for (HoleElement& hole : m_vHoles) {
            CObjPtCloud* boundary = hole.boundary;
            hole.boundary = nullptr;
            if (!m_pDoc) {
                delete boundary;
                continue;
            }
            // AddObject gives the loop the mesh's name and status text.
            const std::string status = boundary->GetStatus();
            m_pDoc->AddObject(mesh, boundary, 1);
            boundary->SetStatus(status);
            boundary->SetMosaicIndex(boundary->GetId());
            boundary->SetDisplayMode(PolylineDisplayMode);
            boundary->SetColor(LoopColour);
        }
        // The document owns the loops now.
        m_vHoles.clear();
    }
    return 0;
}

// ---- filling ----------------------------------------------------------------------------

void CQRXFillHoles::FillHolesUpToSize(CObjTriMesh& scanMesh, CMCGrid& scanGrid, float areaLimit, int& holesToFill,
                                      int& holesFilled, std::vector<int32_t>& filledPositions, bool merge)
{
    holesToFill = 0;
    holesFilled = 0;
    filledPositions.clear();
    // Every hole but the last, the bottom border.
    std::vector<int32_t> tried;
    const int last = GetHoleCount() - 1;
    for (int i = 0; i < last; ++i) {
        const HoleElement& hole = m_vHoles[static_cast<size_t>(i)];
        // Only areas strictly below the limit (a limit that is not a number
        // fills nothing).
        if (hole.patch || !(hole.area < areaLimit))
            continue;
        ShowStatus(("Filling hole " + std::to_string(i)).c_str());
        ++holesToFill;
        tried.push_back(i);
    }
    // The holes are independent: each worker reads the scan mesh and grid
    // only and writes its own hole's patch and boundary, so the patches do
    // not depend on the number of workers. Log lines follow in hole order.
    const size_t count = tried.size();
    std::vector<CObjTriMesh*> patches(count, nullptr);
    std::vector<std::string> logs(count);
    std::vector<int> results(count, Failure);
    // With the merge flag the welded mesh needs the scan's records in larger
    // arrays: one thread copies them there while the others patch (all only
    // read the scan mesh), sized by the holes' areas so that the patches
    // fit in without moving the records again.
    CObjTriMesh grown;
    size_t extraPoints = 0, extraTriangles = 0;
    if (merge && count > 0) {
        const float c = scanGrid.GetCellSize();
        const double cells = c > 0.0f ? 1.0 / (static_cast<double>(c) * c) : 0.0;
        for (int32_t i : tried) {
            const HoleElement& hole = m_vHoles[static_cast<size_t>(i)];
            const double area = std::isfinite(hole.area) ? std::max(0.0, static_cast<double>(hole.area)) : 0.0;
            const size_t rim = hole.boundary->m_vPoints.size();
            extraPoints += static_cast<size_t>(std::min(1e8, 3.0 * area * cells)) + 3 * rim;
            extraTriangles += static_cast<size_t>(std::min(1e8, 6.0 * area * cells)) + 4 * rim;
        }
    }
    orvena::platform::WaitCursor wait;
    const int threads = orvena::objects::MeshLoopThreads(count + (merge ? 2 : 0), 1);
#pragma omp parallel num_threads(threads)
    {
        // Points and triangles on two threads where there are two.
#pragma omp single nowait
        if (merge && count > 0) {
            grown.m_vPoints.reserve(scanMesh.m_vPoints.size() + extraPoints);
            grown.m_vPoints.assign(scanMesh.m_vPoints.begin(), scanMesh.m_vPoints.end());
        }
#pragma omp single nowait
        if (merge && count > 0) {
            grown.m_vTriangles.reserve(scanMesh.m_vTriangles.size() + extraTriangles);
            grown.m_vTriangles.assign(scanMesh.m_vTriangles.begin(), scanMesh.m_vTriangles.end());
        }
        CQRXFillHoles worker;
        worker.m_pApp = nullptr;
        worker.m_pMonitor = nullptr;
        worker.m_pDoc = nullptr;
        worker.m_pView = nullptr;
        // Largest holes first (the list runs by ascending area): the long
        // patches start at once and the short ones fill in after them.
#pragma omp for schedule(dynamic, 1)
        for (int back = 0; back < static_cast<int>(count); ++back) {
            const int n = static_cast<int>(count) - 1 - back;
            HoleElement& hole = m_vHoles[static_cast<size_t>(tried[static_cast<size_t>(n)])];
            auto* patch = new CObjTriMesh;
            worker.m_pLogSink = &logs[static_cast<size_t>(n)];
            results[static_cast<size_t>(n)] = worker.ComputePatch(scanMesh, scanGrid, *hole.boundary, *patch, false);
            patches[static_cast<size_t>(n)] = patch;
        }
    }
    for (size_t n = 0; n < count; ++n) {
        Log(logs[n].c_str());
        if (results[n] == 0) {
            m_vHoles[static_cast<size_t>(tried[n])].patch = patches[n];
            filledPositions.push_back(tried[n]);
            ++holesFilled;
        } else {
            delete patches[n];
        }
    }
    if (merge && !filledPositions.empty()) {
        std::vector<CObjTriMesh*> filled;
        for (int32_t i : filledPositions)
            filled.push_back(m_vHoles[static_cast<size_t>(i)].patch);
        // The same mesh as MergePatches into a new one, the scan's records
        // already in place.
        AppendWeldedPatches(grown, scanGrid, filled);
        scanMesh.SwapGeometry(grown);
        scanMesh.ComputeBoundingBox();
    }
}

int CQRXFillHoles::FillHole(CObjTriMesh& scanMesh, CMCGrid& scanGrid, int position, bool merge)
{
    if (position < 0 || position >= GetHoleCount() || m_vHoles[static_cast<size_t>(position)].patch)
        return Failure;
    const bool bottom = position == GetHoleCount() - 1;
    ShowStatus(bottom ? "Filling bottom border" : ("Filling hole " + std::to_string(position)).c_str());
    HoleElement& hole = m_vHoles[static_cast<size_t>(position)];
    auto* patch = new CObjTriMesh;
    if (ComputePatch(scanMesh, scanGrid, *hole.boundary, *patch, bottom) != 0) {
        delete patch;
        ShowStatus("Ready");
        return Failure;
    }
    hole.patch = patch;
    if (merge)
        ReplaceScanMesh(scanMesh, scanGrid, {patch});
    return 0;
}

int CQRXFillHoles::FillBottomBorder(CObjTriMesh& scanMesh, CMCGrid& scanGrid, bool merge)
{
    return FillHole(scanMesh, scanGrid, GetHoleCount() - 1, merge);
}

void CQRXFillHoles::ReplaceScanMesh(CObjTriMesh& scanMesh, CMCGrid& scanGrid, const std::vector<CObjTriMesh*>& patches)
{
    // The same mesh as MergePatches into a new one, built in place: the scan
    // mesh's records are not copied.
    AppendWeldedPatches(scanMesh, scanGrid, patches);
    scanMesh.ComputeBoundingBox();
}

int32_t CQRXFillHoles::OwnEdgeOfAxis(int32_t axis)
{
    // The cube edges that leave the cube's own corner 0 along x, y and z.
    constexpr int32_t edges[3] = {0, 3, 8};
    return edges[std::clamp(axis, 0, 2)];
}

int CQRXFillHoles::MergePatches(CObjTriMesh& scanMesh, CMCGrid& scanGrid, const std::vector<CObjTriMesh*>& patches,
                                CObjTriMesh& result)
{
    // The copy keeps the scan mesh's numbering, so the border edge ids in the
    // other holes' boundaries stay valid.
    result = scanMesh;
    AppendWeldedPatches(result, scanGrid, patches);
    return 0;
}

void CQRXFillHoles::AppendWeldedPatches(CObjTriMesh& mesh, CMCGrid& scanGrid, const std::vector<CObjTriMesh*>& patches)
{
    const int32_t base = mesh.GetNumPoints();
    // The new vertices, and the patch triangles with their final corners.
    CObjTriMesh addition;
    for (CObjTriMesh* patch : patches) {
        if (!patch)
            continue;
        m_vIndexBuffer.assign(patch->m_vPoints.size(), -1);
        for (size_t v = 0; v < patch->m_vPoints.size(); ++v) {
            CORVAPt& point = patch->m_vPoints[v];
            const CORVAPoint position(point.x, point.y, point.z);
            int32_t i, j, k, axis;
            scanGrid.FindNearestEdge(position, i, j, k, axis);
            point.tag = OwnEdgeOfAxis(axis);
            const int32_t count = base + addition.GetNumPoints();
            // The edge query clamps to the grid: a vertex beyond it (the
            // bottom border's floor) has no scan edge and is never welded.
            int32_t ci, cj, ck;
            int32_t index = scanGrid.GetCellIndexOfPoint(position, ci, cj, ck) == 0
                                ? scanGrid.ShareEdgeVertex(i, j, k, point.tag, count)
                                : count;
            // A slot naming no vertex of the mesh (a grid that does not
            // belong to it) must not give out-of-range corners.
            if (index < 0 || index > count)
                index = count;
            if (index == count)
                addition.AddVertex(point);
            m_vIndexBuffer[v] = index;
        }
        const int32_t number = patch->m_nScanGridSize;
        for (CORVAMeshTri tri : patch->m_vTriangles) {
            tri.i0 = m_vIndexBuffer[static_cast<size_t>(tri.i0)];
            tri.i1 = m_vIndexBuffer[static_cast<size_t>(tri.i1)];
            tri.i2 = m_vIndexBuffer[static_cast<size_t>(tri.i2)];
            tri.tag = number;
            addition.m_vTriangles.push_back(tri);
        }
    }
    // AppendMesh drops what the mesh derived from its old geometry and
    // offsets the new corners by the old vertex count; they are final
    // already, so the offset is taken back.
    const size_t first = mesh.m_vTriangles.size();
    mesh.AppendMesh(addition);
    for (size_t t = first; t < mesh.m_vTriangles.size(); ++t) {
        CORVAMeshTri& tri = mesh.m_vTriangles[t];
        tri.i0 -= base;
        tri.i1 -= base;
        tri.i2 -= base;
    }
}
