#include "objects/CORVADoc.h"

#include "core/CORVADocumentHooks.h"
#include "objects/CORVAObject.h"

CORVADoc::CORVADoc()
{
    CORVADocumentHooks::Get().setBusy = [](CORVADoc* doc, int busy) { doc->m_nBusy = busy; };
}

// The list deletes its objects before the kept sources go.
CORVADoc::~CORVADoc() { m_Objects.DeleteAll(); }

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
        if (p->GetKind() == kindPtCloud || p->GetKind() == kindPointCloud)
            p->m_nMosaicFlag = m_nMosaicClouds;
}
