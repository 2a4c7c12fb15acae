// The volume model of the generation-I wax-layer tools and the brush tool
// that drives it.
#include "modelling/CORVAWaxVolumeModel.h"

#include <omp.h>

#include <cmath>
#include <cstdio>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "mesh/repair/CCastMeshHealing.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "platform/Services.h"
#include "volume/booleans/CORVAOffsetParallel.h"

namespace {

constexpr int kReadyString = 201;
constexpr int kProcessingString = 204;
constexpr int kCalculatingString = 291;
constexpr int kThicknessQuestionString = 368;
constexpr float kContactMinimum = 0.001f;

}   // namespace

// The brush tool creates this model in a member initialiser with *this, while the tool is still
// under construction, so the constructor only binds the reference and must not call into the
// brush.
CORVAWaxVolumeModel::CORVAWaxVolumeModel(CORVABrushEngine& brush) : m_Brush(brush) {}

CORVAWaxVolumeModel::~CORVAWaxVolumeModel() = default;

void CORVAWaxVolumeModel::SetStatus(int id, const char* english)
{
    if (m_pApp)
        m_pApp->SetStatusText(m_pApp->GetString(id, english), 0);
}

int CORVAWaxVolumeModel::RemeshWholeVolume()
{
    CObjTriMesh& result = *m_Brush.m_pResultMesh;
    result.Clear();
    const int status = m_Volume.MeshDualMarchingCubes(result, true);
    // Box and edges are renewed whatever the mesher returned, so they match the emptied and
    // refilled mesh even after a failure. The status only goes back to the caller.
    result.ComputeBoundingBox();
    result.RebuildMeshEdges();
    return status;
}

void CORVAWaxVolumeModel::HealResultMesh()
{
    CCastMeshHealing healing;
    healing.HealMesh(*m_Brush.m_pResultMesh, 1, 0, HealingSmallParts);
}

// ---- building ------------------------------------------------------------------------------

void CORVAWaxVolumeModel::InitialBuild(CObjTriMesh& modelled)
{
    SetStatus(kCalculatingString, "Calculating volume...");
    // Kept beyond this call: twice this length is the resolution of the restriction offset below,
    // and three times it sizes the mesh grid of the thickness check.
    m_fModelledEdgeLength = modelled.GetAverageEdgeLength();
    m_Volume.ScanConvertObject(&modelled, CellSize);
    // Must come before ScanConvertOffset. The restriction grid is derived from the mesh of the
    // volume, not from the modelled object itself, so both carry the same voxel rounding.
    RemeshWholeVolume();
    const int watch = m_pMonitor ? m_pMonitor->StartTimer() : 0;
    ScanConvertOffset(*m_Brush.m_pResultMesh, m_RestrictionGrid, CellSize, 2.0f * m_fModelledEdgeLength);
    if (m_pMonitor)
        m_pMonitor->StopTimer(watch, "*** MinusVol");
    // Slot 0 gets mesh and volume as a pair, and m_nHistorySlot then names the slot to write next.
    // The code that needs the latest state takes 1 - m_nHistorySlot, here 1 - 1 = 0.
    m_Brush.m_History[0] = *m_Brush.m_pResultMesh;
    m_VolumeHistory[0] = m_Volume;
    m_Brush.m_nHistorySlot = 1;
    m_Brush.m_bHistoryValid = 1;
    m_Brush.m_nLastOperation = 0;
    // The list holds plain pointers to document objects and is filled once. An object that gets
    // one of these names later is not in it, and the objects must outlive the session.
    m_KeepOut.clear();
    if (m_pDoc) {
        m_pDoc->GetObjects().CollectByName("RetentionOffset", m_KeepOut);
        m_pDoc->GetObjects().CollectByName("GapNoGo", m_KeepOut);
    }
}

void CORVAWaxVolumeModel::ScanConvertOffset(CObjTriMesh& mesh, CORVAExtMCGrid& grid, float cellSize, float resolution)
{
    CObjTriMesh offset;
    const std::vector<float> offsets(static_cast<size_t>(mesh.GetNumPoints()), -cellSize);
    CORVAOffsetParallel parallel;
    // The conditions short-circuit: an empty mesh never reaches the offsetter, and an offset that
    // reports success but has no triangles still counts as failed. The grid is filled from the
    // input mesh in those cases.
    const bool ok = mesh.GetNumTriangles() > 0 &&
                    parallel.OffsetMesh(mesh, offset, resolution, offsets, -1.0f, 1.0f, 0, 1) == 0 &&
                    offset.GetNumTriangles() > 0;
    grid.ScanConvertObject(ok ? &offset : &mesh, cellSize);
}

// ---- material steps ------------------------------------------------------------------------

int CORVAWaxVolumeModel::ApplyVolumeTool(const float* centre, const float* axis)
{
    const int watch = m_pMonitor ? m_pMonitor->StartTimer() : 0;
    const float radius = m_Brush.m_fRadius;
    const float depth = m_Brush.m_fDepth;
    const bool adding = m_Brush.m_nMode == CORVABrushEngine::ModeAdd;
    // Places the tool centre so that its surface ends at the wanted depth along a unit axis. With
    // radius 1.0 and depth 0.3, adding gives l = -0.7, and -0.7 + 1.0 reaches 0.3 above the
    // centre; cutting gives l = 0.7, and 0.7 - 1.0 reaches 0.3 below it.
    const float l = adding ? depth - radius : radius - depth;
    const float end[3] = {centre[0] + l * axis[0], centre[1] + l * axis[1], centre[2] + l * axis[2]};
    CORVAPt& previous = m_Brush.m_PreviousPoint;
    // Tag -1 marks a stroke without a previous point. The first step then starts where it ends, so
    // it applies the tool at one place instead of sweeping from an old stroke.
    if (previous.tag == -1) {
        previous.x = end[0];
        previous.y = end[1];
        previous.z = end[2];
        previous.tag = 0;
    }
    const float start[3] = {previous.x, previous.y, previous.z};
    int status;
    int firstNew = 0;
    {
        // Logging is off only inside this block; the timing or failure line below is written after
        // the guard is gone.
        ScopedLoggingOff quiet(m_pMonitor);
        if (adding) {
            status = m_Volume.ApplyToolAndUpdateMesh(m_RestrictionGrid, start, end, radius, m_ToolGrid, axis,
                                                     *m_Brush.m_pResultMesh, firstNew);
        } else {
            // Cutting passes an empty grid where adding passes m_RestrictionGrid, so the
            // restriction built at the start bears on added material only.
            const CORVAExtMCGrid unprotected;
            status = m_Volume.SubtractCylinderAndUpdateMesh(unprotected, start, end, radius, m_ToolGrid,
                                                            *m_Brush.m_pResultMesh, firstNew);
        }
    }
    // The end point moves on only after a success. After a failed step the next one starts from
    // the last good end point and so covers the skipped stretch too.
    if (status == 0) {
        previous.x = end[0];
        previous.y = end[1];
        previous.z = end[2];
        previous.tag = 0;
        if (m_pMonitor) {
            m_pMonitor->StopTimer(watch, "MODELLING");
            m_pMonitor->Log("");
        }
    } else if (m_pMonitor) {
        m_pMonitor->Log("Operation failed!\n");
    }
    return 0;
}

// ---- rebuilds ------------------------------------------------------------------------------

void CORVAWaxVolumeModel::RebuildOnModeChange(int newMode)
{
    CORVABrushEngine& b = m_Brush;
    // m_nHistorySlot is the slot to be written next, so the other of the two holds the present
    // state. It is overwritten here to agree with the rebuilt data.
    const int current = 1 - b.m_nHistorySlot;
    // Last operation 2 means that smoothing changed the mesh and left the volume behind. Before
    // material is added or cut, the mesh is healed and converted into the volume, then meshed
    // again from it, so that later regional updates start from a mesh that belongs to the volume.
    if (newMode != CORVABrushEngine::ModeSmooth && b.m_nLastOperation == 2) {
        orvena::platform::WaitCursor wait;
        SetStatus(kCalculatingString, "Calculating volume...");
        HealResultMesh();
        m_Volume.ScanConvertObject(b.m_pResultMesh, CellSize);
        RemeshWholeVolume();
        m_VolumeHistory[current] = m_Volume;
        b.m_History[current] = *b.m_pResultMesh;
        b.m_bHistoryValid = 0;
        b.RefreshPickMesh();
        // Zero says that mesh and volume agree, so a further mode change without a stroke in
        // between rebuilds nothing.
        b.m_nLastOperation = 0;
        SetStatus(kReadyString, "Ready");
    } else if (newMode == CORVABrushEngine::ModeSmooth && b.m_nLastOperation == 1) {
        orvena::platform::WaitCursor wait;
        RemeshWholeVolume();
        b.m_History[current] = *b.m_pResultMesh;
        b.m_bHistoryValid = 0;
        b.RefreshPickMesh();
        b.m_nLastOperation = 0;
    }
}

void CORVAWaxVolumeModel::RebuildOnHistoryStep(int slot)
{
    CORVABrushEngine& b = m_Brush;
    // With valid history, mesh and volume of a slot belong together and can be copied back without
    // any conversion.
    if (b.m_bHistoryValid) {
        *b.m_pResultMesh = b.m_History[slot];
        b.m_pResultMesh->RebuildMeshEdges();
        m_Volume = m_VolumeHistory[slot];
        return;
    }
    // Without valid history one half of the slot has to be derived from the other. In smoothing
    // mode the stored volume leads and the mesh is made from it; in the material modes the stored
    // mesh leads and is healed before it becomes the volume.
    if (b.m_nMode == CORVABrushEngine::ModeSmooth) {
        m_Volume = m_VolumeHistory[slot];
        b.m_pResultMesh->Clear();
        SetStatus(kProcessingString, "Processing...");
        RemeshWholeVolume();
    } else {
        SetStatus(kCalculatingString, "Calculating volume...");
        *b.m_pResultMesh = b.m_History[slot];
        b.m_pResultMesh->RebuildMeshEdges();
        HealResultMesh();
        m_Volume.ScanConvertObject(b.m_pResultMesh, CellSize);
        RemeshWholeVolume();
    }
    SetStatus(kReadyString, "Ready");
    b.m_bHistoryValid = 1;
}

// ---- finishing -----------------------------------------------------------------------------

void CORVAWaxVolumeModel::CollectThicknessMeshes(std::vector<CObjTriMesh*>& meshes) const
{
    meshes.clear();
    if (!m_pDoc)
        return;
    std::vector<CORVAObject*> found;
    m_pDoc->GetObjects().CollectByName("MinWallThicknessDone", found);
    for (CORVAObject* o : found)
        if (auto* mesh = dynamic_cast<CObjTriMesh*>(o))
            meshes.push_back(mesh);
}

// Looks up the nearest result triangle for each vertex of the thickness meshes. A vertex violates
// when none is found within the search radius or when it lies more than 0.03 away, so an empty
// result makes every vertex violate. 50 violations still return 0, 51 return -1; without thickness
// meshes there is nothing to check.
int CORVAWaxVolumeModel::CountMinThicknessViolations()
{
    std::vector<CObjTriMesh*> meshes;
    CollectThicknessMeshes(meshes);
    if (meshes.empty())
        return 0;
    CObjTriMesh& result = *m_Brush.m_pResultMesh;
    result.ComputeBoundingBox();
    result.RebuildMeshEdges();
    CORVAMeshGrid* grid = result.BuildMeshGrid(3.0f * m_fModelledEdgeLength);
    int violating = 0, total = 0;
    for (CObjTriMesh* mesh : meshes) {
        for (const CORVAPt& p : mesh->m_vPoints) {
            ++total;
            float s = 0.0f, t = 0.0f, distance = 0.0f;
            int location = 0;
            const CORVAMeshTri* nearest = grid && result.GetNumTriangles() > 0
                                              ? grid->FindNearestTriangle(&p.x, ThicknessSearchRadius, s, t, distance,
                                                                          location, true)
                                              : nullptr;
            if (!nearest || distance > ThicknessTolerance)
                ++violating;
        }
    }
    if (m_pMonitor)
        m_pMonitor->LogFormat("%d/%d points violate min. thickness\n", violating, total);
    return violating > MaxThicknessViolations ? -1 : 0;
}

// Each grid is allocated separately, so the parallel loops can fill them by index while the vector
// itself stays unchanged.
std::vector<std::unique_ptr<CORVAExtMCGrid>> CORVAWaxVolumeModel::CreateGridVector(int count)
{
    std::vector<std::unique_ptr<CORVAExtMCGrid>> grids;
    for (int i = 0; i < count; ++i)
        grids.push_back(std::make_unique<CORVAExtMCGrid>());
    return grids;
}

void CORVAWaxVolumeModel::ScanConvertAll(const std::vector<CORVAObject*>& objects,
                                         std::vector<std::unique_ptr<CORVAExtMCGrid>>& grids, bool parallel)
{
    const int n = static_cast<int>(objects.size());
    // The grids take the cell size of the volume, since they are later united with it or
    // subtracted from it at offset 0, 0, 0.
    const float cell = m_Volume.cellSize;
    // The grids vector must already hold one grid per object. Each pass writes only the grid of
    // its own index, which is why the loop needs no lock.
    if (parallel) {
        // The workers' lines go to the log file only.
        ScopedEchoOff echo(m_pMonitor);
#pragma omp parallel for schedule(static) num_threads(orvena::objects::MeshLoopThreads(static_cast <size_t>(n), 1))
        for (int i = 0; i < n; ++i)
            grids[static_cast<size_t>(i)]->ScanConvertObject(objects[static_cast<size_t>(i)], cell);
    } else {
        for (int i = 0; i < n; ++i)
            grids[static_cast<size_t>(i)]->ScanConvertObject(objects[static_cast<size_t>(i)], cell);
    }
}

int CORVAWaxVolumeModel::AddMinThicknessVolumes()
{
    std::vector<CObjTriMesh*> meshes;
    CollectThicknessMeshes(meshes);
    const int n = static_cast<int>(meshes.size());
    auto grids = CreateGridVector(n);
    const float cell = m_Volume.cellSize;
    {
        ScopedEchoOff echo(m_pMonitor);
#pragma omp parallel for schedule(static) num_threads(orvena::objects::MeshLoopThreads(static_cast <size_t>(n), 1))
        for (int i = 0; i < n; ++i) {
            // The push works on a copy, so the thickness meshes in the document keep their shape.
            CObjTriMesh pushed = *meshes[static_cast<size_t>(i)];
            for (CORVAPt& p : pushed.m_vPoints) {
                p.x += ThicknessPush * p.nx;
                p.y += ThicknessPush * p.ny;
                p.z += ThicknessPush * p.nz;
            }
            // The vertices have moved, so a search grid or bounding box from the old positions
            // would no longer fit the mesh that is converted next.
            pushed.DeleteMeshGrid();
            pushed.ComputeBoundingBox();
            grids[static_cast<size_t>(i)]->ScanConvertObject(&pushed, cell);
        }
    }
    // The unions run one after another, outside the parallel loop, because they all write
    // m_Volume. The result mesh is not touched here; in Finish the subtraction that follows makes
    // it anew.
    for (const auto& grid : grids)
        if (m_Volume.UniteGrid(0, 0, 0, *grid) != 0)
            return -1;
    return 0;
}

int CORVAWaxVolumeModel::SubtractKeepOutObjects()
{
    // A copy, because the fixed model or its local offset is appended below; m_KeepOut must not
    // keep a pointer to an offset that dies with this call.
    std::vector<CORVAObject*> list = m_KeepOut;
    CObjTriMesh* fixed = m_Brush.m_pFixedModel;
    std::unique_ptr<CObjTriMesh> contactOffset;
    if (m_bContactMode && fixed) {
        float d = 0.0f;
        // "inf" reads as a number but is no distance: like an unreadable text.
        if (std::sscanf(m_strContactDistance.c_str(), "%f", &d) == 1 && std::isfinite(d) && d > kContactMinimum) {
            auto offset = std::make_unique<CObjTriMesh>();
            const std::vector<float> offsets(static_cast<size_t>(fixed->GetNumPoints()), -d);
            CORVAOffsetParallel parallel;
            if (parallel.OffsetMesh(*fixed, *offset, fixed->GetAverageEdgeLength(), offsets, -1.0f, 1.0f, 1, 1) == 0)
                contactOffset = std::move(offset);
        }
    }
    // The offset replaces the fixed model and is never subtracted beside it. An unreadable text, a
    // distance of 0.001 or less, or a failed offset leaves contactOffset null, and the plain fixed
    // model is taken.
    if (contactOffset)
        list.push_back(contactOffset.get());
    else if (fixed)
        list.push_back(fixed);

    auto grids = CreateGridVector(static_cast<int>(list.size()));
    const int watch = m_pMonitor ? m_pMonitor->StartTimer() : 0;
    // The parallel loop is used only if there is at least one object per processor: with 8
    // processors, 7 objects are converted in turn and 8 in parallel.
    ScanConvertAll(list, grids, static_cast<int>(list.size()) >= omp_get_num_procs());
    if (m_pMonitor)
        m_pMonitor->StopTimer(watch, "OMPScanConversion");
    for (const auto& grid : grids)
        if (m_Volume.SubtractGrid(0, 0, 0, *grid) != 0)
            return -1;
    return RemeshWholeVolume() == 0 ? 0 : -1;
}

void CORVAWaxVolumeModel::Finish()
{
    if (m_Brush.m_pFixedModel) {
        // The thickness check measures the mesh, but the steps after it change the volume.
        // Smoothed work must therefore be brought into the volume first, or the final remeshing
        // would lose it.
        if (m_Brush.m_nLastOperation == 2) {
            HealResultMesh();
            m_Volume.ScanConvertObject(m_Brush.m_pResultMesh, CellSize);
        }
        if (CountMinThicknessViolations() == -1) {
            const std::string question = TableText(kThicknessQuestionString,
                                                   "Minimum material thickness violated!\nDo you want to correct it?");
            if (orvena::platform::Ui().Message(question, orvena::platform::MsgButtons::YesNo,
                                               orvena::platform::MsgIcon::Question) == orvena::platform::MsgResult::Yes)
                AddMinThicknessVolumes();
        }
        // Runs after the thickness correction, so that added wall material is also cut back where
        // it enters a keep-out object. It also makes the final mesh from the volume.
        SubtractKeepOutObjects();
        return;
    }
    if (m_Brush.m_nLastOperation == 1)
        RemeshWholeVolume();
}

// ---- the brush tool of generation I --------------------------------------------------------

CORVAVolumeBrushTool::CORVAVolumeBrushTool(int templateId) : CORVABrushEngine(templateId, BrushGeneration::I) {}

CORVAVolumeBrushTool::~CORVAVolumeBrushTool() = default;

bool CORVAVolumeBrushTool::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    auto* modelled = dynamic_cast<CObjTriMesh*>(m_pModelledObject);
    if (!modelled || !m_pDoc)
        return true;
    orvena::platform::WaitCursor wait;
    // A step of its own, so that the replacement never joins the previous operation's step.
    m_pDoc->m_Undo.BeginStep(m_strUndoLabel);
    // Records that a step was begun. The early return above leaves it false, and closing the
    // window then cancels no step that belongs to another operation.
    m_bInitialised = true;
    auto* result = new CObjTriMesh;
    // Must be set before InitialBuild, which writes the mesh through this pointer.
    m_pResultMesh = result;
    m_pDoc->AddObject(modelled, result, 0);
    m_VolumeModel.InitialBuild(*modelled);
    RefreshPickMesh();
    InitialiseEngine();
    if (m_pApp)
        m_pApp->SetStatusText(m_pApp->GetString(201, "Ready"), 0);
    m_nActive = 0;
    return true;
}

void CORVAVolumeBrushTool::SetBrushMode(int mode)
{
    m_VolumeModel.RebuildOnModeChange(mode);
    m_nMode = mode;
}

void CORVAVolumeBrushTool::OnOK()
{
    if (IsWindowDestroyed())
        return;
    // The pointer is null when OnInitDialog returned early, and Finish would dereference it.
    if (m_pResultMesh)
        m_VolumeModel.Finish();
    // Set before DestroyWindow, because PostNcDestroy reads it to decide whether the undo step is
    // cancelled.
    m_bAccepted = 1;
    m_nActive = -1;
    DestroyWindow();
}

void CORVAVolumeBrushTool::PostNcDestroy()
{
    m_nActive = -1;
    if (!m_bAccepted && m_bInitialised && m_pDoc) {
        m_pDoc->m_Undo.CancelStep();
        // The cancelled step takes back the exchange that brought in the result mesh, so the
        // pointer is dropped before the clean-up calls below.
        m_pResultMesh = nullptr;
    }
    RestoreCompanionObjects();
    EndInteraction();
    CInteractionDlg::PostNcDestroy();
}

void CORVAVolumeBrushTool::StoreHistorySlot(int slot)
{
    CORVABrushEngine::StoreHistorySlot(slot);
    m_VolumeModel.StoreVolumeSlot(slot);
}

// Unlike storing, this does not call the base: RebuildOnHistoryStep restores the mesh together
// with the volume.
void CORVAVolumeBrushTool::RestoreHistorySlot(int slot) { m_VolumeModel.RebuildOnHistoryStep(slot); }

bool CORVAVolumeBrushTool::IsOccluderShown() const
{
    if (m_pFixedModel && m_pFixedModel->GetVisible())
        return true;
    const CORVAObject* named = m_pDoc ? m_pDoc->GetObjects().FindByName("FixedModel") : nullptr;
    return named && named->GetVisible();
}
