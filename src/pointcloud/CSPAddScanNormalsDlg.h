#pragma once
// "Add Scan Normals" (template 481): the sample radius of the rough mesh in
// average point distances, "Merge Scans:" (one rough mesh for all scans;
// set and enabled only when the command has more than one scan) and "Keep
// old data". The base part supplies the active view.
//
// User-interface thread only.

#include "core/CORVABase.h"
#include "platform/ScanProcessingDialogs.h"
#include "pointcloud/CSPDialogBase.h"

class CSPAddScanNormalsDlg : public CSPDialogBase, public CORVABase {
public:
    static constexpr int IDD = orvena::platform::dlg::SPAddScanNormalsTemplate;

    CSPAddScanNormalsDlg();
    ~CSPAddScanNormalsDlg() override;

    void OnInitDialog() override;
    void OnCheck(int id, bool checked) override;
    void ReadModel(const orvena::platform::DialogModel& model) override;
    bool IsChecked(int id) const override;

    float m_fSampleRadius = 10.0f;   // times the average point distance
    int m_nMergeScans = 0;
    int m_nKeepOldData = 0;
    int m_nNumberOfScans = 0;   // set by the command

protected:
    orvena::platform::DialogModel MakeFields() const override;
};
