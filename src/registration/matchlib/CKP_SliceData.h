#pragma once
// Radial slices of a stump's point cloud around its axis (the z axis of the
// centred frame): the slicing and the slice frame, the profile order of every
// slice, the candidate analyses, the tracking of the preparation line through
// the slices and the joining and closing of its parts.
//
// Members live in:
//   CKP_SliceData.cpp          slicing, frames, orientation, analyses, files,
//                              part helpers (copy, smoothing, nearest point)
//   CKP_SliceData_Sorting.cpp  profile order of the raw points (SortSlices)
//   CKP_SliceData_Tracking.cpp the three trackers, seeds, candidate choice
//   CKP_SliceData_Joining.cpp  connection passes, joins, closing, seam test
//
// One thread per object; a run reports through the monitor's log lines and
// stopwatch and the application's status text and progress.

#include <cstdint>
#include <deque>
#include <vector>

#include "core/CORVABase.h"
#include "registration/matchlib/CKP_MathCore.h"

class CKP_Point;
class CKP_PointCloud;

// One piece of a preparation line: entry i lies in slice (m_iStartSlice + i)
// mod n. The points belong to the slices' profiles.
struct PrepLinePart {
    std::deque<CKP_Point*> m_Points;
    std::deque<int32_t> m_Indices;
    int32_t m_iStartSlice = 0;
    int32_t m_iPrevIndex = -1;
    int32_t m_iNextIndex = -1;
    int32_t m_iSeedSlice = 0;
    int32_t m_iPartNo = -1;
};

class CKP_SliceData : public CORVABase {
public:
    class OneSlice {
    public:
        OneSlice() = default;
        virtual ~OneSlice();
        OneSlice(const OneSlice&) = delete;
        OneSlice& operator=(const OneSlice&) = delete;

        CKP_PointCloud* m_pRawPoints = nullptr;
        CKP_PointCloud* m_pProfile = nullptr;
        float m_Direction[3] = {0.0f, 0.0f, 0.0f};
        int32_t m_iPrepLineIndex = -1;
        float* m_pTurnValues = nullptr;
        std::vector<int32_t> m_Candidates;
        std::vector<int32_t> m_Candidates2;
    };

    CKP_SliceData();
    ~CKP_SliceData() override;
    CKP_SliceData(const CKP_SliceData&) = delete;
    CKP_SliceData& operator=(const CKP_SliceData&) = delete;

    // ---- Slicing, frames, orientation, analyses, files, part helpers ----
    // (CKP_SliceData.cpp)

    // Cuts the centred cloud (axis = z) into n radial half-plane slices
    // (n made even; slice k in direction (cos k 2pi/n, -sin k 2pi/n, 0),
    // slice k + n/2 opposite). 0, or -1 when some slice got fewer than 3
    // points (all slices are still made); 0 for n = 0.
    int32_t SliceCloud(CKP_PointCloud* cloud, int32_t n, float halfWidth);
    // Appends to `out` (owning) the cell means of the points where the plane
    // (planePoint, normal) cuts the cloud within the band |t| < halfWidth.
    // Uses the points' tags as side marks (-1 / +1) on its own copies.
    void CutCloudWithPlane(CKP_PointCloud* cloud, CKP_PointCloud* out, const float* planePoint, const float* normal,
                           float halfWidth);
    // The slice frame of direction d, in place, with the cloud's box reset.
    void WorldToSlice(CKP_PointCloud* cloud, const float* direction);
    // The inverse of WorldToSlice, in place, with the cloud's box reset.
    void SliceToWorld(CKP_PointCloud* cloud, const float* direction);
    // Every slice runs in increasing x (first raw point not right of the last).
    void OrientSlices();
    // Average spacing, profiles, turn values and the first candidate list.
    void AnalyseSlices(float threshold);
    // Bends with nothing higher just after them into the first list.
    void AnalyseSlices2();
    // The rule of AnalyseSlices2, then the sharper bends into the second list.
    void AnalyseSlices3();
    void FindCandidates3(OneSlice* slice);
    // The profiles to <DataPath>/<name>, the raw slices to <DataPath>/raw_<name>
    // (one cloud per slice, an empty one for a slice without profile).
    // Without a data folder nothing is written and a line is logged; a file
    // that cannot be written stays as it was, silently.
    void WriteSlices(const char* name);
    int32_t GetNumSlices() const;
    // Slice i's profile (checked index); its prep-line index into `index`.
    CKP_PointCloud* GetProfile(int32_t i, int32_t& index);
    // The point of slice i's profile nearest to (x, y) in x and y (first of
    // equals); its index into `index` (-1 and null for an empty profile).
    CKP_Point* FindNearestProfilePoint(int32_t i, float x, float y, int32_t& index);
    // `to` takes the start slice of `from`, then every entry of `from` appended.
    void CopyPart(const PrepLinePart* from, PrepLinePart* to);
    // Median then mean filter of a closed part (one entry per slice), each
    // entry then snapped to the nearest profile point of its slice.
    void SmoothPart(PrepLinePart* part);

    // The same steps as separate operations.
    // Moves q to where the segment p-q meets the plane.
    void IntersectSegmentWithPlane(const CKP_Point* p, const float* planePoint, const float* normal, CKP_Point* q);
    // The crossing partner of near point `index` (nearest of opposite tag
    // strictly within radius): 1 with the partner, 255 when there is none or
    // the point's tag is not +-1.
    uint8_t FindOppositeNeighbour(CKP_PointCloud* nearCloud, class CKP_PointCloudGrid* grid, int32_t index,
                                  float radius, CKP_Point*& partner);
    // A new owning cloud with copies of the work cloud's points.
    CKP_PointCloud* CopyWorkCloud();
    // The resampling of AnalyseSlices into the work cloud (new points).
    void ResampleProfile(CKP_PointCloud* cloud, float distance);
    // New arrays (delete[]) of one entry per point: the profile distance of
    // points k and k + 1 (last entry unset), and the turn values.
    float* ComputeSegmentLengths(CKP_PointCloud* cloud);
    float* ComputeTurnValues(CKP_PointCloud* cloud);
    // Mean of the consecutive profile distances below threshold (0 when none).
    float AverageShortSegment(CKP_PointCloud* cloud, float threshold);
    void FindShoulderCandidates(OneSlice* slice);
    void FindTurnCandidates(OneSlice* slice);
    CKP_PointCloud* GetRawPoints(int32_t i);
    // The medians of x and of y of three points.
    void MedianOfThree(const CKP_Point* a, const CKP_Point* b, const CKP_Point* c, float& x, float& y) const;

    // ---- end of slicing ----

    // ---- Profile order (CKP_SliceData_Sorting.cpp) ----
    // Orders the raw points of every slice with at least 3 of them along its
    // profile (x and y of the slice frame): the slice is reduced to the means
    // of its grid cells of edge cellSize, the means are linked into chain
    // pieces by nearest unvisited neighbours closer than searchRadius, the
    // pieces are joined at their nearest ends, and every raw point is hung
    // onto the nearest segment or corner of that chain and ordered there by
    // its projection. Only the order changes; every raw point is kept.
    // Slices may be sorted side by side; the result does not depend on the
    // thread count. Leaves the work cloud holding the last sorted slice's
    // order. Logs "Sorting cloud" with its time.
    void SortSlices(float searchRadius, float cellSize);
    // The same for one cloud (at least 3 points; fewer keep their order);
    // goes through the work cloud.
    void SortCloud(CKP_PointCloud* cloud, float searchRadius, float cellSize);

    // The steps of the sorting, each on its own.
    //
    // Joins chain pieces (clouds that do not own their points) into one: while
    // more than one is left, the strictly nearest of the ends first(d) to
    // first(c), first(d) to last(c), last(d) to last(c), searched in this
    // order over all ordered pairs, d outer and c inner, are joined into c's
    // place and d is deleted. Returns the piece left (null for none); the
    // list then holds only it.
    CKP_PointCloud* JoinChainPieces(std::vector<CKP_PointCloud*>& pieces);
    // Reorders `points` along `chain` (at least 2 points; fewer do nothing)
    // through the chain's hash grid, whose cell size the caller chose: each
    // point goes to a bucket of the chain within `radius`, the buckets are
    // sorted by key into the work cloud, which then gives `points` its order.
    // Sets every chain point's tag to its chain index and the points' keys.
    void ResortAlongChain(CKP_PointCloud* chain, CKP_PointCloud* points, float radius);
    // The chain point that starts the segment nearest to p among those around
    // q (a chain point, tagged with its index; at most three segments back,
    // two forward), or q itself when none is examined.
    CKP_Point* FindNearestChainSegment(const CKP_PointCloud* chain, const CKP_Point* p, CKP_Point* q) const;
    // For p near the inner chain point c between a and b: sets p's key and
    // returns the segment bucket (c's tag for the incoming segment, c's tag +
    // 1 for the outgoing one) or -1 for c's corner bucket.
    int AssignAtCorner(CKP_Point* p, const CKP_Point* a, const CKP_Point* c, const CKP_Point* b) const;
    // For p whose nearest segment ends at the last chain point c (a before
    // it): sets p's key and returns the segment bucket (c's tag + 1 beyond c,
    // else c's tag).
    int AssignBeyondLast(CKP_Point* p, const CKP_Point* a, const CKP_Point* c) const;
    // Sets p's key to (p - a).(b - a) in profile coordinates.
    void ProjectOnSegment(CKP_Point* p, const CKP_Point* a, const CKP_Point* b) const;
    // Sorts every bucket by key (equal keys keep their order) and gives
    // `points` the order S0, S1, K0, S2, K1, ..., Sm-2, Km-3, Sm-1, Sm of the m
    // + 1 segment buckets and the m - 2 corner buckets, through the work cloud.
    void GatherBuckets(std::vector<std::vector<CKP_Point*>>& segments, std::vector<std::vector<CKP_Point*>>& corners,
                       CKP_PointCloud* points);
    // -1 when a's key is smaller, 1 when b's is, else 0.
    static int CompareKey(const CKP_Point* a, const CKP_Point* b);

    // ---- end of profile order ----

    // ---- Tracking (CKP_SliceData_Tracking.cpp) ----

    // The constants of tracker 1, 2 or 3 for n slices (integer values
    // truncated toward zero). Every tolerance is the factor times the slice
    // arc y * 2pi / n of the point it is measured at.
    struct TrackerConstants {
        float m_fWindowFactor = 3.0f;
        int32_t m_iWeakChoiceLimit = 0;
        int32_t m_iLargestGap = 0;
        float m_fJoinFactor = 1.5f;
        float m_fOverlongFactor = 5.0f;
        int32_t m_iSearchWindow = 2;
        float m_fSeedFactor = 2.0f;
    };
    static TrackerConstants GetTrackerConstants(int tracker, int32_t n);

    // The three trackers: seeds, parts tracked both ways, connection into one
    // closed line. 1 and 2 return 0 with the line's points in `output`, the
    // slices back in world coordinates and every slice's m_iPrepLineIndex
    // set, or -1 with the slices left in slice coordinates. 3 returns 0 for a
    // closed line, else the longest part's point count (0 for none), with
    // that part in `output` when it covered more than half the slices and
    // `output` emptied otherwise; its slices always end in world coordinates.
    int TrackPrepLine1(CKP_PointCloud* output);
    int TrackPrepLine2(CKP_PointCloud* output);
    int TrackPrepLine3(CKP_PointCloud* output);

    // Tag 0 (free) on every profile point of every slice; tracking marks the
    // points it takes with 2.
    void ResetProfileTags();
    // The first free first-list candidate, slices and lists in order, with
    // exactly one free first-list candidate strictly within seedFactor slice
    // arcs (axially) in each neighbouring slice.
    bool FindSeed(float seedFactor, int32_t& seedSlice, int32_t& seedIndex, int32_t& prevIndex, int32_t& nextIndex);
    // The number of free first-list candidates of `slice` with |x' - x| <
    // tolerance; `index` receives the last of them (unchanged for none).
    int32_t CountCandidatesNear(int32_t slice, float x, float tolerance, int32_t& index);
    // Fills `part` forward and then backward from its seed (in slice
    // m_iSeedSlice, neighbours m_iPrevIndex / m_iNextIndex).
    void TrackPart(PrepLinePart* part, int32_t seedIndex, float windowFactor, int32_t weakChoiceLimit);
    // The free candidate of `slice` inside the axial window around x .. x + dx
    // widened by `tolerance`: the first list's nearest to (x + dx, y + dy),
    // else (while the weak choices stay below the limit) the second list's
    // axially nearest; null when none.
    CKP_Point* ChooseCandidate(int32_t slice, float x, float y, float dx, float dy, float tolerance, int32_t& index,
                               int32_t weakChoiceLimit);
    // Entry i of the part becomes m_iPrepLineIndex of slice (start + i) mod n,
    // for at most n entries.
    void PublishPrepLine(const PrepLinePart* part);
    // Logs the parts, leaves the debug markers in the view (when there is
    // one) and deletes the parts.
    void ShowParts(CKP_PointCloud* output, std::vector<PrepLinePart*>& parts);
    // The longest part (the first of equal ones), its count in `count`;
    // closed on itself when it covers at least n/2 + 1 slices, else null.
    PrepLinePart* SelectLongestPart(std::vector<PrepLinePart*>& parts, int32_t& count);

    // Helpers kept with the trackers that none of them calls.
    // y * 2pi / n: the spacing of neighbouring slices at the point.
    float SliceArc(const CKP_Point* point) const;
    // 2q - p in x and y.
    void ReflectPoint(const CKP_Point* p, const CKP_Point* q, float& x, float& y) const;
    // The value paired with the candidate nearest to (x, y) in x and y (the
    // first of equals); 0 for an empty list.
    float NearestCandidateValue(const std::vector<CKP_Point*>& candidates, const std::vector<float>& values, float x,
                                float y) const;
    // The value paired with the candidate axially nearest to x (the first of
    // equals); 0 for an empty list.
    float NearestCandidateValueByX(const std::vector<CKP_Point*>& candidates, const std::vector<float>& values,
                                   float x) const;

    // ---- end of tracking ----

    // ---- Joining and closing of parts (CKP_SliceData_Joining.cpp) ----
    // Distances on the ring of the n slices (n = m_Slices.size()). A part's
    // entry i lies in slice (start + i) mod n; its last slice start + count - 1
    // is kept unreduced. Tolerances are multiples of the slice arc at a
    // profile point, y * 2pi / n.

    // One candidate pair of a connection pass: the last point of part k
    // meets the first point of part l; the key is their squared distance.
    struct PartPair {
        int32_t k = 0;
        int32_t l = 0;
        float key = 0.0f;
    };

    // Both reduced mod n: the smallest of |b - a|, |b - a - n|, |b - a + n|.
    int32_t SliceDistance(int32_t a, int32_t b) const;
    // The slice distance, positive when b lies that many slices after a,
    // negative otherwise.
    int32_t SignedSliceDistance(int32_t a, int32_t b) const;
    // Both reduced mod n: (b - a) mod n in 0 .. n - 1.
    int32_t ForwardSliceDistance(int32_t a, int32_t b) const;
    // s (reduced mod n) within first .. last; a range with last >= n runs
    // past slice n - 1 and holds the slices below first raised by n.
    bool IsSliceInRange(int32_t first, int32_t last, int32_t s) const;
    // The smaller of the forward distances from c to a and from b to c.
    int32_t MinForwardDistance(int32_t a, int32_t b, int32_t c) const;

    // Joins the parts of one tracker run into one closed part (n points, one
    // per slice), which stays in `parts` and is returned; null when none can
    // be built. Parts emptied by joins are deleted and removed.
    PrepLinePart* ConnectParts(std::vector<PrepLinePart*>& parts, float overlongFactor, int32_t maxGap,
                               float joinFactor, int32_t window);
    // Plain and steep connection passes over every ordered pair of parts.
    void ConnectPartsPass(std::vector<PrepLinePart*>& parts, int32_t maxGap, float joinFactor, int32_t window);
    void ConnectPartsSteepPass(std::vector<PrepLinePart*>& parts, int32_t maxGap, float joinFactor, int32_t window);
    // Extends a by b (overlapping or up to maxGap slices apart); b is emptied
    // when joined.
    void ConnectPair(PrepLinePart* a, PrepLinePart* b, int32_t maxGap, float joinFactor, int32_t window);
    void ConnectPairSteep(PrepLinePart* a, PrepLinePart* b, int32_t maxGap, float joinFactor, int32_t window);
    // True when joined; `dropped` receives the entries dropped from a's end.
    bool ConnectOverlapping(PrepLinePart* a, PrepLinePart* b, float factor, int32_t maxGap, int32_t window,
                            int32_t& dropped);
    // `factor` is not used.
    bool ConnectSteepOverlapping(PrepLinePart* a, PrepLinePart* b, float factor, int32_t maxGap, int32_t window,
                                 int32_t& dropped);
    bool ConnectNonOverlapping(PrepLinePart* a, PrepLinePart* b, int32_t maxGap, float factor, int32_t window);
    bool ConnectSteepNonOverlapping(PrepLinePart* a, PrepLinePart* b, int32_t maxGap, int32_t window);
    // Closings of one part on itself: one running past its own start is cut
    // back to one turn, one a little short is closed over its gap, and the
    // seam of a closed part is joined again.
    void CloseOverlongPart(PrepLinePart* part, int32_t maxGap, float factor, int32_t window);
    void CloseShortPart(PrepLinePart* part, int32_t maxGap, float factor, int32_t window);
    void CloseSeam(PrepLinePart* part, int32_t maxGap, float factor, int32_t window);
    // Among the parts of exactly n points the one with the smallest sum of x
    // (the first among equals); -1 and a log line when there is none.
    int32_t FindClosedPart(const std::vector<PrepLinePart*>& parts);
    // The seam test of a closed part: a small axial jump, or a steep stretch
    // of one direction on both sides of the seam.
    bool IsClosureGapAcceptable(const PrepLinePart* part, float factor) const;
    // Appends to the lists, for the c slices f .. f + c - 1, the profile
    // point nearest to the position advanced by (q - p) / c per slice from p.
    void FillGap(std::deque<CKP_Point*>& points, std::deque<int32_t>& indices, const CKP_Point* p, const CKP_Point* q,
                 int32_t f, int32_t c);
    // Ascending key; pairs of equal key keep their order.
    void SortPairs(std::vector<PartPair>& pairs) const;
    // Partition step over pairs[lo .. hi] around the key of pairs[hi];
    // returns the pivot's final position.
    int32_t PartitionPairs(std::vector<PartPair>& pairs, int32_t lo, int32_t hi) const;
    bool PairKeyNotGreater(const PartPair& a, const PartPair& b) const;
    // Deletes a part record (its queues with it); the profile points stay
    // with their slices. Null is allowed.
    void DestroyPart(PrepLinePart* part) const;

    // ---- end of joining ----

    CKP_MathCore m_KPMath;
    CKP_PointCloud* m_pWorkCloud = nullptr;
    std::vector<OneSlice*> m_Slices;
    float m_fAvgProfileSpacing = 0.0f;
    int32_t m_iWeakChoices = 0;
    bool m_bDiscard = false;

private:
    // ---- private members of slicing ----
    // CutCloudWithPlane over a list of points, taken in list order.
    void CutPointsWithPlane(const std::vector<CKP_Point*>& points, CKP_PointCloud* out, const float* planePoint,
                            const float* normal, float halfWidth);
    // The resampling of ResampleProfile into `out` (new points).
    void ResampleInto(const CKP_PointCloud* cloud, float distance, CKP_PointCloud* out) const;
    // Profile, turn values and first list of one slice (AnalyseSlices step 2).
    void BuildProfile(OneSlice* slice, float distance);

    // ---- private members of profile order ----
    // One cloud's sorting with `work` as its scratch cloud (the work cloud,
    // or a slice's own when slices are sorted side by side); true when the
    // order was rewritten.
    bool SortOnePointCloud(CKP_PointCloud* cloud, float searchRadius, float cellSize, CKP_PointCloud* work);
    // True when the order was rewritten.
    bool ResortAlongChain(CKP_PointCloud* chain, CKP_PointCloud* points, float radius, CKP_PointCloud* work);
    void GatherBuckets(std::vector<std::vector<CKP_Point*>>& segments, std::vector<std::vector<CKP_Point*>>& corners,
                       CKP_PointCloud* points, CKP_PointCloud* work);

    // ---- private members of tracking ----
    int RunTracker(int tracker, CKP_PointCloud* output);
    CKP_Point* TrackedProfilePoint(int32_t slice, int32_t index) const;
    int32_t TrackedSliceCount() const { return static_cast<int32_t>(m_Slices.size()); }

    // ---- private members of joining ----
};
