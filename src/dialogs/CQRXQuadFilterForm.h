#pragma once
// The form of "Quadric Filter" (template 363, scanners/range/
// CQRXQuadFilterDlg.h): search radius and largest distance in average point
// distances, and "Keep Old Data". No range; a text that is no number keeps
// the form open on its field. It opens where the window system puts it.
// RegisterRangeScanForms() (dialogs/CQRXOptionsForm.h) makes it the window
// of its template's model.
//
// User-interface thread only.

#include "platform_qt/DialogBase.h"
#include "scanners/range/CQRXQuadFilterDlg.h"

namespace orvena::dialogs {

class CQRXQuadFilterForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    explicit CQRXQuadFilterForm(QWidget* parent = nullptr);

    CQRXQuadFilterDlg values;   // the controls' members
};

}   // namespace orvena::dialogs
