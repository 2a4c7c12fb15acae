/*
 * Lays out two labelled fields and binds one as an integer and one as a float, so OK reads each
 * with the parser of its own type.
 */
#include "platform_qt/CSpiderCurvatureForm.h"

using orvena::ui::Ctl;

CSpiderCurvatureForm::CSpiderCurvatureForm(QWidget* parent) : DialogBase(IDD, parent)
{
    setWindowTitle(QStringLiteral("Spider Curvature"));
    AddControls({
        {0, Ctl::Static, "Number of Sections:", 0, 0},
        {IDC_SECTIONS, Ctl::Edit, "", 0, 1},
        {0, Ctl::Static, "Length of Section:", 1, 0},
        {IDC_LENGTH, Ctl::Edit, "", 1, 1},
        {0, Ctl::Static, "mm", 1, 2},
    });
    AddOkCancel();
    BindInt(IDC_SECTIONS, sections);
    BindFloat(IDC_LENGTH, length);
}
