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

    // ---- private members of tracking ----

    // ---- private members of joining ----
};
