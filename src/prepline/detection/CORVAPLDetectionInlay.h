#pragma once
// The preparation line of an inlay cavity in a scanned cloud, found along a
// guide curve: the base plane of the preparation gives a base point and an
// upward direction, the estimated inlay line around the cavity is the guide
// curve, and the cloud is cut by one plane across the guide curve at each of
// n equally spaced samples. Every section becomes an ordered profile in a
// frame of its own; the sharp bends away from the surface normal are the
// candidates, the inlay tracker chooses one per slice, and the chosen points
// that fold back are deleted before the line is smoothed and laid back onto
// the cloud.
//
// Slice frame of sample p with unit surface normal m and unit tangent t of
// the guide curve: rows x = m x (-t), y = m, z = -t; local = R p + t0 with
// t0 = -(R p), so the sample is the local origin, the surface normal +y and
// +x runs across the guide curve. Lengths in millimetres; d is the cloud's
// average point distance. Single precision; of equal values the first wins
// unless stated otherwise.
//
// A stack object of one command, or a member of the correction tool for its
// lifetime; user-interface thread only. The command operations and the debug
// view live in prepline/dialogs/CORVAPLDetectionInlay_Command.cpp.

#include <cstdint>
#include <string>
#include <vector>

#include "core/CORVABase.h"
#include "objects/CObjPtCloud.h"
#include "prepline/detection/CORVAPLInlaySlice.h"
#include "prepline/detection/CORVAPLInlayTools.h"

class CObjTriMesh;
class CORVAObject;

class CORVAPLDetectionInlay : public CORVABase {
public:
    // Fixed parameters of the pipeline.
    static constexpr int CommandSliceCount = 200;
    static constexpr float BandFactor = 2.0f;          // x d
    static constexpr float BaseRadiusFactor = 10.0f;   // x d
    static constexpr float GridFactor = 3.0f;          // x d
    static constexpr float SectionRadius = 2.5f;
    static constexpr float NormalRadiusFactor = 5.0f;   // x d
    static constexpr float KeptArcBeforeSample = 1.0f;
    static constexpr float CurvatureArm = 0.3f;
    static constexpr float SpreadDistance = 0.3f;
    static constexpr float MinCandidateCurvature = 0.3f;
    static constexpr float FoldBackDistance = 1.0f;

    // Candidate labels of the profile points.
    static constexpr int LabelNone = 0;
    static constexpr int LabelNeighbour = 5;
    static constexpr int LabelMaximum = 7;
    static constexpr int LabelPreferred = 9;

    // Slice types of the guide curve's dips.
    static constexpr int SlicePlain = 0;
    static constexpr int SliceDipBottom = 1;
    static constexpr int SliceDipSide = 2;

    CORVAPLDetectionInlay();
    ~CORVAPLDetectionInlay() override;
    CORVAPLDetectionInlay(const CORVAPLDetectionInlay&) = delete;
    CORVAPLDetectionInlay& operator=(const CORVAPLDetectionInlay&) = delete;

    // ---- commands (prepline/dialogs/CORVAPLDetectionInlay_Command.cpp) ----

    // "Detect Prepline" on every selected object in one undo step. A cloud
    // that gives a line is split into "Jaw" and "Cap" clouds, a mesh (found
    // on a cloud of its vertices) into "Jaw" and "Cap" meshes; both with the
    // "Prepline" cloud added after them, and the object leaves into the undo
    // step. A failure names the object in "Could not find prepline in object
    // %s" and the next object goes on. Mode 1 opens the debug view of each
    // run and adds nothing.
    void DetectPrepLine(const std::vector<CORVAObject*>& selection, int mode);
    // "Calculate Estimation": the estimated line of every selected cloud as
    // an "Estimation" cloud beside it; "Could not find estimation in object
    // %s" for a cloud without one. Mode 1 hands the run to the estimation's
    // own view and adds nothing.
    void CalculateEstimation(const std::vector<CORVAObject*>& selection, int mode);
    // The whole pipeline on one cloud. Mode 1: the view opens, -2. Else the
    // line, cap and jaw in the cloud's frame: 0, or -1.
    int DetectInCloud(CObjPtCloud& cloud, int sliceCount, float bandWidth, CObjPtCloud& line, CObjPtCloud& cap,
                      CObjPtCloud& jaw, int mode);
    // The same on a cloud of the mesh's vertices; the mesh is split along
    // the line (in the base frame) into cap and jaw. 0, -1 or -2.
    int DetectInMesh(CObjTriMesh& mesh, int sliceCount, CObjPtCloud& line, CObjTriMesh& cap, CObjTriMesh& jaw,
                     int mode);

    // ---- pipeline (CORVAPLDetectionInlay.cpp) ----

    // Base plane, guide curve, slicing, analysis and tracking: the line is
    // appended to `out` in the cloud's frame. 0, or -1 (out unchanged).
    int DetectPrepLineCurveInCloud(CObjPtCloud& cloud, int sliceCount, float bandWidth, CObjPtCloud& out);
    // Base plane and estimated line into `out`: the estimation's result, or
    // -1 without a base plane.
    int EstimatePrepLine(CObjPtCloud& cloud, float bandWidth, CObjPtCloud& out, int mode);
    // Base plane and guide curve into `guide`, then slicing and analysis
    // into Slices. 0, or -1 at the first failing stage.
    int PrepareSlices(CObjPtCloud& cloud, int sliceCount, float bandWidth, CObjPtCloud& guide);
    // Slicing and analysis along a given guide curve (closed in place).
    int SliceAndAnalyze(CObjPtCloud& cloud, CObjPtCloud& guide, int sliceCount, float bandWidth);

    // ---- slicing along the guide curve (CORVAPLDetectionInlay_Slicing.cpp) ----

    // n slices (the vector resized to n empty records), each with its section
    // in its own frame and its dip type. -1 ("Ready", progress 0) when the
    // guide curve cannot be resampled or a section has fewer than 3 points;
    // the slices filled before keep their sections. The cloud's tags end 0.
    int SliceAlongGuideCurve(CObjPtCloud& cloud, CObjPtCloud& guide, int sliceCount, float bandWidth,
                             std::vector<CORVAPLInlaySlice>& slices);
    // n samples at arc lengths k L / n from the guide curve's first point
    // (the curve is closed in place by a copy of that point), each with the
    // negated normal of the nearer segment end, and the smoothed unit
    // tangents (stored as positions). -1 (outputs untouched) for a curve of
    // fewer than 2 points, no length, or n below 1. Segments of zero length
    // are stepped over.
    int ResampleGuideCurve(CObjPtCloud& cloud, CObjPtCloud& guide, int sliceCount, CObjPtCloud& samples,
                           CObjPtCloud& tangents);
    // Moves the sample onto its nearest section point and gives it the
    // cloud's normal there (turned towards the old one), without its part
    // along the tangent.
    void AdjustSamplePoint(CObjPtCloud& cloud, const CObjPtCloud& section, const float* tangent, float radius,
                           CORVAPt& sample);
    // Makes the normals of the closed sample sequence consistent: the sign
    // changes are paired (an odd count closed at the least aligned pair) and
    // the shorter spans between the pairs inverted.
    void OrientSampleNormals(CObjPtCloud& samples);
    static void SetSliceFrame(const float* point, const float* normal, const float* tangent, float* rotation,
                              float* translation);
    // Dip bottoms (type 1) and sides (type 2) of the guide curve.
    void ClassifySliceTypes(std::vector<CORVAPLInlaySlice>& slices);

    // ---- profiles and candidates (CORVAPLDetectionInlay_Profiles.cpp) ----

    // Profile, curvatures and candidates of every slice; the section, profile
    // and candidate clouds end in the cloud's frame. The progress runs from
    // 0 to 1000 over the slices (reported by OpenMP thread 0 when they are
    // analysed in parallel) and is reset; Escape is not acted on. 0.
    int AnalyzeSlices(CObjPtCloud& cloud, std::vector<CORVAPLInlaySlice>& slices);
    // One slice's analysis in its frame, with its own scratch cloud.
    void AnalyzeSlice(CORVAPLInlaySlice& slice, float distance, CObjPtCloud& scratch);
    int SampleSliceProfile(CORVAPLInlaySlice& slice, float radius);
    int SortSliceProfile(CORVAPLInlaySlice& slice, float distance);
    // Reverses the profile when it runs towards local -x at the sample.
    void OrientSliceProfile(CORVAPLInlaySlice& slice);
    // Keeps the profile from 1.0 of arc length before its point nearest to
    // the sample on.
    void TrimSliceProfile(CORVAPLInlaySlice& slice);
    void TrimSliceProfile(CORVAPLInlaySlice& slice, CObjPtCloud& scratch);
    // -1 at every point, the curvature at the inner points of a profile of
    // more than 2 points.
    void ComputeProfileCurvatures(CORVAPLInlaySlice& slice);
    // In-plane curvature at point a over arms of 0.3 when the profile bends
    // towards local -y there; sets the point's normal. -1 otherwise, also for
    // an arm of zero length.
    float ProfileCurvatureAt(CObjPtCloud& profile, int a);
    int FindSliceCandidates(CORVAPLInlaySlice& slice);
    // Gives `label` to the points within 0.3 of arc length of point k that
    // bend at more than 0.8 of its curvature; each walk stops at a higher label.
    void SpreadCandidateLabel(CORVAPLInlaySlice& slice, int k, int label);
    static int IndexBeyondArcForward(const CObjPtCloud& cloud, int a, float arc);
    static int IndexBeyondArcBackward(const CObjPtCloud& cloud, int a, float arc);

    // ---- tracking and smoothing (CORVAPLDetectionInlay_Tracking.cpp) ----

    // The inlay tracker, then AssemblePrepLine into `line`. -1 when the
    // tracking fails (line unchanged).
    int TrackPrepLine(CObjPtCloud& cloud, std::vector<CORVAPLInlaySlice>& slices, CObjPtCloud& line);
    // Fold-backs, normal tilt, smoothing; appends the kept points in slice
    // order (the line is not cleared). 0.
    int AssemblePrepLine(CObjPtCloud& cloud, std::vector<CORVAPLInlaySlice>& slices, CObjPtCloud& line);
    // Tags -1 every tracked point that lies between the planes of two
    // consecutive earlier slices near both of their tracked points; slices 0
    // and 1 are never deleted.
    void RemoveSelfIntersections(std::vector<CORVAPLInlaySlice>& slices);
    bool IsBetweenSlices(const CORVAPt& q, const CORVAPLInlaySlice& a, const CORVAPLInlaySlice& b);
    // Normals leaning more than 10 degrees along their slice's +z are turned
    // back to 10 degrees; those leaning towards -z stay.
    void LimitNormalTilt(std::vector<CORVAPLInlaySlice>& slices);
    void SmoothPrepLine(CObjPtCloud& cloud, std::vector<CORVAPLInlaySlice>& slices);

    // Scratch copy of a profile while it is trimmed.
    CObjPtCloud WorkCloud;
    // The slices of the last run; cleared at the start of every run.
    std::vector<CORVAPLInlaySlice> Slices;
    // The base-plane finder.
    CORVAPLInlayTools Tools;
    // Base point and direction (unit, up) of the last base-plane search.
    float BasePoint[3] = {0, 0, 0};
    float BaseDirection[3] = {0, 0, 1};

private:
    void SetStatus(const std::string& text) const;
    void SetProgress(int permille) const;
    void Log(const std::string& text) const;
    // Base plane of the cloud into BasePoint and BaseDirection: 0 or -1.
    int FindBasePlane(CObjPtCloud& cloud);
};
