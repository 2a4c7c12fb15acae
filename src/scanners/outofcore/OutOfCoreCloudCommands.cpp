#include "scanners/outofcore/OutOfCoreCloudCommands.h"

#include "document/CORVADispatcher.h"
#include "objects/document/CORVADoc.h"
#include "scanners/outofcore/CWU_Tools.h"

namespace orvena::scanners {

namespace {

template <class Command>
void RegisterTool(int id, Command command)
{
    CORVADispatcher::Register(id, [command](CORVADoc& doc) {
        CWU_Tools tools;
        tools.m_pDoc = &doc;
        (tools.*command)(doc.m_Selection1);
    });
}

}   // namespace

void RegisterOutOfCoreCloudCommands()
{
    RegisterTool(cmd::MergeOutOfCoreScans, &CWU_Tools::MergeScans);
    RegisterTool(cmd::SampleOutOfCoreCloud, &CWU_Tools::SampleCloud);
    RegisterTool(cmd::SmoothOutOfCoreCloud, &CWU_Tools::SmoothCloud);
}

}   // namespace orvena::scanners
