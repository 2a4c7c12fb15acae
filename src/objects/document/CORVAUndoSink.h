#pragma once
// Where CORVADoc::AddObject reports to the document's undo step: the id of
// each object it adds and each source object it takes out of the list. The
// document's undo implements it; the objects library only calls it.

class CORVAObject;

class CORVAUndoSink {
public:
    virtual ~CORVAUndoSink() = default;
    // The id of an object the current step added to the document.
    virtual void RecordNewObjectId(int id) = 0;
    // An object the current step took out of the document; the sink owns it
    // from now on.
    virtual void PushRemovedObject(CORVAObject* object) = 0;
};
