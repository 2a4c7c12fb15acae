#pragma once
// The document's link in the command route: binds the document's commands and
// update handlers to a command target. The application adds the target to its
// router after the view's target and before the frame's.
//
//   orvena::document::CommandTarget docTarget;
//   orvena::document::RegisterDocumentCommands(doc, docTarget);
//   router.AddTarget(&docTarget);

#include "document/CommandTable.h"

class CORVADoc;

namespace orvena::document {

// Binds the document's own commands (Undo, 57643). Other libraries add their
// commands to the same target through registrations of their own.
void RegisterDocumentCommands(CORVADoc& doc, CommandTarget& target);

// The Undo item: disabled with its text unchanged while a tool runs that has
// not changed data yet; otherwise "Undo " + the step's label + "\tCtrl+Z",
// enabled when the step holds something to undo.
void UpdateUndoCommand(CORVADoc& doc, CmdUI& ui);
// Undoes the step and redraws with hint 1.
void RunUndoCommand(CORVADoc& doc);

}   // namespace orvena::document
