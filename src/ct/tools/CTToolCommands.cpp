/*
 * Ties six command ids to member functions of CORVACTTools through one table, from which a loop
 * hands the dispatcher one small handler per row. When a command arrives, its handler runs the
 * stored member function on the first selection of the document it is given. Another command of
 * the same signature needs only another row.
 */
#include "ct/tools/CTToolCommands.h"

#include <string>
#include <vector>

#include "ct/tools/CORVACTTools.h"
#include "document/CORVADispatcher.h"
#include "document/CaseRecords.h"
#include "document/CommandCase.h"
#include "document/CommandIds.h"
#include "objects/document/CORVADoc.h"

namespace orvena::ct {

void RegisterCTToolCommands()
{
    namespace cmd = orvena::document::cmd;
    using Command = void (CORVACTTools::*)(const std::vector<CORVAObject*>&);
    struct ToolCall {
        int id;
        const char* name;
        Command command;
    };
    // "Smooth Image" inverts the grey values of each stack's current image.
    const ToolCall calls[] = {
        {cmd::Build2DPointcloud, "Build2DPointcloud", &CORVACTTools::Build2DPointcloud},
        {cmd::Build3DPointcloud, "Build3DPointcloud", &CORVACTTools::Build3DPointcloud},
        {cmd::InvertCurrentImages, "InvertCurrentImages", &CORVACTTools::InvertCurrentImages},
        {cmd::ResampleVoxelModel, "ResampleVoxelModel", &CORVACTTools::ResampleVoxelModel},
        {cmd::Build3DMesh, "Build3DMesh", &CORVACTTools::Build3DMesh},
        {cmd::Subvoxeling, "Subvoxeling", &CORVACTTools::Subvoxeling},
    };
    for (const ToolCall& c : calls) {
        // Copied out of the row because the handler outlives the local table; capturing c by
        // reference would leave it dangling.
        const Command run = c.command;
        CORVADispatcher::Bind(orvena::document::CallRecord(c.id, "registration",
                                                           std::string("CORVACTTools::") + c.name),
                              [run](CORVADoc& doc) {
                                  // A new object for each run, so its members carry nothing over
                                  // to the next command.
                                  CORVACTTools tools;
                                  (tools.*run)(doc.m_Selection1);
                                  return orvena::document::CaseEnd::Leave;
                              });
    }
}

}   // namespace orvena::ct
