/*
 * Toggles clicked triangles in a set and, on OK, builds a changed mesh without them or with their
 * winding reversed. The set holds triangle indices of the source mesh, so it fits only as long as
 * that mesh keeps its triangle order; OnOK reads it once and the tool closes. Both actions work on
 * a new mesh and share the last steps, which put it into the document in place of the source.
 */
#include "document/CEditDelTrisDlg.h"

#include <GL/gl.h>

#include <vector>

#include "document/ToolSupport.h"
#include "objects/CObjTriMesh.h"

using namespace orvena::document::tools;

CEditDelTrisDlg::CEditDelTrisDlg() : CInteractionDlg(IDD) { pickMode = PickModeObjects; }

bool CEditDelTrisDlg::OnInitDialog()
{
    mesh = objects.empty() ? nullptr : dynamic_cast<CObjTriMesh*>(objects.front());
    SetStatus(m_pApp, LoadString(m_pApp, PickHintString, PickHintText), 1);
    return CInteractionDlg::OnInitDialog();
}

void CEditDelTrisDlg::OnObjectPicked(CORVAObject* object, int, int elementIndex, const float*, int)
{
    if (!mesh || object != mesh || elementIndex < 0 || elementIndex >= mesh->GetNumTriangles())
        return;
    // erase returns 0 when the index was not in the set, and only then is it added.
    if (picked.erase(elementIndex) == 0)
        picked.insert(elementIndex);
    RedrawViews(m_pDoc);
}

void CEditDelTrisDlg::Draw()
{
    if (!mesh || picked.empty())
        return;
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    const int nPoints = mesh->GetNumPoints();
    // Two passes, red fills and then white outlines, so that a neighbour's fill is not drawn after
    // an outline.
    for (const bool outline : {false, true}) {
        glColor3f(1.0f, outline ? 1.0f : 0.0f, outline ? 1.0f : 0.0f);
        for (int32_t index : picked) {
            if (index >= mesh->GetNumTriangles())
                continue;
            const CORVAMeshTri& t = mesh->m_vTriangles[static_cast<size_t>(index)];
            // A triangle with a corner outside the point array is left out, as reading that point
            // would run past its end.
            if (t.i0 < 0 || t.i1 < 0 || t.i2 < 0 || t.i0 >= nPoints || t.i1 >= nPoints || t.i2 >= nPoints)
                continue;
            glBegin(outline ? GL_LINE_LOOP : GL_TRIANGLES);
            for (int32_t v : {t.i0, t.i1, t.i2}) {
                const CORVAPt& p = mesh->m_vPoints[static_cast<size_t>(v)];
                glVertex3f(p.x, p.y, p.z);
            }
            glEnd();
        }
    }
    glPopAttrib();
}

void CEditDelTrisDlg::OnOK()
{
    if (mesh && m_pDoc && !picked.empty()) {
        auto* changed = new CObjTriMesh;
        std::string status;
        if (m_nAction == ActionDelete) {
            m_pDoc->BeginUndoStep("Delete Triangles");
            // The tags mark the deletion only for the copy: the source, which
            // Undo brings back, keeps its own.
            std::vector<int32_t> savedTags;
            savedTags.reserve(mesh->m_vTriangles.size());
            for (CORVAMeshTri& t : mesh->m_vTriangles) {
                savedTags.push_back(t.tag);
                // Reset so that an older -1 does not remove a triangle the user did not pick.
                t.tag = 0;
            }
            for (int32_t index : picked)
                mesh->m_vTriangles[static_cast<size_t>(index)].tag = -1;
            mesh->CopyWithoutDeletedTriangles(*changed);
            for (size_t i = 0; i < savedTags.size(); ++i)
                mesh->m_vTriangles[i].tag = savedTags[i];
            changed->ComputeBoundingBox();
            status = "Trimmed";
        } else {
            *changed = *mesh;
            m_pDoc->BeginUndoStep("Invert Triangles");
            for (int32_t index : picked) {
                CORVAMeshTri& t = changed->m_vTriangles[static_cast<size_t>(index)];
                // Exchanging two corners turns (a, b, c) into (b, a, c), which reverses the
                // winding and so the facing side. The set holds an index once, so no triangle is
                // turned back.
                std::swap(t.i0, t.i1);
            }
            // Edges and normals depend on corner order, so they are renewed after all the swaps.
            changed->RebuildMeshEdges();
            changed->UpdateNormals(false);
            changed->ComputeBoundingBox();
            status = "Inverted";
        }
        const int displayMode = mesh->GetDisplayMode();
        m_pDoc->AddObject(mesh, changed, 0);
        changed->SetStatus(status);
        changed->SetDisplayMode(displayMode);
        result = changed;
        RedrawViews(m_pDoc);
    }
    DestroyWindow();
}
