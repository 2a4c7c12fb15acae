/*
 * The constructor binds the string to the field, so a caller presets it, runs DoModal and reads it
 * back on IDOK.
 */
#pragma once
// A prefix text (template 428, "Enter Object Prefix").

#include <string>

#include "platform/StandardDialogs.h"
#include "platform_qt/DialogBase.h"

class CStringInputDlg : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    static constexpr int IDD = orvena::platform::dlg::StringInputTemplate;
    static constexpr int IDC_TEXT = orvena::platform::dlg::StringInputText;

    explicit CStringInputDlg(QWidget* parent = nullptr);

    std::string text;
};
