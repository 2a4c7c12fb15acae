#pragma once
// The keep-old-data question (template 137, caption "Merge Objects"): whether
// an operation keeps its input objects next to its result.

#include <string>

#include "platform/StandardDialogs.h"
#include "platform_qt/DialogBase.h"

class CKODDlg : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    static constexpr int IDD = orvena::platform::dlg::KeepOldDataTemplate;
    static constexpr int IDC_KEEP_OLD_DATA = orvena::platform::dlg::KeepOldDataCheck;

    explicit CKODDlg(QWidget* parent = nullptr);

    std::string title;   // caption; empty keeps "Merge Objects"
    int keepOldData = 0;

    bool OnInitDialog() override;
};
