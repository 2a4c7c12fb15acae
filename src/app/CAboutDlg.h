#pragma once
// The About box (template 100, caption "About Lumidra base V2.1"): one
// picture (control 1258, bitmap 693). The dialog takes the picture's size
// and opens centred over the active view.

#include "platform_qt/DialogBase.h"

class CAboutDlg : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    static constexpr int IDD = 100;
    static constexpr int IDC_PICTURE = 1258;

    explicit CAboutDlg(QWidget* parent = nullptr);
    bool OnInitDialog() override;

protected:
    void showEvent(QShowEvent* event) override;
};
