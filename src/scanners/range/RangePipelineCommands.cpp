#include "scanners/range/RangePipelineCommands.h"

#include "document/CORVADispatcher.h"
#include "objects/document/CORVADoc.h"
#include "scanners/range/CQRXMain.h"

namespace orvena::scanners {

void RegisterRangePipelineCommands()
{
    CORVADispatcher::Register(cmd::MatchAndMergeRangeScans, [](CORVADoc& doc) {
        CQRXMain main;
        main.m_pDoc = &doc;
        main.Matching(doc.m_Selection1);
    });
    CORVADispatcher::Register(cmd::MeshRangeClouds, [](CORVADoc& doc) {
        CQRXMain main;
        main.m_pDoc = &doc;
        main.Meshing(doc.m_Selection1);
    });
}

}   // namespace orvena::scanners
