/*
 * Turns one pick into the view's rotation centre: the constructor enables object picking,
 * OnInitDialog shows the hint, and OnObjectPicked hands over the hit point and then ends the tool
 * through OnCancel.
 */
#include "document/CSetRotationPointDlg.h"

#include "document/ToolSupport.h"
#include "objects/document/CORVAView.h"

using namespace orvena::document::tools;

CSetRotationPointDlg::CSetRotationPointDlg() : CInteractionDlg(EmptyTemplate) { pickMode = PickModeObjects; }

bool CSetRotationPointDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    SetStatus(m_pApp, LoadString(m_pApp, PickHintString, PickHintText), 1);
    return true;
}

void CSetRotationPointDlg::OnObjectPicked(CORVAObject*, int, int, const float hitPoint[3], int)
{
    if (m_pView)
        m_pView->SetRotationCenter(hitPoint);
    // The tool may be gone after this call.
    OnCancel();
}
