/*
 * Turns a scan cloud into a mesh, lets the user patch its holes one by one and hands the welded
 * mesh to the document. Start, Commit and End of the work object frame a session: Start builds
 * mesh, grid and hole list, Commit gives the result away, End frees what is left and shows the
 * cloud again. In between, the dialog's list entries and its `objects` vector run in parallel, so
 * both must lose the same index when a hole is filled. Patches stay separate meshes until Commit,
 * and the hole finder owns them and the boundaries throughout.
 */
#include "scanners/range/CQRXFillHoleDlg.h"

#include <GL/gl.h>

#include <string>
#include <utility>

#include "core/CORVAApp.h"
#include "core/CORVAString.h"
#include "document/ToolSupport.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/Services.h"
#include "scanners/range/CQRXFillHoles.h"
#include "scanners/range/CQRXMeshing.h"
#include "volume/grids/CMCGrid.h"

using namespace orvena::document::tools;

namespace orvena::scanners {

namespace {

// Sets the colour twice because unlit drawing takes the current colour and lit drawing the
// material. Both are OpenGL state that stays set; Draw() restores it through its attribute push
// and pop.
void SetColourAndDiffuse(const float rgba[4])
{
    glColor4fv(rgba);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, rgba);
}

}   // namespace

QRXHoleFillingWork::QRXHoleFillingWork() : m_pHoleFinder(std::make_unique<CQRXFillHoles>()) {}

// Defined here because the header only forward-declares the mesh, grid and finder types, and
// unique_ptr needs them complete to delete them.
QRXHoleFillingWork::~QRXHoleFillingWork() = default;

int QRXHoleFillingWork::Start(std::vector<CORVAObject*>& objects, const CORVAApp* app)
{
    // An empty list, a null first entry and an object of another type all end as a null cloud. The
    // list is emptied in each case.
    m_pCloud = objects.empty() ? nullptr : dynamic_cast<CObjPtCloud*>(objects.front());
    objects.clear();
    if (!m_pCloud)
        return -1;
    orvena::platform::WaitCursor wait;
    m_pCloud->ComputeBoundingBox();
    const float spacing = m_pCloud->GetAveragePointDistance();
    // A cloud of fewer than two points has no spacing to size the cubes by.
    if (!(spacing > 0.0f))
        return -1;
    const float enlarge = app ? app->m_Settings.m_QRX.m_fEnlargeHoles : 0.0f;
    // Mesh and grid stay in locals until the meshing has succeeded, so a failed start leaves the
    // members without them and IsReady() false.
    auto mesh = std::make_unique<CObjTriMesh>();
    std::unique_ptr<CMCGrid> grid;
    CQRXMeshing meshing;
    // With an average spacing of 0.5 the projection radius is 1.4 and the cube size 0.6. The grid
    // is handed out because patching and welding work in it later.
    if (meshing.Mesh(*m_pCloud, *mesh, ProjectionRadiusFactor * spacing, CubeSizeFactor * spacing, enlarge, &grid,
                     false) != 0 ||
        !grid || mesh->GetNumTriangles() == 0)
        return -1;
    m_pScanMesh = std::move(mesh);
    m_pScanGrid = std::move(grid);
    m_pResultMesh = std::make_unique<CObjTriMesh>(*m_pScanMesh);
    m_pScanMesh->EnsureMeshEdges();
    // The finder sorts the holes by ascending area and numbers them by position, so the last one
    // is the largest and is treated as the bottom border.
    m_nHoles = m_pHoleFinder->FindBoundaries(*m_pScanMesh);
    m_pCloud->SetVisible(0);
    m_bCloudHidden = true;
    m_pScanMesh->SetDisplayMode(MeshDisplayMode);
    m_nReady = 1;
    return 0;
}

void QRXHoleFillingWork::Commit(CORVADoc* doc)
{
    if (!IsReady() || !doc || !m_pCloud || !m_pResultMesh)
        return;
    orvena::platform::WaitCursor wait;
    doc->BeginUndoStep(UndoLabel);
    CObjTriMesh& result = *m_pResultMesh;
    if (m_vPatches.empty()) {
        result = *m_pScanMesh;
    } else {
        // Patch vertices lying on a grid edge take over the scan vertex recorded in that edge's
        // slot, which closes the seam. The merge starts by overwriting the result with the scan
        // mesh, so its earlier content does not matter.
        m_pHoleFinder->MergePatches(*m_pScanMesh, *m_pScanGrid, m_vPatches, result);
        result.ComputeBoundingBox();
        // Appending the patches dropped the data derived from the old geometry, so box, edges and
        // normals are built anew.
        result.RebuildMeshEdges();
        result.UpdateNormals(false);
    }
    // Ownership passes to the document here. The pointer is null afterwards, so End() does not
    // delete the added mesh and a second Commit returns at the guard.
    CObjTriMesh* added = m_pResultMesh.release();
    doc->AddObject(m_pCloud, added, 0);
    // Set after AddObject, which gives the new object the status text of its source.
    added->SetStatus(ResultStatus);
    added->SetDisplayMode(MeshDisplayMode);
}

void QRXHoleFillingWork::End()
{
    m_pResultMesh.reset();
    m_pScanMesh.reset();
    m_pScanGrid.reset();
    // A tool whose start failed never hid the cloud and leaves it alone.
    if (m_pCloud && m_bCloudHidden)
        m_pCloud->SetVisible(1);
    m_bCloudHidden = false;
    m_nReady = 0;
}

void QRXHoleFillingWork::DrawScanMesh() const
{
    if (!m_pScanMesh)
        return;
    // Red sits in the lowest byte: the word 0x0080FF gives red 255/255 = 1.0, green 128/255 = 0.5
    // and blue 0.
    const uint32_t word = m_pScanMesh->GetColor();
    const float rgba[4] = {static_cast<float>(word & 0xFF) / 255.0f, static_cast<float>((word >> 8) & 0xFF) / 255.0f,
                           static_cast<float>((word >> 16) & 0xFF) / 255.0f, 1.0f};
    SetColourAndDiffuse(rgba);
    m_pScanMesh->Draw(1, 0);
}

void QRXHoleFillingWork::DrawPatches() const
{
    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    for (CObjTriMesh* patch : m_vPatches) {
        SetColourAndDiffuse(green);
        patch->Draw(1, 0);
    }
}

bool QRXHoleFillingWork::GetExtent(float& xMin, float& xMax, float& yMin, float& yMax, float& zMin, float& zMax) const
{
    if (!IsReady() || !m_pScanMesh)
        return false;
    m_pScanMesh->GetBoundingBox(xMin, xMax, yMin, yMax, zMin, zMax);
    return true;
}

}   // namespace orvena::scanners

// ---- the manual tool ---------------------------------------------------------------------

CQRXFillHoleDlg::CQRXFillHoleDlg() : CInteractionDlg(IDD) { pickMode = PickModeObjects; }

CQRXFillHoleDlg::~CQRXFillHoleDlg() = default;

bool CQRXFillHoleDlg::OnInitDialog()
{
    if (CToolWindow* w = GetWindow())
        w->SetCaption(Caption);
    CInteractionDlg::OnInitDialog();
    // Start empties `objects`; the loop below refills it with the boundaries, which then become
    // the pickable objects.
    if (m_Work.Start(objects, m_pApp) != 0) {
        FailStart();
        return true;
    }
    CToolWindow* w = GetWindow();
    if (w) {
        w->EnableControl(IDOK, true);
        w->EnableControl(IDC_FILL_HOLE, true);
    }
    orvena::platform::WaitCursor wait;
    CQRXFillHoles& finder = m_Work.GetHoleFinder();
    for (int i = 0; i < m_Work.GetHoleCount(); ++i) {
        CObjPtCloud* boundary = finder.GetBoundary(i);
        if (!boundary)
            continue;
        boundary->SetPointSize(BoundaryPointSize);
        boundary->SetDisplayMode(BoundaryDisplayMode);
        boundary->m_cDrawFlags = CObjPtCloud::drawClosed;
        if (w)
            w->AddItem(IDC_HOLE_LIST, StrPrintf("Hole%d", i), boundary->m_nScanGridSize);
        objects.push_back(boundary);
        // Overwritten on each pass, so it ends on the last boundary, the one with the largest
        // area.
        m_pBottomBorder = boundary;
    }
    // A single entry is the bottom border alone, and that is not preselected.
    if (w && w->GetItemCount(IDC_HOLE_LIST) > 1) {
        w->SetCurrentItem(IDC_HOLE_LIST, 0);
        OnSelectHole();
    }
    RedrawViews(m_pDoc);
    return true;
}

void CQRXFillHoleDlg::FailStart()
{
    if (CToolWindow* w = GetWindow()) {
        w->EnableControl(IDOK, false);
        w->EnableControl(IDC_FILL_HOLE, false);
    }
    orvena::platform::Ui().Message(MeshingFailedText, orvena::platform::MsgButtons::Ok);
    SetStatus(m_pApp, CancelStatus, 0);
}

void CQRXFillHoleDlg::OnCommand(int id, int notifyCode)
{
    if (id == IDC_HOLE_LIST && notifyCode == NotifySelChange)
        OnSelectHole();
    else if (id == IDC_FILL_HOLE && notifyCode == NotifyClicked)
        OnFillHole();
}

void CQRXFillHoleDlg::OnSelectHole()
{
    CToolWindow* w = GetWindow();
    if (!w || !IsReady())
        return;
    const int sel = w->GetCurrentItem(IDC_HOLE_LIST);
    // Choosing the current entry again does nothing, so a repeated notification is harmless.
    if (sel == -1 || sel == m_nSelectedEntry)
        return;
    m_nSelectedEntry = sel;
    // The entry index and the hole number part ways after the first fill: with Hole0 gone, entry 0
    // carries the number 1.
    m_nSelectedHole = w->GetItemData(IDC_HOLE_LIST, sel);
    w->SetItemText(IDC_HOLE_TEXT, StrPrintf("Hole%d, area = %5.3f mm^2", m_nSelectedHole,
                                            static_cast<double>(m_Work.GetHoleFinder().GetHoleArea(m_nSelectedHole))));
    RedrawViews(m_pDoc);
}

void CQRXFillHoleDlg::OnFillHole()
{
    if (m_nSelectedEntry < 0 || !IsReady())
        return;
    CQRXFillHoles& finder = m_Work.GetHoleFinder();
    // Without merging, the scan mesh keeps its numbering and the edge ids stored in the other
    // boundaries stay valid. On failure the entry and the selection remain.
    if (finder.FillHole(*m_Work.GetScanMesh(), *m_Work.GetScanGrid(), m_nSelectedHole, false) != 0)
        return;
    CObjTriMesh* patch = finder.GetPatch(m_nSelectedHole);
    if (patch) {
        patch->SetDisplayMode(orvena::scanners::QRXHoleFillingWork::MeshDisplayMode);
        m_Work.GetPatches().push_back(patch);
    }
    const auto at = static_cast<size_t>(m_nSelectedEntry);
    if (at < objects.size())
        objects.erase(objects.begin() + static_cast<std::ptrdiff_t>(at));
    if (CToolWindow* w = GetWindow()) {
        // The window offers no removal of one entry: the others go in again.
        std::vector<std::pair<std::string, int>> kept;
        for (int i = 0; i < w->GetItemCount(IDC_HOLE_LIST); ++i)
            if (i != m_nSelectedEntry)
                kept.emplace_back(w->GetItemString(IDC_HOLE_LIST, i), w->GetItemData(IDC_HOLE_LIST, i));
        w->ResetContent(IDC_HOLE_LIST);
        for (const auto& [text, data] : kept)
            w->AddItem(IDC_HOLE_LIST, text, data);
        w->SetCurrentItem(IDC_HOLE_LIST, -1);
        w->SetItemText(IDC_HOLE_TEXT, "");
    }
    // Cleared because the old index now names another hole or none; a further click on the button
    // then returns at the guard.
    m_nSelectedEntry = -1;
    m_nSelectedHole = -1;
    RedrawViews(m_pDoc);
}

void CQRXFillHoleDlg::OnObjectPicked(CORVAObject* object, int, int, const float*, int)
{
    CToolWindow* w = GetWindow();
    if (!object || !w || !IsReady())
        return;
    // A boundary keeps its hole number in its scan code.
    const int hole = object->m_nScanGridSize;
    // Searched by hole number, since entries move up as holes are filled. A boundary no longer
    // listed matches nothing.
    for (int i = 0; i < w->GetItemCount(IDC_HOLE_LIST); ++i)
        if (w->GetItemData(IDC_HOLE_LIST, i) == hole) {
            w->SetCurrentItem(IDC_HOLE_LIST, i);
            OnSelectHole();
            OnFillHole();
            return;
        }
}

void CQRXFillHoleDlg::Draw()
{
    if (!IsReady())
        return;
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LIGHTING_BIT);
    m_Work.DrawScanMesh();
    for (size_t i = 0; i < objects.size(); ++i) {
        if (static_cast<int>(i) == m_nSelectedEntry)
            continue;
        glColor3f(0.5f, 0.0f, 0.0f);
        objects[i]->Draw(1, 0);
    }
    // Drawn from its own pointer, so the outline stays visible even after its hole has been filled
    // and has left `objects`.
    if (m_pBottomBorder) {
        glColor3f(0.5f, 0.0f, 0.0f);
        m_pBottomBorder->Draw(1, 0);
    }
    if (m_nSelectedEntry >= 0 && static_cast<size_t>(m_nSelectedEntry) < objects.size()) {
        glColor3f(1.0f, 0.1f, 0.7f);
        objects[static_cast<size_t>(m_nSelectedEntry)]->Draw(1, 0);
    }
    m_Work.DrawPatches();
    glPopAttrib();
}

bool CQRXFillHoleDlg::GetExtent(float& xMin, float& xMax, float& yMin, float& yMax, float& zMin, float& zMax)
{
    return m_Work.GetExtent(xMin, xMax, yMin, yMax, zMin, zMax);
}

void CQRXFillHoleDlg::OnOK()
{
    // Must come before End(), which PostNcDestroy calls and which deletes the meshes and clears
    // the ready state Commit depends on.
    m_Work.Commit(m_pDoc);
    CInteractionDlg::OnOK();
}

void CQRXFillHoleDlg::OnCancel() { CInteractionDlg::OnCancel(); }

void CQRXFillHoleDlg::PostNcDestroy()
{
    // The boundaries belong to the hole finder: the views must not pick them
    // any more.
    objects.clear();
    m_pBottomBorder = nullptr;
    m_Work.End();
    // Follows End(), so the redraw finds the tool not ready and the cloud visible again.
    RedrawViews(m_pDoc);
    CInteractionDlg::PostNcDestroy();
}
