/*
 * Three command ids open one and the same tool, and the id decides which of its flags is set.
 * RegisterMatchCommands binds a handler to each id, and the handler passes the document's
 * selection to OpenMatchTool.
 */
#include "registration/alignment/MatchToolCommands.h"

#include <utility>

#include "document/CORVADispatcher.h"
#include "document/CaseRecords.h"
#include "document/CommandCase.h"
#include "document/CommandIds.h"
#include "objects/document/CORVADoc.h"
#include "registration/alignment/CUniMatchDlg.h"

namespace orvena::registration {

CUniMatchDlg* OpenMatchTool(int commandId, std::vector<CORVAObject*> objects)
{
    auto* tool = new CUniMatchDlg;
    // Both flags must be set before Create; an id that matches neither test keeps the defaults.
    if (commandId == orvena::document::cmd::MatchObjectsSingle)
        tool->m_nSingleProjections = 1;
    tool->SetObjects(std::move(objects));
    if (commandId == orvena::document::cmd::MatchScans)
        tool->m_bScans = true;
    tool->Create(CUniMatchDlg::IDD);
    tool->ShowWindow();
    return tool;
}

void RegisterMatchCommands()
{
    namespace cmd = orvena::document::cmd;
    using orvena::document::CaseEnd;
    for (const int id : {cmd::MatchObjects, cmd::MatchObjectsSingle, cmd::MatchScans})
        CORVADispatcher::Bind(orvena::document::ToolRecord(id, "registration", "CUniMatchDlg", CUniMatchDlg::IDD),
                              [id](CORVADoc& doc) {
                                  // The by-value parameter gives the tool a list of its own, to be
                                  // moved on into SetObjects.
                                  OpenMatchTool(id, doc.m_Selection1);
                                  return CaseEnd::Return;
                              });
}

}   // namespace orvena::registration
