#pragma once
// Two-level matching of the out-of-core module: the range-scan matcher's
// method (CQRXMatching) on CWU_MatchingData, whose records keep their
// transforms as CORVAQTrafo, whose samples share one cloud and whose
// nearest-point search also demands compatible normals. Differences from
// the range-scan matcher: its own precision presets (not logged), a full
// pair pass every tenth iteration (0, 10, 20, ...) instead of only the
// first, no convergence plots, and fixed dialog presets.
//
// Transforms out: 12 floats per object in list order, the rotation column
// by column, then the translation (matched = R·p + t, normals R·n),
// converted from the records' doubles. MatchClouds does not move the
// clouds.
//
// Results: 0, or NothingMatched (-3) for fewer than two objects, a
// cancelled dialog, or clouds that form no part (one cloud never matches).
//
// Lives on the caller's stack for one run; user-interface thread.

#include <cstdint>
#include <vector>

#include "scanners/range/CQRXMatching.h"

class CORVAObject;

class CWU_Matching : public CQRXMatching {
public:
    // The parameters of the module's own calls (pipelines, jaw alignment)
    // and the presets of its dialog.
    static constexpr float DefaultSearchFactor = 10.0f;
    static constexpr int32_t DefaultSampleSize = 200;
    static constexpr int32_t DefaultPrecision = 4;
    static constexpr int32_t DefaultOverlap = 5;
    // Iterations between two full pair passes.
    static constexpr int32_t FullPassPeriod = 10;

    CWU_Matching();
    ~CWU_Matching() override;

    // Command 33234: CQRXMatchingDlg preset with the defaults above; each
    // point cloud is replaced by its matched copy "Matched" in the undo step
    // "Matching".
    int32_t MatchWithDialog(const std::vector<CORVAObject*>& objects);
    // quality: 0 .. 10 (RateMatching of the last iteration).
    int32_t MatchClouds(const std::vector<CORVAObject*>& objects, float searchFactor, int32_t sampleSize,
                        int32_t precision, int32_t overlapMinimum, uint8_t log, float* transforms, uint32_t& quality);
    // The module's presets; precision levels other than 1 to 4 get the short
    // set of 20 iterations. Nothing is logged.
    static PrecisionPreset GetPrecisionPreset(int32_t precision);
};
