#include "objects/document/CORVADoc.h"

#include "core/CORVADocumentHooks.h"
#include "core/CORVASettings.h"
#include "objects/CORVAObject.h"
#include "objects/document/CORVAInteractionElement.h"
#include "objects/document/CORVAView.h"
#include "objects/document/CORVAViewSet.h"
#include "objects/document/CORVAWorkflowState.h"
#include "platform/Services.h"

namespace {

// Mosaic categories of the object kinds; kind 14 (CT image stacks) is in none.
bool IsCloudKind(int kind) { return kind == kindPointCloud || kind == kindPtCloud; }
bool IsMeshKind(int kind) { return kind == kindTriangCloud || kind == kindTriMesh || kind == 0; }
bool IsCurveKind(int kind)
{
    return kind == kindLine || kind == kindCircle || kind == kindEllipse || kind == kindSplineCurve;
}
bool IsSurfaceKind(int kind)
{
    return kind == kindCylinder || kind == kindPlane || kind == kindSphere || kind == kindCone || kind == kindBox ||
           kind == kindBSplineSurface || kind == kindQuadric;
}

}   // namespace

CORVADoc::CORVADoc() : m_Undo(this)
{
    m_pUndoSink = &m_Undo;
    const int mosaic = GetMosaicOn();
    m_nMosaicClouds = m_nMosaicMeshes = m_nMosaicCurves = m_nMosaicSurfaces = mosaic;
    CORVADocumentHooks::Get().setBusy = [](CORVADoc* doc, int busy) { doc->m_nBusy = busy; };
}

// The list deletes its objects before the undo step and the kept sources go.
CORVADoc::~CORVADoc()
{
    ClearSelections();
    m_Objects.DeleteAll();
}

void CORVADoc::ClearSelections()
{
    m_Selection3.clear();
    m_Selection2.clear();
    m_Selection1.clear();
    m_SelectionIds3.clear();
    m_SelectionIds2.clear();
    m_SelectionIds1.clear();
}

void CORVADoc::AddObject(CORVAObject* source, CORVAObject* object, int keepSource)
{
    if (!object)
        return;
    m_Objects.AddObject(object);
    object->SetVisible(1);
    // An object is never its own source.
    if (!source || source == object) {
        object->SetMosaicIndex(object->GetId());
        return;
    }
    object->SetName(source->GetName());
    object->SetStatus(source->GetStatus());
    if (source->GetKind() == object->GetKind()) {
        object->SetColor(source->GetColor());
        object->SetDisplayMode(source->GetDisplayMode());
        object->m_cDrawFlags = source->m_cDrawFlags;
    }
    object->SetMosaicIndex(source->GetMosaicIndex());
    object->SetPointSize(source->GetPointSize());
    object->m_vAttachedInts = source->m_vAttachedInts;
    object->m_ParamRecord = source->m_ParamRecord;
    if (m_pUndoSink)
        m_pUndoSink->RecordNewObjectId(object->GetId());
    if (keepSource == 1)
        return;
    // Only the source itself leaves the list, never another object that
    // happens to carry its id; a source that is not in the list stays with
    // its owner.
    if (m_Objects.FindById(source->GetId()) != source)
        return;
    CORVAObject* removed = m_Objects.RemoveById(source->GetId());
    if (m_pUndoSink)
        m_pUndoSink->PushRemovedObject(removed);
    else
        m_RemovedObjects.emplace_back(removed);
}

void CORVADoc::AppendObject(CORVAObject* object)
{
    m_Objects.AppendObject(object);
    for (CORVAObject* p = m_Objects.GetFirst(); p; p = p->GetNext())
        if (IsCloudKind(p->GetKind()))
            p->m_nMosaicFlag = m_nMosaicClouds;
}

void CORVADoc::RestoreObject(CORVAObject* object)
{
    if (!object)
        return;
    m_Objects.AppendObject(object);
    ApplyMosaicFlags();
}

void CORVADoc::ApplyMosaicFlags()
{
    for (CORVAObject* p = m_Objects.GetFirst(); p; p = p->GetNext()) {
        const int kind = p->GetKind();
        if (IsCloudKind(kind))
            p->m_nMosaicFlag = m_nMosaicClouds;
        else if (IsMeshKind(kind))
            p->m_nMosaicFlag = m_nMosaicMeshes;
        else if (IsCurveKind(kind))
            p->m_nMosaicFlag = m_nMosaicCurves;
        else if (IsSurfaceKind(kind))
            p->m_nMosaicFlag = m_nMosaicSurfaces;
    }
}

void CORVADoc::BeginUndoStep(const std::string& label) { m_Undo.BeginStep(label); }

void CORVADoc::UpdateAllViews(int hint)
{
    if (m_pViews)
        m_pViews->UpdateAllViews(hint);
}

void CORVADoc::RedrawViewParts(const float box[6])
{
    if (m_pViews)
        m_pViews->RedrawSceneParts(box);
}

void CORVADoc::RedrawViewOverlays()
{
    if (m_pViews)
        m_pViews->RedrawOverlays();
}

int CORVADoc::GetForceObjSel() const
{
    if (m_pSettings)
        return m_pSettings->m_nForceObjSel;
    return orvena::platform::Profile().GetInt(CORVASettings::SettingsSection, "ForceObjSel", 0);
}

// "MosaicOn" is never read from the profile: 0 unless the settings say otherwise.
int CORVADoc::GetMosaicOn() const { return m_pSettings ? m_pSettings->m_nMosaicOn : 0; }

int CORVADoc::SaveModified()
{
    if (!m_pViews)
        return 1;
    if (!m_pViews->CanCloseCurrentTool())
        return 0;
    m_pViews->CloseCurrentTool();
    // A step tool hands the views back to its wizard as it ends: the wizard
    // goes with the document too, on the answer given above (a wizard left
    // open would ask again when its window closes with the program).
    if (m_pWorkflowDlg) {
        if (CORVAInteractionElement* wizard = m_pWorkflowDlg->GetInteractionElement()) {
            if (!wizard->CanClose(true))
                return 0;
            wizard->Close();
        }
    }
    // The document is never marked modified for the framework, so nothing
    // is asked.
    return 1;
}

// The selections would point at deleted objects; nothing is pending once the
// document is emptied, so they are emptied too.
void CORVADoc::ResetForNewOrder()
{
    // The record goes first, so that the redraw below also gives the frame
    // the title of the empty order.
    m_Order.Clear();
    m_bChanged = 0;
    if (m_Objects.GetCount() > 0) {
        m_Objects.DeleteAll();
        ClearSelections();
        m_Undo.Clear();
        if (m_pViews) {
            m_pViews->ResetActiveView();
            if (CORVAView* view = m_pViews->GetActiveView())
                view->ClearTemporaryObjects();
        }
        UpdateAllViews(0);
    }
}

void CORVADoc::OnClearAll()
{
    m_Objects.DeleteAll();
    ClearSelections();
    m_Order.Clear();
    m_bChanged = 0;
    m_Undo.Clear();
    if (m_pViews) {
        m_pViews->ResetActiveView();
        if (CORVAView* view = m_pViews->GetActiveView())
            view->ClearTemporaryObjects();
    }
    const int mosaic = GetMosaicOn();
    m_nMosaicClouds = m_nMosaicMeshes = m_nMosaicCurves = m_nMosaicSurfaces = mosaic;
    UpdateAllViews(0);
}
