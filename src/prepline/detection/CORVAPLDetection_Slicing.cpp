// The partial point, the axis frame, the move into it and the radial
// slicing of a stump cloud or mesh.

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "fitting/CCalcFitCircle.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "pointcloud/CORVAEditFunc.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "prepline/detection/CORVAPLDetection.h"
#include "prepline/detection/RadialPlanes.h"

namespace {

// Prepares a stump cloud or mesh for tracking by turning it into radial slices. The origin of the
// axis frame is a marked partial point if one was found, otherwise the centre of a circle fitted
// to a horizontal section, so the search for that point must come first. Vertical planes through
// the origin then cut the moved copy, and each plane yields two opposite slices. In a slice frame
// x is the distance from the axis and y the height, and the height window is read from those y
// values.
constexpr float NearAxisRadius = 10.0f;
constexpr float Identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

void SetIdentity(float* rotation) { std::copy(std::begin(Identity), std::end(Identity), rotation); }

// The horizontal plane through the XY centre of the object's bounding box
// at three quarters of its height.
void AxisSectionPlane(const CORVAObject& object, float* point)
{
    float xmin, xmax, ymin, ymax, zmin, zmax;
    object.GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
    point[0] = 0.5f * (xmin + xmax);
    point[1] = 0.5f * (ymin + ymax);
    point[2] = zmin + 0.75f * (zmax - zmin);
}

// Fits the circle and sets the frame that moves its centre to the origin.
int FrameFromSection(CORVABase& owner, CObjPtCloud& section, float* rotation, float* translation)
{
    CCalcFitCircle fit;
    static_cast<CORVABase&>(fit) = owner;
    float centre[3], radius = 0.0f;
    // Three points are the least that fix a circle. On failure the rotation and translation stay
    // unset.
    if (section.GetNumPoints() < 3 || fit.FitCircleXY(section, centre, &radius) != 0)
        return -1;
    SetIdentity(rotation);
    // The frame only shifts and never tilts, so z remains the vertical direction: a centre of (3,
    // -2, 8) gives the translation (-3, 2, -8).
    for (int k = 0; k < 3; ++k)
        translation[k] = -centre[k];
    return 0;
}

// The two halves of one plane as slices d and d + h, each moved into its frame.
void StoreHalves(CORVAPtCloudFunc& cloudFunc, std::vector<CORVAPLSlice>& slices, int d, int h, const float* normal,
                 std::unique_ptr<CObjPtCloud> minus, std::unique_ptr<CObjPtCloud> plus)
{
    // The opposite half gets the reversed normal, which turns its x axis around, so both halves
    // have their radius on positive x. With normal (0, 1), the point (-5, 0, 3) falls into minus
    // and becomes (5, 3, 0).
    const float negated[3] = {-normal[0], -normal[1], 0.0f};
    CORVAPLSlice& front = slices[static_cast<size_t>(d)];
    // Opposite halves lie h apart: with h = 180, slices 10 and 190 share a plane. The list must
    // hold at least d + h + 1 slices.
    CORVAPLSlice& back = slices[static_cast<size_t>(d + h)];
    CORVAPLDetection::SetRadialSliceFrame(normal, front.SliceRotation, front.SliceTranslation);
    CORVAPLDetection::SetRadialSliceFrame(negated, back.SliceRotation, back.SliceTranslation);
    cloudFunc.TransformCloud(*plus, *plus, front.SliceRotation, front.SliceTranslation);
    cloudFunc.TransformCloud(*minus, *minus, back.SliceRotation, back.SliceTranslation);
    front.SliceCloud = std::move(plus);
    back.SliceCloud = std::move(minus);
}

}   // namespace

bool CORVAPLDetection::FindPartialPoint(const CORVAObject& object)
{
    // Reset first, so a point from an earlier run cannot steer this one when the search ends
    // early.
    m_bPartialFound = false;
    if (m_pDoc == nullptr)
        return false;
    const auto* partial =
        dynamic_cast<const CObjPtCloud*>(m_pDoc->GetObjects().FindByNameAndStatus(object.GetName(), "Partial"));
    // The cast also yields null when nothing was found. A cloud with more than one point is not
    // accepted as a mark.
    if (partial == nullptr || partial->GetKind() != kindPtCloud || partial->GetNumPoints() != 1)
        return false;
    const CORVAPt& p = partial->m_vPoints.front();
    m_fPartialPoint[0] = p.x;
    m_fPartialPoint[1] = p.y;
    m_fPartialPoint[2] = p.z;
    m_bPartialFound = true;
    return true;
}

int CORVAPLDetection::ComputeCloudAxisFrame(const CObjPtCloud& cloud, float bandWidth, float* rotation,
                                            float* translation)
{
    // The marked point becomes the origin in all three coordinates, so heights are then measured
    // from it. No section or circle fit is needed, and this path cannot fail.
    if (m_bPartialFound) {
        SetIdentity(rotation);
        for (int k = 0; k < 3; ++k)
            translation[k] = -m_fPartialPoint[k];
        return 0;
    }
    float point[3];
    AxisSectionPlane(cloud, point);
    const float normal[3] = {0.0f, 0.0f, 1.0f};
    CORVAEditFunc editFunc;
    static_cast<CORVABase&>(editFunc) = *this;
    CObjPtCloud section;
    editFunc.SectionCloudByPlane(cloud, section, point, normal, bandWidth);
    return FrameFromSection(*this, section, rotation, translation);
}

int CORVAPLDetection::ComputeMeshAxisFrame(CObjTriMesh& mesh, float* rotation, float* translation)
{
    // The same rule as for clouds: a marked point replaces the circle fit.
    if (m_bPartialFound) {
        SetIdentity(rotation);
        for (int k = 0; k < 3; ++k)
            translation[k] = -m_fPartialPoint[k];
        return 0;
    }
    float point[3];
    AxisSectionPlane(mesh, point);
    const float normal[3] = {0.0f, 0.0f, 1.0f};
    CORVAMeshFunc meshFunc;
    static_cast<CORVABase&>(meshFunc) = *this;
    CObjPtCloud section;
    meshFunc.GetPlaneSectionCurve(mesh, point, normal, section);
    return FrameFromSection(*this, section, rotation, translation);
}

void CORVAPLDetection::TransformCloudNearAxis(CObjPtCloud& cloud, CObjPtCloud& out, const float* rotation,
                                              const float* translation)
{
    CORVAPtCloudFunc cloudFunc;
    static_cast<CORVABase&>(cloudFunc) = *this;
    std::vector<CORVAPt> kept;
    kept.reserve(cloud.m_vPoints.size());
    for (const CORVAPt& p : cloud.m_vPoints) {
        CORVAPt q;
        cloudFunc.TransformPoint(p, q, rotation, translation);
        // The distance is taken after the move and ignores the height, so a vertical cylinder
        // around the axis remains. For example, (6, 7) at 9.2 stays and (8, 7) at 10.6 is dropped.
        if (std::sqrt(q.x * q.x + q.y * q.y) < NearAxisRadius)
            kept.push_back(q);
    }
    // Cleared only after the points have been gathered, so out may be the same cloud as the input.
    out.Clear();
    out.m_vPoints = std::move(kept);
    out.ComputeBoundingBox();
}

void CORVAPLDetection::TransformMeshNearAxis(CObjTriMesh& mesh, CObjTriMesh& out, const float* rotation,
                                             const float* translation)
{
    CORVAMeshFunc meshFunc;
    static_cast<CORVABase&>(meshFunc) = *this;
    CObjTriMesh moved;
    meshFunc.TransformCopyParallel(mesh, moved, rotation, translation);
    // The tags mark near points with 1 and others with -1. They are set on the moved copy, so the
    // tags of the input mesh are not touched.
    for (CORVAPt& p : moved.m_vPoints)
        p.tag = std::sqrt(p.x * p.x + p.y * p.y) < NearAxisRadius ? 1 : -1;
    const int32_t numPoints = moved.GetNumPoints();
    const auto near = [&](int32_t v) {
        // The range test comes before the access, so a triangle with an invalid corner index does
        // not read outside the point list.
        return v >= 0 && v < numPoints && moved.m_vPoints[static_cast<size_t>(v)].tag == 1;
    };
    // One near corner is enough to keep a triangle. Triangles across the border stay whole, so the
    // surface reaches a little beyond the radius instead of ending short of it.
    for (CORVAMeshTri& tri : moved.m_vTriangles)
        tri.tag = near(tri.i0) || near(tri.i1) || near(tri.i2) ? 0 : -1;
    out.Clear();
    moved.CopyWithoutDeletedTriangles(out);
    out.ComputeBoundingBox();
}

void CORVAPLDetection::SetRadialSliceFrame(const float* planeNormal, float* rotation, float* translation)
{
    const float nx = planeNormal[0], ny = planeNormal[1];
    // The first row is the horizontal direction within the plane, the second maps z to y, and the
    // third is the negated normal. The normal must have unit length and no z part; the rows then
    // form a pure rotation.
    const float rows[9] = {ny, -nx, 0.0f, 0.0f, 0.0f, 1.0f, -nx, -ny, 0.0f};
    std::copy(std::begin(rows), std::end(rows), rotation);
    translation[0] = translation[1] = translation[2] = 0.0f;
}

int CORVAPLDetection::SliceCloudRadially(CObjPtCloud& cloud, int sliceCount, float bandWidth,
                                         std::vector<CORVAPLSlice>& slices)
{
    // The count is made even, because each plane fills two slices, and is at least 2: 7 becomes 8,
    // and 0 becomes 2.
    const int n = std::max(2, sliceCount + (sliceCount % 2));
    slices.clear();
    slices.resize(static_cast<size_t>(n));
    for (CORVAPt& p : cloud.m_vPoints)
        p.tag = 0;
    CORVAPtCloudFunc cloudFunc;
    static_cast<CORVABase&>(cloudFunc) = *this;
    // One buffer serves all planes to avoid new allocations. The cuts share it by reference, so
    // they must run one after another.
    CObjPtCloud section;
    section.ReservePoints(1000);
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    return orvena::prepline::RunRadialPlanes(
        *this, n / 2,
        [&](const float* normal, CObjPtCloud& minus, CObjPtCloud& plus) {
            // (c, s) is the horizontal direction in the plane, the same one SetRadialSliceFrame
            // uses for x. Its sign therefore separates the halves exactly as the slice frames
            // expect.
            const float c = normal[1], s = -normal[0];
            section.m_vPoints.clear();
            cloudFunc.ComputePlaneSection(cloud, section, origin, normal, bandWidth, 0.0f);
            minus.ReservePoints(section.GetNumPoints());
            plus.ReservePoints(section.GetNumPoints());
            for (const CORVAPt& p : section.m_vPoints)
                (p.x * c + p.y * s < 0.0f ? minus : plus).m_vPoints.push_back(p);
        },
        [&](int d, int h, const float* normal, std::unique_ptr<CObjPtCloud> minus, std::unique_ptr<CObjPtCloud> plus) {
            StoreHalves(cloudFunc, slices, d, h, normal, std::move(minus), std::move(plus));
        });
}

int CORVAPLDetection::SliceMeshRadially(CObjTriMesh& mesh, int sliceCount, std::vector<CORVAPLSlice>& slices)
{
    const int n = std::max(2, sliceCount + (sliceCount % 2));
    slices.clear();
    slices.resize(static_cast<size_t>(n));
    // Starts the cuts from neutral tags, for instance after the near-axis marking has used them.
    for (CORVAPt& p : mesh.m_vPoints)
        p.tag = 0;
    CORVAPtCloudFunc cloudFunc;
    static_cast<CORVABase&>(cloudFunc) = *this;
    CORVAMeshFunc meshFunc;
    static_cast<CORVABase&>(meshFunc) = *this;
    CObjPtCloud section;
    section.ReservePoints(1000);
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    // The result is held back so that the tags are reset below even when the slicing fails.
    const int result = orvena::prepline::RunRadialPlanes(
        *this, n / 2,
        [&](const float* normal, CObjPtCloud& minus, CObjPtCloud& plus) {
            section.m_vPoints.clear();
            meshFunc.GetPlaneSectionCurveNearPoint(mesh, origin, normal, section, -1.0f, false);
            // A mesh section is an ordered curve, so its halves need more care than those of a
            // cloud, where the points are simply sorted by side.
            SplitSectionByDirection(section, normal, minus, plus);
        },
        [&](int d, int h, const float* normal, std::unique_ptr<CObjPtCloud> minus, std::unique_ptr<CObjPtCloud> plus) {
            StoreHalves(cloudFunc, slices, d, h, normal, std::move(minus), std::move(plus));
        });
    for (CORVAPt& p : mesh.m_vPoints)
        p.tag = 0;
    return result;
}

void CORVAPLDetection::SplitSectionByDirection(const CObjPtCloud& section, const float* planeNormal, CObjPtCloud& minus,
                                               CObjPtCloud& plus)
{
    const float nx = planeNormal[0], ny = planeNormal[1];
    // Positions are collected instead of points, because AppendHalfSection recognizes a break in
    // the curve by gaps between them. A point exactly on the axis goes to plus.
    std::vector<int> minusIndices, plusIndices;
    for (int i = 0; i < section.GetNumPoints(); ++i) {
        const CORVAPt& p = section.m_vPoints[static_cast<size_t>(i)];
        (p.x * ny - p.y * nx < 0.0f ? minusIndices : plusIndices).push_back(i);
    }
    AppendHalfSection(section, minusIndices, minus);
    AppendHalfSection(section, plusIndices, plus);
}

void CORVAPLDetection::AppendHalfSection(const CObjPtCloud& section, const std::vector<int>& indices, CObjPtCloud& out)
{
    const int k = static_cast<int>(indices.size());
    // A half with fewer than three points counts as empty, and out is left unchanged.
    if (k < 3)
        return;
    const auto append = [&](int position) {
        out.m_vPoints.push_back(section.m_vPoints[static_cast<size_t>(indices[static_cast<size_t>(position)])]);
    };
    // The indices rise without repeats, so last minus first plus one equals the count only if
    // there is no gap: 4, 5, 6, 7 gives 7 - 4 + 1 = 4.
    if (indices[static_cast<size_t>(k - 1)] - indices[0] + 1 == k) {
        for (int i = 0; i < k; ++i)
            append(i);
        return;
    }
    if (m_pMonitor)
        m_pMonitor->Log("Closed model, re-ordering slice\n");
    // A gap means the curve's start lies inside this half. g becomes the last position of the
    // first run; for 0, 1, 2, 8, 9 it is 2.
    int g = 0;
    while (g + 1 < k && indices[static_cast<size_t>(g)] + 1 == indices[static_cast<size_t>(g + 1)])
        ++g;
    // Both runs are written backwards, which joins them where the closed curve wraps around. The
    // example comes out as 2, 1, 0, 9, 8, without a jump across the gap.
    for (int i = g; i >= 0; --i)
        append(i);
    for (int i = k - 1; i > g; --i)
        append(i);
}

void CORVAPLDetection::GetHeightWindow(std::vector<CORVAPLSlice>& slices, float& top, float& bottom) const
{
    float highest = -std::numeric_limits<float>::max();
    float lowest = std::numeric_limits<float>::max();
    for (CORVAPLSlice& slice : slices) {
        // Slices without a cloud have no extent and are passed over. If none has one, the start
        // values remain and top ends far below bottom.
        if (!slice.SliceCloud)
            continue;
        slice.SliceCloud->ComputeBoundingBox();
        float xmin, xmax, ymin, ymax, zmin, zmax;
        slice.SliceCloud->GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
        // In the slice frame y is the height, so ymin and ymax are used rather than the z values.
        highest = std::max(highest, ymax);
        lowest = std::min(lowest, ymin);
    }
    // The window stays clear of both ends, by 1.0 at the top and 0.3 at the bottom: heights from
    // -4 to 6 give a window from -3.7 to 5.
    top = highest - 1.0f;
    bottom = lowest + 0.3f;
}
