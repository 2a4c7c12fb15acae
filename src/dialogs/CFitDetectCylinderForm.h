#pragma once
// The form of "Automated Cylinder Detection" (template 276), the Qt side of
// CFitDetectCylinderDlg: "Search Radius:", the factor's edit and
// "* average pointdistance", with OK and Cancel. It remembers the view that
// is active when it is built and, when it opens, puts its right edge on the
// main window's right edge and its top on that view's top, keeping its size.
// RegisterFitDetectCylinderForm() makes it the window of the template's
// models.
//
// User-interface thread only.

#include <QPointer>

#include "platform/FitDetectCylinderDialogs.h"
#include "platform_qt/DialogBase.h"

namespace orvena::dialogs {

class CFitDetectCylinderForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    static constexpr int IDD = orvena::platform::dlg::FitDetectCylinderTemplate;

    explicit CFitDetectCylinderForm(QWidget* parent = nullptr);
    bool OnInitDialog() override;

    // In average point distances.
    float searchRadiusFactor = 0.0f;

private:
    QPointer<QWidget> m_pView;   // active when the form was built
};

// Installs the form as the dialog factory of template 276.
void RegisterFitDetectCylinderForm();

}   // namespace orvena::dialogs
