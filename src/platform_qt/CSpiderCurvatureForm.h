#pragma once
// The Qt form of the curvature plot's parameters (template 400, "Spider
// Curvature"): the number of sections and their length in millimetres. Both
// are exchanged as typed, without a range; text that is not a number keeps
// the dialog open on its field.

#include "platform/AnalysisDialogs.h"
#include "platform_qt/DialogBase.h"

class CSpiderCurvatureForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    static constexpr int IDD = orvena::platform::dlg::SpiderCurvatureTemplate;
    static constexpr int IDC_SECTIONS = orvena::platform::dlg::SpiderCurvatureSections;
    static constexpr int IDC_LENGTH = orvena::platform::dlg::SpiderCurvatureLength;

    explicit CSpiderCurvatureForm(QWidget* parent = nullptr);

    int sections = 4;
    float length = 0.8f;   // mm
};
