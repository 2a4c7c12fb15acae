#pragma once
// Two-level matching of range scans: several overlapping point clouds of one
// object brought into a common frame. Level 1 searches corresponding points
// within a wide radius (the search-radius factor times the target's point
// spacing), level 2 within one spacing; each level iterates until its
// CConvCheck says the clouds no longer come closer. An iteration projects
// the clouds' random samples onto each other (CQRXMatchingData), groups the
// clouds into parts connected by overlapping pairs, adjusts each part's
// rigid transforms by least squares (CORVAMatchingFunc) and applies them;
// the first cloud of every part stays fixed.
//
// Transforms out: 12 floats per object in list order, the rotation column
// by column (floats 3c .. 3c + 2 are column c), then the translation;
// matched = R·p + t, normals R·n. MatchClouds does not move the clouds.
// Rotations handed to AddMatchedCloud and LogTransform are row by row.
//
// Results: 0, or NothingMatched (-3) for fewer than two objects, a
// cancelled dialog, or clouds that form no part.
//
// Lives on the caller's stack for one run; user-interface thread.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/CORVABase.h"
#include "registration/matching/CORVAMatchingFunc.h"

class CORVAObject;
class CObjPtCloud;
class CQRXMatchingDlg;
class CScanMatchingData;

class CQRXMatching : public CORVABase {
public:
    static constexpr int32_t NothingMatched = -3;

    // The stop test of each level (index 0 level 1, 1 level 2) and the
    // iteration limit over both levels.
    struct PrecisionPreset {
        int32_t total = 0;
        int32_t minimum[2] = {0, 0};
        int32_t maximum[2] = {0, 0};
        int32_t inRow[2] = {0, 0};
        float tolerance[2] = {0.0f, 0.0f};   // mm of mean distance change
    };

    CQRXMatching();
    ~CQRXMatching() override;

    // Command 33154: asks the parameters (CQRXMatchingDlg) and replaces each
    // cloud by its matched copy "Matched" in the undo step "Matching".
    int32_t MatchWithDialog(const std::vector<CORVAObject*>& objects);
    // quality: 0 .. 10 (RateMatching of the last iteration).
    int32_t MatchClouds(const std::vector<CORVAObject*>& objects, float searchFactor, int32_t sampleSize,
                        int32_t precision, int32_t overlapMinimum, uint8_t log, float* transforms, uint32_t& quality);
    // The same iteration stopped by CMultiDiffCheck, at most iterationLimit
    // iterations; no plots.
    int32_t MatchCloudsQuotientStop(const std::vector<CORVAObject*>& objects, float searchFactor, int32_t sampleSize,
                                    int32_t iterationLimit, int32_t overlapMinimum, uint8_t log, float* transforms,
                                    uint32_t& quality);
    // One adjustment of every part; meanDistance = the mean of the parts'
    // root-mean-square distances (mm). Returns 0.
    int32_t AdjustParts(CScanMatchingData& data, float& meanDistance, int32_t parts);
    // 0 .. 10; 9 never occurs.
    static uint32_t RateMatching(int32_t parts, float meanDistance);
    // Logs the two levels' stop tests.
    PrecisionPreset GetPrecisionPreset(int32_t precision, int32_t clouds);
    // The same without the log line.
    static PrecisionPreset PrecisionPresetFor(int32_t precision, int32_t clouds);
    // 300 up to 10 clouds, 100 from 30 on, linear in between.
    static int32_t SampleSizeForCloudCount(int32_t clouds);
    // "Matching Convergence Level1" over values 0 .. lastLevel1 and
    // "Matching Convergence Level2" over the rest. lastLevel1 < 0: level 2
    // never began; the level-1 plot shows every value and no level-2 plot
    // opens.
    void ShowConvergencePlots(const std::vector<float>& values, int32_t lastLevel1);
    // A moved copy (normals rotated) replaces the source in the document with
    // the status text.
    void AddMatchedCloud(CObjPtCloud& source, const float* t, const float* R, const std::string& status);
    void LogTransform(const CORVAObject& object, const float* t, const float* R);

    CORVAMatchingFunc m_Adjustment;
    int32_t m_nLevel = 0;
    float m_fSearchFactor = 0.0f;
    uint8_t m_cLog = 1;

    // The stop test of a run's levels (CConvCheck or CMultiDiffCheck).
    class StopRule;

protected:
    static PrecisionPreset MakePreset(int32_t total, int32_t min1, int32_t max1, int32_t row1, float tol1, int32_t min2,
                                      int32_t max2, int32_t row2, float tol2);
    // One matching with the dialog's four values; 0 or NothingMatched.
    using DialogMatch = std::function<int32_t(const CQRXMatchingDlg& dlg, float* transforms, uint32_t& quality)>;
    // Asks the parameters in the preset dialog, matches and replaces each
    // point cloud by its matched copy in the undo step "Matching".
    int32_t MatchInDialog(const std::vector<CORVAObject*>& objects, CQRXMatchingDlg& dlg, const DialogMatch& match);
    // The iteration stopped by CConvCheck with the preset's two levels.
    int32_t IterateToConvergence(CScanMatchingData& data, const std::vector<CORVAObject*>& objects, float searchFactor,
                                 int32_t sampleSize, int32_t overlapMinimum, uint8_t log, const PrecisionPreset& preset,
                                 int32_t fullPassPeriod, std::vector<float>& values, int32_t& lastLevel1,
                                 float* transforms, uint32_t& quality);
    // The iteration shared by both stop tests; values (may be null) receives
    // the mean distance of every iteration, lastLevel1 the last iteration of
    // level 1 (-1 while level 2 has not begun). A full pair pass runs in
    // iteration 0 and, with a period above 0, in every multiple of it.
    int32_t Iterate(CScanMatchingData& data, const std::vector<CORVAObject*>& objects, float searchFactor,
                    int32_t sampleSize, int32_t overlapMinimum, uint8_t log, int32_t total, StopRule& stop,
                    int32_t fullPassPeriod, std::vector<float>* values, int32_t& lastLevel1, float* transforms,
                    uint32_t& quality);
    void Log(const std::string& text) const;
    void LogAlways(const std::string& text) const;
    void SetStatusText(const std::string& text) const;
};
