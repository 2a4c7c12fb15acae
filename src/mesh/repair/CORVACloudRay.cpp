/*
 * Splits point clouds into the part that sees the eye past a mesh and the part the mesh hides.
 * OnShootCloudRay takes the direction from the active view once and calls SeparateVisiblePoints
 * for each point cloud, which marks the points in a parallel loop and then copies them serially in
 * source order. The non-empty results go into the document and the source is taken out unless it
 * is kept, all within one undo step. A cloud that fails is reported and passed over, so the others
 * are still handled.
 */
#include "mesh/repair/CORVACloudRay.h"

#include <omp.h>

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAString.h"
#include "mesh/topology/MeshAdjacency.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/ObjectCommand.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "platform/Services.h"
#include "platform/StandardDialogs.h"

namespace {

constexpr const char* UndoLabel = "Separate visible and invisible cloud";

void SetStatus(CORVAApp* app, const std::string& text)
{
    if (app)
        app->SetStatusText(text, 0);
}

}   // namespace

CORVACloudRay::CORVACloudRay() {}

CORVACloudRay::~CORVACloudRay() {}

int CORVACloudRay::SeparateVisiblePoints(const CObjPtCloud& cloud, CObjPtCloud& visible, CObjPtCloud& invisible,
                                         CObjTriMesh& mesh, const float direction[3])
{
    const int n = cloud.GetNumPoints();
    if (n == 0)
        return 0;
    // A triangle corner outside the point list has no position to test against.
    if (!orvena::mesh::HasValidCorners(mesh))
        return -1;
    // A negative average stands for a length not computed yet, and the cell size below needs it:
    // an average of 0.5 gives cells of 1.5.
    if (mesh.m_fAverageEdgeLength < 0.0f)
        mesh.ComputeAverageEdgeLength();
    const CORVAMeshGrid* grid = mesh.GetMeshGrid(GridCellFactor * mesh.m_fAverageEdgeLength);
    // 1 hidden, 0 visible; the split below keeps the source order.
    std::vector<uint8_t> hidden(static_cast<size_t>(n), 0);
    // An exception must not leave an OpenMP loop and break is not allowed in one, so a failing
    // iteration sets this flag and later ones skip their work. Each iteration writes its own byte
    // of hidden, which needs no lock.
    std::atomic<int> status{0};
    {
        ScopedEchoOff quiet(m_pMonitor);
        const float dir[3] = {direction[0], direction[1], direction[2]};
#pragma omp parallel for schedule(static) if (n >= ParallelThreshold)
        for (int i = 0; i < n; ++i) {
            if (status.load(std::memory_order_relaxed) != 0)
                continue;
            try {
                const CORVAPt& p = cloud.m_vPoints[static_cast<size_t>(i)];
                const float start[3] = {p.x, p.y, p.z};
                // Without a grid nothing can be hit, and the point counts as visible.
                hidden[static_cast<size_t>(i)] = grid && grid->IntersectRayAny(start, dir) ? 1 : 0;
            } catch (...) {
                status.store(-1, std::memory_order_relaxed);
            }
        }
    }
    if (status.load() != 0)
        return -1;
    // The outputs are untouched up to here, so the failure returns above leave them as they came.
    // The count sizes both lists exactly: 10 points with 4 hidden reserve 6 and 4 more places.
    size_t hiddenCount = 0;
    for (uint8_t h : hidden)
        hiddenCount += h;
    visible.m_vPoints.reserve(visible.m_vPoints.size() + static_cast<size_t>(n) - hiddenCount);
    invisible.m_vPoints.reserve(invisible.m_vPoints.size() + hiddenCount);
    for (int i = 0; i < n; ++i)
        (hidden[static_cast<size_t>(i)] ? invisible : visible)
            .m_vPoints.push_back(cloud.m_vPoints[static_cast<size_t>(i)]);
    return 0;
}

void CORVACloudRay::OnShootCloudRay(CORVAObject* mesh, const std::vector<CORVAObject*>& clouds)
{
    orvena::platform::KeepOldDataRequest request{.title = "Shoot Cloud Ray", .keepOldData = 0};
    if (!orvena::platform::AskKeepOldData(request))
        return;
    auto* occluder = dynamic_cast<CObjTriMesh*>(mesh);
    CORVAView* view = orvena::document::ActiveViewOf(*this);
    if (!m_pDoc || !occluder || !view)
        return;
    CORVADoc& doc = *m_pDoc;
    orvena::platform::WaitCursor wait;
    float direction[3];
    view->GetViewDirection(direction);
    const bool keep = request.keepOldData == 1;
    const int timer = m_pMonitor ? m_pMonitor->StartTimer() : -1;
    doc.m_Undo.BeginStep(UndoLabel);
    SetStatus(m_pApp, "Separating clouds...");
    for (size_t k = 0; k < clouds.size(); ++k) {
        auto* source = dynamic_cast<CObjPtCloud*>(clouds[k]);
        // The cast also accepts classes derived from CObjPtCloud, so the kind is compared as well.
        if (!source || source->GetKind() != kindPtCloud)
            continue;
        auto visible = std::make_unique<CObjPtCloud>();
        auto invisible = std::make_unique<CObjPtCloud>();
        if (SeparateVisiblePoints(*source, *visible, *invisible, *occluder, direction) != 0) {
            orvena::platform::Ui().Message(StrPrintf("Error in %s Object %s", UndoLabel, source->GetName().c_str()));
            continue;
        }
        // The rows refer to the unique_ptrs themselves: release() below empties the originals, and
        // an empty part that is passed over is freed at the end of the round.
        const struct {
            std::unique_ptr<CObjPtCloud>& part;
            const char* name;
            unsigned colour;
        } parts[] = {{visible, "Visible Cloud %d", VisibleColour}, {invisible, "Invisible Cloud %d", InvisibleColour}};
        for (const auto& part : parts) {
            if (part.part->GetNumPoints() == 0)
                continue;
            CObjPtCloud* added = part.part.release();
            added->m_bHasNormals = source->m_bHasNormals;
            doc.AddObject(source, added, 1);
            added->ComputeBoundingBox();
            // k counts places in the list, skipped ones included: if a cloud follows one other
            // object, its parts are numbered 1.
            added->SetName(StrPrintf(part.name, static_cast<int>(k)));
            added->SetStatus("generated");
            added->SetDisplayMode(source->GetDisplayMode());
            added->SetColor(part.colour);
        }
        // Comes last because the results above still read the source's normals flag and display
        // mode, and AddObject is given the source too.
        if (!keep)
            orvena::document::TakeOutIntoUndo(doc, source);
    }
    if (m_pMonitor)
        m_pMonitor->StopTimer(timer, "clouds separated");
    SetStatus(m_pApp, "Ready");
}
