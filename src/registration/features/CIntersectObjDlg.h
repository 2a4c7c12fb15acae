#pragma once
// "Multiple Cross Sections" (template 170): sections placed along a guide
// curve picked on an indexed cloud or triangle cloud of the document. The
// kernel (CFeatureCore) samples the guide into the chosen number of points
// with their directions and marks the points within the region around it;
// OK cuts the chosen object with one plane per sample, centred at the
// sample and normal to the guide there (CORVAEditFunc::OnCrossSection, which
// asks its own parameters and makes its own undo step).
//
// States: 0 nothing loaded, 1 points loaded (guide being picked), 2 guide
// set and sections shown. Whole numbers that do not parse, or are negative,
// keep their value. User-interface thread only.

#include "registration/features/CGuideCurveDlg.h"

class CIntersectObjDlg : public CGuideCurveDlg {
public:
    static constexpr int IDD = 170;
    static constexpr int IDC_PICK = 1058;
    static constexpr const char* Caption = "Multiple Cross Sections";
    static constexpr int DefaultSections = 10;
    static constexpr int DefaultRegion = 100;

    CIntersectObjDlg();
    ~CIntersectObjDlg() override;

    bool OnInitDialog() override;
    void OnCommand(int id, int notifyCode) override;
    void OnOK() override;
    void OnCancel() override;
    void PostNcDestroy() override;
    Overlay BuildOverlay() override;

private:
    void SelectObject(int index);
    void PickCurve();
    void GuideFinished() override;
    void EnableSectionControls(bool on);
};
