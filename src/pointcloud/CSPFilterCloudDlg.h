#pragma once
// "Filter Cloud" (template 478): the four stages of the scan filter, each in
// its group with an "Enable Funktion:" box that switches the group's fields:
// "Remove Outliers" (grow radius, number of points), "Space Sampling" (sample
// radius, cylinder length, "Use Cylinder:"), "Smoothing" (search radius,
// cylinder length, "Use Cylinder:", iterations, maximal deviation) and
// "Median Sampling" (sample radius), and "Keep Old Data". Radii and lengths
// in mm. The "Use Cylinder:" boxes and the cylinder lengths are enabled only
// when the caller allows cylinder functions (every selected cloud has
// normals). After OK each cylinder length is -1 unless its "Use Cylinder:"
// is set and cylinders are allowed.
//
// User-interface thread only.

#include <cstdint>

#include "platform/ScanProcessingDialogs.h"
#include "pointcloud/CSPDialogBase.h"

class CSPFilterCloudDlg : public CSPDialogBase {
public:
    static constexpr int IDD = orvena::platform::dlg::SPFilterCloudTemplate;

    CSPFilterCloudDlg();
    ~CSPFilterCloudDlg() override;

    void OnInitDialog() override;
    void OnCheck(int id, bool checked) override;
    void ReadModel(const orvena::platform::DialogModel& model) override;
    void OnOK() override;
    bool IsChecked(int id) const override;

    // Handlers of the check boxes.
    void OnRemoveOutliers();
    void OnSpaceSampling();
    void OnSpaceUseCylinder();
    void OnSmoothing();
    void OnSmoothUseCylinder();
    void OnMedianSampling();

    float m_fGrowRadius = 0.15f;
    int m_nNumberOfPoints = 1000;
    float m_fSpaceSampleRadius = 0.05f;
    float m_fSpaceCylinderLength = 0.2f;
    int m_nSpaceUseCylinder = 1;
    float m_fSmoothRadius = 0.05f;
    float m_fSmoothCylinderLength = 0.2f;
    int m_nSmoothUseCylinder = 1;
    int m_nIterations = 3;
    float m_fMaxDeviation = 0.05f;
    float m_fMedianSampleRadius = 0.1f;
    int m_nKeepOldData = 0;
    int m_nRemoveOutliers = 0;
    int m_nSpaceSampling = 0;
    int m_nSmoothing = 0;
    int m_nMedianSampling = 1;
    uint8_t m_bCylinderAllowed = 1;

protected:
    orvena::platform::DialogModel MakeFields() const override;

private:
    // The member behind a check box; null for other ids.
    static int CSPFilterCloudDlg::*CheckMember(int id);
};
