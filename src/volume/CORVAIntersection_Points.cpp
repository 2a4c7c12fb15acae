/*
 * Defines the foot point class names, the default construction and the entry points of the
 * intersection, whose int methods return -1.
 */
#include "volume/CORVAIntersection.h"

// Indexed by class number, so the order matters: 0 is the inside, 1 to 3 the edges, 4 to 6 the
// vertices; index 4 gives FOOT_PT_VERTEX1. A name missing at the end would leave a null pointer
// there.
const char* const CORVAIntersection::FootPointClassNames[CORVAIntersection::NumFootPointClasses] = {
    "FOOT_PT_INNER",   "FOOT_PT_EDGE12",  "FOOT_PT_EDGE23",  "FOOT_PT_EDGE31",
    "FOOT_PT_VERTEX1", "FOOT_PT_VERTEX2", "FOOT_PT_VERTEX3",
};

CORVAIntersection::CORVAIntersection() = default;

CORVAIntersection::~CORVAIntersection() = default;

void CORVAIntersection::SetInputMeshes(const CObjTriMesh&, const CObjTriMesh&, CObjTriMesh&) {}

int CORVAIntersection::ComputeIntersection() { return -1; }

// The vector is not cleared, so curves already in it stay.
void CORVAIntersection::GetIntersectionCurves(std::vector<CObjPtCloud>&) {}

int CORVAIntersection::FindIntersectionCurves(const CObjTriMesh&, const CObjTriMesh&, std::vector<CObjPtCloud>&)
{
    return -1;
}

int CORVAIntersection::ProgressValue(float) const { return -1; }

void CORVAIntersection::ReportProgress(float) {}

int CORVAIntersection::CorrectVerticesOnTriangles() { return -1; }

int CORVAIntersection::CorrectVerticesAgainst(CObjTriMesh&, CObjTriMesh&) { return -1; }

int CORVAIntersection::ComputeIntersectionPoints() { return -1; }

int CORVAIntersection::ComputeIntersectionPass(int, int64_t[3]) { return -1; }

int CORVAIntersection::ResolveVertexHits() { return -1; }

int CORVAIntersection::SnapPointsToTriangleEdges() { return -1; }
