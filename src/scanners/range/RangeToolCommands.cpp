#include "scanners/range/RangeToolCommands.h"

#include "document/CORVADispatcher.h"
#include "objects/document/CORVADoc.h"
#include "scanners/range/CQRXTools.h"

namespace orvena::scanners {

namespace {

template <class Command>
void RegisterTool(int id, Command command)
{
    CORVADispatcher::Register(id, [command](CORVADoc& doc) {
        CQRXTools tools;
        tools.m_pDoc = &doc;
        (tools.*command)(doc.m_Selection1);
    });
}

}   // namespace

void RegisterRangeToolCommands()
{
    RegisterTool(cmd::MergeRangeScans, &CQRXTools::MergeScans);
    RegisterTool(cmd::SmoothRangeCloud, &CQRXTools::SmoothCloud);
    RegisterTool(cmd::SegmentRangeScans, &CQRXTools::SegmentScans);
    RegisterTool(cmd::FakeRangeScans, &CQRXTools::FakeScans);
    RegisterTool(cmd::SampleRangeCloud, &CQRXTools::SampleCloud);
    RegisterTool(cmd::FilterRangeScanBorder, &CQRXTools::FilterBorder);
    RegisterTool(cmd::PrepareRangeClouds, &CQRXTools::PrepareClouds);
    RegisterTool(cmd::ClipRangeMesh, &CQRXTools::ClipMesh);
}

}   // namespace orvena::scanners
