#pragma once
// "CT-Options" (template 381), group "Subvoxeling": the global threshold in
// percent, the subvoxel neighbourhood in voxels (0 ... 100) and the
// calibration factor. A Qt-free model as the other image-stack dialogs: the
// command presets the members, DoModal runs it (true for OK, the members
// then hold the answers) and the command reads them back.
//
// User-interface thread only.

#include <cstdint>

#include "platform/DialogModel.h"

class CCTOptionsDlg {
public:
    static constexpr int IDD = 381;
    static constexpr int IDC_THRESHOLD = 1394;
    static constexpr int IDC_NEIGHBORHOOD = 1392;
    static constexpr int IDC_CALIBRATION = 1393;
    static constexpr int MinNeighborhood = 0;
    static constexpr int MaxNeighborhood = 100;
    static constexpr const char* Title = "CT-Options";
    static constexpr const char* Group = "Subvoxeling";

    orvena::platform::DialogModel MakeModel() const;
    void ReadModel(const orvena::platform::DialogModel& model);
    bool DoModal();

    float m_fThreshold = 0.0f;   // percent
    int32_t m_nNeighborhood = 0;
    float m_fCalibrationFactor = 0.0f;
};
