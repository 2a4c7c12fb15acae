#include "scanners/intraoral/BuccalCommands.h"

#include "document/CORVADispatcher.h"
#include "objects/CORVAObject.h"
#include "objects/document/CORVADoc.h"
#include "scanners/intraoral/CORVAJawAlignTools.h"

namespace orvena::scanners {

void RegisterBuccalCommands()
{
    CORVADispatcher::Register(cmd::BuccalFeaturePoints, [](CORVADoc& doc) {
        CORVAJawAlignTools tools;
        tools.m_pDoc = &doc;
        tools.FeaturePoints(doc.m_Selection1);
    });
    // Stage 1 holds the meshes and gathers the feature clouds into
    // selection 2; stage 2 segments.
    CORVADispatcher::Register(
        cmd::SegmentBuccalView,
        [](CORVADoc& doc) {
            if (doc.m_nSelectionSlot == 1) {
                doc.SelectObjectsAndRun("Select Feature Clouds", {kindPtCloud}, cmd::SegmentBuccalView, 2, 0,
                                        &doc.m_Selection1);
                return;
            }
            if (doc.m_nSelectionSlot != 2)
                return;
            CORVAJawAlignTools tools;
            tools.m_pDoc = &doc;
            tools.SegmentBuccalViews(doc.m_Selection1, doc.m_Selection2);
        },
        false);
    CORVADispatcher::Register(cmd::FilterParts, [](CORVADoc& doc) {
        CORVAJawAlignTools tools;
        tools.m_pDoc = &doc;
        tools.FilterParts(doc.m_Selection1);
    });
}

}   // namespace orvena::scanners
