#pragma once
// The document's one-step undo: the ids of the objects the last operation
// created and the objects it took out of the document. Undo swaps the two, so
// undoing a second time restores the state after the operation; there is no
// deeper history and no separate redo.
//
// Every operation that changes objects starts a step with BeginStep (named
// after the operation) before it changes anything; CORVADoc::AddObject then
// records what it adds and takes out. The step owns the objects it holds.
//
// A step begun replaces the previous one only when it records something: an
// operation that fails or finds nothing to do leaves the user's last step (its
// content and its label) as it was. A tool that began a step and is cancelled
// ends it with CancelStep, which undoes what it recorded, or leaves the
// previous step alone when it recorded nothing.
//
// User-interface thread only.

#include <string>
#include <vector>

#include "objects/document/CORVAUndoSink.h"

class CORVADoc;
class CORVAObject;

class CORVAUndo : public CORVAUndoSink {
public:
    explicit CORVAUndo(CORVADoc* doc = nullptr) : m_pDoc(doc) {}
    // Deletes the objects the step still holds.
    ~CORVAUndo() override;
    CORVAUndo(const CORVAUndo&) = delete;
    CORVAUndo& operator=(const CORVAUndo&) = delete;

    // Opens a step with the given label. The previous step stays, label and
    // all, until the new one records its first change; then it is cleared and
    // the label becomes the given text.
    void BeginStep(const std::string& label);
    void AddCreatedObjectId(int id);
    // The step owns the object from now on; it must already be out of the
    // document's object list.
    void AddRemovedObject(CORVAObject* object);
    // Puts the removed objects back (appended at the end of the list, keeping
    // their ids), takes the created ones out, and makes the step describe the
    // inverse change with the label "Undo" (undoing that again redoes the
    // change under its own label). Ids no longer in the list are
    // skipped. A step begun that has recorded nothing is dropped first, so
    // the previous step is the one undone.
    void Undo();
    // Ends the step begun last without keeping it: when it recorded
    // something, that is undone and forgotten (nothing is left to undo);
    // when it recorded nothing, the previous step stays as it was.
    void CancelStep();
    // True between BeginStep and the step's first recorded change.
    bool IsStepOpen() const { return m_bOpen; }
    // True when the step is the inverse of one undone: undoing it redoes
    // that change.
    bool IsUndone() const { return m_bUndone; }
    // 1 with the label when the step holds something to undo; otherwise -1
    // and an empty text.
    int GetLabel(std::string& label) const;
    // Forgets the created ids and deletes the removed objects, and drops a
    // step begun that has recorded nothing; the label stays.
    void Clear();

    bool IsEmpty() const { return m_CreatedIds.empty() && m_Removed.empty(); }
    const std::vector<int>& GetCreatedIds() const { return m_CreatedIds; }
    const std::vector<CORVAObject*>& GetRemovedObjects() const { return m_Removed; }
    // The label of the step begun last, whether or not it has recorded a
    // change yet (GetLabel gives the label of the step that Undo undoes).
    const std::string& GetStepLabel() const { return m_bOpen ? m_strOpenLabel : m_strLabel; }
    void SetDocument(CORVADoc* doc) { m_pDoc = doc; }
    CORVADoc* GetDocument() const { return m_pDoc; }

    // CORVAUndoSink: what CORVADoc::AddObject reports.
    void RecordNewObjectId(int id) override { AddCreatedObjectId(id); }
    void PushRemovedObject(CORVAObject* object) override { AddRemovedObject(object); }

    // The label an undone step takes (string 266, in the program's language).
    static constexpr int UndoneLabelId = 266;
    static constexpr const char* UndoneLabel = "Undo";

protected:
    std::vector<int> m_CreatedIds;
    std::vector<CORVAObject*> m_Removed;
    std::string m_strLabel;
    // The label of the step begun, while it has recorded nothing.
    std::string m_strOpenLabel;
    bool m_bOpen = false;
    bool m_bUndone = false;
    // The label of the change an undone step holds back.
    std::string m_strRedoLabel;
    CORVADoc* m_pDoc = nullptr;

private:
    // The step begun records its first change: the previous one goes.
    void TakeOpenStep();
};
