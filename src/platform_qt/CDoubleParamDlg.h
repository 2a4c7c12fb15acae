#pragma once
// Asks for two numbers, each with a label before and a unit after its field,
// and the "Keep Old Data" box (template 235). The caller sets the caption, the
// four texts and the values, runs DoModal and reads `first`, `second` and
// `keepOldData` back after OK. A label or unit left empty shows empty. The
// dialog docks at the top right of the view that was active when it was built.

#include <QPointer>

#include <string>

#include "platform/StandardDialogs.h"
#include "platform_qt/DialogBase.h"

class CDoubleParamDlg : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    static constexpr int IDD = orvena::platform::dlg::DoubleParamTemplate;
    static constexpr int IDC_FIRST = orvena::platform::dlg::DoubleParamFirstValue;
    static constexpr int IDC_SECOND = orvena::platform::dlg::DoubleParamSecondValue;
    static constexpr int IDC_FIRST_LABEL = orvena::platform::dlg::DoubleParamFirstLabel;
    static constexpr int IDC_FIRST_UNIT = orvena::platform::dlg::DoubleParamFirstUnit;
    static constexpr int IDC_SECOND_LABEL = orvena::platform::dlg::DoubleParamSecondLabel;
    static constexpr int IDC_SECOND_UNIT = orvena::platform::dlg::DoubleParamSecondUnit;
    static constexpr int IDC_KEEP_OLD_DATA = orvena::platform::dlg::DoubleParamKeepOldData;

    explicit CDoubleParamDlg(QWidget* parent = nullptr);

    std::string title;
    std::string firstLabel;
    std::string firstUnit;
    std::string secondLabel;
    std::string secondUnit;
    float first = 0.0f;
    float second = 0.0f;
    int keepOldData = 0;

    bool OnInitDialog() override;

private:
    QPointer<QWidget> m_pView;   // active when the dialog was built
};
