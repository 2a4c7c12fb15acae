// The attach handle tool: element lists, placement, hover handles, moving,
// turning, scaling and the merge on OK.
#include "tray/CKerbixAttachHandleDlg.h"

CKerbixAttachHandleDlg::CKerbixAttachHandleDlg() : CInteractionDlg(Template) { pickMode = PickModeObjects; }

CKerbixAttachHandleDlg::~CKerbixAttachHandleDlg() = default;

CKerbixAttachHandleDlg* CKerbixAttachHandleDlg::Open(CInteractionDlg* owner, int mode, CORVAObject* baseObject)
{
    bool ended = false;
    auto* tool = new CKerbixAttachHandleDlg;
    // Mode, owner and object list are set before Create, because start-up and even the end of the
    // tool can run inside it.
    tool->m_nMode = mode;
    tool->parentTool = owner;
    tool->SetObjectList({baseObject});
    tool->m_pEnded = &ended;
    tool->Create(Template);
    // The tool has ended during Create and must not be used any more, so the caller gets null
    // instead of its pointer.
    if (ended)
        return nullptr;
    // From here on the tool may outlive this call and with it the local flag, so PostNcDestroy
    // must find a null pointer.
    tool->m_pEnded = nullptr;
    return tool;
}

bool CKerbixAttachHandleDlg::OnInitDialog() { return CInteractionDlg::OnInitDialog(); }
void CKerbixAttachHandleDlg::OnOK() { Finish(); }
void CKerbixAttachHandleDlg::OnCancel() { DestroyWindow(); }
void CKerbixAttachHandleDlg::OnCommand(int, int) {}
void CKerbixAttachHandleDlg::PostNcDestroy()
{
    if (m_pEnded)
        *m_pEnded = true;
    // The members are read before the base class's PostNcDestroy runs, which keeps this code
    // independent of what that call does with the object.
    if (parentTool)
        parentTool->OnChildToolEnded(ToolCode, m_nSuccess);
    CInteractionDlg::PostNcDestroy();
}
int CKerbixAttachHandleDlg::Finish() { return -1; }
// Wizard messages arrive here too, so CommandCancel from the wizard closes the tool just as
// OnCancel does; other codes have no effect.
void CKerbixAttachHandleDlg::HandleToolCommand(int code)
{
    if (code == CommandCancel)
        DestroyWindow();
}
void CKerbixAttachHandleDlg::GetElementList(std::vector<std::string>& names, int& index) const
{
    names.clear();
    index = -1;
}
void CKerbixAttachHandleDlg::OnObjectPicked(CORVAObject*, int, int, const float*, int) {}
void CKerbixAttachHandleDlg::OnMouseMove(int, int, int) {}
bool CKerbixAttachHandleDlg::OnMouseDrag(int, int, int) { return true; }
void CKerbixAttachHandleDlg::OnLButtonDown(int, int, int) {}
void CKerbixAttachHandleDlg::OnLButtonUp(int, int, int) {}
void CKerbixAttachHandleDlg::OnRButtonDown(int, int, int) {}
void CKerbixAttachHandleDlg::OnRButtonUp(int, int, int) {}
bool CKerbixAttachHandleDlg::OnMouseWheel(int, int, int, int) { return false; }
void CKerbixAttachHandleDlg::Draw() {}
void CKerbixAttachHandleDlg::DrawLate() {}
bool CKerbixAttachHandleDlg::CanClose(bool) { return false; }
void CKerbixAttachHandleDlg::OnWizardMessage(int code, void*) { HandleToolCommand(code); }
// The result is a reference to one of the tool's own lists, valid only as long as the tool exists.
// Every mode other than ModeWaxGeometry gets the attachments.
const std::vector<CKerbixAttachHandleDlg::Element>& CKerbixAttachHandleDlg::GetElements() const
{
    return m_nMode == ModeWaxGeometry ? m_vWaxElements : m_vAttachments;
}
