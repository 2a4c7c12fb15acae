// The corner candidates of the radial inlay slices: bend angles along each
// profile, runs of sharp clockwise bends, one corner point per run and the
// run's own points.

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/grids/CORVACloudGrid.h"
#include "prepline/detection/CORVAPLDetection.h"
#include "prepline/detection/CORVAPLDetectionInlay2.h"
#include "prepline/detection/PLSectionGeometry.h"

namespace {

constexpr float ArcNeighbourhood = 0.2f;
constexpr float CornerReach = 1.0f;

// The grid of a section that has points; none for an empty one.
CORVACloudGrid* GridOfSection(CObjPtCloud* section)
{
    // An empty or absent section gives null and never reaches SectionGrid, so callers must test
    // the result before searching.
    return section && section->GetNumPoints() > 0 ? SectionGrid(*section) : nullptr;
}

}   // namespace

int CORVAPLDetectionInlay2::LastIndexWithinArcForward(const CObjPtCloud& profile, int index, float arc)
{
    return CORVAPLDetection::LastIndexWithinArcForward(profile, index, arc);
}

int CORVAPLDetectionInlay2::LastIndexWithinArcBackward(const CObjPtCloud& profile, int index, float arc)
{
    return CORVAPLDetection::LastIndexWithinArcBackward(profile, index, arc);
}

float CORVAPLDetectionInlay2::ProfileAngleAt(CObjPtCloud& profile, int a)
{
    // Meant for inner points: f is then at least a + 1 and b at most a - 1, so both chords join
    // different points even where the spacing exceeds the arc.
    const int f = LastIndexWithinArcForward(profile, a, ArcNeighbourhood);
    const int b = LastIndexWithinArcBackward(profile, a, ArcNeighbourhood);
    return BendAngleAt(profile, a, f, b);
}

int CORVAPLDetectionInlay2::ComputeProfileAngles(CORVAPLInlaySlice& slice)
{
    CObjPtCloud& profile = *slice.Polyline;
    const int c = profile.GetNumPoints();
    slice.PointValues.resize(static_cast<size_t>(c), -1.0f);
    if (c <= 2)
        return 0;
    // The end points lack a neighbour on one side, so 5 points get angles at 1, 2 and 3. The
    // normals set on the way travel into candidates copied from profile points.
    for (int k = 1; k + 1 < c; ++k)
        slice.PointValues[static_cast<size_t>(k)] = ProfileAngleAt(profile, k);
    return 0;
}

int CORVAPLDetectionInlay2::FindSliceCandidates(CORVAPLInlaySlice& slice)
{
    GridOfSection(slice.Section.get());
    const CObjPtCloud& profile = *slice.Polyline;
    const int c = profile.GetNumPoints();
    slice.Candidates = std::make_unique<CObjPtCloud>();
    slice.Candidates->ReservePoints(c);
    slice.CandidateKinds.clear();
    slice.CandidateKinds.reserve(static_cast<size_t>(c));
    slice.PointLabels.assign(static_cast<size_t>(c), 0);
    // Points without an angle get -1, which falls outside the band below and so can't start or
    // extend a run.
    slice.PointValues.resize(static_cast<size_t>(c), -1.0f);
    std::vector<int32_t> marks(static_cast<size_t>(c), 0);
    for (int i = 0; i < c; ++i) {
        const float angle = slice.PointValues[static_cast<size_t>(i)];
        // Both limits are exclusive: 95 is marked, 175 is not, and neither are the -1 of an end
        // nor the 360 of a straight stretch.
        if (angle > 10.0f && angle < 175.0f)
            marks[static_cast<size_t>(i)] = LabelCorner;
    }
    // Has to run before the loop below, which reads the PointLabels it writes. Candidates
    // therefore hold all corners first, then the run points in profile order, with CandidateKinds
    // parallel to them.
    AddCornerCandidates(slice, marks, LabelCorner);
    for (int i = 0; i < c; ++i) {
        const int label = slice.PointLabels[static_cast<size_t>(i)];
        if (label > 0) {
            slice.Candidates->AddPoint(profile.m_vPoints[static_cast<size_t>(i)]);
            slice.CandidateKinds.push_back(label);
        }
    }
    return 0;
}

void CORVAPLDetectionInlay2::AddCornerCandidates(CORVAPLInlaySlice& slice, const std::vector<int32_t>& marks, int label)
{
    const int c = static_cast<int>(marks.size());
    for (int j = 0; j < c;) {
        if (marks[static_cast<size_t>(j)] < label) {
            ++j;
            continue;
        }
        // Runs don't wrap from the last point to the first: marks 0 9 9 9 0 9 give the runs 1..3
        // and 5..5, hence two corners.
        int k = j;
        while (k + 1 < c && marks[static_cast<size_t>(k) + 1] >= label)
            ++k;
        CORVAPt corner;
        ComputeRunCorner(slice, j, k, corner);
        slice.Candidates->AddPoint(corner);
        slice.CandidateKinds.push_back(label);
        // Integer division turns 9 into 4, which equals LabelRunPoint.
        for (int i = j; i <= k; ++i)
            slice.PointLabels[static_cast<size_t>(i)] = label / 2;
        j = k + 1;
    }
}

void CORVAPLDetectionInlay2::ComputeRunCorner(CORVAPLInlaySlice& slice, int j, int k, CORVAPt& corner)
{
    const std::vector<CORVAPt>& P = slice.Polyline->m_vPoints;
    const int c = static_cast<int>(slice.PointValues.size());
    float X[2], w[2];
    if (RunTangentCorner(m_MathCore, P, j, k, c, CornerReach, X, w)) {
        const CORVACloudGrid* grid = GridOfSection(slice.Section.get());
        // The search starts in the section plane, local z = 0. A point found replaces all three
        // coordinates, so the corner keeps that point's own z; otherwise the computed intersection
        // stays in the plane.
        const CORVAPt* nearest = grid ? grid->FindNearestPoint(X[0], X[1], 0.0f, CornerReach) : nullptr;
        corner = CORVAPt();
        if (nearest) {
            corner.x = nearest->x;
            corner.y = nearest->y;
            corner.z = nearest->z;
        } else {
            corner.x = X[0];
            corner.y = X[1];
            corner.z = 0.0f;
        }
        corner.nx = w[0];
        corner.ny = w[1];
        corner.nz = 0.0f;
        corner.tag = 0;
        return;
    }
    // Without a tangent corner the middle index, rounded down, stands in: run 4..7 takes point 5.
    corner = PositionNormalColour(P[static_cast<size_t>((j + k) / 2)]);
    corner.tag = 0;
}
