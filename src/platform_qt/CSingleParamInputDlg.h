#pragma once
// Asks for one number with a label before and a unit after the field, and
// the "Keep old data" box (template 221). The caller fills the public members,
// runs DoModal and reads `value` and `keepOldData` back after OK. The dialog
// docks at the top right of the view that was active when it was built and
// widens itself for long texts.

#include <QPointer>

#include <string>

#include "platform/StandardDialogs.h"
#include "platform_qt/DialogBase.h"

class CSingleParamInputDlg : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    static constexpr int IDD = orvena::platform::dlg::SingleParamTemplate;
    static constexpr int IDC_LABEL = orvena::platform::dlg::SingleParamLabel;
    static constexpr int IDC_VALUE = orvena::platform::dlg::SingleParamValue;
    static constexpr int IDC_UNIT = orvena::platform::dlg::SingleParamUnit;
    static constexpr int IDC_KEEP_OLD_DATA = orvena::platform::dlg::SingleParamKeepOldData;

    explicit CSingleParamInputDlg(QWidget* parent = nullptr);

    std::string title;
    std::string labelText;
    std::string unitText;
    float value = 0.0f;
    int keepOldData = 0;

    bool OnInitDialog() override;

private:
    void LayoutControls();

    QPointer<QWidget> m_pView;   // active when the dialog was built
};
