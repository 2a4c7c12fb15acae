#pragma once
// "Fit Cylinder" (template 298), the dialog of the older Fit Cylinder
// command: the one check box "Radial segmentation", off by default. The
// caller presets the member, runs DoModal and reads it back after OK; the
// command does not act on the choice.
//
// User-interface thread only.

#include <cstdint>

#include "platform/DialogModel.h"
#include "platform/FitCylinderDialogs.h"

class CFCRadSegDlg {
public:
    static constexpr int IDD = orvena::platform::dlg::FCRadSegTemplate;
    static constexpr int IDC_RADIAL_SEGMENTATION = orvena::platform::dlg::FCRadSegRadialSegmentation;
    static constexpr const char* Caption = "Fit Cylinder";
    static constexpr const char* RadialSegmentationLabel = "Radial segmentation";

    CFCRadSegDlg();
    virtual ~CFCRadSegDlg();

    // The member as the dialog's field, keyed by control id.
    orvena::platform::DialogModel MakeModel() const;
    void ReadModel(const orvena::platform::DialogModel& model);
    // Runs the dialog through the platform UI; true for OK (the member then
    // holds the answer), false leaves it as it was.
    bool DoModal();

    int32_t m_nRadialSegmentation = 0;
};
