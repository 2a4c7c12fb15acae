#include "restorations/crownbridge/ShapingCommands.h"

#include "document/CORVADispatcher.h"
#include "objects/CORVAObject.h"
#include "objects/document/CORVADoc.h"
#include "restorations/crownbridge/CTovak_Shaping.h"

namespace orvena::restorations {

void RegisterShapingCommands()
{
    // Stage 1 holds the meshes and gathers the border clouds into selection
    // 2; stage 2 builds.
    CORVADispatcher::Register(cmd::BuildShape, [](CORVADoc& doc) {
        if (doc.m_nSelectionSlot == 1) {
            doc.SelectObjectsAndRun("Select Shape Border", {kindPtCloud}, cmd::BuildShape, 2, 0);
            return;
        }
        if (doc.m_nSelectionSlot != 2)
            return;
        CTovak_Shaping shaping;
        shaping.m_pDoc = &doc;
        shaping.BuildShapes(doc.m_Selection1, doc.m_Selection2);
    });
}

}   // namespace orvena::restorations
