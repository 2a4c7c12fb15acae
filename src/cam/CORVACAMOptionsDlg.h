#pragma once
// "CAM Options" (template 434): the precision of the work-piece grid, one of
// "Low", "Middle" and "High" (item data 0, 1, 2) in the combo box 1605 beside
// "Precision:". The caller sets m_nPrecision, runs DoModal and reads it back
// after OK. Also the precision table that turns a level into the grid
// resolution and the path sample distance.
//
// User-interface thread only.

#include <cstdint>

#include "platform/DialogModel.h"

// Grid resolution and sample distance (mm) of a precision level: 0 "Low"
// 0.15139 / 0.06, 1 "Middle" 0.13139 / 0.05, 2 "High" 0.075139 / 0.03. Any
// other level leaves both outputs as they were.
void GetCAMPrecision(int precision, float& resolution, float& sampleDistance);

class CORVACAMOptionsDlg {
public:
    static constexpr int IDD = 434;
    static constexpr int IDC_PRECISION = 1605;   // drop-down combo
    static constexpr const char* Caption = "CAM Options";
    static constexpr int PrecisionCount = 3;

    explicit CORVACAMOptionsDlg(void* parent = nullptr);
    virtual ~CORVACAMOptionsDlg();

    // The combo's entries with their item data; the one at the precision's
    // index selected (none when the precision names no entry).
    orvena::platform::DialogModel OnInitDialog() const;
    // The combo selection changed to `index` (-1: nothing selected).
    void OnSelectPrecision(int index);
    // Takes the combo's selection back into the precision.
    void DoDataExchange(const orvena::platform::DialogModel& model);
    // Runs the dialog through the platform UI; true for OK.
    bool DoModal();

    static const char* PrecisionText(int index);
    // Item data of combo entry `index`; -1 outside the list.
    static int ItemData(int index);

    void* m_pParent = nullptr;
    int32_t m_nPrecision = 0;
};
