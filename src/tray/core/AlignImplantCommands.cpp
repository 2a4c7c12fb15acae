#include "tray/core/AlignImplantCommands.h"

#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "objects/document/CORVADoc.h"
#include "tray/core/CORVAAlignImplant.h"

namespace orvena::tray {

void RegisterAlignImplantCommands()
{
    namespace cmd = orvena::document::cmd;
    CORVADispatcher::Register(cmd::AlignImplant,
                              [](CORVADoc& doc) { CORVAAlignImplant().AlignImplant(doc.m_Selection1); });
    CORVADispatcher::Register(cmd::CreateEmergenceProfile,
                              [](CORVADoc& doc) { CORVAAlignImplant().CreateEmergenceProfile(doc.m_Selection1); });
}

}   // namespace orvena::tray
