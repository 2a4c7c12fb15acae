#pragma once
// The command dispatcher: runs the case of the command whose id is pending in
// the document (m_nCommandId) on the selections the gathering stored there
// (m_nSelectionSlot, m_Selection1 to m_Selection3). Each command id is bound
// once, with its case record (CommandCase.h) beside its handler. The
// document's own cases and those of the libraries below it stand in the
// built-in table; the libraries above bind theirs at start-up.
//
// One dispatch: the selections lose every entry whose object has left the
// document; a case whose needed selection is then empty does nothing but the
// view update (one log line); otherwise the case runs and says how it ended:
// CaseEnd::Leave gives one UpdateAllViews with hint 1, CaseEnd::Return none.
// An id without a case, and any id outside 32822 to 33699, only updates the
// views. A case may ask for further objects (Ask), which can run a nested
// dispatch before it returns.
//
// User-interface thread only.

#include <functional>
#include <string>
#include <vector>

#include "document/CommandCase.h"

class CORVADoc;

class CORVADispatcher {
public:
    using CaseHandler = std::function<orvena::document::CaseEnd(CORVADoc& doc)>;

    static constexpr int FirstCommandId = 32822;
    static constexpr int LastCommandId = 33699;

    // Binds a case. Binding an id that is bound already replaces it and is
    // counted: the start-up check reports it.
    static void Bind(orvena::document::CommandCase record, CaseHandler handler);
    static void Unregister(int commandId);
    static bool IsRegistered(int commandId);
    // The record of a bound id, or null.
    static const orvena::document::CommandCase* Record(int commandId);
    // Every bound id, ascending.
    static std::vector<int> BoundIds();
    // How often the id was bound since the program started (0 when never):
    // once for the built-in table, and every Bind since the
    // last BeginStartUp.
    static int BindCount(int commandId);
    // A program start: the libraries' bindings from now on are counted
    // afresh (a process that starts the program twice, as a test does, binds
    // them again).
    static void BeginStartUp();
    // The start-up check: one text per id of `ids` that is not bound exactly
    // once ("Command 33042 is not bound", "Command 33042 is bound 2 times").
    static std::vector<std::string> CheckBindings(const std::vector<int>& ids);

    // Runs the pending command of the document. True when a case ran
    // (false for an id without a case and for an empty needed selection).
    static bool Dispatch(CORVADoc& doc);

    // The request of `record` made at the document's present stage: gathers
    // the next group through CORVADoc::SelectObjectsAndRun (which may run the
    // nested dispatch at once). Returns CaseEnd::Return; the case touches no
    // selection after it.
    static orvena::document::CaseEnd Ask(CORVADoc& doc, const orvena::document::CommandCase& record);
    // The request of `record` for the document's present stage, or null.
    static const orvena::document::CaseRequest* RequestAt(const orvena::document::CommandCase& record, int stage);
    // The handler of a request case: at a stage with a request it asks
    // (Ask); at the stage after the last request it runs `finalStage`; at any
    // other stage it leaves (the view update alone).
    static CaseHandler Staged(const orvena::document::CommandCase& record, CaseHandler finalStage);
};

// The dispatcher's entry point as the selection dialogs and the document's
// gathering call it; null does nothing.
void DispatchCommand(CORVADoc* doc);
