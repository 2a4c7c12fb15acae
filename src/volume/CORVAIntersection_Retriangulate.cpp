/*
 * Marks a cut triangle as failed by setting status to -1, leaves the output lists and the point
 * cloud untouched, and answers -1 from both curve selectors.
 */
#include "volume/CORVAIntersection.h"

struct CORVAIntersection::RetriangulationScratch {};

void CORVAIntersection::RetriangulateCutTriangle(int, int, std::vector<CORVAMeshTri>&, std::vector<CORVAMeshTri>&,
                                                 RetriangulationScratch&, int& status)
{
    status = -1;
}

void CORVAIntersection::FindLoopInteriorPoints(const std::vector<int>&, int, int, CObjPtCloud&) {}

int CORVAIntersection::DropLowestCurve() { return -1; }

int CORVAIntersection::KeepInnerCurves() { return -1; }
