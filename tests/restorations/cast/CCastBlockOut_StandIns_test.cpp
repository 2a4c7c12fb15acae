// Stand-ins for the crown segmentation, the gingiva merge and the expose-
// undercuts tool while their bodies are not merged yet.
#include <cmath>

#include "restorations/cast/CCastExposeUCDlg.h"
#include "restorations/cast/CCastImproveModel.h"

// Replaces the mesh work of the finalisation with simple rules that keep its return codes, 0 for
// success and -1 for failure, and reduces the expose-undercuts tool to a dialog that stores its
// two meshes and forwards to CInteractionDlg. The tests can thus check refusals, naming and tool
// start, but not segmented or merged shapes.
int CCastImproveModel::SegmentCrownAtPosition(CObjTriMesh& model, const CORVAPt& position, CObjTriMesh& out)
{
    // The model's triangles with a corner within 4 mm of the position.
    for (CORVAMeshTri& t : model.m_vTriangles) {
        const CORVAPt& p = model.m_vPoints[static_cast<size_t>(t.i0)];
        t.tag = std::hypot(p.x - position.x, p.y - position.y, p.z - position.z) < 4.0f ? 0 : -1;
    }
    model.CopyWithoutDeletedTriangles(out);
    // Clears the -1 marks once the copy is made, or the model's far triangles would still count as
    // deleted.
    for (CORVAMeshTri& t : model.m_vTriangles)
        t.tag = 0;
    // Overwrites every vertex tag, so a caller that needs the 0 and -1 tags must save and restore
    // them.
    for (CORVAPt& p : model.m_vPoints)
        p.tag = 12345;
    // A position at x = 200, far off the model, selects nothing and gives -1.
    return out.m_vTriangles.empty() ? -1 : 0;
}

int CCastImproveModel::MergeGingivaMask(CObjTriMesh& model, CObjTriMesh& mask, CObjTriMesh& output)
{
    if (mask.m_vTriangles.empty())
        return -1;
    // The output is the model alone; the mask only decides success.
    output = model;
    return 0;
}

CCastExposeUCDlg::CCastExposeUCDlg() : CInteractionDlg(TemplateId) {}
CCastExposeUCDlg::~CCastExposeUCDlg() = default;
void CCastExposeUCDlg::SetModels(CObjTriMesh* blocked, CObjTriMesh* work)
{
    m_pBlocked = blocked;
    m_pWorkModel = work;
    // Both names point to the same mesh, so an edit through one shows through the other.
    m_pModelled = blocked;
    m_pWork = work;
}
bool CCastExposeUCDlg::OnInitDialog() { return CInteractionDlg::OnInitDialog(); }
void CCastExposeUCDlg::OnOK() { CInteractionDlg::OnOK(); }
void CCastExposeUCDlg::OnCancel() { CInteractionDlg::OnCancel(); }
void CCastExposeUCDlg::OnCommand(int id, int notifyCode) { CInteractionDlg::OnCommand(id, notifyCode); }
void CCastExposeUCDlg::PostNcDestroy() { CInteractionDlg::PostNcDestroy(); }
void CCastExposeUCDlg::Draw() {}
void CCastExposeUCDlg::OnMouseMove(int, int, int) {}
void CCastExposeUCDlg::OnLButtonUp(int, int, int) {}
void CCastExposeUCDlg::OnLButtonDown(int, int, int) {}
void CCastExposeUCDlg::OnKeyDown(int virtualKey, int repeatCount, int keyFlags)
{
    CInteractionDlg::OnKeyDown(virtualKey, repeatCount, keyFlags);
}
bool CCastExposeUCDlg::OnMouseWheel(int, int, int, int) { return false; }
void CCastExposeUCDlg::Close() { CInteractionDlg::Close(); }
void CCastExposeUCDlg::Cancel() { CInteractionDlg::Cancel(); }
