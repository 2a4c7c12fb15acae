#pragma once
// The modal parameter dialog of the curvature plot (template 400, "Spider
// Curvature"): "Number of Sections:" (a whole number) and "Length of
// Section:" in millimetres. The logic lives here without widgets: DoModal
// hands a DialogModel keyed by the control ids to the platform UI and reads
// the two values back after OK. Both values are 0 after construction; the
// command presets them (Preset). Neither value is limited to a range; the
// estimator treats a count below 1 as giving no section. User-interface
// thread only.

#include <string>

#include "platform/AnalysisDialogs.h"

class CSpiderCurvatureDlg {
public:
    static constexpr int IDD = orvena::platform::dlg::SpiderCurvatureTemplate;
    static constexpr int IDC_SECTIONS = orvena::platform::dlg::SpiderCurvatureSections;
    static constexpr int IDC_LENGTH = orvena::platform::dlg::SpiderCurvatureLength;

    CSpiderCurvatureDlg();
    virtual ~CSpiderCurvatureDlg();

    // The presets of the curvature plot: sections of 0.8 mm, four of them.
    void Preset();

    // Runs the dialog through the platform UI; true for OK, the members then
    // hold the entered values (unchanged on Cancel).
    bool DoModal();

    std::string m_strTitle = "Spider Curvature";
    float m_fLength = 0.0f;   // mm
    int m_nSections = 0;
};
