/*
 * Ties eight command ids to methods of CQRXTools, one binding per id. Each run makes its own
 * CQRXTools object and hands it the primary selection, so no tool can rely on members set by an
 * earlier one.
 */
#include "scanners/range/RangeToolCommands.h"

#include "scanners/range/CQRXTools.h"
#include "scanners/range/RangeCases.h"

namespace orvena::scanners {

void RegisterRangeToolCommands()
{
    // The text names the method for the case's record and the pointer is what runs; the compiler
    // does not compare them, so change both together.
    BindSelectionCall<CQRXTools>(cmd::MergeRangeScans, RangeTable, "CQRXTools::MergeScans", &CQRXTools::MergeScans);
    BindSelectionCall<CQRXTools>(cmd::SmoothRangeCloud, RangeTable, "CQRXTools::SmoothCloud", &CQRXTools::SmoothCloud);
    BindSelectionCall<CQRXTools>(cmd::SegmentRangeScans, RangeTable, "CQRXTools::SegmentScans",
                                 &CQRXTools::SegmentScans);
    BindSelectionCall<CQRXTools>(cmd::FakeRangeScans, RangeTable, "CQRXTools::FakeScans", &CQRXTools::FakeScans);
    BindSelectionCall<CQRXTools>(cmd::SampleRangeCloud, RangeTable, "CQRXTools::SampleCloud", &CQRXTools::SampleCloud);
    BindSelectionCall<CQRXTools>(cmd::FilterRangeScanBorder, RangeTable, "CQRXTools::FilterBorder",
                                 &CQRXTools::FilterBorder);
    BindSelectionCall<CQRXTools>(cmd::PrepareRangeClouds, RangeTable, "CQRXTools::PrepareClouds",
                                 &CQRXTools::PrepareClouds);
    BindSelectionCall<CQRXTools>(cmd::ClipRangeMesh, RangeTable, "CQRXTools::ClipMesh", &CQRXTools::ClipMesh);
}

}   // namespace orvena::scanners
