#include "volume/grids/CORVADualContour.h"

#include <cmath>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "core/CCancelException.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/Hooks.h"
#include "mesh/topology/CORVAMeshBoundaries.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/CORVAViewSet.h"
#include "objects/document/ObjectCommand.h"
#include "platform/Services.h"
#include "platform/StandardDialogs.h"
#include "volume/grids/CORVAExtMCGrid.h"

namespace {

// Limits of the clean-up after classic marching cubes: an edge below a tenth
// of another edge of its triangle is a needle, an angle of 150 degrees makes a
// cap.
constexpr float kNeedleRatio = 0.1f;
constexpr float kCapAngle = 2.6179938f;
// A needle's collapse keeps one end where it is and moves its neighbours'
// corners onto it. Where faces of the grid's cells meet at a wall's corner,
// that turned neighbours over (folded edges, crossings), or left them as
// slivers with no area: such collapses are refused, one that leaves a
// triangle with an angle below a degree (and below the one it had) as well.
constexpr float kCollapseMinAngle = CORVAMeshFunc::NeedleCapRefusals::SliverAngle;

// The frame title after a grid Boolean that left nothing.
constexpr const char* kEmptyDocumentTitle = "untitled - Orvena";

CORVADualContour::ModellingToolOpener& ModellingToolSlot()
{
    static CORVADualContour::ModellingToolOpener opener;
    return opener;
}

// Nearest multiple of the step, halves away from zero.
float RoundToStep(double value, double stepsPerUnit)
{
    return static_cast<float>(std::round(value * stepsPerUnit) / stepsPerUnit);
}

bool IsUsableCellSize(float cellSize) { return std::isfinite(cellSize) && cellSize > 0.0f; }

CORVAApp* AppOf(const CORVABase& base) { return base.m_pApp ? base.m_pApp : CORVAApp::GetCurrent(); }

void Log(CORVAMonitor* monitor, const char* text)
{
    if (monitor)
        monitor->Log(text);
}

// A remeshed closed mesh must come back closed and with triangles: an empty
// one (a grid refused as too large, a mesh smaller than a cell) or one with
// holes (a grid whose crossings do not match its node states) would replace a
// good mesh. Such results are failures, and the input stays.
bool IsUsableRemesh(CObjTriMesh& result, CORVAMonitor* monitor)
{
    if (result.GetNumTriangles() == 0) {
        Log(monitor, "Remeshing gave no triangles!\n");
        return false;
    }
    if (!CORVADualContour::IsClosedMesh(result)) {
        Log(monitor, "Remeshed mesh is open!\n");
        return false;
    }
    return true;
}

// The frame both remeshings share: the input must be closed and the cell
// size usable, the whole is timed as "Remeshing total", and running out of
// memory is logged as a failure. remesh(total) returns 0, or -1 once it has
// cancelled total.
template <class Remesh>
int32_t RemeshClosed(CORVAMonitor* monitor, CObjTriMesh& mesh, float cellSize, Remesh remesh)
{
    ScopedStopwatch total(monitor, "Remeshing total");
    ScopedStopwatch closedness(monitor, "Checked closeness");
    if (!CORVADualContour::IsClosedMesh(mesh)) {
        closedness.Cancel();
        total.Cancel();
        Log(monitor, "Open mesh!\n");
        return -1;
    }
    closedness.Stop();
    if (!IsUsableCellSize(cellSize)) {
        total.Cancel();
        Log(monitor, "Resolution must be positive!\n");
        return -1;
    }
    try {
        if (remesh(total) != 0)
            return -1;
    } catch (const std::bad_alloc&) {
        total.Cancel();
        Log(monitor, "Out of memory!\n");
        return -1;
    }
    total.Stop();
    return 0;
}

}   // namespace

// ---- helpers ------------------------------------------------------------------------------

bool CORVADualContour::IsClosedMesh(CObjTriMesh& mesh)
{
    CORVAMeshBoundaries boundaries;
    CObjPtCloud border;
    return boundaries.GetBoundaryVertices(mesh, border, nullptr) == 0;
}

float CORVADualContour::DefaultResolution(const std::vector<CORVAObject*>& selection)
{
    for (CORVAObject* object : selection)
        if (auto* mesh = dynamic_cast<CObjTriMesh*>(object))
            return RoundToStep(0.5 * static_cast<double>(mesh->GetAverageEdgeLength()), 100.0);
    return 0.01f;
}

float CORVADualContour::GridBooleanCellSize(CObjTriMesh& a, CObjTriMesh& b)
{
    const double sum = static_cast<double>(a.GetAverageEdgeLength()) + static_cast<double>(b.GetAverageEdgeLength());
    return RoundToStep(0.25 * sum, 1000.0);
}

CORVADualContour::ModellingToolOpener CORVADualContour::SetModellingToolOpener(ModellingToolOpener opener)
{
    return std::exchange(ModellingToolSlot(), std::move(opener));
}

// ---- remeshing ------------------------------------------------------------------------------

int32_t CORVADualContour::RemeshClosedMesh(CObjTriMesh& mesh, float cellSize, CObjTriMesh& result)
{
    return RemeshClosed(m_pMonitor, mesh, cellSize, [&](ScopedStopwatch& total) -> int32_t {
        CORVAExtMCGrid grid;
        grid.ScanConvertObject(&mesh, cellSize);
        result.Clear();
        if (grid.MeshDualMarchingCubes(result, true) != 0 || !IsUsableRemesh(result, m_pMonitor)) {
            result.Clear();
            total.Cancel();
            return -1;
        }
        return 0;
    });
}

int32_t CORVADualContour::RemeshClosedMeshMC(CObjTriMesh& mesh, float cellSize, CObjTriMesh& result)
{
    return RemeshClosed(m_pMonitor, mesh, cellSize, [&](ScopedStopwatch& total) -> int32_t {
        CObjTriMesh raw;
        {
            CORVAExtMCGrid grid;
            grid.ScanConvertObject(&mesh, cellSize);
            if (grid.MeshMarchingCubes(raw) != 0) {
                total.Cancel();
                return -1;
            }
        }
        ScopedStopwatch cleanUp(m_pMonitor, "Removing degenerated tris");
        CORVAMeshFunc func;
        func.m_pMonitor = m_pMonitor;
        result.Clear();
        CORVAMeshFunc::NeedleCapRefusals refusals;
        refusals.minAngle = kCollapseMinAngle;
        if (func.RemoveNeedlesAndCaps(raw, kNeedleRatio, kCapAngle, result, refusals) != 0) {
            cleanUp.Cancel();
            total.Cancel();
            Log(m_pMonitor, "Removing degenerated tris failed!\n");
            result.Clear();
            return -1;
        }
        cleanUp.Stop();
        if (!IsUsableRemesh(result, m_pMonitor)) {
            result.Clear();
            total.Cancel();
            return -1;
        }
        return 0;
    });
}

int32_t CORVADualContour::RemeshClosedMeshMCForSmoothing(CObjTriMesh& mesh, float cellSize, CObjTriMesh& result)
{
    return RemeshClosed(m_pMonitor, mesh, cellSize, [&](ScopedStopwatch& total) -> int32_t {
        CORVAExtMCGrid grid;
        grid.ScanConvertObject(&mesh, cellSize);
        result.Clear();
        if (grid.MeshMarchingCubes(result) != 0 || !IsUsableRemesh(result, m_pMonitor)) {
            result.Clear();
            total.Cancel();
            return -1;
        }
        return 0;
    });
}

void CORVADualContour::OnRemeshing(const std::vector<CORVAObject*>& selection)
{
    RunRemeshingCommand(selection, "Remeshing", "Remeshed DMC", &CORVADualContour::RemeshClosedMesh);
}

void CORVADualContour::OnRemeshingMC(const std::vector<CORVAObject*>& selection)
{
    RunRemeshingCommand(selection, "Remeshing (MC)", "Remeshed MC", &CORVADualContour::RemeshClosedMeshMC);
}

void CORVADualContour::RunRemeshingCommand(const std::vector<CORVAObject*>& selection, const char* caption,
                                           const char* resultStatus, MeshAlgorithm remesh)
{
    // "Keep old data" starts cleared here, whatever the setting says.
    orvena::platform::SingleParamRequest request{caption, "Resolution:", "mm           ", DefaultResolution(selection),
                                                 0};
    if (!orvena::platform::AskSingleParam(request))
        return;
    const float cellSize = request.value;
    const orvena::document::ObjectCommand command{.undoLabel = "Remeshing",
                                                  .statusText = "Remeshing...",
                                                  .resultStatus = resultStatus,
                                                  .keepOldData = request.keepOldData != 0};
    CORVAApp* app = AppOf(*this);
    {
        orvena::document::ScopedViewWaitCursor viewCursor(orvena::document::ActiveViewOf(*this));
        try {
            orvena::document::RunObjectCommand<CObjTriMesh>(*this, command, selection,
                                                            [&](CObjTriMesh& mesh) -> std::unique_ptr<CObjTriMesh> {
                                                                auto result = std::make_unique<CObjTriMesh>();
                                                                if ((this->*remesh)(mesh, cellSize, *result) == 0)
                                                                    return result;
                                                                // The name goes in as text, never as a format.
                                                                orvena::platform::Ui().Message(
                                                                    "Error remeshing mesh \"" + mesh.GetDisplayName() +
                                                                    "\"");
                                                                return nullptr;
                                                            });
        } catch (const CCancelException&) {
            // Escape: the meshes done so far stay (Undo takes them back).
            if (m_pDoc)
                m_pDoc->UpdateAllViews(1);
            if (app)
                app->SetStatusText("Ready", 0);
        }
    }
    if (app)
        app->SetProgress(0);
}

// ---- grid Booleans ----------------------------------------------------------------------------

int32_t CORVADualContour::BooleanOnGrid(CObjTriMesh& a, CObjTriMesh& b, const float* direction, CObjTriMesh& result,
                                        int32_t type, float cellSize)
{
    ScopedStopwatch closedness(m_pMonitor, "Checked closeness");
    if (!IsClosedMesh(a)) {
        closedness.Cancel();
        Log(m_pMonitor, "Open mesh 1!\n");
        return -1;
    }
    if (!IsClosedMesh(b)) {
        closedness.Cancel();
        Log(m_pMonitor, "Open mesh 2!\n");
        return -1;
    }
    closedness.Stop();
    // Only union and difference exist on grids: refused before the costly
    // scan conversions, with the message a failed combination gives.
    if (type != BooleanUnion && type != BooleanDifference) {
        Log(m_pMonitor, "Boole failed!\n");
        return -1;
    }
    if (cellSize < 0.0f)
        cellSize = GridBooleanCellSize(a, b);
    if (!IsUsableCellSize(cellSize)) {
        Log(m_pMonitor, "Resolution must be positive!\n");
        return -1;
    }
    try {
        ScopedStopwatch boole(m_pMonitor, "Boole");
        CORVAExtMCGrid first;
        CORVAExtMCGrid second;
        first.ScanConvertObject(&a, cellSize);
        second.ScanConvertObject(&b, cellSize);
        int status = -1;
        if (type == BooleanDifference) {
            status = first.SubtractGrid(0, 0, 0, second);
        } else if (direction) {
            const CORVAExtMCGrid reference(first);
            status = first.DifferenceSplitUnion(0, 0, 0, reference, second, direction);
        } else {
            status = first.UniteGrid(0, 0, 0, second);
        }
        if (status != 0) {
            boole.Cancel();
            Log(m_pMonitor, "Boole failed!\n");
            return -1;
        }
        boole.Stop();
        result.Clear();
        return first.MeshDualMarchingCubes(result, true) == 0 ? 0 : -1;
    } catch (const std::bad_alloc&) {
        Log(m_pMonitor, "Out of memory!\n");
        return -1;
    }
}

void CORVADualContour::OnGridBoolean(CObjTriMesh& a, CObjTriMesh& b, int32_t type)
{
    const std::string caption = type == BooleanUnion ? "Union" : type == BooleanDifference ? "Difference" : "";
    orvena::platform::KeepOldDataRequest request{caption, 0};
    if (!orvena::document::AskEditParameters(*this, request))
        return;
    CORVADoc* doc = m_pDoc;
    CORVAApp* app = AppOf(*this);
    if (doc)
        doc->BeginUndoStep(caption);
    orvena::platform::WaitCursor wait;
    if (app)
        app->SetStatusText(caption + "...", 0);

    auto result = std::make_unique<CObjTriMesh>();
    float towardEye[3] = {0.0f, 0.0f, 1.0f};
    const float* direction = nullptr;
    if (CORVAView* view = orvena::document::ActiveViewOf(*this)) {
        view->GetViewDirection(towardEye);
        direction = towardEye;
    }
    int32_t status = -1;
    try {
        status = BooleanOnGrid(a, b, direction, *result, type, -1.0f);
    } catch (const CCancelException&) {
        if (app)
            app->SetStatusText("Ready", 0);
        return;
    }
    if (status != 0) {
        orvena::platform::Ui().Message(caption + " failed!");
        if (app)
            app->SetStatusText("Ready", 0);
        return;
    }
    if (result->GetNumPoints() == 0) {
        if (doc)
            if (CORVAViewSet* views = doc->GetViewSet())
                views->SetFrameTitle(kEmptyDocumentTitle);
    } else if (doc) {
        CObjTriMesh* added = result.release();
        doc->AddObject(&a, added, 1);
        added->SetStatus(caption);
        added->SetDisplayMode(a.GetDisplayMode());
        if (request.keepOldData == 0) {
            orvena::document::TakeOutIntoUndo(*doc, &a);
            orvena::document::TakeOutIntoUndo(*doc, &b);
        }
        doc->UpdateAllViews(1);
    }
    if (app)
        app->SetStatusText("Ready", 0);
}

// ---- the modelling tool -----------------------------------------------------------------------

void CORVADualContour::OpenModellingTool(CObjTriMesh& mesh)
{
    if (mesh.GetNumTriangles() < 3) {
        orvena::platform::Ui().Message("Less than 3 triangles: aborted!");
        return;
    }
    if (!IsClosedMesh(mesh)) {
        orvena::platform::Ui().Message("Bordered mesh: aborted!");
        return;
    }
    const ModellingToolOpener opener = ModellingToolSlot();
    if (!opener) {
        orvena::hooks::ReportNotInstalled("Modelling tool");
        return;
    }
    opener(mesh);
}
