// The curve runs of the stump detection: analysis, tracking (plain, black,
// over border candidates, partial), the smoothed line, its move back into
// world coordinates, the split of the stump at the line, the axis search,
// and the re-tracking through a chosen candidate.

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "fitting/CCalcFitCircle.h"
#include "mesh/meshing/CORVAClipMesh.h"
#include "mesh/resolution/CORVACollapseEdge.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "pointcloud/CORVAEditFunc.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "prepline/detection/CORVAPLDetection.h"
#include "prepline/detection/CORVAPLTracking.h"
#include "prepline/detection/CORVAPLTracking2.h"
#include "prepline/detection/RadialPlanes.h"

namespace {

// Finds a line around a stump mesh or point cloud and offers follow-up steps on it. A detection
// run moves a copy of the object into an axis frame, cuts it into radial slices, analyzes them,
// saves copies and tries trackers in turn until one succeeds. The tracked points are then limited,
// smoothed and carried from slice frame to axis frame to world. Listing candidates and re-tracking
// through one of them read the saved slices, so they need an earlier detection run. Splitting the
// mesh and finding the axis work from a finished line instead.
constexpr float MaxDownwardNormal = 0.69813174f;   // 40 degrees

void SetStatus(CORVAApp* app, const char* text)
{
    if (app)
        app->SetStatusText(text, 0);
}

void SetProgress(CORVAApp* app, int value)
{
    if (app)
        app->SetProgress(value);
}

// The line moved from the axis frame into world coordinates.
void ToWorld(CORVAPtCloudFunc& cloudFunc, CObjPtCloud& line, const float* rotation, const float* translation)
{
    // The inverse goes into a separate cloud and just the points are moved back, so the other
    // properties of the line stay as they were. The whole line is moved, including points it held
    // before tracking, so callers must pass in an empty line.
    CObjPtCloud world;
    cloudFunc.TransformCloudInverse(line, world, rotation, translation);
    line.m_vPoints = std::move(world.m_vPoints);
    // The box still describes the axis frame until it is computed again from the new points.
    line.ComputeBoundingBox();
}

}   // namespace

// ---- saved slices ------------------------------------------------------------------------

namespace {

// The members a saved slice keeps: the three clouds (deep copies), the
// frame, the tracked and smoothed points and both label lists; not the
// angles, maxima, undercut cloud or border candidates.
CORVAPLSlice SavedCopy(const CORVAPLSlice& slice)
{
    // Deep copies keep the saved state apart from the working slices: tracking may change one set
    // without touching the other. A slice without a cloud keeps a null pointer in the copy.
    CORVAPLSlice copy;
    if (slice.SliceCloud)
        copy.SliceCloud = std::make_unique<CObjPtCloud>(*slice.SliceCloud);
    if (slice.ProfileCloud)
        copy.ProfileCloud = std::make_unique<CObjPtCloud>(*slice.ProfileCloud);
    if (slice.CandidateCloud)
        copy.CandidateCloud = std::make_unique<CObjPtCloud>(*slice.CandidateCloud);
    std::copy(std::begin(slice.SliceRotation), std::end(slice.SliceRotation), copy.SliceRotation);
    std::copy(std::begin(slice.SliceTranslation), std::end(slice.SliceTranslation), copy.SliceTranslation);
    copy.TrackedPoint = slice.TrackedPoint;
    copy.SmoothedPoint = slice.SmoothedPoint;
    copy.ProfileLabels = slice.ProfileLabels;
    copy.CandidateLabels = slice.CandidateLabels;
    return copy;
}

}   // namespace

// Replaces the earlier set, so the store describes one run at a time. The argument must not be
// m_vSavedSlices itself, because that is emptied before the copying starts.
void CORVAPLDetection::SaveSlices(const std::vector<CORVAPLSlice>& slices)
{
    ClearSlices();
    m_vSavedSlices.reserve(slices.size());
    for (const CORVAPLSlice& slice : slices)
        m_vSavedSlices.push_back(SavedCopy(slice));
}

// Hands out fresh copies, so the same saved state can start several re-tracking runs.
void CORVAPLDetection::RestoreSlices(std::vector<CORVAPLSlice>& slices) const
{
    slices.clear();
    slices.reserve(m_vSavedSlices.size());
    for (const CORVAPLSlice& saved : m_vSavedSlices)
        slices.push_back(SavedCopy(saved));
}

void CORVAPLDetection::ClearSlices() { m_vSavedSlices.clear(); }

// ---- the tracked line --------------------------------------------------------------------

void CORVAPLDetection::LimitTrackedNormals(std::vector<CORVAPLSlice>& slices)
{
    // Works in the slice frame, where x is the distance from the axis and y the height. Afterwards
    // the normals point towards the axis and from level down to 40 degrees. Example: (0.6, 0.8) is
    // flipped to (-0.6, -0.8), which is 53 degrees down, and is limited to about (-0.77, -0.64).
    for (CORVAPLSlice& slice : slices) {
        CORVAPt& p = slice.TrackedPoint;
        float nx = p.nx, ny = p.ny;
        const float length = std::sqrt(nx * nx + ny * ny);
        // A length far from 1 means there is no usable normal, for instance a zero vector, so a
        // level one pointing to the axis takes its place.
        if (length < 0.9f || length > 1.1f) {
            nx = -1.0f;
            ny = 0.0f;
        } else {
            // A normal and its opposite describe the same tangent, so the sign is chosen to make x
            // negative before the angle is judged.
            if (nx > 0.0f) {
                nx = -nx;
                ny = -ny;
            }
            // Lengths up to 1.1 are accepted, so ny can lie slightly outside -1 to 1, where asin
            // would return NaN.
            const float angle = std::asin(std::clamp(ny, -1.0f, 1.0f));
            // Upward normals are not tilted back by degrees but replaced by the level one.
            if (angle > 0.0f) {
                nx = -1.0f;
                ny = 0.0f;
            } else if (angle < -MaxDownwardNormal) {
                nx = -std::cos(MaxDownwardNormal);
                ny = -std::sin(MaxDownwardNormal);
            }
        }
        p.nx = nx;
        p.ny = ny;
        p.nz = 0.0f;
    }
}

void CORVAPLDetection::SmoothTrackedPoints(std::vector<CORVAPLSlice>& slices, bool keepRadius)
{
    // Slice order is ring order, so point i of the smoothed ring belongs to slice i. The slices
    // must therefore arrive sorted by angle.
    CObjPtCloud ring;
    for (const CORVAPLSlice& slice : slices)
        ring.AddPoint(slice.TrackedPoint);
    const CObjPtCloud mean = orvena::prepline::SmoothTrackRing(*this, ring, 1, 2, 1, m_fSmoothingStep);
    // The second bound covers a smoothed ring with fewer points than slices; the slices beyond it
    // keep their previous SmoothedPoint.
    for (size_t i = 0; i < slices.size() && i < mean.m_vPoints.size(); ++i) {
        CORVAPLSlice& slice = slices[i];
        const CORVAPt& s = mean.m_vPoints[i];
        slice.SmoothedPoint = s;
        // x is the radius in the slice frame. Putting the tracked value back leaves the smoothing
        // to act on the height alone.
        if (keepRadius)
            slice.SmoothedPoint.x = slice.TrackedPoint.x;
        // z is the offset from the slice plane, so zero puts the point back into its own slice.
        slice.SmoothedPoint.z = 0.0f;
    }
}

int CORVAPLDetection::AssemblePrepLine(std::vector<CORVAPLSlice>& slices, CObjPtCloud& line)
{
    // The limits must come first, because the ring that is smoothed is built from these tracked
    // points with their normals.
    LimitTrackedNormals(slices);
    SmoothTrackedPoints(slices, m_bKeepRadius);
    CORVAPtCloudFunc cloudFunc;
    static_cast<CORVABase&>(cloudFunc) = *this;
    for (const CORVAPLSlice& slice : slices) {
        CORVAPt p;
        // This undoes the slice rotation only, so the line is now in the axis frame. The step to
        // world coordinates is left to the caller.
        cloudFunc.TransformPointInverse(slice.SmoothedPoint, p, slice.SliceRotation, slice.SliceTranslation);
        line.AddPoint(p);
    }
    return 0;
}

// Returns 0 on success and -1 otherwise. The line is filled only after a tracker has succeeded, so
// a caller can try the next mode with the same line and gets no leftovers from a failed one. A
// forcedSlice of -1 means that no slice is forced.
int CORVAPLDetection::TrackPrepLine(std::vector<CORVAPLSlice>& slices, CObjPtCloud& line, float top, float bottom,
                                    bool partial, bool black, bool borderStarts, int forcedSlice)
{
    SetStatus(m_pApp, "Tracking prepline...");
    ScopedStopwatch stopwatch(m_pMonitor, "Tracking slices");
    int result = -1;
    if (partial) {
        // This tracker takes neither black nor borderStarts; both have no effect when partial is
        // set.
        CORVAPLTracking2 tracker;
        static_cast<CORVABase&>(tracker) = *this;
        result = tracker.TrackPrepLine(slices, top, bottom, forcedSlice);
    } else {
        CORVAPLTracking tracker;
        static_cast<CORVABase&>(tracker) = *this;
        // The assignment above copies just the CORVABase part, so the fields of the tracker itself
        // must be set one by one.
        tracker.m_bPlanarDistance = m_bPlanarDistance;
        tracker.m_bMarkedStarts = borderStarts;
        result = tracker.TrackPrepLine(slices, top, bottom, black, forcedSlice);
    }
    if (result != 0) {
        // A failed attempt ends its timing here, before the line is assembled.
        stopwatch.Cancel();
        SetProgress(m_pApp, 0);
        return -1;
    }
    AssemblePrepLine(slices, line);
    stopwatch.Stop();
    SetStatus(m_pApp, "Ready");
    SetProgress(m_pApp, 0);
    return 0;
}

int CORVAPLDetection::AnalyzeAndTrackCloud(CObjPtCloud& work, std::vector<CORVAPLSlice>& slices, float top,
                                           float bottom, CObjPtCloud& line)
{
    if (AnalyzeCloudSlices(work, slices, top, bottom) != 0)
        return -1;
    // The copies are taken after the analysis and before the first tracker, so a later re-tracking
    // starts from the analyzed labels and not from the result of a tracking attempt.
    SaveSlices(slices);
    const bool black = m_bPartial != 0;
    // With m_bPartial set, the order is black, plain, partial, and the first success ends the
    // search. Without it, the plain attempt alone decides.
    if (black) {
        Log("\n*** New black colored tracking ***\n\n");
        if (TrackPrepLine(slices, line, top, bottom, false, true, false, -1) == 0)
            return 0;
    }
    Log("\n*** Original tracking ***\n\n");
    const int plain = TrackPrepLine(slices, line, top, bottom, false, false, false, -1);
    // Partial tracking is a last resort for runs with m_bPartial set, so otherwise the plain
    // result is final, good or bad.
    if (plain == 0 || !black)
        return plain;
    Log("\n*** New partial tracking ***\n\n");
    return TrackPrepLine(slices, line, top, bottom, true, false, false, -1);
}

int CORVAPLDetection::AnalyzeAndTrackMesh(CObjTriMesh& work, std::vector<CORVAPLSlice>& slices, float top, float bottom,
                                          CObjPtCloud& line)
{
    if (AnalyzeMeshSlices(work, slices, top, bottom) != 0)
        return -1;
    // Saved before tracking, as in the cloud case, so that re-tracking finds the state of the
    // analysis.
    SaveSlices(slices);
    const bool black = m_bPartial != 0;
    if (black) {
        Log("\n*** New black colored tracking ***\n\n");
        if (TrackPrepLine(slices, line, top, bottom, false, true, false, -1) == 0)
            return 0;
    }
    Log("\n*** Original tracking ***\n\n");
    if (TrackPrepLine(slices, line, top, bottom, false, false, false, -1) == 0)
        return 0;
    // When m_bPartial is set, the partial tracker has the last word and the border starts below
    // are not tried.
    if (black) {
        Log("\n*** New partial tracking ***\n\n");
        return TrackPrepLine(slices, line, top, bottom, true, false, false, -1);
    }
    // Meshes get one more attempt than clouds: plain tracking that may start at border candidates.
    // It is skipped if a partial point was found, and the run then fails.
    if (!m_bPartialFound)
        return TrackPrepLine(slices, line, top, bottom, false, false, true, -1);
    return -1;
}

// ---- the curve runs ----------------------------------------------------------------------

int CORVAPLDetection::DetectPrepLineCurve(CObjTriMesh* mesh, int sliceCount, CObjPtCloud& line)
{
    if (mesh == nullptr || mesh->GetNumTriangles() == 0)
        return -1;
    // Must run before the frame is computed, because both the frame and the choice of transform
    // below depend on m_bPartialFound.
    FindPartialPoint(*mesh);
    float R[9], t[3];
    if (ComputeMeshAxisFrame(*mesh, R, t) != 0)
        return -1;
    // Slicing resets point tags and the frame moves the points, so the work is done on a copy and
    // the caller's mesh keeps its geometry.
    CObjTriMesh work;
    // Around a partial point just the surroundings of the axis are kept; otherwise the whole mesh
    // is moved.
    if (m_bPartialFound) {
        TransformMeshNearAxis(*mesh, work, R, t);
    } else {
        CORVAMeshFunc meshFunc;
        static_cast<CORVABase&>(meshFunc) = *this;
        meshFunc.TransformCopyParallel(*mesh, work, R, t);
    }
    std::vector<CORVAPLSlice> slices;
    if (SliceMeshRadially(work, sliceCount, slices) != 0)
        return -1;
    float top = 0.0f, bottom = 0.0f;
    // The window is measured on the slices, so it is a height range in the axis frame, not in
    // world coordinates.
    GetHeightWindow(slices, top, bottom);
    SetFrameAndHeightWindow(top, bottom, R, t);
    if (AnalyzeAndTrackMesh(work, slices, top, bottom, line) != 0)
        return -1;
    CORVAPtCloudFunc cloudFunc;
    static_cast<CORVABase&>(cloudFunc) = *this;
    // Tracking leaves the line in the axis frame. The inverse reads the frame from the members, so
    // SetFrameAndHeightWindow has to come before it.
    ToWorld(cloudFunc, line, m_fFrameRotation, m_fFrameTranslation);
    return 0;
}

int CORVAPLDetection::DetectPrepLineCurveInCloud(CObjPtCloud& cloud, int sliceCount, float bandWidth, CObjPtCloud& line)
{
    if (cloud.GetNumPoints() == 0)
        return -1;
    // Decides whether the frame comes from a marked point or from a fitted circle, so it must
    // precede the frame computation.
    FindPartialPoint(cloud);
    float R[9], t[3];
    if (ComputeCloudAxisFrame(cloud, bandWidth, R, t) != 0)
        return -1;
    CORVAPtCloudFunc cloudFunc;
    static_cast<CORVABase&>(cloudFunc) = *this;
    CObjPtCloud work;
    if (m_bPartialFound)
        TransformCloudNearAxis(cloud, work, R, t);
    else
        cloudFunc.TransformCloud(cloud, work, R, t);
    std::vector<CORVAPLSlice> slices;
    // bandWidth serves twice: for the section that gives the axis and here as the thickness of the
    // radial cuts.
    if (SliceCloudRadially(work, sliceCount, bandWidth, slices) != 0)
        return -1;
    float top = 0.0f, bottom = 0.0f;
    GetHeightWindow(slices, top, bottom);
    SetFrameAndHeightWindow(top, bottom, R, t);
    if (AnalyzeAndTrackCloud(work, slices, top, bottom, line) != 0)
        return -1;
    ToWorld(cloudFunc, line, m_fFrameRotation, m_fFrameTranslation);
    return 0;
}

int CORVAPLDetection::ClipMeshAtPrepLine(CObjTriMesh* mesh, CObjPtCloud& line, CObjTriMesh& cap, CObjTriMesh& jaw,
                                         CObjPtCloud& scratch)
{
    // Fewer than three points enclose no area, so they can neither be oriented nor cut a part out
    // of the mesh.
    if (mesh == nullptr || line.GetNumPoints() < 3)
        return -1;
    CORVAPtCloudFunc cloudFunc;
    static_cast<CORVABase&>(cloudFunc) = *this;
    // Clipping gets a counter-clockwise curve. The order is changed in a copy, so the caller's
    // line keeps its own direction.
    CObjPtCloud curve = line;
    if (!cloudFunc.IsCounterClockwiseByArea(line)) {
        curve.ReverseOrder();
        Log("Orientation of PL changed\n");
    } else {
        Log("Orientation of PL unchanged\n");
    }
    // A negative length marks a value not computed yet. It must be valid here, because it scales
    // the last clipping argument.
    if (mesh->m_fAverageEdgeLength < 0.0f)
        mesh->ComputeAverageEdgeLength();
    CORVAClipMesh clip;
    static_cast<CORVABase&>(clip) = *this;
    if (clip.ClipMeshWithCurve(*mesh, curve, true, cap, jaw, scratch, 0, 75, 5.0f * mesh->m_fAverageEdgeLength) != 0) {
        SetProgress(m_pApp, 0);
        return -1;
    }
    // Cutting changes the triangles, so the cap gets its own average before it sets the collapse
    // limit. With an average of 0.2, the limit is 0.1.
    cap.ComputeAverageEdgeLength();
    CORVACollapseEdge collapse;
    static_cast<CORVABase&>(collapse) = *this;
    // The cap is input and output at once. If this step fails, cap and jaw have already been
    // written, so callers should go by the return value.
    if (collapse.CollapseShortEdges(cap, cap, 0.5f * cap.m_fAverageEdgeLength, 1, 100) != 0) {
        SetProgress(m_pApp, 0);
        return -1;
    }
    return 0;
}

// ---- the axis, candidates and re-tracking -------------------------------------------------

int CORVAPLDetection::FindAxis(CORVAObject& object, const CObjPtCloud& line, float* point, float* direction,
                               float& tilt, float& angle1, float& angle2)
{
    // The kind selects the path and the cast confirms it. An object of another kind, or one whose
    // cast fails, ends at -1.
    if (object.GetKind() == kindPtCloud)
        if (auto* cloud = dynamic_cast<CObjPtCloud*>(&object))
            return FindAxisOfCloud(*cloud, line, point, direction, tilt, angle1, angle2);
    if (object.GetKind() == kindTriMesh)
        if (auto* mesh = dynamic_cast<CObjTriMesh*>(&object))
            return FindAxisOfMesh(*mesh, line, point, direction, tilt, angle1, angle2);
    return -1;
}

namespace {

// Circle centres of two horizontal sections (at the line's top and half way
// to the object's top) give the axis.
template <class Section>
int AxisFromSections(CORVABase& owner, CORVAObject& object, const CObjPtCloud& line, const Section& section,
                     float* point, float* direction, float& tilt, float& angle1, float& angle2)
{
    if (line.GetNumPoints() == 0)
        return -1;
    // The highest point of the line is used, so neither section lies below any part of the line,
    // provided the object reaches above it.
    float z1 = line.m_vPoints.front().z;
    for (const CORVAPt& p : line.m_vPoints)
        z1 = std::max(z1, p.z);
    float xmin, xmax, ymin, ymax, zmin, zmax;
    object.GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
    const float cx = 0.5f * (xmin + xmax), cy = 0.5f * (ymin + ymax);
    CCalcFitCircle fit;
    static_cast<CORVABase&>(fit) = owner;
    float centres[2][3];
    // With the line's top at 4 and the object's top at 10, the sections lie at 4 and 7. If both
    // tops are equal, the two sections coincide and no direction can be formed.
    const float heights[2] = {z1, 0.5f * (z1 + zmax)};
    for (int k = 0; k < 2; ++k) {
        CObjPtCloud cut;
        const float P[3] = {cx, cy, heights[k]};
        const float N[3] = {0.0f, 0.0f, 1.0f};
        section(P, N, cut);
        float radius = 0.0f;
        // Both circles are needed, so one sparse section or failed fit ends the search.
        if (cut.GetNumPoints() < 3 || fit.FitCircleXY(cut, centres[k], &radius) != 0)
            return -1;
    }
    std::copy(centres[0], centres[0] + 3, point);
    float d[3] = {centres[1][0] - centres[0][0], centres[1][1] - centres[0][1], centres[1][2] - centres[0][2]};
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // Identical centres have no direction, and dividing by zero would fill the axis with invalid
    // numbers. The point has already been written by then.
    if (length <= 0.0f)
        return -1;
    for (float& c : d)
        c /= length;
    const float up[3] = {0.0f, 0.0f, 1.0f};
    float limited[3];
    // The axis may lean at most 0.2617994 rad, which is 15 degrees, from the vertical. The limited
    // vector is taken over only if the call reports success.
    if (owner.m_MathCore.LimitAngleToVector(d, up, 0.2617994f, limited) == 0)
        std::copy(limited, limited + 3, d);
    std::copy(d, d + 3, direction);
    // Rounding can lift d[2] just above 1, where acos returns NaN, hence the clamp. The result is
    // in degrees: d[2] = 0.966 gives about 15.
    tilt = std::acos(std::clamp(d[2], -1.0f, 1.0f)) * 57.295776f;
    owner.m_MathCore.DirectionToAngles(d, &angle1, &angle2);
    return 0;
}

}   // namespace

int CORVAPLDetection::FindAxisOfCloud(CObjPtCloud& cloud, const CObjPtCloud& line, float* point, float* direction,
                                      float& tilt, float& angle1, float& angle2)
{
    if (cloud.m_fAvgPointDistance < 0.0f)
        cloud.ComputeAveragePointDistance();
    // A cloud has no surface to intersect, so the section takes the points within a band. Its
    // width follows the point spacing: a spacing of 0.05 and a factor of 2 give 0.1.
    const float band = cloud.m_fAvgPointDistance * m_fWidthFactor;
    CORVAEditFunc editFunc;
    static_cast<CORVABase&>(editFunc) = *this;
    const auto section = [&](const float* P, const float* N, CObjPtCloud& out) {
        editFunc.SectionCloudByPlane(cloud, out, P, N, band);
    };
    return AxisFromSections(*this, cloud, line, section, point, direction, tilt, angle1, angle2);
}

int CORVAPLDetection::FindAxisOfMesh(CObjTriMesh& mesh, const CObjPtCloud& line, float* point, float* direction,
                                     float& tilt, float& angle1, float& angle2)
{
    // A mesh yields a true intersection curve, so no band width is needed here.
    CORVAMeshFunc meshFunc;
    static_cast<CORVABase&>(meshFunc) = *this;
    const auto section = [&](const float* P, const float* N, CObjPtCloud& out) {
        meshFunc.GetPlaneSectionCurve(mesh, P, N, out);
    };
    return AxisFromSections(*this, mesh, line, section, point, direction, tilt, angle1, angle2);
}

void CORVAPLDetection::CollectCandidatePoints(CObjPtCloud& out)
{
    CORVAPtCloudFunc cloudFunc;
    static_cast<CORVABase&>(cloudFunc) = *this;
    CObjPtCloud inFrame;
    for (size_t s = 0; s < m_vSavedSlices.size(); ++s) {
        const CORVAPLSlice& slice = m_vSavedSlices[s];
        if (!slice.CandidateCloud)
            continue;
        // Points and labels are parallel lists; the shorter one sets the range, so neither is read
        // past its end.
        const size_t n = std::min(slice.CandidateCloud->m_vPoints.size(), slice.CandidateLabels.size());
        for (size_t k = 0; k < n; ++k) {
            const int label = slice.CandidateLabels[k];
            // Labels 5 to 9 and LabelForced pass; the others are not offered as candidates.
            if (label < 5 || (label > 9 && label != LabelForced))
                continue;
            CORVAPt p;
            cloudFunc.TransformPointInverse(slice.CandidateCloud->m_vPoints[k], p, slice.SliceRotation,
                                            slice.SliceTranslation);
            // Packs both arguments of RetrackWithAlternative into one number: candidate 7 of slice
            // 3 becomes 196615. Dividing by 65536 gives the slice and the remainder gives the
            // candidate, as long as a slice has fewer than 65536 candidates.
            p.tag = static_cast<int32_t>(k + s * 65536);
            inFrame.AddPoint(p);
        }
    }
    CObjPtCloud world;
    cloudFunc.TransformCloudInverse(inFrame, world, m_fFrameRotation, m_fFrameTranslation);
    for (const CORVAPt& p : world.m_vPoints)
        out.AddPoint(p);
}

int CORVAPLDetection::RetrackWithAlternative(int sliceIndex, int candidateIndex, CObjPtCloud& line)
{
    // Indices refer to the saved slices, so without an earlier run this check rejects them all.
    if (sliceIndex < 0 || static_cast<size_t>(sliceIndex) >= m_vSavedSlices.size())
        return -1;
    CORVAPLSlice& saved = m_vSavedSlices[static_cast<size_t>(sliceIndex)];
    if (!saved.CandidateCloud || candidateIndex < 0 ||
        static_cast<size_t>(candidateIndex) >= saved.CandidateCloud->m_vPoints.size())
        return -1;
    // A copy, not a reference: the assign below overwrites the vector that holds the point.
    const CORVAPt chosen = saved.CandidateCloud->m_vPoints[static_cast<size_t>(candidateIndex)];
    // The choice is written into the saved slice, not just the working copy. Later calls therefore
    // keep it, and candidate 0 is the only valid index left in this slice.
    saved.CandidateCloud->m_vPoints.assign(1, chosen);
    saved.CandidateLabels.assign(1, LabelForced);
    std::vector<CORVAPLSlice> slices;
    RestoreSlices(slices);
    if (m_pMonitor)
        m_pMonitor->LogFormat("Alternative: Point %d in slice %d\n", candidateIndex, sliceIndex);
    Log("\n*** Original tracking ***\n\n");
    CORVAPtCloudFunc cloudFunc;
    static_cast<CORVABase&>(cloudFunc) = *this;
    // The height limits and the frame come from the members, so they must belong to the same run
    // as the saved slices. The line should be empty, since ToWorld moves all its points.
    if (TrackPrepLine(slices, line, m_fTopLimit, m_fBottomLimit, false, false, false, sliceIndex) == 0) {
        ToWorld(cloudFunc, line, m_fFrameRotation, m_fFrameTranslation);
        return 0;
    }
    if (m_bPartial == 0)
        return -1;
    Log("\n*** New partial tracking***\n\n");
    if (TrackPrepLine(slices, line, m_fTopLimit, m_fBottomLimit, true, false, false, sliceIndex) == 0) {
        ToWorld(cloudFunc, line, m_fFrameRotation, m_fFrameTranslation);
        return 0;
    }
    return -1;
}

// Ends with the part of most triangles in target and the merged rest in source, which is left
// empty if there was just one part. What target held before is discarded.
int CORVAPLDetection::SplitOffLargestPart(CObjTriMesh& target, CObjTriMesh& source)
{
    if (source.GetNumTriangles() == 0)
        return -1;
    target.SwapGeometry(source);
    CORVAMeshFunc meshFunc;
    static_cast<CORVABase&>(meshFunc) = *this;
    std::vector<CObjTriMesh*> parts;
    meshFunc.GetConnectedParts(target, parts);
    if (parts.empty())
        return -1;
    size_t largest = 0;
    // The strict comparison keeps the first of equal parts: with 120, 5000 and 5000 triangles,
    // part 1 stays and parts 0 and 2 go to source.
    for (size_t i = 1; i < parts.size(); ++i)
        if (parts[i]->GetNumTriangles() > parts[largest]->GetNumTriangles())
            largest = i;
    std::vector<CObjTriMesh*> others;
    for (size_t i = 0; i < parts.size(); ++i)
        if (i != largest)
            others.push_back(parts[i]);
    source.Clear();
    // Merging has to happen before the parts are deleted below, because others holds plain
    // pointers to them.
    if (!others.empty())
        meshFunc.MergeMeshes(others, source);
    target.Clear();
    target.SwapGeometry(*parts[largest]);
    target.ComputeBoundingBox();
    source.ComputeBoundingBox();
    // The parts belong to this method once they are returned, so each is deleted here, including
    // the largest, whose geometry has been swapped out.
    for (CObjTriMesh* part : parts)
        delete part;
    return 0;
}

void CORVAPLDetection::Log(const char* text) const
{
    if (m_pMonitor)
        m_pMonitor->Log(text);
}
