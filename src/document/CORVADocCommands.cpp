/*
 * Binds Undo to a command target, keeps its menu text and enabled state in step with the undo
 * record, and passes the same target on for the order commands.
 */
#include "document/CORVADocCommands.h"

#include <string>

#include "core/CORVAApp.h"
#include "document/CommandIds.h"
#include "objects/document/CORVADoc.h"

namespace orvena::document {

namespace {

constexpr int kRedoString = 5368;

}   // namespace

void UpdateUndoCommand(CORVADoc& doc, CmdUI& ui)
{
    // Both conditions must hold: a busy document whose tool state is not -1 still gets its label
    // refreshed below.
    if (doc.m_nBusy == 1 && doc.m_nToolUndoState == -1) {
        ui.Enable(false);
        return;
    }
    std::string label;
    const bool canUndo = doc.m_Undo.GetLabel(label) == 1;
    const CORVAApp* app = CORVAApp::GetCurrent();
    // An undone step holds the change back: the entry offers it as Redo
    // rather than as "Undo Undo".
    const std::string entry = canUndo && doc.m_Undo.IsUndone() ? app->GetString(kRedoString, "Redo")
                                                               : app->GetString(264, "Undo ") + label;
    ui.SetText(entry + app->GetString(265, "\tCtrl+Z"));
    ui.Enable(canUndo);
}

void RunUndoCommand(CORVADoc& doc)
{
    doc.m_Undo.Undo();
    doc.UpdateAllViews(1);
}

void RegisterDocumentCommands(CORVADoc& doc, CommandTarget& target)
{
    // The handlers keep this pointer after the call returns, so the document must exist whenever
    // they can run.
    CORVADoc* pDoc = &doc;
    target.On(
        cmd::Undo, [pDoc] { RunUndoCommand(*pDoc); }, [pDoc](CmdUI& ui) { UpdateUndoCommand(*pDoc, ui); });
    RegisterOrderCommands(doc, target);
}

}   // namespace orvena::document
