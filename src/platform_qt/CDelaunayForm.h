#pragma once
// The form of "Delaunay" (template 476): the method as two radio buttons in
// the group "Method:" and "Keep old data". The caller presets the members,
// runs DoModal and reads them back after OK.

#include "platform/DelaunayDialog.h"
#include "platform_qt/DialogBase.h"

class CDelaunayForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    static constexpr int IDD = orvena::platform::dlg::DelaunayTemplate;
    static constexpr int IDC_MAXMIN_ANGLE = orvena::platform::dlg::DelaunayMaxMinAngle;
    static constexpr int IDC_MINMAX_ANGLE = orvena::platform::dlg::DelaunayMinMaxAngle;
    static constexpr int IDC_KEEP_OLD_DATA = orvena::platform::dlg::DelaunayKeepOldData;

    explicit CDelaunayForm(QWidget* parent = nullptr);

    // 0 "MaxMin Angle (Delaunay)", 1 "MinMax Angle"; -1 when neither is checked.
    int method = 0;
    int keepOldData = 0;
};
