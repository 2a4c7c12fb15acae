/*
 * Turns picks in the 3D views into new document objects: point clouds from hit points or sphere
 * centres, and planes from a centre and a normal. The two cloud tools share one path, in which
 * OnObjectPicked appends to m_pPicked, DrawPoints shows it and Finish copies it into the document
 * under one undo step. The plane tool keeps its values as text in the dialog fields instead;
 * picks, radio buttons and the object list write there, and OnOK parses the text back.
 * m_nPickState decides what a pick means to the plane tool. Closing ends in PostNcDestroy, which
 * drops the scratch state.
 */
#include "modelling/CConstructTools.h"

#include <GL/gl.h>

#include "core/CORVAApp.h"
#include "core/CORVAString.h"
#include "core/NumericLocale.h"
#include "modelling/CORVAConstruct.h"
#include "objects/CObjCylinder.h"
#include "objects/CObjLine.h"
#include "objects/CObjPlane.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjSphere.h"
#include "objects/PrimitiveObjectUtils.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAViewSet.h"
#include "platform/DialogModel.h"
#include "platform/Services.h"

namespace {

// Builds a point from a position alone and zeroes the normal, so points gathered from different
// objects carry no surface direction into the new cloud.
CORVAPt PlainPoint(const float position[3])
{
    CORVAPt point = CORVAPt::At(position);
    point.nx = point.ny = point.nz = 0.0f;
    return point;
}

}   // namespace

// ---- point collection ------------------------------------------------------------------

CConstructPickPtsDlg::CConstructPickPtsDlg() : CInteractionDlg(IDD), m_pPicked(std::make_unique<CObjPtCloud>())
{
    pickMode = PickModeObjects;
}

// Defaulted here and not in the header, where CObjPtCloud is only forward declared: destroying the
// unique_ptr needs the complete type.
CConstructPickPtsDlg::~CConstructPickPtsDlg() = default;

bool CConstructPickPtsDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    if (m_pApp)
        m_pApp->SetStatusText(HintText, 1);
    if (m_pDoc)
        m_pDoc->UpdateAllViews(1);
    return true;
}

void CConstructPickPtsDlg::OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex,
                                          const float hitPoint[3], int flags)
{
    (void)pointIndex;
    (void)elementIndex;
    (void)flags;
    if (!object)
        return;
    // The scratch cloud is the tool's own and stays outside the document until Finish, so
    // abandoning the tool leaves nothing to undo.
    m_pPicked->AddPoint(PlainPoint(hitPoint));
    // Each pick overwrites the name, so with picks on A, then B, the finished cloud is called B.
    m_strName = object->GetName();
    m_strBanner = StrPrintf(BannerFormat, m_strName.c_str(), static_cast<double>(hitPoint[0]),
                            static_cast<double>(hitPoint[1]), static_cast<double>(hitPoint[2]));
}

void CConstructPickPtsDlg::DrawPoints()
{
    const int n = m_pPicked->GetNumPoints();
    if (n > 0) {
        // Paired with the glPopAttrib below. The current bit covers the colour and raster position
        // changed here, the enable bit the lighting switch and the point bit the point size.
        glPushAttrib(GL_ENABLE_BIT | GL_POINT_BIT | GL_CURRENT_BIT);
        glDisable(GL_LIGHTING);
        glPointSize(orvena::objects::GetDefaultPointSize(m_pApp) + 3.0f);
        glColor3f(1.0f, 0.0f, 0.0f);
        glBegin(GL_POINTS);
        for (const CORVAPt& p : m_pPicked->m_vPoints)
            glVertex3f(p.x, p.y, p.z);
        glEnd();
        // glRasterPos latches the colour current at the time of its call, so the label colour has
        // to be set before the loop, not between raster position and text.
        glColor3f(0.0f, 0.5f, 0.25f);
        for (int i = 0; i < n; ++i) {
            const CORVAPt& p = m_pPicked->m_vPoints[static_cast<size_t>(i)];
            glRasterPos3f(p.x, p.y, p.z);
            // Labels count from 1 while the points are stored from 0: the point at index 0 shows
            // "1".
            DrawText(StrPrintf("%d", i + 1), 1);
        }
        glPopAttrib();
    }
    // Outside the point test, so it is called without points too; the banner text is empty until
    // the first accepted pick.
    DrawStatusBanner(m_strBanner);
}

void CConstructPickPtsDlg::Draw() { DrawPoints(); }

// Shared end of both cloud tools; the caller supplies the undo label, name and status. With no
// points or no document it creates nothing and begins no undo step, but still closes the window.
void CConstructPickPtsDlg::Finish(const std::string& label, const std::string& name, const std::string& status)
{
    if (m_pPicked->GetNumPoints() > 0 && m_pDoc) {
        // The step is opened before the object is added, so that the creation recorded below
        // belongs to it.
        m_pDoc->m_Undo.BeginStep(label);
        auto* cloud = new CObjPtCloud;
        // The cloud enters the document still empty and is completed through the raw pointer
        // afterwards. The tool must not delete it.
        m_pDoc->AddObject(nullptr, cloud, 0);
        m_pDoc->m_Undo.AddCreatedObjectId(cloud->GetId());
        cloud->SetName(name);
        cloud->SetStatus(status);
        cloud->SetColor(0x000000FFu);
        cloud->SetPointSize(3.0f);
        for (const CORVAPt& p : m_pPicked->m_vPoints) {
            const float position[3] = {p.x, p.y, p.z};
            cloud->AddPoint(PlainPoint(position));
        }
        // Has to follow the last AddPoint, since the box is derived from the points present at the
        // time of the call.
        cloud->ComputeBoundingBox();
        cloud->m_cDrawFlags |= CObjPtCloud::drawIndexNumbers;
    }
    if (m_pDoc)
        m_pDoc->UpdateAllViews(1);
    // Comes last because PostNcDestroy releases m_pPicked, which the copy loop above reads.
    DestroyWindow();
}

void CConstructPickPtsDlg::OnOK() { Finish("Partial Cloud", m_strName, "Partial"); }

void CConstructPickPtsDlg::OnCancel() { DestroyWindow(); }

void CConstructPickPtsDlg::PostNcDestroy()
{
    // GetPicked and DrawPoints dereference this pointer, so neither may be called from here on.
    m_pPicked.reset();
    CInteractionDlg::PostNcDestroy();
}

// ---- sphere centre collection ------------------------------------------------------------

void CConstructSphereCenterCldDlg::OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex,
                                                  const float hitPoint[3], int flags)
{
    (void)pointIndex;
    (void)elementIndex;
    (void)hitPoint;
    (void)flags;
    // The kind test is what makes the static_cast below valid; it also leaves name and banner at
    // the last accepted sphere when something else is picked.
    if (!object || object->GetKind() != kindSphere)
        return;
    float c[3];
    static_cast<const CObjSphere*>(object)->GetCenter(c[0], c[1], c[2]);
    m_pPicked->AddPoint(PlainPoint(c));
    // The id is kept, not the pointer, so Draw looks the sphere up again and copes with one that
    // has since left the document.
    m_nSphereId = object->GetId();
    m_strName = object->GetName();
    m_strBanner = StrPrintf(BannerFormat, m_strName.c_str(), static_cast<double>(c[0]), static_cast<double>(c[1]),
                            static_cast<double>(c[2]));
}

void CConstructSphereCenterCldDlg::Draw()
{
    CORVAObject* sphere = m_nSphereId >= 0 && m_pDoc ? m_pDoc->m_Objects.FindById(m_nSphereId) : nullptr;
    // Draws the last picked sphere before the points, and skips it when the lookup gave null.
    if (m_pPicked->GetNumPoints() > 0 && sphere)
        sphere->Draw(7, 0);
    DrawPoints();
}

void CConstructSphereCenterCldDlg::OnOK() { Finish("Sphere Center Cloud", m_strName, "Sphere Centers"); }

// ---- plane ------------------------------------------------------------------------------

CConstructPlaneDlg::CConstructPlaneDlg() : CInteractionDlg(IDD) { pickMode = PickModeObjects; }

CConstructPlaneDlg::~CConstructPlaneDlg() = default;

void CConstructPlaneDlg::SetStatusHint(const std::string& text)
{
    if (m_pApp)
        m_pApp->SetStatusText(text, 1);
}

void CConstructPlaneDlg::ClearHighlight()
{
    if (m_pDoc && m_pDoc->GetViewSet())
        m_pDoc->GetViewSet()->ClearSelectedObjects();
}

bool CConstructPlaneDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    CToolWindow* w = GetWindow();
    // Both heights must be read before CollapseSelection shrinks the window. The collapsed height
    // is the top edge of the selection group, so shrinking to it cuts off the group and what lies
    // below.
    m_nFullHeight = w->GetWindowHeight();
    m_nCollapsedHeight = w->GetControlTop(IDC_SELECT_GROUP);
    CollapseSelection();
    m_PickList.clear();
    m_NormalSources.clear();
    if (m_pDoc)
        for (CORVAObject* p = m_pDoc->m_Objects.GetFirst(); p; p = p->GetNext()) {
            // Objects hidden at this moment enter neither list, even if they are shown later while
            // the dialog is open.
            if (!p->GetVisible())
                continue;
            const int kind = p->GetKind();
            if (kind == kindPtCloud || kind == kindTriMesh)
                m_PickList.push_back(p);
            else if (kind == kindLine || kind == kindCylinder || kind == kindPlane)
                m_NormalSources.push_back(p);
        }
    for (int id : {IDC_CENTER_X, IDC_CENTER_Y, IDC_CENTER_Z})
        w->SetItemText(id, "0.0000");
    // The starting normal (1, 0, 0) matches the X radio button checked below, and the fields are
    // locked as OnNormalAxis would leave them.
    w->SetItemText(IDC_NORMAL_X, "1.0000");
    w->SetItemText(IDC_NORMAL_Y, "0.0000");
    w->SetItemText(IDC_NORMAL_Z, "0.0000");
    w->SetCheck(IDC_RADIO_X, 1);
    for (int id : {IDC_RADIO_Y, IDC_RADIO_Z, IDC_RADIO_OTHER})
        w->SetCheck(id, 0);
    for (int id : {IDC_NORMAL_X, IDC_NORMAL_Y, IDC_NORMAL_Z})
        w->EnableControl(id, false);
    // A button whose list is empty is disabled, as there would be nothing to pick or choose.
    w->EnableControl(IDC_PICK, !m_PickList.empty());
    w->EnableControl(IDC_SELECT, !m_NormalSources.empty());
    return true;
}

void CConstructPlaneDlg::CollapseSelection()
{
    CToolWindow* w = GetWindow();
    m_bExpanded = false;
    w->SetItemText(IDC_SELECT, "Select >>");
    // A height of 0 means that none was measured; the window then keeps its size and only the
    // controls are disabled.
    if (m_nCollapsedHeight > 0)
        w->SetWindowHeight(m_nCollapsedHeight);
    w->EnableControl(IDC_SELECT_GROUP, false);
    w->EnableControl(IDC_OBJECT_LIST, false);
}

void CConstructPlaneDlg::ExpandSelection()
{
    CToolWindow* w = GetWindow();
    m_bExpanded = true;
    w->SetItemText(IDC_SELECT, "<< Select");
    w->EnableControl(IDC_SELECT_GROUP, true);
    w->EnableControl(IDC_OBJECT_LIST, true);
    if (m_nFullHeight > 0)
        w->SetWindowHeight(m_nFullHeight);
}

void CConstructPlaneDlg::OnCommand(int id, int notifyCode)
{
    switch (id) {
    case IDC_PICK:
        OnPick();
        break;
    case IDC_SELECT:
        OnSelect();
        break;
    case IDC_RADIO_X:
    case IDC_RADIO_Y:
    case IDC_RADIO_Z:
        // Maps the button to an axis index and so relies on the three ids being consecutive: 1033,
        // 1034 and 1035 give 0, 1 and 2.
        OnNormalAxis(id - IDC_RADIO_X);
        break;
    case IDC_RADIO_OTHER:
        OnNormalOther();
        break;
    case IDC_OBJECT_LIST:
        if (notifyCode == NotifySelChange)
            OnSelchangeObjectList();
        break;
    default:
        CInteractionDlg::OnCommand(id, notifyCode);
    }
}

void CConstructPlaneDlg::OnPick()
{
    // Picking a centre and choosing a normal source exclude each other, so an open selection part
    // is folded away and its highlight removed first.
    if (m_bExpanded) {
        CollapseSelection();
        ClearHighlight();
    }
    m_nPickState = PickCentre;
    SetObjectList(m_PickList);
    SetStatusHint(CConstructPickPtsDlg::HintText);
}

void CConstructPlaneDlg::OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                                        int flags)
{
    (void)pointIndex;
    (void)elementIndex;
    (void)flags;
    CToolWindow* w = GetWindow();
    if (m_nPickState == PickCentre) {
        // The field text is what OnOK reads, so a picked centre is rounded to four decimals: a hit
        // at 1.23456 shows and builds as 1.2346.
        w->SetItemText(IDC_CENTER_X, StrPrintf("%.4f", static_cast<double>(hitPoint[0])));
        w->SetItemText(IDC_CENTER_Y, StrPrintf("%.4f", static_cast<double>(hitPoint[1])));
        w->SetItemText(IDC_CENTER_Z, StrPrintf("%.4f", static_cast<double>(hitPoint[2])));
        SetStatusHint("");
        // One click on Pick is good for one centre; later picks are ignored until Pick or Select
        // sets a new state.
        m_nPickState = PickNothing;
        m_bMarker = true;
        for (int k = 0; k < 3; ++k)
            m_fMarker[k] = hitPoint[k];
    } else if (m_nPickState == PickNormalSource && object) {
        const int n = w->GetItemCount(IDC_OBJECT_LIST);
        // Translates the picked object into its list row by id, then runs the same handler as a
        // choice in the list, so both ways fill the normal identically. An object without a row
        // changes nothing.
        for (int i = 0; i < n; ++i)
            if (w->GetItemData(IDC_OBJECT_LIST, i) == object->GetId()) {
                w->SetCurrentItem(IDC_OBJECT_LIST, i);
                OnSelchangeObjectList();
                break;
            }
    }
}

void CConstructPlaneDlg::Draw()
{
    if (!m_bMarker)
        return;
    glPushAttrib(GL_ENABLE_BIT | GL_POINT_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    glPointSize(orvena::objects::GetDefaultPointSize(m_pApp) + 3.0f);
    glColor3f(1.0f, 0.0f, 0.0f);
    glBegin(GL_POINTS);
    glVertex3fv(m_fMarker);
    glEnd();
    glPopAttrib();
}

// Works as a toggle: when expanded it folds the part away and stops picking, but leaves the normal
// fields and the Other button as they are.
void CConstructPlaneDlg::OnSelect()
{
    CToolWindow* w = GetWindow();
    if (m_bExpanded) {
        CollapseSelection();
        SetStatusHint("");
        m_nPickState = PickNothing;
        ClearHighlight();
        return;
    }
    w->SetCheck(IDC_RADIO_X, 0);
    w->SetCheck(IDC_RADIO_Y, 0);
    w->SetCheck(IDC_RADIO_Z, 0);
    w->SetCheck(IDC_RADIO_OTHER, 1);
    for (int id : {IDC_NORMAL_X, IDC_NORMAL_Y, IDC_NORMAL_Z})
        w->EnableControl(id, true);
    // Nothing is pickable while the list is being rebuilt; the new set is installed once all rows
    // exist.
    SetObjectList({});
    w->ResetContent(IDC_OBJECT_LIST);
    ExpandSelection();
    std::vector<CORVAObject*> pickable;
    for (CORVAObject* object : m_NormalSources) {
        w->AddItem(IDC_OBJECT_LIST, object->GetDisplayName(), object->GetId());
        // Visibility is tested again because it may have changed since the dialog opened. A source
        // hidden meanwhile stays selectable in the list but cannot be picked in the view.
        if (object->GetVisible())
            pickable.push_back(object);
    }
    SetObjectList(pickable);
    m_nPickState = PickNormalSource;
    // Brings the normal fields and the highlight in line with whatever row is current after the
    // rebuild.
    OnSelchangeObjectList();
    SetStatusHint(CConstructPickPtsDlg::HintText);
}

// Writes the unit vector of the axis and locks the fields; axis 1 gives 0.0000, 1.0000, 0.0000.
void CConstructPlaneDlg::OnNormalAxis(int axis)
{
    CToolWindow* w = GetWindow();
    const int ids[3] = {IDC_NORMAL_X, IDC_NORMAL_Y, IDC_NORMAL_Z};
    for (int k = 0; k < 3; ++k) {
        w->SetItemText(ids[k], k == axis ? "1.0000" : "0.0000");
        w->EnableControl(ids[k], false);
    }
}

void CConstructPlaneDlg::OnNormalOther()
{
    CToolWindow* w = GetWindow();
    for (int id : {IDC_NORMAL_X, IDC_NORMAL_Y, IDC_NORMAL_Z})
        w->EnableControl(id, true);
}

void CConstructPlaneDlg::OnSelchangeObjectList()
{
    CToolWindow* w = GetWindow();
    const int row = w->GetCurrentItem(IDC_OBJECT_LIST);
    CORVAObject* object = nullptr;
    // List rows hold object ids, so a source that has left the document yields null here; the
    // normal fields then keep their text.
    if (row >= 0 && m_pDoc)
        object = m_pDoc->m_Objects.FindById(w->GetItemData(IDC_OBJECT_LIST, row));
    if (object) {
        float d[3] = {0.0f, 0.0f, 0.0f};
        bool known = true;
        if (object->GetKind() == kindLine) {
            static_cast<const CObjLine*>(object)->GetDirection(d[0], d[1], d[2]);
        } else if (object->GetKind() == kindCylinder) {
            float b[3], t[3];
            const auto* cylinder = static_cast<const CObjCylinder*>(object);
            cylinder->GetBaseCenter(b[0], b[1], b[2]);
            cylinder->GetTopCenter(t[0], t[1], t[2]);
            // Base to top, not normalised: a base at (0, 0, 2) and a top at (0, 0, 7) write 0, 0,
            // 5, which OnOK reduces to (0, 0, 1).
            for (int k = 0; k < 3; ++k)
                d[k] = t[k] - b[k];
        } else if (object->GetKind() == kindPlane) {
            static_cast<const CObjPlane*>(object)->GetNormal(d[0], d[1], d[2]);
        } else {
            known = false;
        }
        if (known) {
            w->SetItemText(IDC_NORMAL_X, StrPrintf("%.4f", static_cast<double>(d[0])));
            w->SetItemText(IDC_NORMAL_Y, StrPrintf("%.4f", static_cast<double>(d[1])));
            w->SetItemText(IDC_NORMAL_Z, StrPrintf("%.4f", static_cast<double>(d[2])));
        }
    }
    // The highlight follows the chosen row only when the select-frame setting is 1; without an
    // object it is cleared, so no earlier source stays marked.
    if (m_pApp && m_pApp->m_Settings.m_nSelectFrame == 1 && m_pDoc && m_pDoc->GetViewSet()) {
        if (object)
            m_pDoc->GetViewSet()->SetSelectedObjects({static_cast<uint32_t>(object->GetId())});
        else
            m_pDoc->GetViewSet()->ClearSelectedObjects();
    }
}

void CConstructPlaneDlg::OnOK()
{
    CToolWindow* w = GetWindow();
    const int ids[6] = {IDC_CENTER_X, IDC_CENTER_Y, IDC_CENTER_Z, IDC_NORMAL_X, IDC_NORMAL_Y, IDC_NORMAL_Z};
    float v[6];
    // Stops at the first field that does not parse, before anything is built, so one message
    // appears however many fields are bad.
    for (int k = 0; k < 6; ++k)
        if (!NumericLocale::ParseFloat(w->GetItemText(ids[k]), v[k])) {
            orvena::platform::Ui().Message(orvena::platform::NotNumericMessage);
            return;
        }
    float normal[3] = {v[3], v[4], v[5]};
    // Normalises the copy in place; a non-zero return means that no direction could be formed, and
    // the dialog stays open for correction.
    if (m_pMathCore->Normalize(normal[0], normal[1], normal[2]) != 0) {
        orvena::platform::Ui().Message(IllegalNormalMessage);
        return;
    }
    CORVAConstruct construct;
    // Passes the whole array as the centre; its first three values are the centre fields.
    construct.ConstructPlane(v, normal);
    DestroyWindow();
}

void CConstructPlaneDlg::OnCancel() { DestroyWindow(); }

void CConstructPlaneDlg::PostNcDestroy()
{
    m_bMarker = false;
    // Done here so that OK and Cancel, which both end in DestroyWindow, remove the highlight
    // alike.
    ClearHighlight();
    CInteractionDlg::PostNcDestroy();
}
