/*
 * Drives the stepwise closing of one hole as a small state machine around m_nStage and
 * m_nHighestStage. Picked border points become bridges in m_Filler; triangulating, refining and
 * fairing then go through RunStep, which copies the filler's patch into the snapshot of that stage
 * and moves both counters up. Back and Forward change just the stage and the patch shown, while
 * the filler keeps its latest result for saving and for the merge on OK. Picked points are raw
 * pointers into the border cloud, so its point list must not reallocate while picks are held.
 */
#include "mesh/repair/CFillHolesManualDlg.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAString.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "platform/Services.h"

namespace {

constexpr int kFlatWireframe = 14;

}   // namespace

CFillHolesManualDlg::CFillHolesManualDlg() : CInteractionDlg(IDD) { pickMode = PickModeNone; }

CFillHolesManualDlg::~CFillHolesManualDlg() = default;

void CFillHolesManualDlg::SetLists(const std::vector<CObjTriMesh*>& meshes, const std::vector<CObjPtCloud*>& boundaries)
{
    m_vMeshes = meshes;
    m_vBoundaries = boundaries;
}

// Stages 2, 3 and 4 map to slots 0, 1 and 2. A stage outside that range gives null, as does any
// stage before OnInitDialog has made the snapshots or after DeleteWork has dropped them.
const CObjTriMesh* CFillHolesManualDlg::GetSnapshot(int stage) const
{
    return stage >= 2 && stage <= 4 ? m_pSnapshots[stage - 2].get() : nullptr;
}

void CFillHolesManualDlg::Enable(int id, bool enable)
{
    if (CToolWindow* w = GetWindow())
        w->EnableControl(id, enable);
}

void CFillHolesManualDlg::Redraw()
{
    if (m_pDoc)
        m_pDoc->UpdateAllViews(1);
}

bool CFillHolesManualDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    for (int id : {IDC_FAIR, IDC_REFINE, IDC_FORWARD, IDC_BACK})
        Enable(id, false);
    m_pMesh = m_vMeshes.empty() ? nullptr : m_vMeshes.front();
    objects.assign(m_vBoundaries.begin(), m_vBoundaries.end());
    m_pBorder = m_vBoundaries.empty() ? nullptr : m_vBoundaries.front();
    // The meshes are made up front because RunStep and OnSaveLoad assign into these objects rather
    // than create them.
    for (std::unique_ptr<CObjTriMesh>& snapshot : m_pSnapshots)
        snapshot = std::make_unique<CObjTriMesh>();
    m_nStage = 1;
    if (m_pMesh == nullptr || m_pBorder == nullptr) {
        for (int id : {IDC_BRIDGE, IDC_TRIANGULATE, IDC_SAVE_LOAD})
            Enable(id, false);
        Redraw();
        return true;
    }
    // The old mode has to be read before the next line overwrites it; OnOK and PostNcDestroy put
    // it back.
    m_nOldDisplayMode = m_pMesh->GetDisplayMode();
    m_pMesh->SetDisplayMode(kFlatWireframe);
    m_Filler.m_pMonitor = m_pMonitor;
    m_Filler.SetMesh(m_pBorder, m_pMesh);
    Redraw();
    return true;
}

void CFillHolesManualDlg::OnCommand(int id, int notifyCode)
{
    if (notifyCode != NotifyClicked)
        return;
    switch (id) {
    case IDC_BRIDGE:
        OnBridge();
        break;
    case IDC_TRIANGULATE:
        OnTriangulate();
        break;
    case IDC_REFINE:
        OnRefine();
        break;
    case IDC_FAIR:
        OnFair();
        break;
    case IDC_BACK:
        OnBack();
        break;
    case IDC_FORWARD:
        OnForward();
        break;
    case IDC_SAVE_LOAD:
        OnSaveLoad();
        break;
    default:
        break;
    }
}

void CFillHolesManualDlg::OnBridge()
{
    if (m_pBorder == nullptr || m_nStage != 1)
        return;
    // From here on OnObjectPicked accepts picks, until OnTriangulate or a successful load clears
    // m_bPicking.
    pickMode = PickModeObjects;
    m_bPicking = true;
    if (m_pView)
        m_pView->SetInteractionMode(2);
    Enable(IDC_BRIDGE, false);
}

// Pointer distance from the first border point; valid only for a pointer into
// m_pBorder->m_vPoints, which is what m_vPicked holds.
int CFillHolesManualDlg::BorderIndex(const CORVAPt* point) const
{
    const CORVAPt* first = m_pBorder->m_vPoints.data();
    return static_cast<int>(point - first);
}

// Collects picks in pairs: an even count in m_vPicked means complete bridges, an odd count a first
// end waiting for its partner. Picking the waiting point again takes it back, while a point that
// already belongs to a bridge is refused. A second end that fails a test is dropped alone, so the
// first end stays and the user can pick another partner.
void CFillHolesManualDlg::OnObjectPicked(CORVAObject* object, int pointIndex, int, const float*, int)
{
    if (!m_bPicking || m_nStage != 1 || m_pBorder == nullptr || object != m_pBorder || pointIndex < 0 ||
        pointIndex >= m_pBorder->GetNumPoints())
        return;
    CORVAPt* point = &m_pBorder->m_vPoints[static_cast<size_t>(pointIndex)];
    if (m_vPicked.size() % 2 == 1 && m_vPicked.back() == point) {
        m_vPicked.pop_back();
        Redraw();
        return;
    }
    if (std::find(m_vPicked.begin(), m_vPicked.end(), point) != m_vPicked.end()) {
        orvena::platform::Ui().Message(StrPrintf("Point already used!  %d", pointIndex));
        Redraw();
        return;
    }
    m_vPicked.push_back(point);
    if (m_vPicked.size() % 2 == 1)
        return;

    CORVAPt* second = m_vPicked.back();
    CORVAPt* first = m_vPicked[m_vPicked.size() - 2];
    const int n = m_pBorder->GetNumPoints();
    // Distance is counted along the closed border in the shorter direction. With 20 points,
    // indices 1 and 19 are 18 apart, min(18, 2) gives 2 and the pair is too close; indices 1 and 4
    // give 3 and pass.
    const int apart = std::abs(BorderIndex(second) - BorderIndex(first));
    const char* message = nullptr;
    if (std::min(apart, n - apart) < 3)
        message = "Too close, please try again!";
    else if (m_vPicked.size() > 2 && m_Filler.CheckBridge(second, first) == -1)
        message = "Bridge invalid, please try again!";
    // AddBridge must not run for a pair that was already refused. BuildBridgeMesh relies on the
    // new bridge's corners standing at the end of the filler's list.
    if (message == nullptr && m_Filler.AddBridge(second, first) == 0) {
        BuildBridgeMesh();
        return;
    }
    m_vPicked.pop_back();
    orvena::platform::Ui().Message(message ? message : "Bridge invalid, please try again!");
    Redraw();
}

// Builds the preview of the newest bridge from the last six entries of the filler's corner list,
// read as two triangles of three corners each.
void CFillHolesManualDlg::BuildBridgeMesh()
{
    const std::vector<CORVAPt*> corners = m_Filler.GetBridgePointList();
    if (corners.size() < 6)
        return;
    const CORVAPt* const* last = corners.data() + corners.size() - 6;
    auto mesh = std::make_unique<CObjTriMesh>();
    for (int k = 0; k < 3; ++k)
        mesh->AddVertex(*last[k]);
    mesh->m_vTriangles.emplace_back(0, 1, 2);
    // A corner with the tag of one of the first three vertices reuses that vertex, another is
    // appended. Tags 5, 6, 9 followed by 6, 5, 12 give the index triples 0, 1, 2 and 1, 0, 3.
    int32_t second[3];
    for (int k = 0; k < 3; ++k) {
        const CORVAPt& p = *last[3 + k];
        int32_t at = -1;
        for (int j = 0; j < 3 && at < 0; ++j)
            if (mesh->m_vPoints[static_cast<size_t>(j)].tag == p.tag)
                at = j;
        if (at < 0) {
            mesh->AddVertex(p);
            at = mesh->GetNumPoints() - 1;
        }
        second[k] = at;
    }
    mesh->m_vTriangles.emplace_back(second[0], second[1], second[2]);
    for (int t = 0; t < mesh->GetNumTriangles(); ++t) {
        float normal[3];
        mesh->ComputeTriangleNormalAt(t, normal);
        CORVAMeshTri& tri = mesh->m_vTriangles[static_cast<size_t>(t)];
        tri.nx = normal[0];
        tri.ny = normal[1];
        tri.nz = normal[2];
    }
    mesh->ComputeBoundingBox();
    m_vBridgeMeshes.push_back(std::move(mesh));
}

// Runs one filler operation and publishes its result. The step counts as failed if it returns
// non-zero or the filler has no patch afterwards; stage, snapshots and displayed patch then stay
// as they were. On success the patch is copied to slot stage - 2, so stage must be 2, 3 or 4.
bool CFillHolesManualDlg::RunStep(const char* statusText, const char* failure, const char* timerLabel, int stage,
                                  const std::function<int()>& step)
{
    orvena::platform::WaitCursor wait;
    if (m_pApp)
        m_pApp->SetStatusText(statusText, 0);
    const int timer = m_pMonitor ? m_pMonitor->StartTimer() : -1;
    if (step() != 0 || m_Filler.GetPatch() == nullptr) {
        if (m_pApp)
            m_pApp->SetStatusText("Ready", 0);
        Redraw();
        orvena::platform::Ui().Message(failure);
        return false;
    }
    if (m_pMonitor) {
        m_pMonitor->Log("\n");
        m_pMonitor->StopTimer(timer, timerLabel);
        m_pMonitor->Log("\n");
    }
    *m_pSnapshots[stage - 2] = *m_Filler.GetPatch();
    // The overlay shows the filler's own patch here; Back and Forward switch it to the snapshots,
    // which later steps do not alter.
    m_pDisplayedPatch = m_Filler.GetPatch();
    m_nStage = stage;
    m_nHighestStage = stage;
    Redraw();
    if (m_pApp)
        m_pApp->SetStatusText("Ready", 0);
    return true;
}

void CFillHolesManualDlg::OnTriangulate()
{
    // The test on the highest stage keeps a user who stepped back to stage 1 from triangulating a
    // second time.
    if (m_pMesh == nullptr || m_pBorder == nullptr || m_nStage != 1 || m_nHighestStage >= 2)
        return;
    if (m_bPicking) {
        m_bPicking = false;
        pickMode = PickModeNone;
        if (m_pView)
            m_pView->EndInteractionMode(true);
    }
    // A lone pick is no bridge, so the plain triangulation is used; three picks hold one bridge
    // and a loose end and take the bridged way.
    const bool bridged = m_vPicked.size() >= 2;
    const bool done = RunStep("Triangulating hole...", "Triangulating failed!", "Triangulation finished", 2, [&] {
        return bridged ? m_Filler.FillBridgedHole() : m_Filler.TriangulateBorder(m_pBorder, m_pMesh);
    });
    if (!done)
        return;
    Enable(IDC_TRIANGULATE, false);
    Enable(IDC_REFINE, true);
    Enable(IDC_BACK, true);
    Enable(IDC_BRIDGE, false);
}

void CFillHolesManualDlg::OnRefine()
{
    // Both counters must be 2: after stepping back from stage 3 the filler already holds the
    // refined patch, and refining would start from that one instead of the patch shown. OnFair has
    // the same kind of test.
    if (m_nStage != 2 || m_nHighestStage != 2)
        return;
    orvena::platform::DialogModel model(RefineFactorIDD, "Refinement");
    model.AddFloat(IDC_FACTOR, "Factor:", DefaultRefineFactor, 0.0, 100.0);
    if (!orvena::platform::Ui().RunDialog(model))
        return;
    const float factor = static_cast<float>(model.GetFloat(IDC_FACTOR));
    if (!RunStep("Refining...", "Refining failed!", "Refinement finished", 3,
                 [&] { return m_Filler.RefinePatch(factor); }))
        return;
    Enable(IDC_FAIR, true);
    Enable(IDC_REFINE, false);
    Enable(IDC_BACK, true);
}

void CFillHolesManualDlg::OnFair()
{
    if (m_nStage != 3 || m_nHighestStage != 3)
        return;
    if (!RunStep("Fairing...", "Fairing failed!", "Fairing finished", 4, [&] { return m_Filler.FairPatch(); }))
        return;
    Enable(IDC_FAIR, false);
    // Loading accepts stages 2 and 3 alone, so saving ends once the patch is faired.
    Enable(IDC_SAVE_LOAD, false);
    Enable(IDC_BACK, true);
}

// Steps the view back one stage without touching the filler. After a load the loaded stage is the
// floor, because a load fills just the slot of its own stage: one at stage 3 does not fill slot 0.
void CFillHolesManualDlg::OnBack()
{
    const int lowest = m_nLoadedStage > 0 ? m_nLoadedStage : 1;
    if (m_nStage <= lowest)
        return;
    Enable(IDC_FORWARD, true);
    --m_nStage;
    switch (m_nStage) {
    case 1:
        // The displayed patch pointer may stay set, since Draw ignores it below stage 2.
        Enable(IDC_REFINE, false);
        Enable(IDC_BACK, false);
        break;
    case 2:
        m_pDisplayedPatch = m_pSnapshots[0].get();
        Enable(IDC_FAIR, false);
        if (m_nLoadedStage == 2)
            Enable(IDC_BACK, false);
        break;
    case 3:
        m_pDisplayedPatch = m_pSnapshots[1].get();
        if (m_nLoadedStage == 3)
            Enable(IDC_BACK, false);
        break;
    default:
        break;
    }
    Redraw();
}

void CFillHolesManualDlg::OnForward()
{
    if (m_nStage >= m_nHighestStage)
        return;
    Enable(IDC_BACK, true);
    ++m_nStage;
    switch (m_nStage) {
    case 2:
        // The button for the next operation comes back only on reaching the highest stage. With a
        // highest stage of 4, arriving at 2 or 3 leaves Refine and Fair off.
        if (m_nHighestStage == 2) {
            Enable(IDC_REFINE, true);
            Enable(IDC_FORWARD, false);
        }
        m_pDisplayedPatch = m_pSnapshots[0].get();
        break;
    case 3:
        if (m_nHighestStage == 3) {
            Enable(IDC_FAIR, true);
            Enable(IDC_FORWARD, false);
        }
        m_pDisplayedPatch = m_pSnapshots[1].get();
        break;
    case 4:
        m_pDisplayedPatch = m_pSnapshots[2].get();
        Enable(IDC_FORWARD, false);
        break;
    default:
        break;
    }
    Redraw();
}

void CFillHolesManualDlg::OnSaveLoad()
{
    if (m_pMesh == nullptr || m_pBorder == nullptr)
        return;
    orvena::platform::WaitCursor wait;
    // From stage 2 on the button saves, below that it loads. The stage written is the highest
    // reached, not the one shown: after stepping back from 3 to 2 it is still 3, matching the
    // patch the filler holds.
    if (m_nStage >= 2) {
        if (m_pApp)
            m_pApp->SetStatusText("Saving Patch...", 0);
        m_Filler.SavePatch(m_nHighestStage);
    } else {
        if (m_pApp)
            m_pApp->SetStatusText("Loading Patch...", 0);
        int stage = 0;
        // A load counts only if it succeeds and reports stage 2 or 3; otherwise the stage, the
        // buttons and the picking state stay as they were.
        if (m_Filler.LoadPatch(stage) == 0 && (stage == 2 || stage == 3)) {
            m_nStage = stage;
            m_nHighestStage = stage;
            m_nLoadedStage = stage;
            m_pDisplayedPatch = m_Filler.GetPatch();
            *m_pSnapshots[stage - 2] = *m_Filler.GetPatch();
            Enable(IDC_TRIANGULATE, false);
            Enable(IDC_REFINE, stage == 2);
            Enable(IDC_FAIR, stage == 3);
            Enable(IDC_BACK, false);
            Enable(IDC_BRIDGE, false);
            if (m_bPicking) {
                m_bPicking = false;
                pickMode = PickModeNone;
                if (m_pView)
                    m_pView->EndInteractionMode(false);
            }
        }
    }
    if (m_pApp)
        m_pApp->SetStatusText("Ready", 0);
    Redraw();
}

void CFillHolesManualDlg::DeleteWork()
{
    for (std::unique_ptr<CObjTriMesh>& snapshot : m_pSnapshots)
        snapshot.reset();
    // This may point at a snapshot or at the filler's patch, so it is cleared along with them and
    // no later draw can follow it.
    m_pDisplayedPatch = nullptr;
    m_vBridgeMeshes.clear();
    if (m_nHighestStage > 1)
        m_Filler.DeletePatch();
}

// Merges from stage 2 on, using the filler's latest patch even if an earlier stage is on show;
// after stepping back to stage 1, OK adds nothing to the document. The merge works on a copy, so a
// failure leaves the mesh's own geometry as it was.
void CFillHolesManualDlg::OnOK()
{
    orvena::platform::WaitCursor wait;
    if (m_nStage >= 2 && m_pMesh && m_Filler.GetPatch()) {
        auto result = std::make_unique<CObjTriMesh>();
        *result = *m_pMesh;
        const int timer = m_pMonitor ? m_pMonitor->StartTimer() : -1;
        if (m_pApp)
            m_pApp->SetStatusText("Finalizing Patch...", 0);
        if (m_Filler.MergePatchInto(*result) != 0) {
            orvena::platform::Ui().Message("Finalizing failed!");
        } else {
            // The result must read the visibility before the next line makes the mesh visible.
            result->SetVisible(m_pMesh->GetVisible());
            m_pMesh->SetVisible(1);
            // The result takes the mesh's display mode from the mesh itself.
            m_pMesh->SetDisplayMode(m_nOldDisplayMode);
            result->SetDisplayMode(m_nOldDisplayMode);
            if (m_pDoc) {
                m_pDoc->BeginUndoStep("Fill Hole");
                // The document gets a raw pointer, so the unique_ptr has to give up ownership
                // first.
                CObjTriMesh* added = result.release();
                m_pDoc->AddObject(m_pMesh, added, 0);
                added->SetStatus("Filled");
            }
            if (m_pMonitor)
                m_pMonitor->StopTimer(timer, "Patch integration finished");
        }
    }
    DeleteWork();
    if (m_pApp)
        m_pApp->SetStatusText("Ready", 0);
    DestroyWindow();
}

void CFillHolesManualDlg::OnCancel()
{
    DeleteWork();
    DestroyWindow();
}

void CFillHolesManualDlg::PostNcDestroy()
{
    if (m_pMesh) {
        m_pMesh->SetVisible(1);
        m_pMesh->SetDisplayMode(m_nOldDisplayMode);
    }
    // Stage 0 has to be set before the redraw: Draw then returns at once and the overlay is gone
    // from the views.
    m_nStage = 0;
    Redraw();
    CInteractionDlg::PostNcDestroy();
}

// Shows picks and bridge previews at stage 1, the border from stage 1 on and the patch from stage
// 2 on. Colours are set both with glColor and as diffuse material, so they hold with lighting off
// or on.
void CFillHolesManualDlg::Draw()
{
    if (m_nStage == 0)
        return;
    const float pointSize = m_pApp ? m_pApp->m_fDefaultPtSize : 0.0f;
    if (m_nStage == 1) {
        glColor3f(1.0f, 0.0f, 0.0f);
        glPointSize(pointSize + 5.0f);
        glBegin(GL_POINTS);
        for (const CORVAPt* p : m_vPicked)
            glVertex3f(p->x, p->y, p->z);
        glEnd();
        glPointSize(pointSize + 1.0f);
        if (m_pMesh) {
            // Red sits in the low byte: 65280 (0x00FF00) gives red 0, green 1 and blue 0.
            const uint32_t c = m_pMesh->GetColor();
            const float rgba[4] = {static_cast<float>(c & 0xFF) / 255.0f, static_cast<float>((c >> 8) & 0xFF) / 255.0f,
                                   static_cast<float>((c >> 16) & 0xFF) / 255.0f, 1.0f};
            glColor3f(rgba[0], rgba[1], rgba[2]);
            glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, rgba);
            for (const std::unique_ptr<CObjTriMesh>& bridge : m_vBridgeMeshes)
                bridge->Draw(1, 0);
        }
    }
    if (!objects.empty() && objects.front()) {
        glColor3f(1.0f, 0.1f, 0.7f);
        objects.front()->Draw(1, 0);
    }
    if (m_nStage >= 2 && m_pDisplayedPatch) {
        static const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
        glColor3f(0.0f, 1.0f, 0.0f);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, green);
        // Checked at each draw because the pointer can switch to a patch or snapshot that does not
        // have this mode yet.
        if (m_pDisplayedPatch->GetDisplayMode() != kFlatWireframe)
            m_pDisplayedPatch->SetDisplayMode(kFlatWireframe);
        m_pDisplayedPatch->Draw(1, 0);
    }
}
