#include "registration/alignment/MatchToolCommands.h"

#include <utility>

#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "objects/document/CORVADoc.h"
#include "registration/alignment/CUniMatchDlg.h"

namespace orvena::registration {

CUniMatchDlg* OpenMatchTool(int commandId, std::vector<CORVAObject*> objects)
{
    auto* tool = new CUniMatchDlg;
    tool->SetObjects(std::move(objects));
    if (commandId == orvena::document::cmd::MatchObjectsSingle)
        tool->m_nSingleProjections = 1;
    if (commandId == orvena::document::cmd::MatchScans)
        tool->m_bScans = true;
    tool->Create(CUniMatchDlg::IDD);
    tool->ShowWindow();
    return tool;
}

void RegisterMatchCommands()
{
    namespace cmd = orvena::document::cmd;
    for (const int id : {cmd::MatchObjects, cmd::MatchObjectsSingle, cmd::MatchScans})
        CORVADispatcher::Register(id, [id](CORVADoc& doc) { OpenMatchTool(id, doc.m_Selection1); });
}

}   // namespace orvena::registration
