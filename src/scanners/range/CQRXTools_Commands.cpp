#include "objects/CORVAObject.h"
#include "scanners/range/CQRXTools.h"

void CQRXTools::PrepareClouds(const std::vector<CORVAObject*>&) {}
void CQRXTools::FilterBorder(const std::vector<CORVAObject*>&) {}
void CQRXTools::SegmentScans(const std::vector<CORVAObject*>&) {}
void CQRXTools::MergeScans(const std::vector<CORVAObject*>&) {}
void CQRXTools::SmoothCloud(const std::vector<CORVAObject*>&) {}
void CQRXTools::FakeScans(const std::vector<CORVAObject*>&) {}
void CQRXTools::SampleCloud(const std::vector<CORVAObject*>&) {}
void CQRXTools::ClipMesh(const std::vector<CORVAObject*>&) {}
