#include "scanners/intraoral/IntraOralCommands.h"

#include "document/CORVADispatcher.h"
#include "objects/CORVAObject.h"
#include "objects/document/CORVADoc.h"
#include "scanners/intraoral/CORVAIntraOralFunc.h"

namespace orvena::scanners {

void RegisterIntraOralCommands()
{
    // Stage 1 holds the feature cloud and gathers the meshes into
    // selection 2; stage 2 writes the file.
    CORVADispatcher::Register(
        cmd::StoreFeaturePoints,
        [](CORVADoc& doc) {
            if (doc.m_nSelectionSlot == 1) {
                doc.SelectObjectsAndRun("Select Meshes", {kindTriMesh}, cmd::StoreFeaturePoints, 2, 0,
                                        &doc.m_Selection1);
                return;
            }
            if (doc.m_nSelectionSlot != 2)
                return;
            CORVAIntraOralFunc func;
            func.m_pDoc = &doc;
            func.WriteFeaturePoints(doc.m_Selection1, doc.m_Selection2);
            doc.UpdateAllViews(1);
        },
        false);
    CORVADispatcher::Register(cmd::CalculateFeaturePoints, [](CORVADoc& doc) {
        CORVAIntraOralFunc func;
        func.m_pDoc = &doc;
        func.CalculateFeaturePoints(doc.m_Selection1);
    });
}

}   // namespace orvena::scanners
