/*
 * Turns mouse picks on one mesh into a path between the last two picks and draws it over the
 * scene. OnInitDialog prepares three searches for the mesh and sets m_bPrepared, without which
 * OnObjectPicked ignores every pick. The second pick of a pair shifts the first into the previous
 * slot and starts the search that its modifier keys select. Draw reads the same pick state, points
 * and curve, so an accepted pick ends with a redraw.
 */
#include "analysis/curves/CShortestPathDlg.h"

#include <GL/gl.h>

#include "analysis/curves/CORVACalcDijkstra.h"
#include "core/CORVAMonitor.h"
#include "document/ToolSupport.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVAView.h"

using namespace orvena::document::tools;

CShortestPathDlg::CShortestPathDlg() : CInteractionDlg(EmptyTemplate)
{
    pickMode = PickModeObjects;
    m_ResultCurve.SetDisplayMode(5);
    // The path is an open line, so the closed flag is taken out before the spheres flag is added.
    m_ResultCurve.m_cDrawFlags =
        static_cast<uint8_t>((m_ResultCurve.m_cDrawFlags & ~CObjPtCloud::drawClosed) | CObjPtCloud::drawSpheres);
    if (m_pView)
        m_pView->SetAllowClearTemporary(false);
}

CObjTriMesh* CShortestPathDlg::Mesh() const
{
    return GetObjectList().empty() ? nullptr : dynamic_cast<CObjTriMesh*>(GetObjectList().front());
}

bool CShortestPathDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    if (CObjTriMesh* mesh = Mesh(); mesh && mesh->GetNumTriangles() > 0) {
        m_AStar.m_pMonitor = m_pMonitor;
        m_AStarEC.m_pMonitor = m_pMonitor;
        m_AStar.Initialize(mesh, CORVACalcAStar::costCurvature, 1);
        m_AStarEC.Initialize(mesh, EdgeNodesPerEdge, 1);
        m_Dijkstra.m_pMonitor = m_pMonitor;
        m_Dijkstra.Prepare(mesh);
        m_bPrepared = true;
    } else if (m_pMonitor) {
        m_pMonitor->Log("Shortest path: the first object is no mesh with triangles\n");
    }
    SetStatus(m_pApp, LoadString(m_pApp, HintString, HintText), 1);
    return true;
}

void CShortestPathDlg::OnObjectPicked(CORVAObject* object, int, int elementIndex, const float hitPoint[3], int flags)
{
    CObjTriMesh* mesh = Mesh();
    // The mesh is looked up again at each pick, and the triangle index must lie within its present
    // count because the searches start from it.
    if (!m_bPrepared || !mesh || object != mesh || elementIndex < 0 || elementIndex >= mesh->GetNumTriangles())
        return;
    // Folds a finished pair back to no pick: 2 % 2 = 0 starts a new pair, while 1 % 2 = 1 lets
    // this pick complete the open one.
    m_nPickState %= 2;
    if (m_nPickState == StateNone) {
        m_ResultCurve.Clear();
        for (int k = 0; k < 3; ++k)
            m_fCurrentPick[k] = hitPoint[k];
        m_nCurrentTriangle = elementIndex;
        m_nPickState = StateOnePick;
        m_AStar.SelectCurvatureSign(elementIndex);
    } else {
        for (int k = 0; k < 3; ++k) {
            m_fPreviousPick[k] = m_fCurrentPick[k];
            m_fCurrentPick[k] = hitPoint[k];
        }
        m_nPreviousTriangle = m_nCurrentTriangle;
        m_nCurrentTriangle = elementIndex;
        m_nPickState = StatePair;
        m_ResultCurve.Clear();
        FindPathOfPair(*mesh, flags);
    }
    RedrawViews(m_pDoc);
}

void CShortestPathDlg::FindPathOfPair(CObjTriMesh& mesh, int flags)
{
    int result;
    // Ctrl is tested first, so Ctrl and Shift together run the Dijkstra search.
    if (flags & MouseKeyControl) {
        result = m_Dijkstra.FindPath(&mesh, m_nPreviousTriangle, m_fPreviousPick, m_nCurrentTriangle, m_fCurrentPick,
                                     m_ResultCurve);
    } else if (flags & MouseKeyShift) {
        result = m_AStarEC.FindPath(m_nPreviousTriangle, m_fPreviousPick, m_nCurrentTriangle, m_fCurrentPick,
                                    m_ResultCurve);
        m_AStarEC.ResetSearch();
    } else {
        result = m_AStar.FindPath(m_nPreviousTriangle, m_fPreviousPick, m_nCurrentTriangle, m_fCurrentPick,
                                  m_ResultCurve, 1);
        m_AStar.ResetSearch();
    }
    if (result >= 0)
        m_AStar.SelectCurvatureSign(m_nCurrentTriangle);
    m_ResultCurve.ComputeBoundingBox();
}

void CShortestPathDlg::Draw()
{
    if (m_nPickState == StateNone)
        return;
    SetStatus(m_pApp, m_strStatus, 0);
    const float pointSize = DefaultPointSize(m_pApp) + 3.0f;
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_POINT_BIT | GL_LIGHTING_BIT);
    if (m_nPickState == StatePair) {
        // Face and parameter are set before the enable; with OpenGL's defaults the current colour
        // would go into the ambient material too.
        glColorMaterial(GL_FRONT, GL_DIFFUSE);
        glEnable(GL_COLOR_MATERIAL);
        glColor3f(0.0f, 1.0f, 1.0f);
        m_ResultCurve.Draw(1, 0);
        glDisable(GL_COLOR_MATERIAL);
    }
    // With lighting on, the red would not show, because colour material is off again and lit
    // points take their colour from the material.
    glDisable(GL_LIGHTING);
    glPointSize(pointSize);
    glColor3f(1.0f, 0.0f, 0.0f);
    glBegin(GL_POINTS);
    glVertex3fv(m_fCurrentPick);
    if (m_nPickState == StatePair)
        glVertex3fv(m_fPreviousPick);
    glEnd();
    glPopAttrib();
}
