#pragma once
// The inlay detection on radial sections: the cloud is aligned so that the
// preparation's base point is the origin and its base direction +z, then cut
// by half-planes fanning out around the z axis. Each section becomes a
// profile ordered from its upper end; the profile's height and the angle
// between the surface and the cutting plane type the slice (1 high, 2 low,
// -1 grazing), the types are smoothed around the circle, and the sharp
// clockwise bends of every valid profile (seen from the slice's local +z)
// become corner candidates. The detection shows its slices in the inlay
// debug viewer; it tracks no line.
//
// Slice k of n looks along the direction 2 pi k / n about the axis: local x
// is the distance from the axis, local y the height above the base point,
// local z the distance from the section plane. All slice clouds stay in
// their slice frames.
//
// A stack object of one command; user-interface thread only.

#include <cstdint>
#include <functional>
#include <vector>

#include "core/CORVABase.h"
#include "prepline/detection/CORVAPLInlaySlice.h"
#include "prepline/detection/CORVAPLInlayTools.h"

class CObjPtCloud;
class CORVAObject;
class CORVAPt;

// A cyclic run of slices of one type: first and last slice, the number of
// slices from `From` to `To` (across slice n - 1 to slice 0 when it wraps).
struct TypeRun {
    int32_t From = 0;
    int32_t To = 0;
    int32_t Count = 0;
    int32_t Type = 0;
};

class CORVAPLDetectionInlay2 : public CORVABase {
public:
    CORVAPLDetectionInlay2();
    ~CORVAPLDetectionInlay2() override;
    CORVAPLDetectionInlay2(const CORVAPLDetectionInlay2&) = delete;
    CORVAPLDetectionInlay2& operator=(const CORVAPLDetectionInlay2&) = delete;

    // ---- the command (prepline/dialogs/CORVAPLDetectionInlay2_Command.cpp) -----

    // "Detect Prepline" on the objects in one undo step of that name; a
    // mesh is analysed as the cloud of its vertices. Mode 1 opens the debug
    // viewer of every run and adds nothing. Mode 0 analyses but finds no
    // line: each object is named in "Could not find prepline in object %s"
    // and stays as it was. Objects of other kinds are passed over.
    void DetectPrepLine(const std::vector<CORVAObject*>& objects, int mode);
    // The whole run on one cloud with n slices and the band half-width w:
    // mode 1 opens the viewer and gives -2; otherwise 0 with the line, cap
    // and jaw left empty; -1 when the base plane or a section is missing.
    int DetectInCloud(CObjPtCloud& cloud, int sliceCount, float bandWidth, CObjPtCloud& line, CObjPtCloud& cap,
                      CObjPtCloud& jaw, int mode);

    // ---- the run (CORVAPLDetectionInlay2.cpp) -----

    // The base plane of the cloud (radius 10 d), the aligned copy, its
    // slices and their analysis: 0, or -1 when a step fails.
    int AnalyzeCloud(CObjPtCloud& cloud, int sliceCount, float bandWidth, CObjPtCloud& aligned,
                     std::vector<CORVAPLInlaySlice>& slices);
    // The transform that moves the base point to the origin and turns the
    // base direction onto +z.
    void ComputeBaseAlignment(const float* basePoint, const float* baseDirection, float* rotation,
                              float* translation) const;
    // n slices (n made even) of n / 2 planes through the z axis with their
    // half sections in their frames; -1 ("Ready", progress 0) as soon as a
    // half has fewer than 3 points. The cloud's tags end 0.
    int SliceRadially(CObjPtCloud& aligned, int sliceCount, float bandWidth, std::vector<CORVAPLInlaySlice>& slices);
    // Profiles, types (smoothed around the circle), angles and candidates
    // of every slice. 0.
    int PreprocessAndAnalyzeSlices(CObjPtCloud& aligned, std::vector<CORVAPLInlaySlice>& slices);
    // Index and height of the first highest profile point; type 1 when it
    // lies at 1.25 or higher, else 2. A slice without a profile point is
    // typed -1. 0.
    int FindProfileTop(CORVAPLInlaySlice& slice);
    // Types the slice -1 when the surface normal at a profile point (up to
    // the top for a type-1 slice) lies within 30 degrees of the section
    // plane's normal. The aligned cloud needs its point grid. 0.
    int CheckSectionAngle(CORVAPLInlaySlice& slice, CObjPtCloud& aligned);
    // Runs of equal types around the circle: a low run between two high
    // runs becomes high; a high run before a low run that ends at a grazing
    // run becomes low, as does a high run after a low run that begins at
    // one. 0.
    int SmoothSliceTypes(std::vector<CORVAPLInlaySlice>& slices);

    // The frame of the half-plane on the positive side of the plane through
    // the z axis with normal (nx, ny, 0): rows (ny, -nx, 0), (0, 0, 1),
    // (-nx, -ny, 0); translation zero.
    static void SetRadialSliceFrame(const float* planeNormal, float* rotation, float* translation);
    // The section sampled at `distance` into the slice's profile. 0.
    int SampleSliceProfile(CORVAPLInlaySlice& slice, float distance);
    // The profile in curve order (maximum step 7.5, samples 5 times
    // `distance`), running down from its upper end. 0.
    int SortSliceProfile(CORVAPLInlaySlice& slice, float distance);
    // Reverses a profile of more than one point whose last point lies higher
    // than its first.
    static void OrientSliceProfile(CObjPtCloud& profile);
    // FindProfileTop, then the grazing check. 0.
    int ClassifySliceProfile(CORVAPLInlaySlice& slice, CObjPtCloud& aligned);
    // Highest and lowest local y over the bounding boxes of the sections
    // (both 0 without a section).
    static void GetSliceHeightRange(const std::vector<CORVAPLInlaySlice>& slices, float& top, float& bottom);
    // The runs of equal SliceType, the last one joined to the first when
    // their types agree.
    static void BuildTypeRuns(const std::vector<CORVAPLInlaySlice>& slices, std::vector<TypeRun>& runs);
    // "%d: From %d to %d (num %d) type %d" for every run.
    void LogTypeRuns(const std::vector<TypeRun>& runs) const;

    // ---- corner candidates (CORVAPLDetectionInlay2_Corners.cpp) -----

    // One angle per profile point, -1 at both ends. 0.
    int ComputeProfileAngles(CORVAPLInlaySlice& slice);
    // The angle in degrees at point a between the chords to the points 0.2
    // of arc length before and after it: below 180 for clockwise bends, 180
    // added for counter-clockwise ones, 360 on a straight stretch. Sets the
    // point's normal to the bisector of the chords.
    static float ProfileAngleAt(CObjPtCloud& profile, int a);
    // Corners of the runs of angles strictly between 10 and 175 degrees
    // (label 9), then their profile points (label 4). 0.
    int FindSliceCandidates(CORVAPLInlaySlice& slice);
    // For every maximal run of marks of at least `label`: its corner with
    // that label, and label / 2 for its profile points.
    void AddCornerCandidates(CORVAPLInlaySlice& slice, const std::vector<int32_t>& marks, int label);
    // The corner of the run first .. last: where the profile's tangent lines
    // before and after the run meet, laid onto the nearest section point
    // within 1.0, or the run's middle point.
    void ComputeRunCorner(CORVAPLInlaySlice& slice, int first, int last, CORVAPt& corner);
    // The last index after (before) `index` whose summed segment lengths
    // from it stay within `arc`: at least index + 1 (at most index - 1);
    // the last (first) index when the profile ends first.
    static int LastIndexWithinArcForward(const CObjPtCloud& profile, int index, float arc);
    static int LastIndexWithinArcBackward(const CObjPtCloud& profile, int index, float arc);

    // The step on every slice, in blocks on many threads for many slices
    // (the progress set for each slice of a block before it runs).
    void ForEachSlice(std::vector<CORVAPLInlaySlice>& slices, const std::function<void(CORVAPLInlaySlice&)>& step);

    // Labels of the candidates.
    static constexpr int LabelCorner = 9;
    static constexpr int LabelRunPoint = 4;

    // Slices of the command.
    int32_t SliceCount = 200;
    // Band half-width of the sections, times the cloud's average point distance.
    float BandFactor = 2.0f;
    // Sampling radius of the profiles, times the cloud's average point distance.
    float SamplingFactor = 1.5f;
    // The base-plane finder.
    CORVAPLInlayTools Tools;
};
