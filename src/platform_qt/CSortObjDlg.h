#pragma once
// The sort-by-nearest parameters (template 207, "Sort By Nearest"); both
// distances in units of the average point distance.

#include "platform/StandardDialogs.h"
#include "platform_qt/DialogBase.h"

class CSortObjDlg : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    static constexpr int IDD = orvena::platform::dlg::SortObjTemplate;
    static constexpr int IDC_MAX_DISTANCE = orvena::platform::dlg::SortObjMaxDistance;
    static constexpr int IDC_USE_ALL_POINTS = orvena::platform::dlg::SortObjUseAllPoints;
    static constexpr int IDC_GRID_SIZE = orvena::platform::dlg::SortObjGridSize;

    explicit CSortObjDlg(QWidget* parent = nullptr);

    float maxDistance = 0.0f;
    int useAllPoints = 0;
    float gridSize = 0.0f;
};
