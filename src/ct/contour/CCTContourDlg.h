#pragma once
// "Optimize Contour" (template 407): the method of the edge location and the
// parameters of the contour pass. Qt-free model: the command presets the
// members, DoModal shows the dialog through the platform (true for OK, the
// members then hold the answers; Cancel leaves them).
//
// The edits are texts: OK scans each as a number ("%f"); a text that does not
// scan leaves its member as it was. No value is range-checked.
//
// User-interface thread only.

#include <cstdint>

#include "platform/DialogModel.h"

class CCTContourDlg {
public:
    static constexpr int IDD = 407;
    static constexpr int IDC_MAX_GRADIENT = 1010;
    static constexpr int IDC_LOCAL_THRESHOLD = 1011;
    static constexpr int IDC_NORMAL_RADIUS = 1460;
    static constexpr int IDC_LINE_HALF_LENGTH = 1454;
    static constexpr int IDC_MIN_DIST = 1455;
    static constexpr int IDC_THRESHOLD_S1 = 1462;
    static constexpr int IDC_THRESHOLD_S2 = 1463;
    static constexpr int IDC_THRESHOLD_S3 = 1464;
    static constexpr int IDC_CALIBRATION = 1456;
    static constexpr int IDC_BUFFER_SIZE = 1457;
    static constexpr int IDC_KEEP_OLD_DATA = 1087;
    static constexpr int IDC_METHOD_GROUP = 1318;
    static constexpr int IDC_PARAMETER_GROUP = 1319;
    static constexpr const char* Title = "Optimize Contour";

    // The edits' texts as the dialog opens ("%.2f", the buffer "%.0f") and
    // the radio buttons checked for the method (neither for a method other
    // than 0 or 1).
    orvena::platform::DialogModel MakeModel() const;
    void ReadModel(const orvena::platform::DialogModel& model);
    bool DoModal();

    float m_fNormalRadius = 3.0f;     // × pixel size
    float m_fLineHalfLength = 3.0f;   // × pixel size
    float m_fMinDist = 0.01f;         // × pixel size
    float m_fS1 = 0.01f;
    float m_fS2 = 0.01f;
    float m_fS3 = 0.01f;
    float m_fCalibration = 1.0f;
    float m_fBufferSize = 20.0f;   // MB
    int32_t m_nKeepOldData = 0;
    int32_t m_nMethod = 0;   // 0 max gradient, 1 local threshold
};
