#pragma once
// The stump preparation-line detection: the stump is moved into an axis
// frame whose z axis is its vertical axis, cut by half-planes through that
// axis into radial slices (CORVAPLSlice), and each slice's section becomes an
// ordered profile whose sharp bends, outermost points, gaps and section ends
// give labelled candidates for the line.
//
// The axis frame maps a world point p to R p + t (R row-major 3 x 3). Radial
// slice i looks along the direction at angle 2 pi i / n about the axis.
//
// The tracking (CORVAPLTracking, then CORVAPLTracking2 for the partial
// tracking) chooses one candidate per slice; the chosen points, smoothed
// around the ring and moved back into world coordinates, are the line. The
// curve tool calls DetectPrepLineCurve and, on Accept, ClipMeshAtPrepLine.
//
// A stack object of one command or a member of one tool; user-interface
// thread only.

#include <cstdint>
#include <vector>

#include "core/CORVABase.h"
#include "prepline/detection/CORVAPLSlice.h"

class CObjPtCloud;
class CObjTriMesh;
class CORVAObject;

class CORVAPLDetection : public CORVABase {
public:
    CORVAPLDetection();
    ~CORVAPLDetection() override;
    CORVAPLDetection(const CORVAPLDetection&) = delete;
    CORVAPLDetection& operator=(const CORVAPLDetection&) = delete;

    // ---- the command (prepline/dialogs/CORVAPLDetection_Command.cpp) -----

    // "Detect Prepline" on the objects in one undo step "Detect Prepline".
    // Mode 0: every stump cloud or mesh found is split; "Jaw", "Cap" (red)
    // and "Prepline" (yellow, closed polyline with spheres) are added with the
    // object as kept source, then the object leaves into the undo step; an
    // object without a line shows "Could not find prepline in object %s".
    // Mode 1 opens the debug view of each run, mode 2 the undercut display;
    // neither adds an object.
    void DetectPrepLine(const std::vector<CORVAObject*>& objects, int mode);
    // One object in its axis frame: mode 0 gives the line, cap and jaw in
    // world coordinates (0, or -1); modes 1 and 2 open their view and give -1.
    int DetectInCloud(CObjPtCloud& cloud, int slices, float bandWidth, CObjPtCloud& line, CObjPtCloud& cap,
                      CObjPtCloud& jaw, int mode);
    int DetectInMesh(CObjTriMesh& mesh, int slices, CObjPtCloud& line, CObjTriMesh& cap, CObjTriMesh& jaw, int mode);

    // ---- curve runs (CORVAPLDetection_Run.cpp) -----

    // The preparation line of the stump mesh over `slices` radial slices,
    // appended to `line` in world coordinates (one point per slice): 0, or
    // -1 when none was found. The frame, height window and analysed slices
    // stay in the detector for CollectCandidatePoints and
    // RetrackWithAlternative.
    int DetectPrepLineCurve(CObjTriMesh* mesh, int slices, CObjPtCloud& line);
    // The same for a stump cloud with the section band `bandWidth`.
    int DetectPrepLineCurveInCloud(CObjPtCloud& cloud, int slices, float bandWidth, CObjPtCloud& line);
    // Splits the mesh along the closed line (made counter-clockwise) into
    // the cap (inside) and the jaw; `projected` receives the line as it runs
    // on the mesh. The cap's short edges are collapsed, its border kept.
    // 0, or -1 (progress 0) on failure.
    int ClipMeshAtPrepLine(CObjTriMesh* mesh, CObjPtCloud& line, CObjTriMesh& cap, CObjTriMesh& jaw,
                           CObjPtCloud& projected);
    // The stump's axis from circles fitted to horizontal sections at the
    // line's top and half way up to the object's top: the first centre, the
    // direction (at most 15 degrees from +z), its tilt in degrees and its two
    // angles. -1 for another kind of object or a failed fit.
    int FindAxis(CORVAObject& object, const CObjPtCloud& line, float* point, float* direction, float& tilt,
                 float& angle1, float& angle2);
    int FindAxisOfCloud(CObjPtCloud& cloud, const CObjPtCloud& line, float* point, float* direction, float& tilt,
                        float& angle1, float& angle2);
    int FindAxisOfMesh(CObjTriMesh& mesh, const CObjPtCloud& line, float* point, float* direction, float& tilt,
                       float& angle1, float& angle2);
    // The corner candidates (labels 5 to 9 and 13) of the last curve run in
    // world coordinates, tags = candidate + 65536 · slice.
    void CollectCandidatePoints(CObjPtCloud& out);
    // Makes candidate k the only candidate (label 13) of saved slice s, for
    // good, and tracks again through it; the line in world coordinates.
    // -1 for indices out of range or when no line is found.
    int RetrackWithAlternative(int sliceIndex, int candidateIndex, CObjPtCloud& line);
    // The source's geometry into the target, which keeps its largest part;
    // the other parts merged into the source. -1 without source triangles.
    int SplitOffLargestPart(CObjTriMesh& target, CObjTriMesh& source);

    // Steps of the runs.
    int AnalyzeAndTrackCloud(CObjPtCloud& work, std::vector<CORVAPLSlice>& slices, float top, float bottom,
                             CObjPtCloud& line);
    int AnalyzeAndTrackMesh(CObjTriMesh& work, std::vector<CORVAPLSlice>& slices, float top, float bottom,
                            CObjPtCloud& line);
    // One tracking (partial: the two-pass tracker; black: gap candidates
    // only; borderStarts: starts at border candidates; forcedSlice >= 0: one
    // run per direction from it) and, on success, the line appended.
    int TrackPrepLine(std::vector<CORVAPLSlice>& slices, CObjPtCloud& line, float top, float bottom, bool partial,
                      bool black, bool borderStarts, int forcedSlice);
    // The smoothed tracked points in the axis frame appended to the line.
    int AssemblePrepLine(std::vector<CORVAPLSlice>& slices, CObjPtCloud& line);
    // Tracked normals point towards the axis, at most 40 degrees downwards.
    static void LimitTrackedNormals(std::vector<CORVAPLSlice>& slices);
    // Median over 3, then mean over 5 (moves of at most the smoothing step)
    // around the ring of tracked points; keepRadius keeps the tracked x.
    void SmoothTrackedPoints(std::vector<CORVAPLSlice>& slices, bool keepRadius);
    void SaveSlices(const std::vector<CORVAPLSlice>& slices);
    void RestoreSlices(std::vector<CORVAPLSlice>& slices) const;
    void ClearSlices();

    // The first five members below.
    void SetParameters(int sliceCount, float widthFactor, float sampleFactor, float smoothingStep, bool keepRadius);
    // The height window and axis frame of a curve run.
    void SetFrameAndHeightWindow(float top, float bottom, const float* rotation, const float* translation);

    // ---- radial slicing (CORVAPLDetection_Slicing.cpp) -----

    // True when the document lists a one-point cloud with the object's name
    // and the status text "Partial"; its point becomes the partial point.
    // Sets the partial flag either way.
    bool FindPartialPoint(const CORVAObject& object);
    // The axis frame of a cloud: in partial mode R = identity and t = minus
    // the partial point; otherwise t = minus the centre of the circle fitted
    // in XY to the section points within `bandWidth` of the horizontal plane
    // at 3/4 of the bounding box's height (through its XY centre). -1 when
    // the fit fails (fewer than 3 section points, all on a line).
    int ComputeCloudAxisFrame(const CObjPtCloud& cloud, float bandWidth, float* rotation, float* translation);
    // The same with the mesh's section curve through that plane, no band.
    int ComputeMeshAxisFrame(CObjTriMesh& mesh, float* rotation, float* translation);
    // The points moved into the axis frame that lie less than 10 from its z
    // axis, into `out` (replaced), with their bounding box.
    void TransformCloudNearAxis(CObjPtCloud& cloud, CObjPtCloud& out, const float* rotation, const float* translation);
    // A moved copy of the mesh without the triangles that have no corner
    // less than 10 from the z axis, into `out` (replaced). The copy's vertex
    // tags are scratch.
    void TransformMeshNearAxis(CObjTriMesh& mesh, CObjTriMesh& out, const float* rotation, const float* translation);
    // The slice frame of the half-plane on the positive side of the plane
    // through the z axis with normal (nx, ny, 0): rows (ny, -nx, 0),
    // (0, 0, 1), (-nx, -ny, 0); translation zero.
    static void SetRadialSliceFrame(const float* planeNormal, float* rotation, float* translation);
    // Cuts the cloud (in the axis frame) by n / 2 planes through the z axis
    // (n made even) into n slices: a band of half-width `bandWidth` about
    // each plane gives the section points, split by side. The cloud's point
    // tags end 0. -1 (progress 0, "Ready") as soon as one half has fewer
    // than 3 points; the slices made so far keep their clouds.
    int SliceCloudRadially(CObjPtCloud& cloud, int sliceCount, float bandWidth, std::vector<CORVAPLSlice>& slices);
    // The same for a mesh on its joined plane sections (points in curve
    // order, tag 1 at the ends of every section piece, -1 elsewhere). The
    // mesh's vertex tags end 0.
    int SliceMeshRadially(CObjTriMesh& mesh, int sliceCount, std::vector<CORVAPLSlice>& slices);
    // Splits a section curve by the side of the slice direction (the points
    // with x ny - y nx < 0 to minus), each half in curve order.
    void SplitSectionByDirection(const CObjPtCloud& section, const float* planeNormal, CObjPtCloud& minus,
                                 CObjPtCloud& plus);
    // Appends the points of the ascending index list to out: in list order
    // when the indices are consecutive, else (the half wraps around the start
    // of a closed section) backwards from the wrap, so that both halves start
    // at the same crossing of the axis. Fewer than 3 indices append nothing.
    void AppendHalfSection(const CObjPtCloud& section, const std::vector<int>& indices, CObjPtCloud& out);
    // Over the section clouds' bounding boxes (y the height): top = highest
    // y - 1.0, bottom = lowest y + 0.3.
    void GetHeightWindow(std::vector<CORVAPLSlice>& slices, float& top, float& bottom) const;

    // ---- slice analysis (CORVAPLDetection_Analysis.cpp) -----

    // Profiles, angles and candidates of every slice of a cloud (profiles by
    // space sampling and sorting) or a mesh (profiles by thinning the curve
    // section, and border candidates). 0, or -1 when a step fails.
    int AnalyzeCloudSlices(CObjPtCloud& work, std::vector<CORVAPLSlice>& slices, float top, float bottom);
    int AnalyzeMeshSlices(CObjTriMesh& work, std::vector<CORVAPLSlice>& slices, float top, float bottom);
    // The profile of a cloud slice: its section sampled at `distance` ...
    int SampleSliceProfile(CORVAPLSlice& slice, float distance);
    // ... and put in curve order (steps of at most 7.5, samples of 5 times
    // `distance`).
    int SortSliceProfile(CORVAPLSlice& slice, float distance);
    // The profile of a mesh slice: its curve thinned to runs within the
    // squared distance `distance`.
    int ThinSliceProfile(CORVAPLSlice& slice, float distance);
    // Makes the profile run from the top downwards (partial mode: from the
    // end nearer to the partial point).
    int OrientSliceProfile(CORVAPLSlice& slice);
    // Bend angle and outermost flag of every inner profile point with
    // bottom <= y <= top; -1 and 0 elsewhere.
    int ComputeProfileAngles(CORVAPLSlice& slice, float top, float bottom);
    // Bend marks (angles strictly between 10 and 175, 170, 160), corner
    // candidates of their runs and the labelled profile points.
    int FindSliceCandidates(CORVAPLSlice& slice);
    // A candidate (label -5) before every gap of more than 1 in the profile.
    int AddGapCandidates(CORVAPLSlice& slice);
    // A candidate (label 5) at every odd-numbered section-piece end of the
    // profile, listed in BorderCandidates.
    int AddBorderCandidates(CORVAPLSlice& slice);
    // The angle at profile point `index` between the neighbours 0.4 of arc
    // length away, 0 to 360 degrees; sets the point's normal and
    // `outermost` (no nearer neighbour lies farther out in x).
    float ProfileAngleAt(CObjPtCloud& profile, int index, int& outermost);
    // Corner candidates of the maximal runs of marks of at least `level`.
    void AddCornerCandidates(CORVAPLSlice& slice, const std::vector<int>& marks, int level);
    // The corner of the run first .. last of the profile.
    void ComputeRunCorner(CORVAPLSlice& slice, int first, int last, CORVAPt& point);
    // The lowest section point within 0.25 of `point` that is not higher than
    // it; null when there is none.
    const CORVAPt* LowestSectionPointNear(CORVAPLSlice& slice, const CORVAPt& point);
    // The last index whose arc length from `index` is at most `arc`, at least
    // index + 1 (forward) or at most index - 1 (backward); the last or first
    // point when the profile ends first.
    static int LastIndexWithinArcForward(const CObjPtCloud& profile, int index, float arc);
    static int LastIndexWithinArcBackward(const CObjPtCloud& profile, int index, float arc);

    // Candidate labels.
    static constexpr int LabelGap = -5;
    static constexpr int LabelForced = 13;

    // Number of slices of the command (made even by the slicing).
    int m_nSliceCount = 80;
    // Section band of the command: the object's average point distance times
    // this; also the band factor of the axis search.
    float m_fWidthFactor = 1.5f;
    // Radius of the profile sampling of cloud slices, times the average point distance.
    float m_fSampleFactor = 1.0f;
    // Largest move per point of the second smoothing pass.
    float m_fSmoothingStep = 0.05f;
    // The smoothed line keeps each slice's tracked radial coordinate.
    bool m_bKeepRadius = false;
    // Height window and axis frame of the last curve run.
    float m_fTopLimit = 0.0f;
    float m_fBottomLimit = 0.0f;
    std::vector<CORVAPLSlice> m_vSavedSlices;
    float m_fFrameRotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float m_fFrameTranslation[3] = {0, 0, 0};
    // Black tracking (command 33244): first a tracking over the gap
    // candidates only, and the partial tracking after a failed plain one.
    uint8_t m_bPartial = 0;
    // Steps between neighbouring slices measured in the slice plane.
    bool m_bPlanarDistance = true;
    // Set by every run: a partial point was found, and where (world).
    bool m_bPartialFound = false;
    float m_fPartialPoint[3] = {0, 0, 0};

private:
    void Log(const char* text) const;
};
