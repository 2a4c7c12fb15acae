#pragma once
// The command dispatcher: runs the command whose id is pending in the
// document (m_nCommandId) on the selections the gathering stored there
// (m_nSelectionSlot, m_Selection1 to m_Selection3). Each command id is bound
// to one handler. The document's own commands (delete, show and hide, display
// modes, colour and point size) are bound from the start; the mesh functions
// and the tools of higher layers bind theirs at start-up.
//
// A handler that calls an algorithm is registered with redraw on: the views
// are redrawn with hint 1 after it. One that opens a tool returns at once and
// is registered with redraw off. A multi-stage command checks
// m_nSelectionSlot and gathers its next set with SelectObjectsAndRun.
//
// User-interface thread only.

#include <functional>

class CORVADoc;

class CORVADispatcher {
public:
    using Handler = std::function<void(CORVADoc& doc)>;

    // Binds a command id, replacing an earlier binding.
    static void Register(int commandId, Handler handler, bool redrawAfter = true);
    static void Unregister(int commandId);
    static bool IsRegistered(int commandId);
    // Runs the pending command of the document; an unbound id does nothing.
    // True when a handler ran.
    static bool Dispatch(CORVADoc& doc);
};

// The dispatcher's entry point as the selection dialogs and the document's
// gathering call it; null does nothing.
void DispatchCommand(CORVADoc* doc);
