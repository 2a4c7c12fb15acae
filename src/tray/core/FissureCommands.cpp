#include "tray/core/FissureCommands.h"

#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "objects/document/CORVADoc.h"
#include "tray/core/CORVACalcFissure.h"

namespace orvena::tray {

void RegisterFissureCommands()
{
    namespace cmd = orvena::document::cmd;
    CORVADispatcher::Register(cmd::CalcFissures,
                              [](CORVADoc& doc) { CORVACalcFissure().CalcFissures(doc.m_Selection1); });
    CORVADispatcher::Register(cmd::CalcFissure,
                              [](CORVADoc& doc) { CORVACalcFissure().CalcFissure(doc.m_Selection1); });
}

}   // namespace orvena::tray
