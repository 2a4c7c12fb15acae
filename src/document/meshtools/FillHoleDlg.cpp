/*
 * Fills holes on a copy of the mesh, with `filler` keeping the borders and patches. The list box,
 * m_Entries and `objects` run in parallel, one row per open hole, and must change together. A
 * row's position shifts when a hole is filled, while its hole number stays, so the filler is
 * addressed by number and the lists by position. A click on a border goes through the same
 * selection and filling steps as the list and the button.
 */
#include "document/meshtools/FillHoleDlg.h"

#include <GL/gl.h>

#include "core/CORVAApp.h"
#include "core/CORVAString.h"
#include "document/ToolSupport.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/Services.h"

using namespace orvena::document::tools;

namespace {

constexpr int kReadyString = 201;

// Takes red from the lowest byte, then green and blue, and ignores the top byte: 0x0000FF80 gives
// red 128/255 = 0.50, green 1 and blue 0. Colour and material are both set, so the result is the
// same with lighting on or off.
void ColourFromWord(uint32_t word)
{
    const float rgba[4] = {static_cast<float>(word & 0xFF) / 255.0f, static_cast<float>((word >> 8) & 0xFF) / 255.0f,
                           static_cast<float>((word >> 16) & 0xFF) / 255.0f, 1.0f};
    glColor4fv(rgba);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, rgba);
}

}   // namespace

FillHoleDlg::FillHoleDlg() : CInteractionDlg(IDD)
{
    pickMode = PickModeObjects;
    filler.m_bLocalFairing = 0;
    filler.m_nTriangulationLimit = 400;
    filler.m_fRefineFactor = 1.5f;
}

FillHoleDlg::~FillHoleDlg() = default;

bool FillHoleDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    if (!objects.empty() && objects.front() && objects.front()->GetKind() == kindTriMesh)
        m_pSource = static_cast<CObjTriMesh*>(objects.front());
    // The selection is dropped once m_pSource holds the mesh; from here the list contains hole
    // borders, which Draw paints and row numbers index.
    objects.clear();
    filler.m_pMonitor = m_pMonitor;
    if (m_pSource) {
        orvena::platform::WaitCursor wait;
        m_pCopy = std::make_unique<CObjTriMesh>();
        *m_pCopy = *m_pSource;
        m_pSource->SetVisible(0);
        m_pCopy->SetDisplayMode(m_pSource->GetDisplayMode());
        m_pCopy->SetColor(m_pSource->GetColor());
        // Later calls name only a hole number, so the filler depends on this copy: it must stay
        // alive until the patches are merged.
        filler.FindHoles(*m_pCopy, -1.0f, 1);
        for (int i = 0; i < filler.GetNumHoles(); ++i) {
            CObjPtCloud* border = filler.GetHoleBoundary(i);
            border->SetPointSize(2.0f);
            border->SetDisplayMode(dispPolyline);
            border->m_cDrawFlags = CObjPtCloud::drawClosed;
            // The border's object tag is what later goes to the filler as the hole number and what
            // a pick is compared with, so tag and number must agree.
            m_Entries.push_back({StrPrintf("Hole%d", i), border->GetObjectTag()});
            objects.push_back(border);
        }
    }
    RefillList();
    if (m_Entries.size() > 1) {
        if (CToolWindow* w = GetWindow())
            w->SetCurrentItem(IDC_HOLE_LIST, 0);
        // Called directly so that the selection state and description are set without counting on
        // a notification from SetCurrentItem.
        OnSelchangeHoleList();
    }
    drawing = 1;
    RedrawViews(m_pDoc);
    return true;
}

void FillHoleDlg::RefillList()
{
    CToolWindow* w = GetWindow();
    if (!w)
        return;
    w->ResetContent(IDC_HOLE_LIST);
    for (const Entry& e : m_Entries)
        w->AddItem(IDC_HOLE_LIST, e.text, e.hole);
}

void FillHoleDlg::OnSelchangeHoleList()
{
    CToolWindow* w = GetWindow();
    if (!w)
        return;
    const int sel = w->GetCurrentItem(IDC_HOLE_LIST);
    // Selecting the current row again does nothing. OnFillHole therefore resets selectedListIndex
    // to -1: after row 0 is filled the next hole moves up to row 0, and its selection would
    // otherwise be ignored.
    if (sel < 0 || sel >= static_cast<int>(m_Entries.size()) || sel == selectedListIndex)
        return;
    selectedListIndex = sel;
    selectedHole = m_Entries[static_cast<size_t>(sel)].hole;
    const CObjPtCloud* border = filler.GetHoleBoundary(selectedHole);
    const int points = border ? border->GetNumPoints() : -1;
    const float area = filler.GetHoleSize(selectedHole);
    w->SetItemText(IDC_DESCRIPTION,
                   StrPrintf("Hole%d: %d points, area = %5.3f mm^2", selectedHole, points, static_cast<double>(area)));
    RedrawViews(m_pDoc);
}

void FillHoleDlg::OnFillHole()
{
    if (selectedHole < 0 || selectedListIndex < 0)
        return;
    orvena::platform::WaitCursor wait;
    SetStatus(m_pApp, "Filling hole...", 0);
    // On failure the entry and the selection stay as they are, so the same hole can be tried
    // again. The status text is reset before the message is shown.
    if (filler.FillOneHole(selectedHole, -1, 0) != CORVAFillHole::Done) {
        SetStatus(m_pApp, LoadString(m_pApp, kReadyString, "Ready"), 0);
        RedrawViews(m_pDoc);
        orvena::platform::Ui().Message("Filling failed!", orvena::platform::MsgButtons::Ok);
        return;
    }
    if (CObjTriMesh* patch = filler.GetHolePatch(selectedHole))
        filledPatches.push_back(patch);
    // The same position leaves both lists. With holes 0, 1, 2 and row 0 filled, rows 0 and 1 now
    // stand for holes 1 and 2.
    const auto at = static_cast<size_t>(selectedListIndex);
    m_Entries.erase(m_Entries.begin() + static_cast<std::ptrdiff_t>(at));
    if (at < objects.size())
        objects.erase(objects.begin() + static_cast<std::ptrdiff_t>(at));
    RefillList();
    selectedListIndex = -1;
    selectedHole = -1;
    if (CToolWindow* w = GetWindow()) {
        w->SetCurrentItem(IDC_HOLE_LIST, -1);
        w->SetItemText(IDC_DESCRIPTION, "");
    }
    RedrawViews(m_pDoc);
    SetStatus(m_pApp, LoadString(m_pApp, kReadyString, "Ready"), 0);
}

void FillHoleDlg::OnObjectPicked(CORVAObject* object, int, int, const float*, int)
{
    if (!object)
        return;
    for (size_t i = 0; i < m_Entries.size(); ++i)
        if (m_Entries[i].hole == object->GetObjectTag()) {
            if (CToolWindow* w = GetWindow())
                w->SetCurrentItem(IDC_HOLE_LIST, static_cast<int>(i));
            // Returns early if this row is selected already; selectedHole is then still set, so
            // the filling below works in both cases.
            OnSelchangeHoleList();
            OnFillHole();
            return;
        }
}

void FillHoleDlg::OnCommand(int id, int notifyCode)
{
    if (id == IDC_HOLE_LIST && notifyCode == NotifySelChange)
        OnSelchangeHoleList();
    else if (id == IDC_FILL_HOLE && notifyCode == NotifyClicked)
        OnFillHole();
}

void FillHoleDlg::Draw()
{
    if (!drawing || !m_pCopy || !m_pCopy->GetVisible())
        return;
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LIGHTING_BIT);
    ColourFromWord(m_pCopy->GetColor());
    m_pCopy->Draw(1, 0);
    for (size_t i = 0; i < objects.size(); ++i) {
        // This comparison relies on `objects` having the order of the list rows; the selected
        // border is drawn in pink, the others in dark red.
        if (static_cast<int>(i) == selectedListIndex)
            glColor3f(1.0f, 0.1f, 0.7f);
        else
            glColor3f(0.5f, 0.0f, 0.0f);
        objects[i]->Draw(1, 0);
    }
    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    for (CObjTriMesh* patch : filledPatches) {
        glColor4fv(green);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, green);
        patch->Draw(1, 0);
    }
    glPopAttrib();
}

// Reports the box of the copy alone, without borders or patches. With nothing to show it returns
// false and leaves the six values untouched.
bool FillHoleDlg::GetExtent(float& xMin, float& xMax, float& yMin, float& yMax, float& zMin, float& zMax)
{
    if (!drawing || !m_pCopy)
        return false;
    m_pCopy->GetBoundingBox(xMin, xMax, yMin, yMax, zMin, zMax);
    return true;
}

void FillHoleDlg::OnOK()
{
    if (m_pSource && m_pCopy && m_pDoc) {
        m_pSource->SetVisible(1);
        m_pDoc->BeginUndoStep("Fill Hole");
        // The patches are still separate meshes up to this point and must be in the copy before
        // the document gets it. The step is made even if no hole was filled.
        filler.MergeAllPatches();
        // Empties m_pCopy, so PostNcDestroy doesn't delete a mesh the document now owns, and Draw
        // stops showing it.
        CObjTriMesh* copy = m_pCopy.release();
        m_pDoc->AddObject(m_pSource, copy, 0);
        copy->SetStatus("Filled");
    }
    DestroyWindow();
}

void FillHoleDlg::PostNcDestroy()
{
    m_pCopy.reset();
    // Reached after OK and Cancel; for Cancel this is the place where the hidden source is shown
    // again.
    if (m_pSource && m_pDoc)
        m_pSource->SetVisible(1);
    drawing = 0;
    RedrawViews(m_pDoc);
    CInteractionDlg::PostNcDestroy();
}
