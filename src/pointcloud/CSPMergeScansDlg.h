#pragma once
// "Merge Scans" (template 477): cylinder merging of the overlaps of several
// scans ("Remove Overlaps": merge radius and cylinder half-length in mm) and
// "Keep Old Data". The caller presets the members and the cylinder-allowed
// flag (0 when a selected cloud has no normals: the enable box then starts
// cleared and it and both fields stay disabled). After OK the merge radius
// is -1 unless the enable box is set and cylinders are allowed.
//
// User-interface thread only.

#include <cstdint>

#include "platform/ScanProcessingDialogs.h"
#include "pointcloud/CSPDialogBase.h"

class CSPMergeScansDlg : public CSPDialogBase {
public:
    static constexpr int IDD = orvena::platform::dlg::SPMergeScansTemplate;

    CSPMergeScansDlg();
    ~CSPMergeScansDlg() override;

    void OnInitDialog() override;
    void OnCheck(int id, bool checked) override;
    void ReadModel(const orvena::platform::DialogModel& model) override;
    void OnOK() override;
    bool IsChecked(int id) const override;

    // Handler of the enable box: both fields follow it.
    void OnRemoveOverlaps();

    float m_fMergeRadius = 0.07f;     // mm
    float m_fCylinderLength = 0.2f;   // mm
    int m_nKeepOldData = 0;
    int m_nRemoveOverlaps = 1;
    uint8_t m_bCylinderAllowed = 1;

protected:
    orvena::platform::DialogModel MakeFields() const override;
};
