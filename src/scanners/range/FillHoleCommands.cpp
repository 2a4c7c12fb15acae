#include "scanners/range/FillHoleCommands.h"

#include "document/CORVADispatcher.h"
#include "objects/document/CORVADoc.h"
#include "scanners/range/CQRXFillHoles.h"

namespace orvena::scanners {

void RegisterFillHoleCommands()
{
    CORVADispatcher::Register(cmd::RangeScanFindHoles, [](CORVADoc& doc) {
        CQRXFillHoles holes;
        holes.m_pDoc = &doc;
        holes.FindHoles(doc.m_Selection1);
    });
}

}   // namespace orvena::scanners
