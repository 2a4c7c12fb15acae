#pragma once
// The form of "Detect Prepline" (template 203), the Qt side of
// CDetectPreplineDlg: the groups "General" (neighbourhood size), "Find Axis"
// (z-cut height, box size for the average), "Cake-Cutting" (number of
// sections), "Sorting" (separation distance, box size for the approximation,
// "Use all original points") and the empty groups "Analyse Slices" and
// "Track Prepline", with OK and Cancel. The check box is disabled when the
// form opens, so its flag keeps the caller's value. The form remembers the
// view that is active when it is built and, when it opens, puts its right
// edge on the main window's right edge and its top on that view's top.
// RegisterDetectPreplineForm() makes it the window of the template's models.
//
// User-interface thread only.

#include <QPointer>

#include "platform/DetectPreplineDialog.h"
#include "platform_qt/DialogBase.h"

namespace orvena::dialogs {

class CDetectPreplineForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    static constexpr int IDD = orvena::platform::dlg::DetectPreplineTemplate;

    explicit CDetectPreplineForm(QWidget* parent = nullptr);
    bool OnInitDialog() override;

    int useAllPoints = 0;
    float boxSizeAverage = 0.0f;   // times the average point distance
    float neighbourhood = 0.0f;    // times the average point distance
    int sections = 0;
    float separation = 0.0f;      // times the average point distance
    float boxSizeApprox = 0.0f;   // times the average point distance
    float zCutHeight = 0.0f;      // share of the z extent

private:
    QPointer<QWidget> m_pView;   // active when the form was built
};

// Installs the form as the dialog factory of template 203.
void RegisterDetectPreplineForm();

}   // namespace orvena::dialogs
