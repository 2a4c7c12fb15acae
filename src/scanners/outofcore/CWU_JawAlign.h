#pragma once
// Jaw alignment of separately scanned stumps: the jaw scans are matched
// among themselves and the stump scans among themselves (CWU_Matching);
// then, for every stump of an alignment info file (".aln"), the stump's
// points are cut out of the stump scans around its rough position there,
// its top is laid onto the top of the jaw at its rough position in the jaw,
// rotations about the vertical are tried and the fit is refined by a
// two-level best fit against the merged jaw scans.
//
// Alignment info file: INI text, section "General" key "NumObj" (the stump
// count N), sections "Object1" ... "ObjectN" with "GlobalX", "GlobalY" (the
// stump's position in the jaw scans' frame, mm) and "FineX", "FineY" (in the
// stump scans' frame). Each position stands for the vertical line through
// it. In memory: 4 floats per stump in that order. A file that lacks a key
// or value, has a negative count, or holds a value that is not a finite
// number in the program's numeric locale (trailing text included) is
// refused as a whole.
//
// Transforms are 12 floats per cloud: the rotation column by column, then
// the translation (p -> R·p + t, n -> R·n).
//
// Working copies remember the position of the scan they were copied from in
// their tool index (jaw scans first, then stump scans); the stump clouds
// made by AlignJaw carry -1 there.
//
// Results: 0, or -1 (Failed); RegisterStump passes on the registration's
// negative code.
//
// Stack object per command; no state between calls; user-interface thread.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/CORVABase.h"

class CObjPtCloud;

class CWU_JawAlign : public CORVABase {
public:
    static constexpr int32_t Failed = -1;
    // Stump gathering radius of the module's callers, mm.
    static constexpr float StumpRadius = 15.0f;
    // Top-point search: this many average point distances from the line.
    static constexpr float TopSearchFactor = 5.0f;
    // Floats per stump in the alignment info: GlobalX, GlobalY, FineX, FineY.
    static constexpr int32_t InfoStride = 4;

    CWU_JawAlign();
    ~CWU_JawAlign() override;

    // Command 33392: reads the alignment info (Cancel or a refused file:
    // nothing happens), aligns copies of the scans and, on success, replaces
    // the jaw scans by their matched copies and the stump scans by one cloud
    // per stump ("Stump 1", ...), all "Jaw Aligned", in the undo step "Jaw
    // Alignment". On failure "Jaw Alignment failed" and the document is as
    // it was.
    void JawAlignment(const std::vector<CObjPtCloud*>& jawScans, const std::vector<CObjPtCloud*>& stumpScans);

    // Asks for an ".aln" file ("Read Alignment Information", start folder
    // the data folder) and reads it. 0, or -1 on Cancel or a refused file;
    // `info` changes only on success.
    int32_t ReadAlignmentInfo(std::vector<float>& info);
    // The reading itself, without a dialog.
    static int32_t ReadAlignmentFile(const std::filesystem::path& path, std::vector<float>& info);
    // The reading of a file's text.
    static int32_t ParseAlignmentInfo(const std::string& content, std::vector<float>& info);

    // clouds: jaw scans (the first jawCount entries), then stump scans;
    // owned by the caller. On success the list holds the matched jaw clouds
    // followed by one new heap cloud per info entry, in file order, and the
    // stump-scan clouds it held are deleted. On failure the list holds its
    // input clouds (possibly moved by the matching) and nothing was deleted.
    int32_t AlignJaw(std::vector<CObjPtCloud*>& clouds, const std::vector<float>& info, int32_t jawCount, float radius);
    // Matches the clouds and moves them into the common frame; -1 (nothing
    // moved) when they form no part.
    int32_t MatchScans(const std::vector<CObjPtCloud*>& clouds);
    // transforms: 12 floats per cloud.
    void ApplyTransforms(const std::vector<CObjPtCloud*>& clouds, const float* transforms);
    // The largest connected part (parts split at twice the stump scans' mean
    // point spacing; the first of equal sizes) of the stump scans' points
    // strictly inside `radius` of (x, y) in the xy plane. Always 0; empty
    // when no point lies inside.
    int32_t ExtractStump(const std::vector<CObjPtCloud*>& stumpScans, CObjPtCloud& output, float x, float y,
                         float radius);
    // The highest point within TopSearchFactor average point distances of
    // the vertical line through (x, y), strictly above the cloud's lowest
    // point (the first of equal heights); direction (0, 0, 1). -1 when none.
    int32_t FindTopPoint(CObjPtCloud& cloud, float x, float y, float* point, float* direction);
    // Moves the stump onto the jaw: angle tests about the jaw direction
    // through the top points, then a two-level best fit. 0, or the failing
    // registration's code (when the best fit fails the stump stays where
    // the angle tests put it).
    int32_t RegisterStump(CObjPtCloud& jaw, CObjPtCloud& stump, const float* jawTop, const float* stumpTop,
                          const float* jawDirection, const float* stumpDirection);
};
