#pragma once
// The form of the range-scan "Options" (template 359, scanners/range/
// CQRXOptionsDlg.h): the groups "Scan Resolution", "Scan Preprocessing",
// "Cloud Generation" and "Mesh Generation" beside "Re-Scan" and
// "Evaluation", then "Defaults", OK and Cancel. A number out of its range
// (or no number) keeps the form open on its field with the program's
// message. The mesh resolution list is not part of the exchange on OK:
// OnInitDialog selects the entry of `values.m_nMeshRes` and a selection the
// user makes is stored there at once (OnSelChangeMeshResolution).
// RegisterRangeScanForms() makes this form, "Mesh Points" and "Quadric
// Filter" the windows of their templates' models.
//
// User-interface thread only.

#include "platform_qt/DialogBase.h"
#include "scanners/range/CQRXOptionsDlg.h"

namespace orvena::dialogs {

class CQRXOptionsForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    explicit CQRXOptionsForm(QWidget* parent = nullptr);

    bool OnInitDialog() override;
    void OnSelChangeMeshResolution();
    void OnDefaults();

    CQRXOptionsDlg values;   // the controls' members
};

// The forms of templates 359, 355 and 363.
void RegisterRangeScanForms();

}   // namespace orvena::dialogs
