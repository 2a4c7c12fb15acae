#include "scanners/range/RangeToolCommands.h"

#include "scanners/range/CQRXTools.h"
#include "scanners/range/RangeCases.h"

namespace orvena::scanners {

void RegisterRangeToolCommands()
{
    BindRangeCall(cmd::MergeRangeScans, "CQRXTools::MergeScans", &CQRXTools::MergeScans);
    BindRangeCall(cmd::SmoothRangeCloud, "CQRXTools::SmoothCloud", &CQRXTools::SmoothCloud);
    BindRangeCall(cmd::SegmentRangeScans, "CQRXTools::SegmentScans", &CQRXTools::SegmentScans);
    BindRangeCall(cmd::FakeRangeScans, "CQRXTools::FakeScans", &CQRXTools::FakeScans);
    BindRangeCall(cmd::SampleRangeCloud, "CQRXTools::SampleCloud", &CQRXTools::SampleCloud);
    BindRangeCall(cmd::FilterRangeScanBorder, "CQRXTools::FilterBorder", &CQRXTools::FilterBorder);
    BindRangeCall(cmd::PrepareRangeClouds, "CQRXTools::PrepareClouds", &CQRXTools::PrepareClouds);
    BindRangeCall(cmd::ClipRangeMesh, "CQRXTools::ClipMesh", &CQRXTools::ClipMesh);
}

}   // namespace orvena::scanners
