#include "scanners/range/RangeMeshingCommands.h"

#include "document/CORVADispatcher.h"
#include "objects/document/CORVADoc.h"
#include "scanners/range/CQRXMeshing.h"

namespace orvena::scanners {

void RegisterRangeMeshingCommands()
{
    CORVADispatcher::Register(cmd::RangeScanMeshing, [](CORVADoc& doc) {
        CQRXMeshing meshing;
        meshing.m_pDoc = &doc;
        meshing.MeshWithDialog(doc.m_Selection1);
    });
}

}   // namespace orvena::scanners
