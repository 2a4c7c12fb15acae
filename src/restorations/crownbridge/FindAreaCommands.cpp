#include "restorations/crownbridge/FindAreaCommands.h"

#include "document/CORVADispatcher.h"
#include "objects/document/CORVADoc.h"
#include "restorations/crownbridge/CTovak_FindRedArea.h"

namespace orvena::restorations {

namespace {

using Entry = void (CTovak_FindRedArea::*)(const std::vector<CORVAObject*>&);

void Bind(int commandId, Entry entry)
{
    CORVADispatcher::Register(commandId, [entry](CORVADoc& doc) {
        CTovak_FindRedArea finder;
        finder.m_pDoc = &doc;
        (finder.*entry)(doc.m_Selection1);
    });
}

}   // namespace

void RegisterFindAreaCommands()
{
    Bind(cmd::FindReductionAreaMolar, &CTovak_FindRedArea::FindAreaMolar);
    Bind(cmd::FindReductionAreaFront, &CTovak_FindRedArea::FindAreaFront);
}

}   // namespace orvena::restorations
