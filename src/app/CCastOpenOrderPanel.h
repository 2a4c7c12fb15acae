#pragma once
// The window of the Open Order dialog (template 493): the search mask, the
// order list in seven columns and OK/Cancel, showing the state of a
// CCastOpenOrderDlg and handing every user action to it. The Delete key
// reaches the dialog only from the order list.
//
//   CCastOpenOrderDlg logic;
//   CCastOpenOrderPanel panel(logic, parent);
//   panel.DoModal();

#include "platform_qt/DialogBase.h"

class CCastOpenOrderDlg;
class QTreeWidget;

class CCastOpenOrderPanel : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    CCastOpenOrderPanel(CCastOpenOrderDlg& logic, QWidget* parent = nullptr);

    bool OnInitDialog() override;
    // OK opens the marked order; without one the dialog stays open.
    void OnOK() override;

    QTreeWidget* List() const;
    // Runs the dialog for a logic object: the window CCastOpenOrderDlg::DoModal uses.
    static int Run(CCastOpenOrderDlg& logic);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The logic's rows, marked row, OK state and focus into the widgets.
    void Show(bool focusList);
    void FilterChanged(int controlId);
    void FitColumns();

    CCastOpenOrderDlg& m_logic;
    bool m_bShowing = false;
};
