/*
 * Shows the normals of the triangles around a picked point of a triangle cloud as marker lines in
 * the view. Choosing a cloud sets default values for search size and line length, and a pick then
 * collects nearby triangles through the cloud's grid into m_pNearby. RedrawMarkers rebuilds the
 * markers from that list, the centre and the length, so the handlers change these first and call
 * it afterwards. PostNcDestroy removes the markers and the grid.
 */
#include "document/meshtools/CDrawSTLNormalsDlg.h"

#include <cmath>

#include "core/CORVAString.h"
#include "core/NumericLocale.h"
#include "document/ToolSupport.h"
#include "objects/CObjTriangCloud.h"
#include "objects/CSTLDuplexPoint.h"
#include "objects/CSTLDuplexTriangle.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/CORVAViewSet.h"
#include "objects/grids/CObjTriangCloudGrid.h"

using namespace orvena::document::tools;

CDrawSTLNormalsDlg::CDrawSTLNormalsDlg() : CInteractionDlg(IDD), m_pNearby(std::make_unique<CObjTriangCloud>(-1, false))
{
    pickMode = PickModeObjects;
}

CDrawSTLNormalsDlg::~CDrawSTLNormalsDlg() = default;

bool CDrawSTLNormalsDlg::OnInitDialog()
{
    // Docks at the top right of the view and puts it into picking.
    CInteractionDlg::OnInitDialog();
    if (m_pView)
        m_pView->SetAllowClearTemporary(false);
    CToolWindow* w = GetWindow();
    w->ResetContent(IDC_OBJECT);
    // Each entry carries the object's id, by which OnSelchangeObject finds the cloud again in the
    // document.
    if (m_pDoc)
        for (CORVAObject* o = m_pDoc->GetObjects().GetFirst(); o; o = o->GetNext())
            if (o->GetKind() == kindTriangCloud)
                w->AddItem(IDC_OBJECT, o->GetDisplayName(), o->GetId());
    if (w->GetItemCount(IDC_OBJECT) > 0) {
        w->SetCurrentItem(IDC_OBJECT, 0);
        // Called directly so that the first cloud is set up at once, without a selection by the
        // user.
        OnSelchangeObject();
    }
    return true;
}

void CDrawSTLNormalsDlg::OnSelchangeObject()
{
    CToolWindow* w = GetWindow();
    const int index = w->GetCurrentItem(IDC_OBJECT);
    // Choosing the current entry again stops here, which keeps the pick and the values typed in.
    if (index < 0 || index == comboIndex || !m_pDoc)
        return;
    comboIndex = index;
    CORVAObject* o = m_pDoc->GetObjects().FindById(w->GetItemData(IDC_OBJECT, index));
    if (!o || o->GetKind() != kindTriangCloud)
        return;
    // The grid of the cloud being left is given up here; PostNcDestroy deletes just that of the
    // last one.
    if (m_pCloud && m_pCloud != o)
        m_pCloud->DeleteTriangleGrid();
    m_pCloud = static_cast<CObjTriangCloud*>(o);
    objects = {m_pCloud};
    m_pCloud->ComputeBoundingBox();
    float x0, x1, y0, y1, z0, z1;
    m_pCloud->GetBoundingBox(x0, x1, y0, y1, z0, z1);
    const float dx = x1 - x0, dy = y1 - y0, dz = z1 - z0;
    const int n = m_pCloud->GetNumPoints();
    // The default shrinks as the points get denser: a 10 x 10 x 10 box with 1000 points gives 2.5
    // * 300 / 1000 = 0.75. A cloud without points gets 0 instead of a division by zero.
    neighbourhood = n > 0 ? 2.5f * (dx * dy + dy * dz + dz * dx) / static_cast<float>(n) : 0.0f;
    length = std::sqrt(dx * dy * dz) / 20.0f;
    w->SetItemText(IDC_NEIGHBOURHOOD, NumericLocale::Format("%f", static_cast<double>(neighbourhood)));
    w->SetItemText(IDC_LENGTH, NumericLocale::Format("%f", static_cast<double>(length)));
    picked = false;
    m_pNearby->RemoveAllTriangles();
    m_pCloud->GetTriangleGrid();
    RedrawViews(m_pDoc);
}

void CDrawSTLNormalsDlg::OnObjectPicked(CORVAObject*, int, int, const float hitPoint[3], int)
{
    if (!m_pCloud)
        return;
    picked = true;
    // The grid search adds to the list, so the triangles of the previous pick must go first.
    m_pNearby->RemoveAllTriangles();
    centre.SetCoords(hitPoint[0], hitPoint[1], hitPoint[2]);
    if (CObjTriangCloudGrid* grid = m_pCloud->GetTriangleGrid())
        grid->CollectTrianglesNearPoint(centre, *m_pNearby, neighbourhood);
    RedrawMarkers();
}

void CDrawSTLNormalsDlg::OnKillfocusNeighbourhood()
{
    // Starts from the current value and is taken over only if the text parses, so unreadable input
    // leaves the old number in force.
    float value = neighbourhood;
    if (NumericLocale::ParseFloat(GetWindow()->GetItemText(IDC_NEIGHBOURHOOD), value))
        neighbourhood = value;
    if (picked && m_pCloud)
        if (CObjTriangCloudGrid* grid = m_pCloud->GetTriangleGrid())
            // Adds only the triangles not yet listed; those outside a smaller radius stay.
            grid->CollectTrianglesNearPoint(centre, *m_pNearby, neighbourhood);
    RedrawMarkers();
    RedrawViews(m_pDoc);
}

void CDrawSTLNormalsDlg::OnKillfocusLength()
{
    float value = length;
    if (NumericLocale::ParseFloat(GetWindow()->GetItemText(IDC_LENGTH), value))
        length = value;
    // The length affects just the ends of the lines, so the collected triangles are reused without
    // a new search.
    RedrawMarkers();
    RedrawViews(m_pDoc);
}

void CDrawSTLNormalsDlg::RedrawMarkers()
{
    if (!m_pView)
        return;
    // Old markers are cleared first, as the calls below add to them.
    m_pView->ClearMarkerLines();
    m_pView->ClearMarkerPoints();
    const float c[3] = {centre.x, centre.y, centre.z};
    m_pView->AddMarkerPoint(c, CentreSize, CentreColour);
    for (int i = 0; i < m_pNearby->GetNumTriangles(); ++i) {
        const CSTLDuplexTriangle* t = m_pNearby->GetTriangle(i);
        if (!t || !t->GetPointA() || !t->GetPointB() || !t->GetPointC())
            continue;
        const CSTLDuplexPoint* a = t->GetPointA();
        const CSTLDuplexPoint* b = t->GetPointB();
        const CSTLDuplexPoint* d = t->GetPointC();
        // The line starts at the centroid, the mean of the three corners: x values 0, 3 and 6 give
        // 3.
        const float start[3] = {(a->x + b->x + d->x) / 3.0f, (a->y + b->y + d->y) / 3.0f, (a->z + b->z + d->z) / 3.0f};
        float nx, ny, nz;
        t->GetNormal(nx, ny, nz);
        // The end lies length times the normal away, so a unit normal gives a line of exactly that
        // length.
        const float end[3] = {start[0] + length * nx, start[1] + length * ny, start[2] + length * nz};
        m_pView->AddMarkerLine(start, end, 1.0f, LineColour);
    }
}

void CDrawSTLNormalsDlg::OnCommand(int id, int notifyCode)
{
    if (id == IDC_OBJECT && notifyCode == NotifySelChange)
        OnSelchangeObject();
    else if (id == IDC_NEIGHBOURHOOD && notifyCode == NotifyKillFocus)
        OnKillfocusNeighbourhood();
    else if (id == IDC_LENGTH && notifyCode == NotifyKillFocus)
        OnKillfocusLength();
}

void CDrawSTLNormalsDlg::PostNcDestroy()
{
    // The list is emptied before the cloud's grid is deleted below.
    m_pNearby->RemoveAllTriangles();
    if (m_pDoc)
        if (CORVAViewSet* views = m_pDoc->GetViewSet())
            views->SetHiddenObject(-1);
    if (m_pView) {
        m_pView->ClearMarkerLines();
        m_pView->ClearMarkerPoints();
    }
    if (m_pCloud)
        m_pCloud->DeleteTriangleGrid();
    RedrawViews(m_pDoc);
    // Stays last, after the final use of this object's members.
    CInteractionDlg::PostNcDestroy();
}
