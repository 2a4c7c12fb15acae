#pragma once
// Function class of the jaw alignment by buccal views: two range-image scans
// (the additional scan and the buccal scan) are cut into parts, every part of
// the additional scan is registered onto every part of the buccal scan, and
// the pair whose placement brings the most points of the whole additional
// scan close to the buccal scan gives the additional scan's pose, which the
// jaw scans then follow. It also evaluates an alignment by the distances of
// the upper to the lower jaw along the viewing direction.
//
// Commands of the dispatcher: 33412 "Segment Buccal View", 33415 "Align
// Jaw", 33416 (choice of an additional scan, no effect), 33417 "Evaluate
// Alignment" and 33430 "Align Jaw" with the pair report.
//
// Poses travel in the objects' stored frames (rotation row by row, R·p + t);
// every conversion goes through CORVAScanTransform.
//
// Created on the stack for one command. User-interface thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/CORVABase.h"

class CObjPtCloud;
class CObjTriMesh;
class CORVAObject;

// One tried pair of parts that reached enough correspondences.
struct PartPairRecord {
    int32_t nAddPart = 0;
    int32_t nBuccalPart = 0;
    float fAvgDist = 0.0f;
    int32_t nCorPts = 0;
};

class CORVAJawAlignFunc : public CORVABase {
public:
    CORVAJawAlignFunc();
    ~CORVAJawAlignFunc() override;

    // ---- pairing -----------------------------------------------------------------

    // Cuts the range-image mesh into parts (row features, strips, too-small
    // parts dropped) and appends them as new clouds; the caller owns them.
    void SegmentIntoParts(CObjTriMesh& mesh, std::vector<CObjPtCloud*>& parts);

    // The pairing run. Mode 1 adds "BestBuccalScan" and "BestAddScan"; mode 2
    // records the tried pairs, sets the best pair and adds "BuccalPart_%d" and
    // "AddPart_%d". On success the additional scan's stored frame holds the
    // pose found. Returns 0; -1 when either scan yields no part or when no
    // pair qualified (the frame of the additional scan then stays as it was).
    int MatchParts(CObjTriMesh& additional, CObjTriMesh& buccal, int mode);
    // Forwards to MatchParts.
    int MatchPartsOf(CObjTriMesh& additional, CObjTriMesh& buccal, int mode);

    // Per vertex of the meshes of `upper` (in order): the distance along -view
    // from p + radius·view to the lower jaw, minus radius (0 without a hit).
    // Several lower meshes are merged first. Returns 0.
    int ComputeViewDistances(const std::vector<CObjTriMesh*>& upper, const std::vector<CObjTriMesh*>& lower,
                             float radius, const float* view, std::vector<float>& distances);

    // Arranges the display objects of a mode-2 run: the view turned onto the
    // best buccal part, every other object hidden, the additional parts
    // labelled "A%d" and the buccal parts "B%d" and moved to the right of them.
    void ShowPartPairs();

    // The number of points of p within radius of q and the root of their mean
    // squared distance (0 without any). Returns the count.
    int RmsNearestDistance(CObjPtCloud& p, CObjPtCloud& q, float radius, float& distance, int& count);
    // The same after moving p by frameSource's stored frame.
    int RmsNearestDistanceAfterFrame(const CORVAObject& frameSource, CObjPtCloud& p, CObjPtCloud& q, float radius,
                                     float& distance, int& count);

    // ---- commands ----------------------------------------------------------------

    // 33412: each selected mesh's parts added as "Part %d".
    void SegmentBuccalView(const std::vector<CORVAObject*>& selection);
    // 33415: the jaw scans follow the pose of the selection's first object
    // found on the buccal scan; their copies and that object's copy become
    // "Aligned".
    void AlignJaw(const std::vector<CORVAObject*>& selection, const std::vector<CORVAObject*>& jawScans,
                  const std::vector<CORVAObject*>& buccalScan);
    // 33416: nothing.
    void SelectAdditionalScan(const std::vector<CORVAObject*>& selection, const std::vector<CORVAObject*>& additional);
    // 33417: the view distances of the upper jaw meshes to the lower ones in a
    // value display.
    void EvaluateAlignment(const std::vector<CORVAObject*>& selection, const std::vector<CORVAObject*>& lowerJaws);
    // 33430: the selection's first object aligned onto the buccal scan by the
    // best pair, the pair displays arranged and the pair report opened.
    void AlignJawByBestPair(const std::vector<CORVAObject*>& selection, const std::vector<CORVAObject*>& buccalScan);

    // The report lines of the last mode-2 run, as the report window shows
    // them.
    std::vector<std::string> PairReportLines() const;

    // ---- pixel-array scan import ------------------------------------------------
    // Reading of pixel-array files with their poses into meshes. Bodies in
    // CORVAJawAlignFunc_Import.cpp.

    // Asks for pixel-array files and a name prefix; each file read with its
    // pose, filtered and meshed, moved by the pose and added as "Imported".
    // Returns the number of meshes added, or -1 when no file was chosen.
    int ImportPixelArrayScans();

    // ---- end of pixel-array scan import -----------------------------------------

    // Seconds spent by the last MatchParts, for the benchmark: the part
    // placements (pre-registration and part best fits), the whole-scan
    // refinements, and the whole run; the number of pairs tried.
    struct MatchStageTimes {
        double placement = 0.0, refinement = 0.0, total = 0.0;
        int pairs = 0;
    };
    MatchStageTimes m_MatchTimes;

    // The pairs of the last mode-2 run that reached enough correspondences,
    // in the order tried.
    std::vector<PartPairRecord> m_PartPairs;
    // The best pair of the last mode-2 run that found one; unset before.
    std::optional<PartPairRecord> m_BestPair;
};
