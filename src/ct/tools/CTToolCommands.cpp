#include "ct/tools/CTToolCommands.h"

#include <utility>
#include <vector>

#include "ct/tools/CORVACTTools.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "objects/document/CORVADoc.h"

namespace orvena::ct {

void RegisterCTToolCommands()
{
    namespace cmd = orvena::document::cmd;
    using Command = void (CORVACTTools::*)(const std::vector<CORVAObject*>&);
    const std::pair<int, Command> commands[] = {
        {cmd::Build2DPointcloud, &CORVACTTools::Build2DPointcloud},
        {cmd::Build3DPointcloud, &CORVACTTools::Build3DPointcloud},
        {cmd::InvertCurrentImages, &CORVACTTools::InvertCurrentImages},
        {cmd::ResampleVoxelModel, &CORVACTTools::ResampleVoxelModel},
        {cmd::Build3DMesh, &CORVACTTools::Build3DMesh},
        {cmd::Subvoxeling, &CORVACTTools::Subvoxeling},
    };
    for (const auto& [id, command] : commands) {
        const Command run = command;
        CORVADispatcher::Register(id, [run](CORVADoc& doc) {
            CORVACTTools tools;
            (tools.*run)(doc.m_Selection1);
        });
    }
}

}   // namespace orvena::ct
