/*
 * Curve steps that answer with fixed results, -1 from the int methods, and write none of their
 * output arguments.
 */
#include "volume/CORVAIntersection.h"

int CORVAIntersection::LinkEdgeEdgeIntersections() { return -1; }

int CORVAIntersection::BuildCurves() { return -1; }

int CORVAIntersection::ResolveSingleTriangleCurves() { return -1; }

int CORVAIntersection::StoreCurves() { return -1; }

// On false the two int references are not written, so the caller must not read them unless it set
// them before.
bool CORVAIntersection::IsSingleTriangleCurve(const Curve&, int&, int&) const { return false; }

int CORVAIntersection::GetOrientedEdgeId(int, int32_t&, int32_t&) { return -1; }

void CORVAIntersection::ComputeSubdivisionPoints(const std::vector<int>&, int, int, CObjPtCloud&) {}

int CORVAIntersection::ComputeSubdivisionPoint(const float*, const float*, const float*, const Curve&, float*)
{
    return -1;
}

int CORVAIntersection::CheckSubdivisionPoint(const Curve&, const float*, const float*, const float*, const float*)
{
    return -1;
}

void CORVAIntersection::DrawClosedPolyline(CORVAView*, const std::vector<CORVAPt>&, int) {}
