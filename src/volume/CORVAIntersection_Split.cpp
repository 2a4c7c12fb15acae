/*
 * Answers -1 from the splitting, extraction and classification calls without reading their meshes.
 * The void members leave their arguments as passed, so a caller must test the return code before
 * using a part list, label vector or test point.
 */
#include "volume/CORVAIntersection.h"

int CORVAIntersection::SplitAndClassify(int, const float*) { return -1; }

int CORVAIntersection::SplitIntoParts() { return -1; }

void CORVAIntersection::FloodFillPart(CObjTriMesh&, const std::set<std::pair<int32_t, int32_t>>&, int,
                                      std::vector<int32_t>&)
{
}

int CORVAIntersection::ExtractPart(CObjTriMesh&, std::vector<int32_t>&, CObjTriMesh&) { return -1; }

int CORVAIntersection::ClassifyPartsByRays(CObjTriMesh&, std::vector<CObjTriMesh>&) { return -1; }

void CORVAIntersection::MarkRightmostPartOutside(std::vector<CObjTriMesh>&) {}

int CORVAIntersection::ClassifyPartsByOrientation(std::vector<CObjTriMesh>&, std::vector<CObjTriMesh>&) { return -1; }

void CORVAIntersection::GetPartTestPoint(const CObjTriMesh&, float*) {}

void CORVAIntersection::ToggleOutsideFlags() {}
