/*
 * Runs the matching loop inherited from CQRXMatching on this module's data class and precision
 * presets. MatchWithDialog fills the dialog with the defaults and gives MatchInDialog a callback
 * that passes the dialog's settings on to MatchClouds. MatchClouds creates the matching data for
 * one call and lets IterateToConvergence fill the transforms and the rating.
 */
#include "scanners/outofcore/CWU_Matching.h"

#include "scanners/outofcore/CWU_MatchingData.h"
#include "scanners/range/CQRXMatchingDlg.h"

CWU_Matching::CWU_Matching() = default;

CWU_Matching::~CWU_Matching() = default;

CQRXMatching::PrecisionPreset CWU_Matching::GetPrecisionPreset(int32_t precision)
{
    // Both levels share one maximum.
    auto make = [](int32_t total, int32_t min1, int32_t max, int32_t row1, float tol1, int32_t min2, int32_t row2,
                   float tol2) { return MakePreset(total, min1, max, row1, tol1, min2, max, row2, tol2); };
    switch (precision) {
    case 1:
        return make(200, 5, 100, 5, 0.001f, 40, 40, 0.001f);
    case 2:
        return make(500, 20, 250, 10, 0.0005f, 20, 10, 0.0002f);
    case 3:
        return make(1000, 20, 500, 20, 0.00001f, 20, 20, 0.00001f);
    // The default level: equal to level 2 except in the last three values, where 30, 20 and 0.0001
    // replace 20, 10 and 0.0002.
    case 4:
        return make(500, 20, 250, 10, 0.0005f, 30, 20, 0.0001f);
    default:
        return make(20, 20, 20, 20, 0.01f, 20, 20, 0.01f);
    }
}

int32_t CWU_Matching::MatchClouds(const std::vector<CORVAObject*>& objects, float searchFactor, int32_t sampleSize,
                                  int32_t precision, int32_t overlapMinimum, uint8_t log, float* transforms,
                                  uint32_t& quality)
{
    CWU_MatchingData data;
    std::vector<float> values;   // kept per iteration, never plotted
    int32_t lastLevel1 = -1;
    return IterateToConvergence(data, objects, searchFactor, sampleSize, overlapMinimum, log,
                                GetPrecisionPreset(precision), FullPassPeriod, values, lastLevel1, transforms, quality);
}

int32_t CWU_Matching::MatchWithDialog(const std::vector<CORVAObject*>& objects)
{
    // Tested before the dialog is built, so nobody is asked for settings that cannot lead to a
    // match.
    if (objects.size() < 2)
        return NothingMatched;
    CQRXMatchingDlg dlg;
    dlg.m_fSearchRadius = DefaultSearchFactor;
    dlg.m_nSampleSize = DefaultSampleSize;
    dlg.m_nPrecision = DefaultPrecision;
    dlg.m_nOverlap = DefaultOverlap;
    // Reads the settings from the dialog it is handed, not from the defaults, so the user's
    // changes count.
    return MatchInDialog(objects, dlg, [&](const CQRXMatchingDlg& d, float* transforms, uint32_t& quality) {
        return MatchClouds(objects, d.m_fSearchRadius, d.m_nSampleSize, d.m_nPrecision, d.m_nOverlap, m_cLog,
                           transforms, quality);
    });
}
