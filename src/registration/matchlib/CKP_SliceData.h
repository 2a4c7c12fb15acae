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

    // ---- end of tracking ----

    // ---- Joining and closing of parts (CKP_SliceData_Joining.cpp) ----

    // ---- end of joining ----

    CKP_MathCore m_KPMath;
    CKP_PointCloud* m_pWorkCloud = nullptr;
    std::vector<OneSlice*> m_Slices;
    float m_fAvgProfileSpacing = 0.0f;
    int32_t m_iWeakChoices = 0;
    bool m_bDiscard = false;

private:
    // ---- private members of slicing ----

    // ---- private members of profile order ----
    // One cloud's sorting with `work` as its scratch cloud (the work cloud,
    // or a slice's own when slices are sorted side by side); true when the
    // order was rewritten.
    bool SortOnePointCloud(CKP_PointCloud* cloud, float searchRadius, float cellSize, CKP_PointCloud* work);
    void ResortAlongChain(CKP_PointCloud* chain, CKP_PointCloud* points, float radius, CKP_PointCloud* work);
    void GatherBuckets(std::vector<std::vector<CKP_Point*>>& segments, std::vector<std::vector<CKP_Point*>>& corners,
                       CKP_PointCloud* points, CKP_PointCloud* work);

    // ---- private members of tracking ----

    // ---- private members of joining ----
};
