// The pipelines of the curve-aligned inlay detection up to their result: the
// base of the preparation and the alignment that puts its point at the
// origin and its direction along +z, the curve slices with their analysis
// and type runs, the level slices, and the tracking; the line goes back into
// the object's frame. Also the preparation's axis, the kept copies of the
// slices and the lookup of a second cloud in the document.

#include <cmath>
#include <utility>

#include "core/CORVAApp.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CORVADataStructure.h"
#include "objects/document/CORVADoc.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "prepline/detection/CORVAPLDetectionInlay3.h"
#include "prepline/detection/CORVAPLInlayTools.h"
#include "prepline/detection/CurveAlignedRun.h"

namespace {

// FindAxisOfCloud allows the axis to lean at most this far from +z. The value is in radians, as
// the angle functions of m_MathCore work in them.
constexpr float AxisTiltLimit = 0.2617994f;   // 15 degrees
// Turns radians into degrees: 0.2617994 times this factor gives 15.
constexpr float Degrees = 57.295776f;
// The base finder's own sampling factor.
constexpr float DefaultSampling = -1.0f;

// The assignment through the base reference copies only the CORVABase part of the detection, so
// the temporary tools object works with the same base state. A negative result of the finder
// becomes -1 and anything else 0, so callers need only test for nonzero.
int FindBase(CORVAPLDetectionInlay3& detection, CObjPtCloud& cloud, CObjPtCloud& curve, float* point, float* direction)
{
    CORVAPLInlayTools tools;
    static_cast<CORVABase&>(tools) = detection;
    return tools.FindBaseOfCloud(cloud, curve, point, direction, DefaultSampling) < 0 ? -1 : 0;
}

}   // namespace

namespace orvena::prepline {

// Each step feeds the next: the base gives the alignment, the aligned cloud gives the slices, and
// their analysis comes before the height range that bounds the level slices. The first step that
// fails returns -1 and leaves run partly filled, so a caller must not use it then. The aligned
// points go to run.cloud, not back into the input.
int PrepareCloudRun(CORVAPLDetectionInlay3& detection, CObjPtCloud& cloud, int sliceCount, float bandWidth,
                    CurveAlignedRun& run)
{
    CObjPtCloud base;
    float point[3], direction[3];
    if (FindBase(detection, cloud, base, point, direction) != 0)
        return -1;
    // The transform stays in run because the caller needs the same pair for the inverse at the
    // end. Cloud and base curve must both go through it, or the stations on the curve would no
    // longer lie on the cloud.
    detection.ComputeBaseAlignment(point, direction, run.rotation, run.translation);
    CORVAPtCloudFunc cloudFunc;
    static_cast<CORVABase&>(cloudFunc) = detection;
    cloudFunc.TransformCloud(cloud, run.cloud, run.rotation, run.translation);
    run.cloud.ComputeBoundingBox();
    cloudFunc.TransformCloud(base, run.curve, run.rotation, run.translation);
    run.curve.ComputeBoundingBox();
    if (detection.SliceCloudAlongCurve(run.cloud, run.curve, sliceCount, bandWidth, run.slices) != 0)
        return -1;
    if (detection.AnalyzeCloudSlices(run.cloud, run.slices, run.runs) != 0)
        return -1;
    // The range can only be read once the slices have been analysed, and it limits the heights at
    // which AddLevelSlicesCloud cuts.
    float lowest = 0.0f, highest = 0.0f;
    if (detection.GetCandidateHeightRange(run.slices, lowest, highest) != 0)
        return -1;
    return detection.AddLevelSlicesCloud(run.cloud, run.levels, bandWidth, lowest, highest) == 0 ? 0 : -1;
}

// The base finder takes a cloud, so the mesh vertices are first gathered into the detection's
// WorkCloud. Unlike the cloud variant this one leaves state in the detection: on success WorkCloud
// holds the aligned vertices together with their search grid.
int PrepareMeshRun(CORVAPLDetectionInlay3& detection, CObjTriMesh& mesh, int sliceCount, CurveAlignedRun& run)
{
    CObjPtCloud& work = detection.WorkCloud;
    work.Clear();
    work.ReservePoints(mesh.GetNumPoints());
    for (const CORVAPt& p : mesh.m_vPoints)
        work.AddPoint(p);
    work.ComputeBoundingBox();
    CObjPtCloud base;
    float point[3], direction[3];
    if (FindBase(detection, work, base, point, direction) != 0)
        return -1;
    detection.ComputeBaseAlignment(point, direction, run.rotation, run.translation);
    CORVAMeshFunc meshFunc;
    static_cast<CORVABase&>(meshFunc) = detection;
    meshFunc.TransformCopyParallel(mesh, run.mesh, run.rotation, run.translation);
    run.mesh.ComputeBoundingBox();
    CORVAPtCloudFunc cloudFunc;
    static_cast<CORVABase&>(cloudFunc) = detection;
    cloudFunc.TransformCloud(base, run.curve, run.rotation, run.translation);
    run.curve.ComputeBoundingBox();
    // The moved vertices go through a temporary and then replace the contents of WorkCloud, which
    // until here is still in the mesh's own frame. After this, run.mesh, run.curve and WorkCloud
    // share one frame.
    CObjPtCloud moved;
    cloudFunc.TransformCloud(work, moved, run.rotation, run.translation);
    work.Clear();
    work.AppendCloud(moved);
    work.ComputeBoundingBox();
    // The negated comparison also rejects a NaN distance. The grid is requested here for its
    // effect on WorkCloud; the returned pointer is only tested.
    const float d = work.GetAveragePointDistance();
    if (!(d > 0.0f) || work.GetCloudGrid(CORVAPLDetectionInlay3::GridFactor * d) == nullptr)
        return -1;
    if (detection.SliceMeshAlongCurve(run.mesh, run.curve, sliceCount, run.slices) != 0)
        return -1;
    if (detection.AnalyzeMeshSlices(run.mesh, run.slices, run.runs) != 0)
        return -1;
    float lowest = 0.0f, highest = 0.0f;
    if (detection.GetCandidateHeightRange(run.slices, lowest, highest) != 0)
        return -1;
    return detection.AddLevelSlicesMesh(run.mesh, run.levels, lowest, highest) == 0 ? 0 : -1;
}

}   // namespace orvena::prepline

// The slicing relies on this frame: it takes (0, 0, 1) as up, flattens the tangents into the xy
// plane and measures heights along z.
void CORVAPLDetectionInlay3::ComputeBaseAlignment(const float* basePoint, const float* baseDirection, float* rotation,
                                                  float* translation)
{
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const float up[3] = {0.0f, 0.0f, 1.0f};
    m_MathCore.ComputeAlignmentTransform(basePoint, origin, baseDirection, up, rotation, translation, false);
}

// The curve is written only after every step has succeeded, so on -1 it keeps what it held. The
// tracked line is in the aligned frame, and the inverse of run's transform brings it back to the
// frame of the input cloud.
int CORVAPLDetectionInlay3::DetectPrepLineCurveInCloud(CObjPtCloud& cloud, int sliceCount, float bandWidth,
                                                       CObjPtCloud& curve)
{
    orvena::prepline::CurveAlignedRun run;
    if (orvena::prepline::PrepareCloudRun(*this, cloud, sliceCount, bandWidth, run) != 0)
        return -1;
    CObjPtCloud line;
    if (TrackPrepLineInCloud(run.cloud, run.slices, run.levels, run.runs, line, 0) != 0)
        return -1;
    CORVAPtCloudFunc cloudFunc;
    static_cast<CORVABase&>(cloudFunc) = *this;
    cloudFunc.TransformCloudInverse(line, curve, run.rotation, run.translation);
    curve.ComputeBoundingBox();
    return 0;
}

// Same path as for a cloud, but with the sections cut from triangles and no band width. A null
// mesh gives -1.
int CORVAPLDetectionInlay3::DetectPrepLineCurve(CObjTriMesh* mesh, int slices, CObjPtCloud& curve)
{
    if (mesh == nullptr)
        return -1;
    orvena::prepline::CurveAlignedRun run;
    if (orvena::prepline::PrepareMeshRun(*this, *mesh, slices, run) != 0)
        return -1;
    CObjPtCloud line;
    if (TrackPrepLineOnMesh(run.mesh, run.slices, run.levels, run.runs, line, 0) != 0)
        return -1;
    CORVAPtCloudFunc cloudFunc;
    static_cast<CORVABase&>(cloudFunc) = *this;
    cloudFunc.TransformCloudInverse(line, curve, run.rotation, run.translation);
    curve.ComputeBoundingBox();
    return 0;
}

// A null object fails the cast and is caught before GetKind is called on it. The kind is checked
// as well as the class, so an object of a derived class with another kind is refused.
int CORVAPLDetectionInlay3::FindAxis(CORVAObject* object, float* point, float* direction, float& tilt, float& angleX,
                                     float& angleY)
{
    auto* cloud = dynamic_cast<CObjPtCloud*>(object);
    if (cloud == nullptr || object->GetKind() != kindPtCloud)
        return -1;
    return FindAxisOfCloud(*cloud, point, direction, tilt, angleX, angleY);
}

// The outputs are written only once a base has been found. The direction, the tilt in degrees and
// both angles all describe the axis after the limit, not the direction the base finder returned.
int CORVAPLDetectionInlay3::FindAxisOfCloud(CObjPtCloud& cloud, float* point, float* direction, float& tilt,
                                            float& angleX, float& angleY)
{
    CObjPtCloud base;
    float p[3], a[3];
    if (FindBase(*this, cloud, base, p, a) != 0)
        return -1;
    const float up[3] = {0.0f, 0.0f, 1.0f};
    float limited[3];
    // Only a result of 0 replaces the direction; otherwise the found one is used as it is.
    if (m_MathCore.LimitAngleToVector(a, up, AxisTiltLimit, limited) == 0)
        for (int c = 0; c < 3; ++c)
            a[c] = limited[c];
    for (int c = 0; c < 3; ++c) {
        point[c] = p[c];
        direction[c] = a[c];
    }
    tilt = m_MathCore.AngleBetweenVectors(up, a) * Degrees;
    m_MathCore.DirectionToAngles(a, &angleX, &angleY);
    return 0;
}

// Makes deep copies: each slice's clouds are duplicated, so SliceList stays valid after the run
// that owns the originals is gone. A cloud missing in the source stays null in the copy. SliceList
// is emptied before the source is read, so it must not be passed in as the argument.
void CORVAPLDetectionInlay3::StoreSlices(const std::vector<CORVAPLInlaySlice>& slices)
{
    SliceList.clear();
    SliceList.resize(slices.size());
    for (size_t i = 0; i < slices.size(); ++i) {
        const CORVAPLInlaySlice& from = slices[i];
        CORVAPLInlaySlice& to = SliceList[i];
        if (from.Section)
            to.Section = std::make_unique<CObjPtCloud>(*from.Section);
        if (from.Polyline)
            to.Polyline = std::make_unique<CObjPtCloud>(*from.Polyline);
        if (from.Candidates)
            to.Candidates = std::make_unique<CObjPtCloud>(*from.Candidates);
        std::copy(std::begin(from.Rotation), std::end(from.Rotation), std::begin(to.Rotation));
        std::copy(std::begin(from.Translation), std::end(from.Translation), std::begin(to.Translation));
        to.TrackPoint = from.TrackPoint;
        to.SmoothPoint = from.SmoothPoint;
        to.PointLabels = from.PointLabels;
        to.CandidateKinds = from.CandidateKinds;
        to.State = 1;
    }
}

// Walks the document's object list and stops at the first point cloud that is not the given one.
// Without a document or such a cloud it returns -1 and leaves the outputs unchanged. With a null
// cloud nothing is excluded.
int CORVAPLDetectionInlay3::FindOtherCloud(CObjPtCloud* cloud, CObjPtCloud*& first, CObjPtCloud*& second)
{
    if (m_pDoc == nullptr)
        return -1;
    for (CORVAObject* object = m_pDoc->GetObjects().GetFirst(); object != nullptr; object = object->GetNext()) {
        auto* other = dynamic_cast<CObjPtCloud*>(object);
        if (other == nullptr || other == cloud || object->GetKind() != kindPtCloud)
            continue;
        first = other;
        second = first;
        return 0;
    }
    return -1;
}
