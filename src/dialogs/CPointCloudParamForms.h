#pragma once
// The forms of the point-cloud parameter dialogs, the Qt side of
// CEditRemoveOutliersDlg ("Remove Outliers", template 337),
// CEditSpaceSamplingDlg ("Space Sampling", template 350) and
// CLOPFilterParamDlg ("LOP Filter", template 443): the fields with their
// labels and units and "Keep old data". The caller presets the members,
// runs DoModal and reads them back after OK. "Remove Outliers" moves to the
// right edge of the main window, 3 pixels in, at the top of the active view;
// the LOP filter's repulsion is held to 0 ... 0.5 (a value outside is refused
// with the range message and the dialog stays open).
// RegisterPointCloudParamForms() makes them the windows of the templates'
// models.
//
// User-interface thread only.

#include "platform_qt/DialogBase.h"

namespace orvena::dialogs {

class CEditRemoveOutliersForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    explicit CEditRemoveOutliersForm(QWidget* parent = nullptr);
    bool OnInitDialog() override;

    int keepOldData = 0;
    int minSize = 0;
    float growRadius = 0.0f;   // times the average point distance
};

class CEditSpaceSamplingForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    explicit CEditSpaceSamplingForm(QWidget* parent = nullptr);

    int keepOldData = 0;
    int smoothing = 0;
    float sampleRadius = 0.0f;   // times the average point distance
};

class CLOPFilterParamForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    explicit CLOPFilterParamForm(QWidget* parent = nullptr);

    int iterations = 0;
    float repulsion = 0.0f;
    float sampleRadius = 0.0f;   // mm
    float searchRadius = 0.0f;   // mm
    int keepOldData = 0;
};

// Installs the three forms as the dialog factories of their templates.
void RegisterPointCloudParamForms();

}   // namespace orvena::dialogs
