#pragma once
// "Match Pointclouds" (template 186), the front end of the older cloud
// matcher: the user picks indexed point clouds (kind 17) one after another
// into a matching sequence and sets the matcher's parameters; OK hands the
// sequence and the values to the matcher. Nothing in the program opens it.
//
//   CPointCloudMatchDlg dlg;                  // on the current document
//   dlg.OnInitDialog();
//   dlg.OnCloudChosen(0); dlg.OnCloudChosen(2);
//   dlg.m_strSamples = "800";
//   if (dlg.OnOK()) dlg.PostNcDestroy();
//
// The controls' state is kept here: "Select Pointclouds:" (1092), "Matching
// Sequence:" (1091), "Circular:" (1088), "Gridsample Pts:" (1089),
// "Hoppe-Radius:" (1090), "Searchradius:" (1093) and "Planes for every" ...
// "Point of Cloud" (1094). The matcher is installed with SetMatcher; without
// one OK logs "Older cloud matcher: not installed" and runs nothing.
//
// User-interface thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/CORVABase.h"

class CPointCloudMatchDlg : public CORVABase {
public:
    static constexpr int IDD = 186;
    static constexpr int IDC_CLOUDS = 1092;
    static constexpr int IDC_SEQUENCE = 1091;
    static constexpr int IDC_CIRCULAR = 1088;
    static constexpr int IDC_SAMPLES = 1089;
    static constexpr int IDC_HOPPE_RADIUS = 1090;
    static constexpr int IDC_SEARCH_RADIUS = 1093;
    static constexpr int IDC_PLANES = 1094;

    struct Entry {
        std::string text;
        int32_t id = -1;
        bool operator==(const Entry&) const = default;
    };

    // The matcher's MatchClouds: the sequence of object ids, sample count,
    // Hoppe factor, search-radius factor, circular, planes per point.
    using Matcher = std::function<int32_t(const std::vector<int32_t>& sequence, int32_t samples, float hoppe,
                                          float search, bool circular, int32_t planes)>;
    // Returns the matcher it replaces.
    static Matcher SetMatcher(Matcher matcher);

    CPointCloudMatchDlg();
    ~CPointCloudMatchDlg() override;

    // The indexed clouds of the document into 1092; "Circular:" off and
    // disabled; the edit fields disabled.
    void OnInitDialog();
    // Entry `index` of 1092 chosen: highlighted (with "SelectFrame" 1) and
    // appended to the sequence; the first fills and enables the fields, the
    // third switches "Circular:" on and enables it.
    void OnCloudChosen(int index);
    // False, after a message, while a field holds no number or one out of
    // its range (nothing run); else the matcher runs and the dialog closes.
    bool OnOK();
    void OnCancel();
    // After closing: the highlight cleared, every view updated.
    void PostNcDestroy();

    std::vector<Entry> m_vClouds;
    std::vector<Entry> m_vSequence;
    std::string m_strSamples;
    std::string m_strHoppe;
    std::string m_strSearch;
    std::string m_strPlanes;
    bool m_bFieldsEnabled = false;
    int m_nCircular = 0;
    bool m_bCircularEnabled = false;
    bool m_bClosed = false;
    // The matcher's result after OK (not run: 1).
    int32_t m_nResult = 1;
};
