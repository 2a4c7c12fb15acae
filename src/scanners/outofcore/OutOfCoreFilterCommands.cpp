#include "scanners/outofcore/OutOfCoreFilterCommands.h"

#include "document/CORVADispatcher.h"
#include "objects/document/CORVADoc.h"
#include "scanners/outofcore/CWU_FilterArtefacts.h"

namespace orvena::scanners {

void RegisterOutOfCoreFilterCommands()
{
    CORVADispatcher::Register(cmd::FilterOutOfCoreArtefacts, [](CORVADoc& doc) {
        CWU_FilterArtefacts filter;
        filter.m_pDoc = &doc;
        filter.FilterArtefacts(doc.m_Selection1);
    });
}

}   // namespace orvena::scanners
