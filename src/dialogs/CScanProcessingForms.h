#pragma once
// The forms of the scan-processing parameter dialogs, the Qt side of
// CSPMergeScansDlg (template 477), CSPFilterCloudDlg (478), CSPFilterMeshDlg
// (479) and CSPAddScanNormalsDlg (481): each function's fields in a group box
// under its "Enable Funktion:" box, labels left, units right, "Keep Old Data"
// below. A form shows the model's values and its checked and enabled states;
// a click on a check box goes to the model field's handler and the form then
// shows the model's new state. After OK the values and checks go back into
// the model. The forms dock at the top right of the active view.
// RegisterScanProcessingForms() makes them the windows of the four templates.
//
// User-interface thread only.

#include <vector>

#include "platform/DialogModel.h"
#include "platform/ScanProcessingDialogs.h"
#include "platform_qt/DialogBase.h"

class QGridLayout;

namespace orvena::dialogs {

// What the four forms share: the model's fields bound by control id, the
// clicks on check boxes sent to the model, its states shown.
class CScanProcessingForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    CScanProcessingForm(int templateId, platform::DialogModel& model, QWidget* parent);

    bool OnInitDialog() override;
    // The model's checked and enabled states into the controls.
    void Sync();
    // Values and checks into the model (after OK).
    void Store();

protected:
    // A group box at the grid row with its own grid; rows are added to it.
    QGridLayout* AddGroup(const char* caption, int row);
    // A labelled edit (with its unit when not empty) or a labelled check box
    // (edit false) in row `row` of the group's grid.
    void AddField(QGridLayout* group, int row, const char* label, int id, const char* unit, bool edit = true);
    // The enable box of a group in its first row.
    void AddEnableBox(QGridLayout* group, int id);
    // Binds every model field that has a control; call after the controls exist.
    void BindModel();

private:
    void Clicked(int id);

    platform::DialogModel& m_model;
    // Values bound by field position, sized once: the bindings point into them.
    std::vector<double> m_numbers;
    std::vector<int> m_integers;
    std::vector<int> m_checks;
};

class CSPMergeScansForm : public CScanProcessingForm {
    Q_OBJECT
public:
    static constexpr int IDD = orvena::platform::dlg::SPMergeScansTemplate;
    CSPMergeScansForm(platform::DialogModel& model, QWidget* parent = nullptr);
};

class CSPFilterCloudForm : public CScanProcessingForm {
    Q_OBJECT
public:
    static constexpr int IDD = orvena::platform::dlg::SPFilterCloudTemplate;
    CSPFilterCloudForm(platform::DialogModel& model, QWidget* parent = nullptr);
};

class CSPFilterMeshForm : public CScanProcessingForm {
    Q_OBJECT
public:
    static constexpr int IDD = orvena::platform::dlg::SPFilterMeshTemplate;
    CSPFilterMeshForm(platform::DialogModel& model, QWidget* parent = nullptr);
};

class CSPAddScanNormalsForm : public CScanProcessingForm {
    Q_OBJECT
public:
    static constexpr int IDD = orvena::platform::dlg::SPAddScanNormalsTemplate;
    CSPAddScanNormalsForm(platform::DialogModel& model, QWidget* parent = nullptr);
};

// Installs the four forms as the dialog factories of their templates.
void RegisterScanProcessingForms();

}   // namespace orvena::dialogs
