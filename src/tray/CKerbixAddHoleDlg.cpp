// The add hole tool: opening, start-up and the end.
#include "tray/CKerbixAddHoleDlg.h"

CKerbixAddHoleDlg::CKerbixAddHoleDlg() : CORVABrushEngine(TemplateId, BrushGeneration::II) { m_nMode = ModeAdd; }

CKerbixAddHoleDlg::~CKerbixAddHoleDlg() = default;

CKerbixAddHoleDlg* CKerbixAddHoleDlg::Open(CInteractionDlg* owner, CObjTriMesh* target, CObjTriMesh* occluder,
                                           Mode mode)
{
    // Create can already end the tool. PostNcDestroy then sets this flag through m_pEnded, so the
    // outcome is known here without touching the tool again.
    bool ended = false;
    auto* tool = new CKerbixAddHoleDlg;
    tool->parentTool = owner;
    if (target)
        tool->SetObjectList({target});
    tool->m_pTarget = target;
    tool->m_pFixedModel = occluder;
    // The requested mode survives only in these two flags: m_nMode keeps the constructor's
    // ModeAdd, and any other mode leaves both false.
    tool->m_bStopMode = mode == ModeGingivaStops;
    tool->m_bImplantMode = mode == ModeImplantHole;
    tool->m_pEnded = &ended;
    tool->Create(TemplateId);
    if (ended)
        return nullptr;
    // The flag lives on this call's stack, so the pointer has to be cleared before returning;
    // otherwise the tool's later end would write through a dangling pointer.
    tool->m_pEnded = nullptr;
    return tool;
}

bool CKerbixAddHoleDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    return true;
}

void CKerbixAddHoleDlg::OnOK() { DestroyWindow(); }
void CKerbixAddHoleDlg::OnCancel() { DestroyWindow(); }
void CKerbixAddHoleDlg::OnCommand(int, int) {}

void CKerbixAddHoleDlg::PostNcDestroy()
{
    if (m_pEnded)
        *m_pEnded = true;
    // The owner is also told when the tool ends during Create, so it can get this call before Open
    // has returned null.
    if (parentTool)
        parentTool->OnChildToolEnded(ToolCode, m_bAccepted ? 1 : 0);
    CInteractionDlg::PostNcDestroy();
}

void CKerbixAddHoleDlg::Draw() {}
void CKerbixAddHoleDlg::OnMouseMove(int, int, int) {}
bool CKerbixAddHoleDlg::OnMouseDrag(int, int, int) { return true; }
void CKerbixAddHoleDlg::OnLButtonDown(int, int, int) {}
void CKerbixAddHoleDlg::OnLButtonUp(int, int, int) {}
void CKerbixAddHoleDlg::OnKeyDown(int, int, int) {}
bool CKerbixAddHoleDlg::OnMouseWheel(int, int, int, int) { return false; }
void CKerbixAddHoleDlg::Reposition() {}
bool CKerbixAddHoleDlg::CanClose(bool) { return false; }
void CKerbixAddHoleDlg::OnWizardMessage(int, void*) {}
int CKerbixAddHoleDlg::ApplyMaterialStep(const float*, const float*) { return 1; }
