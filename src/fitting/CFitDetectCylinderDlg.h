#pragma once
// "Automated Cylinder Detection" (template 276), the dialog of the automated
// cylinder detection: the search radius as a factor of the cloud's average
// point distance. The caller presets the member, runs DoModal and reads it
// back after OK. When the dialog opens, its right edge goes to the main
// window's right edge and its top to the active view's top.
//
// User-interface thread only.

#include "platform/DialogModel.h"
#include "platform/FitDetectCylinderDialogs.h"

class CFitDetectCylinderDlg {
public:
    static constexpr int IDD = orvena::platform::dlg::FitDetectCylinderTemplate;
    static constexpr int IDC_SEARCH_RADIUS = orvena::platform::dlg::FitDetectCylinderSearchRadius;
    static constexpr const char* Caption = "Automated Cylinder Detection";
    static constexpr const char* SearchRadiusLabel = "Search Radius:";
    static constexpr const char* SearchRadiusUnit = "* average pointdistance";

    CFitDetectCylinderDlg();
    virtual ~CFitDetectCylinderDlg();

    // The member as the dialog's field, keyed by control id.
    orvena::platform::DialogModel MakeModel() const;
    void ReadModel(const orvena::platform::DialogModel& model);
    // Runs the dialog through the platform UI; true for OK (the member then
    // holds the answer), false leaves it as it was.
    bool DoModal();

    // In average point distances.
    float m_fSearchRadiusFactor = 0.0f;
};
