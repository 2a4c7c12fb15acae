/*
 * Lets the user join open-border vertices of a mesh into new triangles. OnInitDialog finds the
 * border and offers it as a separate point cloud, whose tags lead from a picked cloud point back
 * to the mesh vertex. OnObjectPicked appends those vertices to one flat list, read in groups of
 * three by both Draw and OnOK. The source mesh gets its tags rewritten but no new triangles: OnOK
 * adds them to a copy, which it hands to the document.
 */
#include "document/CEditAddTrisDlg.h"

#include <GL/gl.h>

#include <algorithm>

#include "document/ToolSupport.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"

using namespace orvena::document::tools;

namespace {

// Does no range check; OnObjectPicked tests an index before it enters picks.
void Vertex(const CObjTriMesh& mesh, int32_t v)
{
    const CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(v)];
    glVertex3f(p.x, p.y, p.z);
}

}   // namespace

CEditAddTrisDlg::CEditAddTrisDlg() : CInteractionDlg(IDD) { pickMode = PickModeObjects; }

CEditAddTrisDlg::~CEditAddTrisDlg() = default;

bool CEditAddTrisDlg::OnInitDialog()
{
    mesh = objects.empty() ? nullptr : dynamic_cast<CObjTriMesh*>(objects.front());
    borderCloud = std::make_unique<CObjPtCloud>();
    if (mesh) {
        mesh->EnsureMeshEdges();
        // Clears old tags first, since a leftover -1 would pass for a border vertex below.
        for (CORVAPt& p : mesh->m_vPoints)
            p.tag = 0;
        const int nPoints = mesh->GetNumPoints();
        for (const CORVAMeshTri& t : mesh->m_vTriangles) {
            for (int k = 0; k < 3; ++k) {
                int slot = 0;
                // An edge with no triangle on its other side is open, and both its ends are border
                // vertices. Edge k runs from corner k to the next, so edge 2 joins corners 2 and
                // 0.
                if (mesh->GetEdgeNeighbour(&t, k, slot))
                    continue;
                for (int32_t v : {t.Corner(k), t.Corner((k + 1) % 3)})
                    if (v >= 0 && v < nPoints)
                        mesh->m_vPoints[static_cast<size_t>(v)].tag = -1;
            }
        }
        // Going by vertex rather than by edge adds a vertex once even when several open edges meet
        // there. If 4 and 9 are the border vertices, cloud points 0 and 1 carry tags 4 and 9.
        for (int v = 0; v < nPoints; ++v) {
            const CORVAPt& p = mesh->m_vPoints[static_cast<size_t>(v)];
            if (p.tag != -1)
                continue;
            CORVAPt copy = p;
            copy.tag = v;
            borderCloud->m_vPoints.push_back(copy);
        }
    }
    borderCloud->ComputeBoundingBox();
    SetObjectList({borderCloud.get()});
    SetStatus(m_pApp, LoadString(m_pApp, PickHintString, PickHintText), 1);
    return CInteractionDlg::OnInitDialog();
}

void CEditAddTrisDlg::OnObjectPicked(CORVAObject* object, int pointIndex, int, const float*, int)
{
    if (!mesh || object != borderCloud.get() || pointIndex < 0 || pointIndex >= borderCloud->GetNumPoints())
        return;
    const int32_t vertex = borderCloud->m_vPoints[static_cast<size_t>(pointIndex)].tag;
    if (vertex < 0 || vertex >= mesh->GetNumPoints())
        return;
    // Only the unfinished group is searched, so a vertex may serve several triangles but not fill
    // two corners of one. With 7 picks, one is open and only that last one is compared.
    const size_t open = picks.size() % 3;
    if (open != 0 && std::find(picks.end() - static_cast<std::ptrdiff_t>(open), picks.end(), vertex) != picks.end())
        return;
    picks.push_back(vertex);
    RedrawViews(m_pDoc);
}

void CEditAddTrisDlg::Draw()
{
    if (!mesh || picks.empty())
        return;
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_POINT_BIT | GL_POLYGON_BIT);
    glDisable(GL_LIGHTING);
    // With 8 picks, the first 6 are drawn as two triangles and the last 2 as a line with its end
    // points.
    const size_t complete = picks.size() - picks.size() % 3;
    for (size_t i = 0; i < complete; i += 3) {
        glColor3f(1.0f, 0.0f, 0.0f);
        glBegin(GL_TRIANGLES);
        for (size_t k = 0; k < 3; ++k)
            Vertex(*mesh, picks[i + k]);
        glEnd();
        glColor3f(1.0f, 1.0f, 1.0f);
        glBegin(GL_LINE_LOOP);
        for (size_t k = 0; k < 3; ++k)
            Vertex(*mesh, picks[i + k]);
        glEnd();
    }
    const float pointSize = DefaultPointSize(m_pApp);
    if (picks.size() - complete == 2) {
        glColor3f(1.0f, 1.0f, 1.0f);
        glBegin(GL_LINES);
        Vertex(*mesh, picks[complete]);
        Vertex(*mesh, picks[complete + 1]);
        glEnd();
    }
    if (picks.size() > complete) {
        glPointSize(pointSize + 3.0f);
        glColor3f(1.0f, 0.0f, 0.0f);
        glBegin(GL_POINTS);
        for (size_t i = complete; i < picks.size(); ++i)
            Vertex(*mesh, picks[i]);
        glEnd();
    }
    glPopAttrib();
    // Set after the pop, so this size stays in force once Draw returns.
    glPointSize(pointSize + 1.0f);
}

void CEditAddTrisDlg::OnOK()
{
    if (mesh && m_pDoc && picks.size() >= 3) {
        m_pDoc->BeginUndoStep("Add Triangles");
        auto* added = new CObjTriMesh;
        *added = *mesh;
        const size_t complete = picks.size() - picks.size() % 3;
        added->m_vTriangles.reserve(added->m_vTriangles.size() + complete / 3);
        for (size_t i = 0; i < complete; i += 3)
            added->m_vTriangles.emplace_back(picks[i], picks[i + 1], picks[i + 2]);
        // Edges taken over from the source would not include the new triangles, so they go before
        // the orientation is aligned.
        added->DeleteMeshEdges();
        CORVAMeshFunc func;
        func.AlignNormals(*added, *added);
        const int displayMode = mesh->GetDisplayMode();
        m_pDoc->AddObject(mesh, added, 0);
        added->SetStatus("Enlarged");
        added->SetDisplayMode(displayMode);
        result = added;
        RedrawViews(m_pDoc);
    }
    DestroyWindow();
}

void CEditAddTrisDlg::PostNcDestroy()
{
    // The list still points at the border cloud, so it is emptied before the cloud is freed.
    objects.clear();
    borderCloud.reset();
    CInteractionDlg::PostNcDestroy();
}
