#pragma once
// The spine of the out-of-core module in memory: several overlapping scan
// clouds of one model become one merged, filtered, sampled and smoothed
// cloud. Command 33213 matches the selected scans (CWU_Matching) and merges
// them; command 33391 aligns separately scanned stumps into the jaw
// (CWU_JawAlign) on copies of the scans and merges the aligned clouds. The
// patch stitching of the repair tools calls ExecuteMatching and
// MergeFilterSample on its own lists (installed at start-up through
// orvena::mesh::SetOutOfCoreMerging, see OutOfCoreCommands.h).
//
// Scan lists are ordered as selected; the first scan gives the result its
// name and attributes. Transform lists hold 12 floats per scan: the rotation
// column by column, then the translation (p -> R·p + t, n -> R·n).
//
// Settings read when a command starts: the "WU" values `MergeRad` (merged
// with MergeRad / 1.1) and `SmoothVal` (0 none .. 10 max).
//
// Both commands change the document only at their end, and then for good:
// the result replaces the inputs and the undo step is emptied. After a
// successful matching and a failed merge the scans of 33213 stay where the
// matching moved them.
//
// Created on the stack for one command or call; user-interface thread only.

#include <cstdint>
#include <vector>

#include "core/CORVABase.h"
#include "objects/CObjPtCloud.h"
#include "pointcloud/CORVAPixelArray.h"

class CORVAObject;

class CWU_Main : public CORVABase {
public:
    static constexpr int Failed = -1;
    // The matcher's parameters for every matching of the pipeline.
    static constexpr float MatchSearchFactor = 10.0f;
    static constexpr int32_t MatchSampleSize = 200;
    static constexpr int32_t MatchPrecision = 4;
    static constexpr int32_t MatchOverlapMinimum = 5;

    CWU_Main();
    ~CWU_Main() override;

    // Command 33213: matches and merges the selected point clouds into one
    // "Matched" cloud that takes the first scan's place; the scans are
    // deleted and nothing is left to undo. On failure "Error matching
    // objects" and no result.
    void Matching(const std::vector<CORVAObject*>& selection);
    // Command 33391, second stage: asks for the ".aln" file (cancel or an
    // incomplete file ends silently), aligns copies of the stump scans into
    // the jaw scans and merges them into one "Jaw Aligned" cloud that
    // replaces both selections. On failure "Jaw Alignment failed" and the
    // document as it was.
    void ExecuteJawAlignment(const std::vector<CORVAObject*>& jawScans, const std::vector<CORVAObject*>& stumpScans);

    // Matches the scans onto one another and moves them (points and
    // normals) into the common frame; nothing is merged. 0, or -1 for fewer
    // than two scans or a failed matching (the scans then unmoved).
    int ExecuteMatching(const std::vector<CObjPtCloud*>& scans);
    // Merges the scans with `mergeRadius` (mm; cylinder half-length three
    // times that), filters, samples at the average point distance and
    // smooths with strength `smoothing` (0: none) into `output`. The scans
    // are not changed. 0, or -1 with `output` as it was.
    int MergeFilterSample(const std::vector<CObjPtCloud*>& scans, CObjPtCloud& output, float mergeRadius,
                          int smoothing);
    // ExecuteMatching's matching (its rating 0 .. 10 into `quality`), then
    // MergeFilterSample. -1 when the matching fails; adds nothing to the
    // document.
    int MatchAndMerge(const std::vector<CObjPtCloud*>& scans, CObjPtCloud& output, float mergeRadius, int smoothing,
                      uint32_t& quality);
    // CWU_JawAlign::AlignJaw on the list (jaw scans first, `jawCount` of
    // them; on success the list holds the jaw clouds and one stump cloud per
    // info entry), then MergeFilterSample. -1 when the alignment fails.
    int AlignAndMerge(std::vector<CObjPtCloud*>& scans, CObjPtCloud& output, const std::vector<float>& alignmentInfo,
                      int jawCount, float stumpRadius, float mergeRadius, int smoothing);
    // Moves scan j in place by the 12 floats at transforms + 12·j.
    void TransformScans(const std::vector<CObjPtCloud*>& scans, const float* transforms);

    // Scratch of the pipeline; empty between calls.
    CORVAPixelArray m_PixelArray;
    CObjPtCloud m_Cloud;

private:
    // Matches the scans with the pipeline's parameters and moves them; the
    // scans are unmoved when the matcher fails (-1).
    int MatchAndMove(const std::vector<CObjPtCloud*>& scans, uint32_t& quality);
};
