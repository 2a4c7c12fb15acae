/*
 * Lets one press pick a cloud point and the moves after it rewrite that point's coordinates in the
 * object itself. The press stores object, index and start position; OnMouseMove reads them, and
 * the release brings the object's derived data up to date and then clears them. A move without a
 * stored object does nothing, so a press that hits nothing makes the whole drag ineffective. What
 * OnInitDialog sets on the document and the view is taken back in PostNcDestroy, so the two must
 * be changed together.
 */
#include "document/CEditMovePointDlg.h"

#include <cstring>

#include "core/CORVAPoint.h"
#include "core/CORVAString.h"
#include "document/ToolSupport.h"
#include "objects/CORVAObject.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjTriangCloud.h"
#include "objects/CSTLDuplexPoint.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"

using namespace orvena::document::tools;

CEditMovePointDlg::CEditMovePointDlg() : CInteractionDlg(EmptyTemplate) { pickMode = PickModeNone; }

bool CEditMovePointDlg::OnInitDialog()
{
    // No docking through the base: the window is placed by hand (it has no
    // visible panel) and the interaction mode is set here.
    if (m_pDoc)
        m_pDoc->m_nBusy = 1;
    if (m_pView) {
        m_pView->SetAllowClearTemporary(false);
        m_pView->SetInteractionMode(3);
    }
    if (CToolWindow* w = GetWindow())
        w->DockTopRight(m_pView);
    SetStatus(m_pApp, HintText, 0);
    return true;
}

void CEditMovePointDlg::ShowCoordinates(const float p[3])
{
    SetStatus(m_pApp, StrPrintf("(%f / %f / %f)", p[0], p[1], p[2]), 0);
}

void CEditMovePointDlg::MarkPoint(const float p[3])
{
    if (!m_pView)
        return;
    // Clearing first keeps a single marker in the view; without it a drag would leave a trail, one
    // marker per mouse move.
    m_pView->ClearMarkerPoints();
    m_pView->AddMarkerPoint(p, MarkerSize, MarkerPalette);
}

void CEditMovePointDlg::OnLButtonDown(int x, int y, int)
{
    // The old grab is dropped before any early return, so a press that cannot be unprojected does
    // not leave the previous point for OnMouseMove to drag.
    grabbedObject = nullptr;
    grabbedIndex = -1;
    moved = false;
    if (!m_pView)
        return;
    float linePoint[3];
    if (!m_pView->ClientToWorldAtDepth(x, y, PickDepth, linePoint))
        return;
    CORVAObject* object = nullptr;
    int index = -1;
    float point[3] = {0.0f, 0.0f, 0.0f};
    m_pView->GetOpenGL().NearestDocumentPointToViewLine(m_pDoc, linePoint, object, index, point);
    if (object) {
        grabbedObject = object;
        grabbedIndex = index;
        std::memcpy(pressPosition, point, sizeof pressPosition);
        ShowCoordinates(point);
        MarkPoint(point);
    }
    RedrawViews(m_pDoc);
}

void CEditMovePointDlg::OnMouseMove(int x, int y, int flags)
{
    if (!(flags & MouseKeyLeft) || !grabbedObject || !m_pView)
        return;
    // Every step of one drag unprojects at the depth of the press, so the
    // point stays in the screen-parallel plane through its start.
    float p[3];
    if (!m_pView->GetOpenGL().ClientToWorldAtPointDepth(pressPosition, x, y, p))
        return;
    ShowCoordinates(p);
    if (grabbedObject->GetKind() == kindPointCloud) {
        auto* cloud = static_cast<CObjPointCloud*>(grabbedObject);
        // The index dates from the press, so it is tested against the current count at every move;
        // with 100 points, 99 is the last one accepted. Only a real write sets moved, so objects
        // of other kinds skip the rebuild in OnLButtonUp.
        if (grabbedIndex >= 0 && grabbedIndex < cloud->GetNumPoints()) {
            cloud->GetPoint(grabbedIndex)->SetCoords(p[0], p[1], p[2]);
            moved = true;
        }
    } else if (grabbedObject->GetKind() == kindTriangCloud) {
        auto* cloud = static_cast<CObjTriangCloud*>(grabbedObject);
        if (grabbedIndex >= 0 && grabbedIndex < cloud->GetNumPoints()) {
            cloud->GetPoint(grabbedIndex)->SetPosition(p[0], p[1], p[2]);
            moved = true;
        }
    }
    MarkPoint(p);
    RedrawViews(m_pDoc);
}

void CEditMovePointDlg::OnLButtonUp(int, int, int)
{
    SetStatus(m_pApp, HintText, 0);
    if (m_pView)
        m_pView->ClearMarkerPoints();
    // The moved object's box and search structures describe the old place of
    // the point; nearest-point queries through them would answer wrongly.
    if (grabbedObject && moved) {
        grabbedObject->ComputeBoundingBox();
        if (grabbedObject->GetKind() == kindPointCloud)
            static_cast<CObjPointCloud*>(grabbedObject)->DeleteGrids();
        else if (grabbedObject->GetKind() == kindTriangCloud)
            static_cast<CObjTriangCloud*>(grabbedObject)->DeleteTriangleGrid();
    }
    // Cleared only after the rebuild above, which still needs the object.
    grabbedObject = nullptr;
    grabbedIndex = -1;
    moved = false;
    RedrawViews(m_pDoc);
}

void CEditMovePointDlg::PostNcDestroy()
{
    // Without this the document would keep m_nBusy at 1 after the tool has gone.
    if (m_pDoc)
        m_pDoc->m_nBusy = 0;
    if (m_pView) {
        m_pView->SetAllowClearTemporary(true);
        m_pView->ClearMarkerPoints();
        m_pView->EndInteractionMode(true);
    }
    CInteractionDlg::PostNcDestroy();
}
