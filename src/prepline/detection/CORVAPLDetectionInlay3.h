#pragma once
// The preparation line of an inlay cavity, found along the border of the
// cavity's base: the base (FindBaseOfCloud) gives a closed base curve, a base
// point and an upward direction; the object and the curve are moved into the
// base frame (base point at the origin, base direction +z). At n stations
// equally spaced along the base curve the surface is cut by the vertical
// plane across the curve, and the part of the section on one side of the
// curve (within a margin) is moved into a frame of its own. Every section
// becomes an ordered profile typed by its height (1 raised, 2 flat, -1 a
// grazing cut); the convex bends of valid profiles are candidates, and the
// slices are grouped into cyclic runs of one type. Horizontal contours every
// 0.2 between the lowest and the highest candidate add candidates of their
// own; the sectional inlay tracker joins the candidates into a closed line,
// which is smoothed, laid back onto the surface and moved into the object's
// frame.
//
// Slice frame of station p with horizontal unit tangent h of the base curve:
// rows x = (h.y, -h.x, 0), y = (0, 0, 1), z = -h, translation -(R p); local
// = R q + t. Local x grows on the kept side, local y is the height above the
// station. Level slices have no frame: their clouds are in the base frame,
// their rotation and translation zero, their type 0.
//
// Labels of profile and contour points and of candidates: 9 the smallest-
// angle point of a run of a raised profile, or the corner of the run nearest
// the end of a flat profile; 8 the corner of any further run of a flat
// profile; 7 the smallest-angle point of a contour run; 3, 2 and 1 the run
// points of these; 0 no run.
//
// Lengths in millimetres; d is the aligned cloud's average point distance, e
// the aligned mesh's mean edge length. Single precision; of equal values the
// first wins. Stage operations return 0, or -1 on failure; a pipeline stops
// at the first failure. A stack object of one command, or a member of the
// curve tool or the correction tool for its lifetime; user-interface thread
// only. The command operation and the debug view live in prepline/dialogs.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/CCalcFitPlane.h"
#include "core/CORVABase.h"
#include "objects/CObjPtCloud.h"
#include "prepline/detection/CORVAPLInlaySlice.h"
#include "prepline/detection/LinkedTypeRun.h"

class CObjTriMesh;
class CORVACloudGrid;
class CORVAObject;
class CORVAPt;

class CORVAPLDetectionInlay3 : public CORVABase {
public:
    // Slice types of the curve slices.
    static constexpr int SliceRaised = 1;
    static constexpr int SliceFlat = 2;
    static constexpr int SliceInvalid = -1;
    // Labels (see above).
    static constexpr int LabelNone = 0;
    static constexpr int LabelContourRun = 1;
    static constexpr int LabelFurtherRun = 2;
    static constexpr int LabelRun = 3;
    static constexpr int LabelContourCandidate = 7;
    static constexpr int LabelFurtherCorner = 8;
    static constexpr int LabelCandidate = 9;

    // Fixed parameters of the pipelines.
    static constexpr float SectionRadius = 5.0f;   // neighbourhood of a curve section
    static constexpr float StationSectionRadius = 3.0f;
    static constexpr float SideMargin = 1.0f;
    static constexpr float GridFactor = 3.0f;   // x d, x e
    static constexpr float TopLimit = 0.2f;     // raised from TopHeight >= 0.2
    static constexpr float LevelSpacing = 0.2f;

    CORVAPLDetectionInlay3();
    ~CORVAPLDetectionInlay3() override;
    CORVAPLDetectionInlay3(const CORVAPLDetectionInlay3&) = delete;
    CORVAPLDetectionInlay3& operator=(const CORVAPLDetectionInlay3&) = delete;

    // ---- commands and pipelines ---------------------------------------------

    // "Detect Prepline" on every selected object in one undo step: a cloud or
    // a mesh gives "Jaw", "Cap" and "Prepline" beside it and leaves into the
    // undo step; a failure names the object in "Could not find prepline in
    // object %s". Mode 1 opens the debug viewer of every run and adds nothing.
    void DetectPrepLine(const std::vector<CORVAObject*>& selection, int mode);
    // The whole pipeline on one cloud: 0 with the line in the cloud's frame,
    // -1, or -2 in mode 1 (the viewer opened).
    int DetectInCloud(CObjPtCloud& cloud, int sliceCount, float bandWidth, CObjPtCloud& line, CObjPtCloud& cap,
                      CObjPtCloud& jaw, int mode);
    // The whole pipeline on one mesh with the clipping into cap and jaw.
    int DetectInMesh(CObjTriMesh& mesh, int sliceCount, CObjPtCloud& line, CObjTriMesh& cap, CObjTriMesh& jaw,
                     int mode);
    // The line of a cloud into `curve`, in the cloud's frame: 0 or -1.
    int DetectPrepLineCurveInCloud(CObjPtCloud& cloud, int slices, float bandWidth, CObjPtCloud& curve);
    // The line of a mesh into `curve`, in the mesh's frame: 0 or -1.
    int DetectPrepLineCurve(CObjTriMesh* mesh, int slices, CObjPtCloud& curve);
    // Axis of a cloud's preparation, tilted at most 15 degrees from +z; the
    // tilt and the direction's angles in degrees. -1 (outputs unchanged) for
    // an object that is not a cloud or without a base.
    int FindAxis(CORVAObject* object, float* point, float* direction, float& tilt, float& angleX, float& angleY);
    // The same on a cloud without the kind test.
    int FindAxisOfCloud(CObjPtCloud& cloud, float* point, float* direction, float& tilt, float& angleX, float& angleY);
    // Rotation (rows) and translation moving the base point to the origin and
    // the base direction onto +z.
    void ComputeBaseAlignment(const float* basePoint, const float* baseDirection, float* rotation, float* translation);
    // Deep copies of the slices into SliceList, each typed 1.
    void StoreSlices(const std::vector<CORVAPLInlaySlice>& slices);
    // The first cloud of the document that is not `cloud`, into both outputs.
    int FindOtherCloud(CObjPtCloud* cloud, CObjPtCloud*& first, CObjPtCloud*& second);

    // ---- curve-aligned sections ----------------------------------------------

    // n sections of the aligned cloud across the base curve (closed in place
    // by a copy of its first point), each in its slice frame. -1 ("Ready",
    // progress 0) at the first kept section of fewer than 3 points; the
    // slices filled before stay. The cloud's tags end 0.
    int SliceCloudAlongCurve(CObjPtCloud& cloud, CObjPtCloud& baseCurve, int sliceCount, float bandWidth,
                             std::vector<CORVAPLInlaySlice>& slices);
    // The same on the aligned mesh.
    int SliceMeshAlongCurve(CObjTriMesh& mesh, CObjPtCloud& baseCurve, int sliceCount,
                            std::vector<CORVAPLInlaySlice>& slices);
    // n stations at arc lengths k L / n of the closed base curve with the
    // negated normal of the nearer segment end, and the smoothed unit
    // tangents stored as positions (normal (0, 0, 1)).
    void ResampleGuideCurve(CObjPtCloud& baseCurve, int sliceCount, CObjPtCloud& stations, CObjPtCloud& tangents);
    // Appends the section points whose signed distance from the vertical plane
    // through p along h (normal h x (0, 0, 1)) is at least -margin.
    void KeepSectionSide(const CObjPtCloud& section, CObjPtCloud& output, const float* point, const float* tangent,
                         float margin);
    // The same with the plane normal (up x tangent) normalised.
    void KeepSectionSideOfNormal(const CObjPtCloud& section, CObjPtCloud& output, const float* point,
                                 const float* tangent, const float* up, float margin);
    // Rows up x (-t), up, -t; translation -(R p).
    static void SetSliceFrame(const float* point, const float* tangent, const float* up, float* rotation,
                              float* translation);
    // Sections of the object of the last slicing at the points of the open
    // curve (as many slices as curve points), in the object's frame with the
    // frames beside them, profiles ordered from the station. -1 before any
    // slicing or when a section fails.
    int SliceAlongOpenCurve(CObjPtCloud& openCurve, std::vector<CORVAPLInlaySlice>& slices);
    // Stations of the open curve at equal arc length (as many as its points,
    // the end included) and their smoothed unit directions. 0.
    int ResampleOpenGuideCurve(CObjPtCloud& openCurve, CObjPtCloud& stations, CObjPtCloud& directions);
    int SliceCloudAlongStations(CObjPtCloud& cloud, CObjPtCloud& stations, CObjPtCloud& directions, float bandWidth,
                                std::vector<CORVAPLInlaySlice>& slices);
    int SliceMeshAlongStations(CObjTriMesh& mesh, CObjPtCloud& stations, CObjPtCloud& directions,
                               std::vector<CORVAPLInlaySlice>& slices);
    int PrepareCloudStationSlices(CObjPtCloud& cloud, CObjPtCloud& stations, std::vector<CORVAPLInlaySlice>& slices);
    int PrepareMeshStationSlices(CObjTriMesh& mesh, CObjPtCloud& stations, std::vector<CORVAPLInlaySlice>& slices);
    // Profiles of the sliced stations: the object's own step for each section,
    // then each profile turned to start at its station. 0.
    int PrepareStationSlices(CObjPtCloud& stations, std::vector<CORVAPLInlaySlice>& slices,
                             const std::function<void(CORVAPLInlaySlice&)>& prepareProfile);
    // Reverses the profile when its last point is nearer to the reference.
    void OrientProfileToPoint(CObjPtCloud& profile, const CORVAPt& reference);

    // ---- profile analysis ------------------------------------------------------

    // Profile, top, type, angles and candidates (in the base frame) of every
    // curve slice, then the type runs with the invalid runs bridged. 0.
    int AnalyzeCloudSlices(CObjPtCloud& cloud, std::vector<CORVAPLInlaySlice>& slices,
                           std::vector<LinkedTypeRun>& runs);
    int AnalyzeMeshSlices(CObjTriMesh& mesh, std::vector<CORVAPLInlaySlice>& slices, std::vector<LinkedTypeRun>& runs);
    // The section space-sampled (mean) with the radius SamplingFactor x d.
    int SampleSliceProfile(CORVAPLInlaySlice& slice, float distance);
    // The ordered mesh section thinned (mean) with the squared distance e / 30.
    int ThinSliceProfile(CORVAPLInlaySlice& slice, float edgeLength);
    // The profile ordered with the sampling radius 5 d and the step 7.5 d.
    int SortSliceProfile(CORVAPLInlaySlice& slice, float distance);
    // Reverses the profile when its last point is nearer to the slice origin.
    void OrientSliceProfile(CObjPtCloud& profile);
    // TopHeight and TopIndex from the highest profile point with local x >= 0;
    // type 1 at TopHeight >= 0.2, else 2.
    int FindProfileTop(CORVAPLInlaySlice& slice);
    // Type -1 when the surface normal at a profile point with local x >= 0
    // lies within 50 degrees of the station tangent (|h . n| > cos 50).
    int CheckSectionAngle(CORVAPLInlaySlice& slice, CObjPtCloud& cloud);
    int CheckSectionAngleOnMesh(CORVAPLInlaySlice& slice, CObjTriMesh& mesh);
    int ClassifySliceProfile(CORVAPLInlaySlice& slice, CObjPtCloud& cloud);
    int ClassifyMeshSliceProfile(CORVAPLInlaySlice& slice, CObjTriMesh& mesh);
    // ProfileValues: the bend angle in degrees at every inner profile point,
    // -1 at the ends.
    int ComputeProfileAngles(CORVAPLInlaySlice& slice);
    // Angle over arms of 0.2 (raised) or 0.3 (flat) of arc length, 180 when
    // an arm's slope is out of its limits; sets the point's normal.
    float RaisedProfileAngleAt(CObjPtCloud& profile, int index);
    float FlatProfileAngleAt(CObjPtCloud& profile, int index);
    static int LastIndexWithinArcForward(const CObjPtCloud& profile, int index, float arc);
    static int LastIndexWithinArcBackward(const CObjPtCloud& profile, int index, float arc);
    // The candidates of the slice's type; -1 for another type.
    int FindSliceCandidates(CORVAPLInlaySlice& slice);
    // Runs in (10, 177) scanned from the start up to the first point outside
    // the band at or after TopIndex.
    int FindRaisedProfileCandidates(CORVAPLInlaySlice& slice);
    // Runs in (10, 175) scanned from the end.
    int FindFlatProfileCandidates(CORVAPLInlaySlice& slice);
    void AddRunMinimum(CORVAPLInlaySlice& slice, int start, int end, int& counter);
    void ComputeRunCorner(CORVAPLInlaySlice& slice, int start, int end, int& counter);
    // Angle at point j between the directions to points i and k, in radians.
    float AngleAtProfilePoint(CORVAPLInlaySlice& slice, int i, int j, int k);
    // dx <= 0 becomes 0.0001 in the vector; -1 when dy / dx is below (above)
    // the limit, else 0.
    static int IsSlopeBelow(float* vector, float limit);
    static int IsSlopeAbove(float* vector, float limit);

    // ---- level contours ----------------------------------------------------------

    // One horizontal section of the aligned object and its level number.
    struct LevelSection {
        std::unique_ptr<CObjPtCloud> Cloud;
        int32_t Level = 0;
    };

    // Lowest and highest z of the curve slices' candidates; -1 (outputs
    // untouched) when there is none.
    int GetCandidateHeightRange(const std::vector<CORVAPLInlaySlice>& slices, float& lowest, float& highest);
    int AddLevelSlicesCloud(CObjPtCloud& cloud, std::vector<CORVAPLInlaySlice>& levelSlices, float bandWidth,
                            float lowest, float highest);
    int AddLevelSlicesMesh(CObjTriMesh& mesh, std::vector<CORVAPLInlaySlice>& levelSlices, float lowest, float highest);
    // Sections at lowest + 0.2 i for i = 0 ... trunc((highest - lowest) / 0.2).
    int CutCloudLevels(CObjPtCloud& cloud, std::vector<LevelSection>& sections, float bandWidth, float lowest,
                       float highest);
    int CutMeshLevels(CObjTriMesh& mesh, std::vector<LevelSection>& sections, float lowest, float highest);
    int AnalyzeCloudLevels(CObjPtCloud& cloud, std::vector<LevelSection>& sections,
                           std::vector<CORVAPLInlaySlice>& levelSlices);
    int AnalyzeMeshLevels(CObjTriMesh& mesh, std::vector<LevelSection>& sections,
                          std::vector<CORVAPLInlaySlice>& levelSlices);
    int ComputeContourAngles(CORVAPLInlaySlice& part, CObjPtCloud& cloud);
    int ComputeContourAnglesOnMesh(CORVAPLInlaySlice& part, CObjTriMesh& mesh);
    float ContourAngleAt(CObjPtCloud& contour, int index);
    int FindContourCandidates(CORVAPLInlaySlice& part);
    void AddContourRunMinimum(CORVAPLInlaySlice& part, int start, int end);
    // Reverses a contour that turns counter-clockwise seen from +z.
    void OrientContourClockwise(CObjPtCloud& contour);
    // A contour part turned clockwise, its angles by the object's own step,
    // its candidates; its search grids dropped.
    void AnalyzeContourPart(CORVAPLInlaySlice& part, const std::function<void(CORVAPLInlaySlice&)>& computeAngles);
    // Joins consecutive parts of equal level (partLevels, one per part) into
    // one level slice each.
    void MergeLevelParts(std::vector<CORVAPLInlaySlice>& parts, const std::vector<int32_t>& partLevels,
                         std::vector<CORVAPLInlaySlice>& levelSlices);
    static int LastIndexWithinArcForwardClosed(const CObjPtCloud& contour, int index, float arc);
    static int LastIndexWithinArcBackwardClosed(const CObjPtCloud& contour, int index, float arc);
    // XY direction from a to b (unit when not zero); its length.
    static float PlanarDirection(const float* a, const float* b, float* direction);

    // ---- tracking and smoothing ------------------------------------------------------

    // The sectional inlay tracker, then the smoothing onto the surface into
    // `line` (base frame). -1 when no line was tracked.
    int TrackPrepLineInCloud(CObjPtCloud& cloud, std::vector<CORVAPLInlaySlice>& slices,
                             std::vector<CORVAPLInlaySlice>& levelSlices, std::vector<LinkedTypeRun>& runs,
                             CObjPtCloud& line, int mode);
    int TrackPrepLineOnMesh(CObjTriMesh& mesh, std::vector<CORVAPLInlaySlice>& slices,
                            std::vector<CORVAPLInlaySlice>& levelSlices, std::vector<LinkedTypeRun>& runs,
                            CObjPtCloud& line, int mode);
    // The tracking shared by both: the object's smoothing takes the tracked
    // line into `line`.
    int TrackAndSmoothPrepLine(std::vector<CORVAPLInlaySlice>& slices, std::vector<CORVAPLInlaySlice>& levelSlices,
                               std::vector<LinkedTypeRun>& runs, CObjPtCloud& line, int mode,
                               const std::function<void(CObjPtCloud& tracked, CObjPtCloud& line)>& smooth);
    void SmoothPrepLineOnCloud(CObjPtCloud& cloud, CObjPtCloud& tracked, CObjPtCloud& line);
    void SmoothPrepLineOnMesh(CObjTriMesh& mesh, CObjPtCloud& tracked, CObjPtCloud& line);
    int SmoothCloudResult(CObjPtCloud& cloud, CObjPtCloud& tracked, CObjPtCloud& line);
    int SmoothMeshResult(CObjTriMesh& mesh, CObjPtCloud& tracked, CObjPtCloud& line);

    // ---- type runs -----------------------------------------------------------------------

    // Maximal cyclic runs of equal SliceType with their valid neighbours.
    void BuildTypeRuns(const std::vector<CORVAPLInlaySlice>& slices, std::vector<LinkedTypeRun>& runs);
    // Invalid runs between two runs of one type analysed again as that type,
    // then the runs built again.
    void BridgeInvalidRuns(std::vector<CORVAPLInlaySlice>& slices, std::vector<LinkedTypeRun>& runs);
    // "%d: From %d to %d (num %d) type %d, pre: %d, post: %d\n" per run.
    void LogTypeRuns(const std::vector<LinkedTypeRun>& runs);

    // ---- data ------------------------------------------------------------------------------

    int32_t SliceCount = 200;
    float BandFactor = 2.0f;       // band width of cloud sections, x d
    float SamplingFactor = 1.5f;   // space-sampling radius of cloud sections, x d
    // The object the last curve slicing cut (not owned); null before.
    CORVAObject* CurrentObject = nullptr;
    // The mesh's vertices during a mesh run (in the base frame afterwards).
    CObjPtCloud WorkCloud;
    // Band width of the last cloud slicing; 0 before.
    float BandWidth = 0.0f;
    // The slices kept by StoreSlices.
    std::vector<CORVAPLInlaySlice> SliceList;

    // A normal estimate of CObjPtCloud::EstimateNormalAtPosition on a cloud's
    // grid with lists of its own, so that one per thread can search one cloud.
    struct NormalEstimate {
        static constexpr size_t MinNeighbours = 5;
        std::vector<CORVAPt*> near;
        CCalcFitPlane fit;
        int At(const CORVACloudGrid& grid, const float* position, float radius, float* normal);
    };

private:
    // The grazing check of a slice's profile with normals estimated in the
    // grid with the radius.
    void CheckGrazing(CORVAPLInlaySlice& slice, const CORVACloudGrid& grid, float radius,
                      NormalEstimate& estimate) const;
    // WorkCloud (filled from the mesh's vertices when empty) with its grid.
    const CORVACloudGrid* PrepareWorkCloud(CObjTriMesh& mesh);
    // The analysis of every slice after the object's own profile step: the
    // profile turned, its top, the grazing check, the typed analysis; then
    // the type runs with the invalid runs bridged.
    void AnalyzeSliceProfiles(std::vector<CORVAPLInlaySlice>& slices, std::vector<LinkedTypeRun>& runs,
                              const CORVACloudGrid* grid, float radius,
                              const std::function<void(CORVAPLInlaySlice&)>& makeProfile);
    void SetStatus(const std::string& text) const;
    void SetProgress(int permille) const;
    void Log(const std::string& text) const;
};
