#pragma once
// "Detect Prepline" (template 203), the parameters of the preparation-line
// detection: in the group "General" the neighbourhood size of all cuts, in
// "Find Axis" the height of the z-cut (a share of the cloud's z extent) and
// the grid-sample box size for the average, in "Cake-Cutting" the number of
// sections, in "Sorting" the minimum separation distance, the grid-sample box
// size for the approximation and "Use all original points" (shown, always
// disabled, so the flag keeps the command's value). Lengths are multiples of
// the cloud's average point distance. Every member is 0 after construction;
// the command presets them, runs DoModal and reads them back after OK.
// Fields are exchanged as numbers; their ranges are not checked. When the
// dialog opens, its right edge goes to the main window's right edge and its
// top to the active view's top.
//
// User-interface thread only.

#include <cstdint>

#include "platform/DetectPreplineDialog.h"
#include "platform/DialogModel.h"

class CDetectPreplineDlg {
public:
    static constexpr int IDD = orvena::platform::dlg::DetectPreplineTemplate;
    static constexpr int IDC_USE_ALL_POINTS = orvena::platform::dlg::DetectPreplineUseAllPoints;
    static constexpr int IDC_BOX_SIZE_AVERAGE = orvena::platform::dlg::DetectPreplineBoxSizeAverage;
    static constexpr int IDC_NEIGHBOURHOOD = orvena::platform::dlg::DetectPreplineNeighbourhood;
    static constexpr int IDC_SECTIONS = orvena::platform::dlg::DetectPreplineSections;
    static constexpr int IDC_SEPARATION = orvena::platform::dlg::DetectPreplineSeparation;
    static constexpr int IDC_BOX_SIZE_APPROX = orvena::platform::dlg::DetectPreplineBoxSizeApprox;
    static constexpr int IDC_Z_CUT_HEIGHT = orvena::platform::dlg::DetectPreplineZCutHeight;
    static constexpr const char* Caption = "Detect Prepline";

    CDetectPreplineDlg();
    virtual ~CDetectPreplineDlg();

    // The members as the dialog's fields, keyed by control id; the check box
    // comes disabled.
    orvena::platform::DialogModel MakeModel() const;
    // Reads the six numbers back; the all-points flag stays as preset.
    void ReadModel(const orvena::platform::DialogModel& model);
    // True for OK (the members then hold the answers); Cancel leaves them.
    bool DoModal();

    int32_t m_bUseAllPoints = 0;
    float m_fBoxSizeAverage = 0.0f;   // times the average point distance
    float m_fNeighbourhood = 0.0f;    // times the average point distance
    int32_t m_nSections = 0;
    float m_fSeparation = 0.0f;      // times the average point distance
    float m_fBoxSizeApprox = 0.0f;   // times the average point distance
    float m_fZCutHeight = 0.0f;      // share of the z extent
};
