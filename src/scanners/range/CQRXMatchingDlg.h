#pragma once
// "Match Scans" (template 354), the parameters of the two-level range-scan
// matching: the search-radius factor of level 1 (0 to 100, times the
// average point distance), and in the advanced part the sample size, the
// overlap minimum (both 0 to 1000000 points) and the precision level (0 to
// 10000). A value out of range is refused and the dialog stays open. It
// opens collapsed, only the factor visible; "More >>" (1316) shows the
// advanced part and reads "<< Less", which collapses it again. It docks at
// the top right of the main window, one pixel above the active view.
//
// A Qt-free model: the command presets the members, DoModal runs it (true
// for OK, the members then hold the answers).
//
// User-interface thread only.

#include <array>
#include <cstdint>

#include "platform/DialogModel.h"

class CQRXMatchingDlg {
public:
    static constexpr int IDD = 354;
    static constexpr const char* Title = "Match Scans";
    static constexpr int IDC_SEARCH_RADIUS = 1093;
    static constexpr int IDC_SAMPLE_SIZE = 1089;
    static constexpr int IDC_OVERLAP = 1094;
    static constexpr int IDC_PRECISION = 1190;
    static constexpr int IDC_MORE = 1316;
    static constexpr int IDC_ADVANCED_GROUP = 1317;
    static constexpr int IDC_SAMPLE_LABEL = 1318;
    static constexpr int IDC_SAMPLE_UNIT = 1319;
    static constexpr int IDC_OVERLAP_LABEL = 1322;
    static constexpr int IDC_OVERLAP_UNIT = 1323;
    static constexpr int IDC_PRECISION_LABEL = 1324;
    static constexpr const char* MoreText = "More >>";
    static constexpr const char* LessText = "<< Less";

    static constexpr double MinSearchRadius = 0.0;
    static constexpr double MaxSearchRadius = 100.0;
    static constexpr int MinSampleSize = 0;
    static constexpr int MaxSampleSize = 1000000;
    static constexpr int MinOverlap = 0;
    static constexpr int MaxOverlap = 1000000;
    static constexpr int MinPrecision = 0;
    static constexpr int MaxPrecision = 10000;

    // The controls the collapsed form disables, group box first.
    static constexpr std::array<int, 9> AdvancedControls = {IDC_ADVANCED_GROUP, IDC_SAMPLE_LABEL, IDC_SAMPLE_UNIT,
                                                            IDC_OVERLAP_LABEL,  IDC_OVERLAP_UNIT, IDC_PRECISION_LABEL,
                                                            IDC_SAMPLE_SIZE,    IDC_OVERLAP,      IDC_PRECISION};

    CQRXMatchingDlg();
    virtual ~CQRXMatchingDlg();

    // The four values with their ranges. The fields stay enabled here: the
    // form disables the advanced ones while it is collapsed, and a value
    // typed before collapsing is still held to its range.
    orvena::platform::DialogModel MakeModel() const;
    void ReadModel(const orvena::platform::DialogModel& model);
    // True for OK; Cancel, or a model answered with a value out of range,
    // leaves the members.
    bool DoModal();

    float m_fSearchRadius = 0.0f;   // times the average point distance
    int32_t m_nSampleSize = 0;
    int32_t m_nOverlap = 0;
    int32_t m_nPrecision = 0;
};
