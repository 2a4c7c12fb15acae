#pragma once
// The sectional inlay tracker of the curve-aligned inlay detection. It
// tracks the line in pieces: one part per plane run of section slices (or
// one closed ring when the whole ring is one plane run), the best ridge
// parts of every ridge run, and at both ends of a ridge part an upward part
// through the level slices. The parts are then assembled: U-shaped
// compounds (down one wall, along the ridge, up the other), linked to the
// plane parts of the neighbouring runs and joined where their ends come
// close; the longest remaining part of at least 100 points is the line.
//
// The engine is a layered graph over consecutive slices whose states are
// pairs of consecutive points, in two variants: planar on the section
// slices (a candidate scored by its in-plane distance from the position
// predicted from the last two points, candidates held in their slices'
// frames) and spatial on the level slices (a step scored by its length and
// bend, in model coordinates). A slice without a usable candidate is
// bridged by an interpolated point, up to MaxBridges slices ahead and in a
// row, never looking outside the tracking's range of slices.
//
// Tags during a tracking: a candidate's tag holds its node index in its
// level (-1: none yet); a bridge point's tag -1, -2, ... counts the bridge
// points in a row that end with it; start nodes leave their point's tag.
// While the parts are assembled every part point's tag is its part's kind.
//
// Part kinds: 1 plane part (also a joined line), 2 ridge part, 3 the lowest
// ridge part at the start or the end of a ridge run, 4 upward part, 5 and 6
// compounds of parts of kind 2 and 3, 7 consumed, 8 the closed ring and the
// chosen line. Part `pt`: 0 spans its run, 1 ends before the run's end, 2
// starts after its start; `seg` is the run's index.
//
// A stack object of one TrackPrepLine call; single precision, of equal
// values the first met wins.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/CORVABase.h"
#include "core/CSharedData.h"
#include "prepline/detection/CORVAPLInlaySlice.h"
#include "prepline/detection/CPLInlayTrackerBase.h"
#include "prepline/detection/LinkedTypeRun.h"
#include "prepline/detection/PLTrackRecords.h"

class CObjPtCloud;
class CORVAPLDetectionInlay3;

class CORVAPLTrackingInlay2 : public CPLInlayTrackerBase {
public:
    CORVAPLTrackingInlay2();
    ~CORVAPLTrackingInlay2() override;
    CORVAPLTrackingInlay2(const CORVAPLTrackingInlay2&) = delete;
    CORVAPLTrackingInlay2& operator=(const CORVAPLTrackingInlay2&) = delete;

    // The line through the section slices, their runs and the upward (level)
    // slices into the empty `output`, in model coordinates: 0, or -1 when no
    // line was found. Candidates come and go back in model coordinates and
    // in their slices' own order. With `publish` 1 a copy of every part goes
    // to the application's shared curve records.
    int TrackPrepLine(CORVAPLDetectionInlay3& detection, std::vector<CORVAPLInlaySlice>& sectionSlices,
                      std::vector<CORVAPLInlaySlice>& upwardSlices, std::vector<LinkedTypeRun>& runs,
                      CObjPtCloud& output, int publish);

    // ---- parameter sets ---------------------------------------------------
    // Closed ring and plane runs (planar): MaxStep 1.0, PosMinDiff 0.5, 3 bridges.
    void UseRingParameters();
    // Ridge runs (planar): MaxStep 0.5, PosMinDiff 0.3, 1 bridge.
    void UseRidgeParameters();
    // Upward tracking (spatial): MaxStep 0.4, PosMinDiff 0.2, 1 bridge.
    void UseUpwardParameters();

    // ---- the engine -------------------------------------------------------
    // Empties the bridge points, gives Levels `levels` empty levels and
    // resets the candidate tags of Slices; then one tracking may run.
    void PrepareTracking(int levels);
    // Deletes the bridge points of the last tracking.
    void FinishTracking();
    // Planar tracking from every start candidate of slice s over n slices
    // (closed when n is the slice count, else within the range s ... s+n-1).
    int TrackFromSlice(int s, int n, std::vector<CORVAPt*>& path, float& weight);
    // The same from one given start point.
    int TrackFromPoint(int s, int n, CORVAPt* start, float startWeight, std::vector<CORVAPt*>& path, float& weight);
    // Spatial tracking from one start point over the slices s ... n - 1.
    int TrackUpwardFrom(int s, int n, CORVAPt* start, float startWeight, std::vector<CORVAPt*>& path, float& weight);
    // -1 beyond MaxStep from the prediction, else 10 (1 - min(1, d / PosMinDiff)^2)
    // with d the distance in the first two coordinates.
    float PlanarScore(const CORVAPt& candidate, const CORVAPt& predicted) const;
    // The spatial step from p to c after q (none: null) over gap + 1 slice
    // steps; -1 when too long or bent beyond MaxAngle.
    float StepScore(const CORVAPt* q, const CORVAPt& p, const CORVAPt& c, int gap) const;
    // The closing term of a closed planar path; -1 when a closing step is refused.
    float ClosingScorePlanar(const std::vector<CORVAPt*>& path) const;
    // The closing term with the spatial step scores.
    float ClosingScore(const std::vector<CORVAPt*>& path) const;
    // The candidates of a slice of kind 7 or more, weighted (1 - ScoreWeight) kind.
    void CollectKindCandidates(int slice, std::vector<CORVAPt*>& points, std::vector<float>& weights) const;
    // Reverses the per-slice data of the cyclic range of b slices from a.
    void ReverseSliceRange(int a, int b);
    // Takes the points of a part tracked on the section slices to model coordinates.
    void TransformPartToModel(SharedTrackPart& part);
    // The point of the slice's polyline, in model coordinates, with the
    // smallest bend between p and the target (first on ties); its normal
    // the normalised mean of theirs. False without a polyline.
    bool MakePolylineBridgePoint(const CORVAPLInlaySlice& slice, const CORVAPt& p, const CORVAPt& target,
                                 CORVAPt& bridge) const;
    void TransformCandidatesToSlices();
    void TransformCandidatesToModel();

    // ---- parts of the line ------------------------------------------------
    int TrackClosedRing();
    int TrackPlaneRun(const LinkedTypeRun& run, int runIndex);
    int TrackRidgeRun(const LinkedTypeRun& run, int runIndex);
    // Keeps the best of the parts that do not touch each other and moves
    // them into Parts; the others are deleted.
    void SelectRidgeParts(std::vector<std::unique_ptr<SharedTrackPart>>& list);
    // Whether the two section-slice parts share a point (squared distance
    // below 0.001) in a slice both cover.
    bool PartsTouch(const SharedTrackPart& a, const SharedTrackPart& b) const;
    void FindUpwardStarts(const SharedTrackPart& part, bool atStart, float halfLength, std::vector<CORVAPt*>& points,
                          std::vector<float>& kinds, std::vector<int>& slices);
    void TrackUpward(int partIndex, bool atStart);

    // ---- assembly ---------------------------------------------------------
    void MakeUCompounds();
    void LinkCompounds();
    // The joined part of a compound with its neighbours; null when there is none.
    std::unique_ptr<SharedTrackPart> JoinCompound(int compoundIndex);
    // The closest pair within `limit` (squared) of C's first ten points and
    // P's last ten (all with `sameRun`): indices in C and P, -1 when none.
    void FindJoinAtStart(const SharedTrackPart& c, const SharedTrackPart& p, float limit, bool sameRun, int& inC,
                         int& inP) const;
    // The same over C's last ten points and Q's first ten.
    void FindJoinAtEnd(const SharedTrackPart& c, const SharedTrackPart& q, float limit, bool sameRun, int& inC,
                       int& inQ) const;
    void JoinLowestCompounds();
    void JoinCompounds();
    void LinkAndJoinCompounds();
    int SelectResult(CObjPtCloud& output);
    void PublishParts();
    void LogParts(const std::vector<std::unique_ptr<SharedTrackPart>>& parts) const;
    // The index of the first point of the cloud above the point's z; 0 when none.
    static int FirstPointAbove(const CObjPtCloud& cloud, const CORVAPt& point);
    // The first plane part of the run; -1 if none.
    int FindPlanePartOfRun(int run) const;
    // The first compound spanning the run; -1 if none.
    int FindSpanningCompoundOfRun(int run) const;
    // Every part of the kind on the run becomes consumed.
    void ConsumePartsOfRun(int kind, int run);
    // Compound links equal to a, b or c are pointed to `to`.
    void RepointLinks(int a, int b, int c, int to);

    // The cloud of a part, which the tracker always makes as a point cloud.
    static CObjPtCloud& PartCloud(SharedTrackPart& part);
    static const CObjPtCloud& PartCloud(const SharedTrackPart& part);

    std::vector<CORVAPLInlaySlice>* UpwardSlices = nullptr;
    // The engine works on the base's Slices: SectionSlices or UpwardSlices.
    std::vector<LinkedTypeRun>* Runs = nullptr;
    std::vector<std::unique_ptr<SharedTrackPart>> Parts;
    // The slices a bridge may look into; RangeStart -1: no range.
    int32_t RangeStart = -1;
    int32_t RangeEnd = -1;
    float MaxStep = 1.0f;
    float AngleWeight = 0.1f;
    float ScoreWeight = 0.7f;
    int32_t MaxBridges = 3;
    float MaxAngle = 90.0f;
    float PosMinDiff = 0.5f;
    std::vector<CORVAPLInlaySlice>* SectionSlices = nullptr;
    CORVAPLDetectionInlay3* Detection = nullptr;

private:
    bool InRange(int slice) const;
    // One node of level 0 at `start` with its weight and no predecessor.
    void AddStartNode(CORVAPt* start, float startWeight);
    // Planar tracking from the nodes in level 0 over n slices from s: the
    // range s ... s+n-1, none when n is the slice count (closed). -1 below 2.
    int TrackPlanarFromStartLevel(int s, int n, std::vector<CORVAPt*>& path, float& weight);
    // The graph from the nodes already in level 0 over `count` levels; the
    // spatial variant runs on slices s + L, the planar one on (s + L) mod N.
    int BuildAndFind(int s, int count, bool spatial, bool closed, std::vector<CORVAPt*>& path, float& weight);
    bool AddGraphLevelPlanar(int s, int L, bool bend);
    bool AddGraphLevel(int s, int L, bool bend);
    // The predicted position of state (node, entry) of level L - 1.
    CORVAPt Predict(int L, const TrackNode& node, int entry, bool bend) const;
    void CollectCandidatesPlanar(int slice, const CORVAPt& predicted, std::vector<CORVAPt*>& points,
                                 std::vector<float>& weights) const;
    void CollectCandidates(int slice, const CORVAPt* q, const CORVAPt& p, int gap, std::vector<CORVAPt*>& points,
                           std::vector<float>& weights) const;
    int ExtendPaths(int L, size_t i, int j, size_t previousCount);
    void BridgeGapPlanar(int L, int slice, size_t i, int g, const CORVAPt& predicted, size_t previousCount);
    void BridgeGap(int L, int slice, size_t i, int g, size_t previousCount);
    void AddBridgeNode(int L, size_t i, int g, size_t previousCount, int k, const CORVAPt& p, const CORVAPt& target,
                       float targetWeight);
    bool FindBestPL(int K, std::vector<CORVAPt*>& path, float& weight, bool closed);
    std::unique_ptr<SharedTrackPart> MakePart(int kind, int id, float value, const std::vector<CORVAPt>& points) const;
};
