/*
 * Runs the repair on a private copy of the selected mesh, so the document sees nothing until the
 * window closes. OnInitDialog makes and analyses the copy and hides the source; check toggles and
 * Apply then work through `repair`, which puts its findings into `display`. GrowSelection has to
 * follow such a change before the views are redrawn, because Draw colours triangles by their tag.
 * OnOK only notes the decision, and PostNcDestroy hands the copy over or drops it.
 */
#include "document/meshtools/CRepairMeshDlg.h"

#include <GL/gl.h>

#include "core/CORVAApp.h"
#include "core/CORVAString.h"
#include "core/NumericLocale.h"
#include "document/ToolSupport.h"
#include "objects/CORVAMeshTri.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/Services.h"

using namespace orvena::document::tools;

namespace {

constexpr int kReadyString = 201;

}   // namespace

CRepairMeshDlg::CRepairMeshDlg() : CInteractionDlg(IDD) { pickMode = PickModeNone; }

CRepairMeshDlg::~CRepairMeshDlg() = default;

bool CRepairMeshDlg::OnInitDialog()
{
    // Without a triangle mesh in front m_pCopy stays null, and the handlers below test that
    // pointer before they touch mesh or repair.
    if (!objects.empty() && objects.front() && objects.front()->GetKind() == kindTriMesh) {
        m_pSource = static_cast<CObjTriMesh*>(objects.front());
        m_pCopy = std::make_unique<CObjTriMesh>();
        *m_pCopy = *m_pSource;
    }
    CInteractionDlg::OnInitDialog();
    CToolWindow* w = GetWindow();
    // Both heights are measured while the window still has its full size; Collapse sets the window
    // to one of them, so it must come after these lines.
    fullHeight = w->GetWindowHeight();
    collapsedHeight = w->GetControlTop(IDC_ADVANCED_GROUP);
    Collapse(true);
    if (!m_pCopy)
        return true;

    // The default limits scale with the mesh's resolution: an average edge of 0.5 gives a
    // component area of 400 * 0.25 = 100 and a hole length of 40 * 0.5 = 20.
    const float L = m_pCopy->GetAverageEdgeLength();
    for (int k = 0; k < CORVARepairMesh::NumChecks; ++k) {
        w->SetCheck(CheckIds[k], 1);
        w->SetItemText(ResultIds[k], "");
    }
    componentArea = 400.0f * L * L;
    holeLength = 40.0f * L;
    spikeAngle = 65.0f;
    w->SetItemText(IDC_COMPONENT_LIMIT, NumericLocale::Format("%.4f", static_cast<double>(componentArea)));
    w->SetItemText(IDC_HOLE_LIMIT, NumericLocale::Format("%.4f", static_cast<double>(holeLength)));
    w->SetItemText(IDC_SPIKE_ANGLE, "65");
    w->SetItemText(IDC_ENLARGE, "3");
    w->SetCheck(IDC_KEEP_OLD_DATA, m_pApp && m_pApp->m_Settings.m_nKOD == 1 ? 1 : 0);

    int flags[CORVARepairMesh::NumChecks];
    ReadFlags(flags);
    // Reads back the texts just written, so the first analysis uses the limits as shown, rounded
    // to four decimals, just as later runs do.
    ReadValues();
    SetStatus(m_pApp, "Analysing mesh...", 0);
    repair.m_pMonitor = m_pMonitor;
    // The array goes in as 0/1 switches and is shown as counts right after, so it can't serve as
    // switches again; ReadFlags fills a new one for the next run.
    repair.AnalyseMesh(*m_pCopy, flags, componentArea, holeLength, spikeAngle, display);
    SetStatus(m_pApp, LoadString(m_pApp, kReadyString, "Ready"), 0);
    ShowCounts(flags);

    // Saved before hiding, because PostNcDestroy puts exactly this value back. Draw shows the copy
    // in the source's place meanwhile.
    sourceVisibility = m_pSource->GetVisible();
    m_pSource->SetVisible(0);
    GrowSelection(ReadRingCount());
    // Set once the marks are complete; until then Draw returns at once.
    drawing = 1;
    RedrawViews(m_pDoc);
    return true;
}

void CRepairMeshDlg::Collapse(bool collapse)
{
    CToolWindow* w = GetWindow();
    if (!w)
        return;
    expanded = collapse ? 0 : 1;
    w->SetItemText(IDC_MORE, collapse ? "More >>" : "<< Less");
    w->SetWindowHeight(collapse ? collapsedHeight : fullHeight);
    for (int id :
         {IDC_ADVANCED_GROUP, IDC_KEEP_OLD_DATA, IDC_COMPONENT_LIMIT, IDC_HOLE_LIMIT, IDC_ENLARGE, IDC_SPIKE_ANGLE})
        w->EnableControl(id, !collapse);
    for (int id : AdvancedStatics)
        w->EnableControl(id, !collapse);
}

// `expanded` holds the present state, so passing it as the wish to collapse flips it: 1 collapses
// and leaves 0, 0 expands and leaves 1.
void CRepairMeshDlg::OnMoreLess() { Collapse(expanded != 0); }

void CRepairMeshDlg::ReadValues()
{
    const CToolWindow* w = GetWindow();
    if (!w)
        return;
    float v = 0.0f;
    if (NumericLocale::ParseFloat(w->GetItemText(IDC_COMPONENT_LIMIT), v))
        componentArea = v;
    if (NumericLocale::ParseFloat(w->GetItemText(IDC_HOLE_LIMIT), v))
        holeLength = v;
    if (NumericLocale::ParseFloat(w->GetItemText(IDC_SPIKE_ANGLE), v))
        spikeAngle = v;
}

void CRepairMeshDlg::ReadFlags(int flags[CORVARepairMesh::NumChecks]) const
{
    const CToolWindow* w = GetWindow();
    for (int k = 0; k < CORVARepairMesh::NumChecks; ++k)
        flags[k] = w && w->GetCheck(CheckIds[k]) == 1 ? 1 : 0;
}

// Returns the edit's number without storing it, so that callers can still compare it with the
// count in use. A negative entry such as -2 gives 0, and text that is no number gives the last
// count applied.
int CRepairMeshDlg::ReadRingCount()
{
    int rings = ringCount;
    if (const CToolWindow* w = GetWindow(); w && NumericLocale::ParseInt(w->GetItemText(IDC_ENLARGE), rings))
        return rings < 0 ? 0 : rings;
    return ringCount;
}

void CRepairMeshDlg::GrowSelection(int rings)
{
    if (m_pCopy)
        repair.GrowTriangleSelection(*m_pCopy, display, rings, 0);
    ringCount = rings;
}

// Neither the edit nor the views are touched. The next toggle or Apply reads the edit again, so a
// count set here lasts only until then unless the edit agrees.
void CRepairMeshDlg::SetRingCount(int rings) { GrowSelection(rings); }

void CRepairMeshDlg::ShowCounts(const int counts[CORVARepairMesh::NumChecks])
{
    if (CToolWindow* w = GetWindow())
        for (int k = 0; k < CORVARepairMesh::NumChecks; ++k)
            w->SetItemText(ResultIds[k], StrPrintf("%d", counts[k]));
}

void CRepairMeshDlg::OnCheckToggled(int check)
{
    CToolWindow* w = GetWindow();
    if (!m_pCopy || !w || check < 1 || check > CORVARepairMesh::NumChecks)
        return;
    // Check numbers start at 1 and the id tables at 0: check 3 uses CheckIds[2] = 1604 and
    // ResultIds[2] = 1605.
    const int index = check - 1;
    if (w->GetCheck(CheckIds[index]) == 1) {
        ReadValues();
        const int count = repair.RunCheck(check, display, componentArea, holeLength, spikeAngle);
        w->SetItemText(ResultIds[index], StrPrintf("%d", count));
    } else {
        repair.ClearCheck(check, display);
        // An empty text marks a check that is off, as distinct from a count of 0.
        w->SetItemText(ResultIds[index], "");
    }
    GrowSelection(ReadRingCount());
    RedrawViews(m_pDoc);
}

void CRepairMeshDlg::OnKillfocusEnlargeRegion()
{
    const int rings = ReadRingCount();
    // Leaving the edit without a change costs no new growth and no redraw.
    if (rings == ringCount || !m_pCopy)
        return;
    GrowSelection(rings);
    RedrawViews(m_pDoc);
}

void CRepairMeshDlg::OnApply()
{
    if (!m_pCopy)
        return;
    orvena::platform::WaitCursor wait;
    int flags[CORVARepairMesh::NumChecks];
    ReadFlags(flags);
    ReadValues();
    SetStatus(m_pApp, "Repairing mesh...", 0);
    // RepairMesh takes no mesh, so it relies on the copy given to `repair` earlier; m_pCopy must
    // stay the same object while the tool runs. The analysis after it makes the counts show what
    // the repair left.
    repair.RepairMesh(flags, componentArea, holeLength, spikeAngle);
    SetStatus(m_pApp, "Analysing mesh...", 0);
    repair.AnalyseMesh(*m_pCopy, flags, componentArea, holeLength, spikeAngle, display);
    SetStatus(m_pApp, LoadString(m_pApp, kReadyString, "Ready"), 0);
    ShowCounts(flags);
    GrowSelection(ReadRingCount());
    RedrawViews(m_pDoc);
}

void CRepairMeshDlg::OnCommand(int id, int notifyCode)
{
    if (id == IDC_ENLARGE) {
        if (notifyCode == NotifyKillFocus)
            OnKillfocusEnlargeRegion();
        // Other notifications of this edit end here and don't reach the click handling below.
        return;
    }
    if (notifyCode != NotifyClicked)
        return;
    if (id == IDC_APPLY) {
        OnApply();
        return;
    }
    if (id == IDC_MORE) {
        OnMoreLess();
        return;
    }
    for (int k = 0; k < CORVARepairMesh::NumChecks; ++k)
        if (CheckIds[k] == id) {
            OnCheckToggled(k + 1);
            return;
        }
}

void CRepairMeshDlg::OnOK()
{
    accepted = 1;
    // The box must be read before DestroyWindow, as PostNcDestroy runs when the window is gone.
    if (const CToolWindow* w = GetWindow())
        keepOldData = w->GetCheck(IDC_KEEP_OLD_DATA) == 1 ? 1 : 0;
    DestroyWindow();
}

void CRepairMeshDlg::PostNcDestroy()
{
    // Restored for OK and Cancel alike, and before AddObject, so a source that is kept has its old
    // visibility.
    if (m_pSource)
        m_pSource->SetVisible(sourceVisibility);
    drawing = 0;
    if (accepted && m_pCopy && m_pSource && m_pDoc) {
        m_pDoc->BeginUndoStep("Repair Mesh");
        // Ownership passes to the document here. m_pCopy is null afterwards, so the reset below
        // deletes the copy only when it was not handed over.
        CObjTriMesh* copy = m_pCopy.release();
        // The marks of the checks are the tool's, not the result's.
        for (CORVAMeshTri& t : copy->m_vTriangles)
            t.tag = 0;
        copy->ComputeBoundingBox();
        m_pDoc->AddObject(m_pSource, copy, keepOldData);
        copy->SetStatus("Repaired");
        copy->SetDisplayMode(m_pSource->GetDisplayMode());
        m_pDoc->UpdateAllViews(0);
    }
    m_pCopy.reset();
    CInteractionDlg::PostNcDestroy();
}

void CRepairMeshDlg::Draw()
{
    if (!drawing || !m_pCopy)
        return;
    const CObjTriMesh& mesh = *m_pCopy;
    const int n = mesh.GetNumPoints();
    glPushAttrib(GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT | GL_CURRENT_BIT | GL_LIGHTING_BIT);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    // The colour is tied to the diffuse material before GL_COLOR_MATERIAL is enabled, so that
    // enabling it doesn't overwrite another material property with the current colour.
    glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    glBegin(GL_TRIANGLES);
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        // A triangle with an index outside the point array is skipped, since the vertex loop reads
        // m_vPoints unchecked.
        if (t.i0 < 0 || t.i1 < 0 || t.i2 < 0 || t.i0 >= n || t.i1 >= n || t.i2 >= n)
            continue;
        if (t.tag != 0)
            glColor3f(1.0f, 0.1f, 0.1f);
        else
            glColor3f(0.75f, 0.75f, 0.75f);
        // One normal serves the three corners, which gives flat shading and makes single facets
        // visible.
        glNormal3f(t.nx, t.ny, t.nz);
        for (int32_t v : {t.i0, t.i1, t.i2}) {
            const CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(v)];
            glVertex3f(p.x, p.y, p.z);
        }
    }
    glEnd();
    glPopAttrib();
}
