#pragma once
// The form of "Mesh Points" (template 355, scanners/range/CQRXMeshingDlg.h):
// projection radius and cube size in average point distances (0 to 1000
// each) and "Keep old data". A value out of range keeps the form open with
// the range message. When it opens it keeps its size and moves so that its
// right edge lies 3 pixels left of the main window's right edge and its top
// 1 pixel above the top of the view that was active when it was built.
// RegisterRangeScanForms() (dialogs/CQRXOptionsForm.h) makes it the window
// of its template's model.
//
// User-interface thread only.

#include <QPointer>

#include "platform_qt/DialogBase.h"
#include "scanners/range/CQRXMeshingDlg.h"

namespace orvena::dialogs {

class CQRXMeshingForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    explicit CQRXMeshingForm(QWidget* parent = nullptr);
    bool OnInitDialog() override;

    CQRXMeshingDlg values;   // the controls' members

private:
    QPointer<QWidget> m_pView;   // active when the form was built
};

}   // namespace orvena::dialogs
