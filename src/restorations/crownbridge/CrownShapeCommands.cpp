#include "restorations/crownbridge/CrownShapeCommands.h"

#include "document/CORVADispatcher.h"
#include "objects/document/CORVADoc.h"
#include "restorations/crownbridge/CTovak_Tools.h"

namespace orvena::restorations {

void RegisterCrownShapeCommands()
{
    CORVADispatcher::Register(cmd::MeshShape, [](CORVADoc& doc) {
        CTovak_Tools tools;
        tools.m_pDoc = &doc;
        tools.MeshShapes(doc.m_Selection1);
    });
}

}   // namespace orvena::restorations
