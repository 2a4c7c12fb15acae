#pragma once
// "Create Model" (template 416), the parameters of a model from jaw and
// stumps: the root length in millimetres, the root angle in degrees and
// "Keep Old Data". The command presets the members, runs DoModal and reads
// them back after OK; the values are taken without range checks.
//
// User-interface thread only.

#include <cstdint>

#include "platform/DialogModel.h"

class CCreateModelDlg {
public:
    static constexpr int IDD = 416;
    static constexpr int IDC_ROOT_LENGTH = 1479;
    static constexpr int IDC_ROOT_ANGLE = 1132;
    static constexpr int IDC_KEEP_OLD_DATA = 1087;
    static constexpr const char* Title = "Create Model";

    CCreateModelDlg();
    virtual ~CCreateModelDlg();

    // The presets: 10 mm, 5 degrees; "Keep Old Data" as given (the
    // keep-old-data setting).
    void Preset(int keepOldData);

    orvena::platform::DialogModel MakeModel() const;
    void ReadModel(const orvena::platform::DialogModel& model);
    // True for OK (the members then hold the answers); Cancel leaves them.
    bool DoModal();

    float m_fRootLength = 0.0f;   // mm
    float m_fRootAngle = 0.0f;    // degrees
    int32_t m_nKeepOldData = 0;
};
