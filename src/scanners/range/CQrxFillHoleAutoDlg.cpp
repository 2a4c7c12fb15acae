/*
 * Runs the whole job while the dialog opens: m_Work meshes the cloud, its hole finder fills the
 * holes below the limit, and the patches go back into m_Work for drawing. After that the user can
 * only accept or cancel. OK commits the work to the document, and the destruction of the window
 * ends it, so m_Work has to stay alive from OnInitDialog to PostNcDestroy.
 */
#include "scanners/range/CQrxFillHoleAutoDlg.h"

#include <GL/gl.h>

#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAString.h"
#include "document/ToolSupport.h"
#include "objects/CObjTriMesh.h"
#include "platform/Services.h"
#include "scanners/range/CQRXFillHoles.h"

using namespace orvena::document::tools;

namespace {

// String 201, "Ready".
constexpr int ReadyString = 201;

}   // namespace

CQrxFillHoleAutoDlg::CQrxFillHoleAutoDlg() : CInteractionDlg(IDD) { pickMode = PickModeNone; }

CQrxFillHoleAutoDlg::~CQrxFillHoleAutoDlg() = default;

bool CQrxFillHoleAutoDlg::OnInitDialog()
{
    CToolWindow* w = GetWindow();
    if (w) {
        w->SetCaption(Caption);
        w->SetItemText(IDC_RESULT_TEXT, InitialResultText);
    }
    CInteractionDlg::OnInitDialog();
    // The base class has been initialized by now, as objects is its list. A failure still returns
    // true: the dialog stays open with OK disabled, and the user closes it with Cancel.
    if (m_Work.Start(objects, m_pApp) != 0) {
        if (w)
            w->EnableControl(IDOK, false);
        orvena::platform::Ui().Message(MeshingFailedText, orvena::platform::MsgButtons::Ok);
        return true;
    }
    if (w)
        w->EnableControl(IDOK, true);
    orvena::platform::WaitCursor wait;
    CQRXFillHoles& finder = m_Work.GetHoleFinder();
    const float limit = m_pApp ? m_pApp->m_Settings.m_QRX.m_fHoleSize : 0.0f;
    std::vector<int32_t> filled;
    filled.reserve(static_cast<size_t>(m_Work.GetHoleCount()));
    finder.FillHolesUpToSize(*m_Work.GetScanMesh(), *m_Work.GetScanGrid(), limit, m_nHolesToFill, m_nHolesFilled,
                             filled, false);
    if (w)
        w->SetItemText(IDC_RESULT_TEXT, StrPrintf("Number Of Holes: %d\nHoles to be filled: %d\nHoles filled: %d",
                                                  m_Work.GetHoleCount(), m_nHolesToFill, m_nHolesFilled));
    // Positions for which the finder has no patch are skipped.
    for (int32_t position : filled)
        if (CObjTriMesh* patch = finder.GetPatch(position)) {
            patch->SetDisplayMode(orvena::scanners::QRXHoleFillingWork::MeshDisplayMode);
            m_Work.GetPatches().push_back(patch);
        }
    SetStatus(m_pApp, LoadString(m_pApp, ReadyString, "Ready"), 0);
    RedrawViews(m_pDoc);
    return true;
}

void CQrxFillHoleAutoDlg::Draw()
{
    if (!IsReady())
        return;
    // Saves the enable, colour and lighting state, so that what the drawing changes there does not
    // leak into the rest of the view.
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LIGHTING_BIT);
    m_Work.DrawScanMesh();
    m_Work.DrawPatches();
    glPopAttrib();
}

bool CQrxFillHoleAutoDlg::GetExtent(float& xMin, float& xMax, float& yMin, float& yMax, float& zMin, float& zMax)
{
    return m_Work.GetExtent(xMin, xMax, yMin, yMax, zMin, zMax);
}

void CQrxFillHoleAutoDlg::OnOK()
{
    // Has to come before the base class closes the dialog, because PostNcDestroy ends the work
    // that is being committed.
    m_Work.Commit(m_pDoc);
    CInteractionDlg::OnOK();
}

void CQrxFillHoleAutoDlg::OnCancel() { CInteractionDlg::OnCancel(); }

void CQrxFillHoleAutoDlg::PostNcDestroy()
{
    // Ended before the redraw, so that the views are drawn without the tool's mesh and patches.
    m_Work.End();
    RedrawViews(m_pDoc);
    CInteractionDlg::PostNcDestroy();
}
