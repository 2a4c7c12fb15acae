/*
 * Answers the assembly steps with fixed values: the int steps return -1, the part lookup returns
 * null, and the void steps touch neither their arguments nor the object.
 */
#include "volume/CORVAIntersection.h"

int CORVAIntersection::CheckClosedInputs(CObjTriMesh&, CObjTriMesh&) { return -1; }

int CORVAIntersection::ClassifyNonIntersecting() { return -1; }

void CORVAIntersection::AssembleResult(int) {}

int CORVAIntersection::CheckResult() { return -1; }

void CORVAIntersection::AssembleWithoutCurves(int) {}

void CORVAIntersection::ReshiftNearCurves(const std::vector<CObjTriMesh*>&, const std::vector<bool>&) {}

int CORVAIntersection::ReduceIntersectionArea() { return -1; }

CObjTriMesh* CORVAIntersection::FindTopPartA() { return nullptr; }

int CORVAIntersection::CopyTopPartA(CObjTriMesh&) { return -1; }

int CORVAIntersection::AddTopPartToResult() { return -1; }
