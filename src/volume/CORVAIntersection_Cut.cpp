/*
 * Cutting steps that keep the object as it is; the int ones return -1 and leave the caller's
 * output containers with their previous contents.
 */
#include "volume/CORVAIntersection.h"

void CORVAIntersection::InsertCurveVertices() {}

int CORVAIntersection::CollectCutSegments() { return -1; }

int CORVAIntersection::FindCommonTriangleEdges(int, int32_t&, int32_t&) { return -1; }

int CORVAIntersection::RetriangulateCutTriangles() { return -1; }

int CORVAIntersection::BuildTrianglePolygons(const std::vector<CutSegment>&, std::vector<PolygonChain>&,
                                             std::vector<CORVAPt>&, std::vector<CObjPtCloud>&, int)
{
    return -1;
}
