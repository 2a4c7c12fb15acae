#include "mesh/repair/CCastMeshHealing.h"

#include <cmath>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "mesh/repair/CORVAFillHole.h"
#include "mesh/repair/CORVARepairMesh.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "mesh/topology/MeshAdjacency.h"
#include "objects/CObjTriMesh.h"

namespace {

// Needle edges shorter than this ratio of another edge are collapsed.
constexpr float NeedleRatio = 0.3f;
// 150 degrees: cap angle and largest fold-over angle.
constexpr float MaxAngle = 2.6179938f;

// Times the healing as "Healing" with the services' own logging switched off;
// restores the caller's logging switch however the healing ends.
class HealingTimer {
public:
    explicit HealingTimer(CORVAMonitor* monitor) : m_pMonitor(monitor)
    {
        if (!m_pMonitor)
            return;
        m_bPrevious = m_pMonitor->m_bLogging;
        m_pMonitor->m_bLogging = true;
        m_nSlot = m_pMonitor->StartTimer();
        m_pMonitor->m_bLogging = false;
    }
    ~HealingTimer()
    {
        if (!m_pMonitor)
            return;
        m_pMonitor->m_bLogging = true;
        m_pMonitor->StopTimer(m_nSlot, "Healing");
        m_pMonitor->m_bLogging = m_bPrevious;
    }
    HealingTimer(const HealingTimer&) = delete;
    HealingTimer& operator=(const HealingTimer&) = delete;

private:
    CORVAMonitor* m_pMonitor;
    bool m_bPrevious = true;
    int m_nSlot = 0;
};

// The fill leaves edge tables of its result; the vertex normals are summed
// over their lists then (the same bits).
void Refresh(CObjTriMesh& mesh)
{
    mesh.ComputeBoundingBox();
    orvena::mesh::UpdateNormalsWithAdjacency(mesh);
}

}   // namespace

CCastMeshHealing::CCastMeshHealing() = default;
CCastMeshHealing::~CCastMeshHealing() = default;

void CCastMeshHealing::ShowProgress(double fraction)
{
    if (m_nProgressStart < 0)
        return;
    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    if (!app)
        return;
    const double percent = m_nProgressStart + (m_nProgressEnd - m_nProgressStart) * fraction;
    // Rounded, not cut: 45.6 % must show 456, not 455.
    app->SetProgress(static_cast<int>(std::lround(percent * 10.0)));
}

void CCastMeshHealing::HealMesh(CObjTriMesh& mesh, int needleFlag, int fullFlag, int smallPartMinimum)
{
    HealingTimer timer(m_pMonitor);

    CORVAMeshFunc func;
    func.m_pMonitor = m_pMonitor;
    func.m_pApp = m_pApp;
    if (needleFlag == 1) {
        // Both services write into a mesh other than their input and leave it
        // with edge tables for its triangles, which the fold-over repair
        // builds its structure from: they go with the triangles.
        CObjTriMesh out;
        if (func.RemoveNeedlesAndCaps(mesh, NeedleRatio, MaxAngle, out) == 0)
            mesh.SwapGeometryWithAdjacency(out);
        out.Clear();
        if (func.CorrectFoldOvers(mesh, MaxAngle, out) == 0)
            mesh.SwapGeometryWithAdjacency(out);
    }
    ShowProgress(0.2);

    CORVAFillHole filler;
    filler.m_pMonitor = m_pMonitor;
    filler.m_pApp = m_pApp;
    // A fill that closes holes renews the normals over current tables
    // itself, and one that closes none leaves the mesh as it was: the
    // refresh's normals then come out as the mesh has them, unless they were
    // not current before (normalsCurrent: the mesh holds the normals a
    // refresh gives it).
    const auto fillSmallHoles = [&](bool normalsCurrent) {
        const bool done = filler.FillHoles(mesh, mesh, 1, MaxHoleArea, 0) == CORVAFillHole::Done;
        bool patched = false;
        for (int i = 0; i < filler.GetNumHoles(); ++i)
            patched = patched || filler.GetHolePatch(i) != nullptr;
        if (done && (patched || normalsCurrent)) {
            mesh.ComputeBoundingBox();
            return;
        }
        Refresh(mesh);
    };
    if (fullFlag == 0) {
        fillSmallHoles(false);
        return;
    }

    CORVARepairMesh repair;
    repair.m_pMonitor = m_pMonitor;
    repair.m_pApp = m_pApp;
    repair.RemoveSelfIntersections(mesh, mesh, smallPartMinimum);
    ShowProgress(0.6);
    func.RemoveMultiEdges(mesh, mesh);
    func.RemoveOutlierParts(mesh, mesh, smallPartMinimum);
    fillSmallHoles(false);
    ShowProgress(0.75);
    // The refresh above left the normals current; a search that removes
    // nothing keeps them so.
    int removed = 0;
    repair.RemoveSelfIntersections(mesh, mesh, smallPartMinimum, &removed);
    ShowProgress(0.95);
    fillSmallHoles(removed == 0);
    ShowProgress(1.0);
}
