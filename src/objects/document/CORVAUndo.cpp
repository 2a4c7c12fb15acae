/*
 * Stores one change as ids of objects inside the document and owned pointers to objects outside
 * it, and undoes it by exchanging the two. BeginStep only notes a label; the first recorded change
 * goes through TakeOpenStep, which discards the previous step.
 */
#include "objects/document/CORVAUndo.h"

#include "core/CORVAApp.h"
#include "objects/CORVAObject.h"
#include "objects/document/CORVADoc.h"

CORVAUndo::~CORVAUndo() { Clear(); }

void CORVAUndo::BeginStep(const std::string& label)
{
    m_strOpenLabel = label;
    m_bOpen = true;
}

void CORVAUndo::TakeOpenStep()
{
    if (!m_bOpen)
        return;
    // Clear empties m_strOpenLabel, so the label has to be moved out first.
    std::string label = std::move(m_strOpenLabel);
    Clear();
    m_strLabel = std::move(label);
}

void CORVAUndo::AddCreatedObjectId(int id)
{
    TakeOpenStep();
    m_CreatedIds.push_back(id);
}

void CORVAUndo::AddRemovedObject(CORVAObject* object)
{
    // Returning before TakeOpenStep lets a null pointer leave the previous step intact.
    if (!object)
        return;
    TakeOpenStep();
    m_Removed.push_back(object);
}

void CORVAUndo::CancelStep()
{
    if (m_bOpen) {
        m_bOpen = false;
        m_strOpenLabel.clear();
        return;
    }
    // Undo moves the created objects into m_Removed, and Clear then deletes them.
    Undo();
    Clear();
}

void CORVAUndo::Undo()
{
    m_bOpen = false;
    m_strOpenLabel.clear();
    // Without a document there is nothing to swap with; the step keeps what
    // it holds.
    if (!m_pDoc)
        return;
    std::vector<int> restoredIds;
    restoredIds.reserve(m_Removed.size());
    std::vector<CORVAObject*> restored;
    // Emptying m_Removed first keeps the objects going back apart from those taken out below.
    restored.swap(m_Removed);
    for (CORVAObject* object : restored) {
        m_pDoc->RestoreObject(object);
        restoredIds.push_back(object->GetId());
    }
    // With created id 7 and removed object 3, the step ends up with created id 3 and removed
    // object 7.
    for (const int id : m_CreatedIds)
        if (CORVAObject* object = m_pDoc->m_Objects.RemoveById(id))
            m_Removed.push_back(object);
    m_CreatedIds = std::move(restoredIds);
    // Undoing the inverse step redoes the change, which takes its own label back.
    if (m_bUndone) {
        m_strLabel = std::move(m_strRedoLabel);
        m_strRedoLabel.clear();
    } else {
        m_strRedoLabel = std::move(m_strLabel);
        m_strLabel = CORVAApp::GetCurrent()->GetString(UndoneLabelId, UndoneLabel);
    }
    m_bUndone = !m_bUndone;
}

int CORVAUndo::GetLabel(std::string& label) const
{
    if (IsEmpty()) {
        label.clear();
        return -1;
    }
    label = m_strLabel;
    return 1;
}

void CORVAUndo::Clear()
{
    m_bOpen = false;
    m_bUndone = false;
    m_strRedoLabel.clear();
    m_strOpenLabel.clear();
    m_CreatedIds.clear();
    m_CreatedIds.shrink_to_fit();
    for (CORVAObject* object : m_Removed)
        delete object;
    m_Removed.clear();
}
