#pragma once
// Name and attribute (status text) of one object (template 365, "Rename Object").

#include <string>

#include "platform/StandardDialogs.h"
#include "platform_qt/DialogBase.h"

class CRenameObjDlg : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    static constexpr int IDD = orvena::platform::dlg::RenameObjTemplate;
    static constexpr int IDC_NAME = orvena::platform::dlg::RenameObjName;
    static constexpr int IDC_ATTRIBUTE = orvena::platform::dlg::RenameObjAttribute;

    explicit CRenameObjDlg(QWidget* parent = nullptr);

    std::string name;
    std::string attribute;
};
