#pragma once
// "Filter Mesh" (template 479): "Laplace Filter" (iterations, maximal
// deviation in mm), "Spike Filter" (angle in degrees) and "Remove Small
// Parts" (minimal part size in triangles, "Keep only largest:"), each group
// with its "Enable Funktion:" box, and "Keep Old Data". "Keep only largest:"
// disables the part size, which it overrides. After OK GetPartLimit and
// GetSpikeAngle give what the filter takes.
//
// User-interface thread only.

#include "platform/ScanProcessingDialogs.h"
#include "pointcloud/CSPDialogBase.h"

class CSPFilterMeshDlg : public CSPDialogBase {
public:
    static constexpr int IDD = orvena::platform::dlg::SPFilterMeshTemplate;
    static constexpr float DegreesToRadians = 0.017453292f;

    CSPFilterMeshDlg();
    ~CSPFilterMeshDlg() override;

    void OnInitDialog() override;
    void OnCheck(int id, bool checked) override;
    void ReadModel(const orvena::platform::DialogModel& model) override;
    bool IsChecked(int id) const override;

    // Handlers of the check boxes.
    void OnLaplace();
    void OnSpike();
    void OnSmallParts();
    void OnKeepOnlyLargest();

    // -2 when small parts stay, -1 for only the largest part, else the
    // minimal part size.
    int GetPartLimit() const;
    // The angle in radians, or -1 degree in radians (below 0: no spike
    // filter) when the filter is off.
    float GetSpikeAngle() const;
    // The iterations, or 0 when the Laplace filter is off.
    int GetIterations() const;

    int m_nIterations = 3;
    float m_fMaxDeviation = 0.01f;   // mm
    float m_fAngle = 65.0f;          // degrees
    int m_nMinPartSize = 1000;       // triangles
    int m_nKeepOldData = 0;
    int m_nLaplace = 1;
    int m_nSpike = 0;
    int m_nSmallParts = 1;
    int m_nKeepOnlyLargest = 1;

protected:
    orvena::platform::DialogModel MakeFields() const override;

private:
    // The member behind a check box; null for other ids.
    static int CSPFilterMeshDlg::*CheckMember(int id);
};
