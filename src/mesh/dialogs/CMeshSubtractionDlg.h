#pragma once
// "Mesh Subtraction" (template 436), the parameters of the mesh difference
// of the scan merging: the largest distance in millimetres, the largest
// normal difference in degrees, the smallest part in triangles and "Keep old
// data". Every member is 0 after construction; the command presets them,
// runs DoModal and reads them back after OK.
//
// User-interface thread only.

#include <cstdint>

#include "platform/DialogModel.h"

class CMeshSubtractionDlg {
public:
    static constexpr int IDD = 436;
    static constexpr int IDC_KEEP_OLD_DATA = 1015;
    static constexpr int IDC_MAX_DIFFERENCE = 1462;
    static constexpr int IDC_MAX_NORMAL_DIFFERENCE = 1464;
    static constexpr int IDC_MIN_SIZE = 1466;
    static constexpr const char* Title = "Mesh Subtraction";

    CMeshSubtractionDlg();
    virtual ~CMeshSubtractionDlg();

    // The presets of the mesh difference; "Keep old data" takes the
    // keep-old-data setting's value as it is.
    void Preset(int keepOldDataSetting);
    // The largest normal difference as the difference takes it, in radians.
    float GetMaxNormalDifferenceRadians() const;

    orvena::platform::DialogModel MakeModel() const;
    void ReadModel(const orvena::platform::DialogModel& model);
    // True for OK (the members then hold the answers); Cancel leaves them.
    bool DoModal();

    int32_t m_nKeepOldData = 0;
    float m_fMaxDifference = 0.0f;         // mm
    float m_fMaxNormalDifference = 0.0f;   // degrees
    int32_t m_nMinSize = 0;                // triangles
};
