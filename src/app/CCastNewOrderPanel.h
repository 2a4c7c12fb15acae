#pragma once
// The docked window of the Create Order tool (template 492): the job fields,
// the three import buttons and OK/Cancel over a CCastNewOrderDlg. It sits at
// the top right corner of the active view, ends by destroying its window on
// OK or Cancel, and deletes itself afterwards when made with new.
//
// Its base is the dialog kit's; it becomes a tool dialog by naming the tool
// dialog base in CCastNewOrderPanelBase below.

#include <memory>

#include "document/CCastNewOrderDlg.h"
#include "platform_qt/DialogBase.h"

using CCastNewOrderPanelBase = orvena::ui::DialogBase;

class CCastNewOrderPanel : public CCastNewOrderPanelBase {
    Q_OBJECT
public:
    // With a null logic the panel makes its own.
    explicit CCastNewOrderPanel(QWidget* parent = nullptr, std::unique_ptr<CCastNewOrderDlg> logic = nullptr);
    ~CCastNewOrderPanel() override;

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void PostNcDestroy() override;

    CCastNewOrderDlg& Logic() { return *m_pLogic; }
    // Made with new and shown modeless: deleted once its window is gone.
    bool ownsItself = false;

private:
    // The edit fields into the logic, and the logic's fields and states back.
    void ToLogic();
    void FromLogic();
    void Import(void (CCastNewOrderDlg::*handler)());

    std::unique_ptr<CCastNewOrderDlg> m_pLogic;
};
