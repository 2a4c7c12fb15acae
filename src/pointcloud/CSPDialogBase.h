#pragma once
// The Qt-free frame of the scan-processing parameter dialogs (CSPMergeScansDlg,
// CSPFilterCloudDlg, CSPFilterMeshDlg, CSPAddScanNormalsDlg). A dialog keeps
// its values in members and the enabled state of its controls by control id;
// its handlers run when a check box is toggled. DoModal runs OnInitDialog,
// hands a DialogModel to the platform UI (the model's onChange of every check
// box reaches OnCheck, and the new checked and enabled states go back into
// the open model for the window to show), and after OK reads the values back
// and runs OnOK. After Cancel the members hold what the dialog opened with.
//
// User-interface thread only.

#include <map>

#include "platform/DialogModel.h"

class CSPDialogBase {
public:
    CSPDialogBase() = default;
    virtual ~CSPDialogBase();
    CSPDialogBase(const CSPDialogBase&) = delete;
    CSPDialogBase& operator=(const CSPDialogBase&) = delete;

    // true for OK (the members then hold the answers).
    bool DoModal();

    // Initial enabled and checked states from the members.
    virtual void OnInitDialog() = 0;
    // The user set (true) or cleared a check box: its member follows and its
    // handler runs.
    virtual void OnCheck(int id, bool checked) = 0;
    // The members as the dialog's fields; checked and enabled states included.
    orvena::platform::DialogModel MakeModel() const;
    // The fields' values into the members (no conversion).
    virtual void ReadModel(const orvena::platform::DialogModel& model) = 0;
    // The conversions the dialog makes after OK.
    virtual void OnOK() {}

    // Control state by id: enabled unless a handler disabled it.
    bool IsEnabled(int id) const;
    virtual bool IsChecked(int id) const = 0;
    // Checked and enabled states into an open model.
    void WriteState(orvena::platform::DialogModel& model) const;

protected:
    virtual orvena::platform::DialogModel MakeFields() const = 0;
    void Enable(int id, bool enable) { m_enabled[id] = enable; }

private:
    std::map<int, bool> m_enabled;
};
