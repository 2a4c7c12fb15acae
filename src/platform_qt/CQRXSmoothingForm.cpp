/*
 * Builds a grid of labelled fields and ties them to the public members, so the base class fills
 * the fields on opening and writes them back on OK; the view active at construction is kept for
 * placing the window later.
 */
#include "platform_qt/CQRXSmoothingForm.h"

using orvena::ui::Ctl;
using Model = CQRXSmoothingDlg;

CQRXSmoothingForm::CQRXSmoothingForm(QWidget* parent) : DialogBase(Model::IDD, parent), m_pView(ActiveView())
{
    setWindowTitle(QString::fromUtf8(Model::Title));
    AddControls({
        {0, Ctl::Static, "Search Radius:", 0, 0},
        {Model::IDC_SEARCH_RADIUS, Ctl::Edit, "", 0, 1},
        {0, Ctl::Static, Model::SearchRadiusUnit, 0, 2},
        {0, Ctl::Static, "# Iterations:", 1, 0},
        {Model::IDC_ITERATIONS, Ctl::Edit, "", 1, 1},
        {0, Ctl::Static, "Limit:", 2, 0},
        {Model::IDC_LIMIT, Ctl::Edit, "", 2, 1},
        {0, Ctl::Static, Model::LimitUnit, 2, 2},
        {Model::IDC_KEEP_OLD_DATA, Ctl::Check, "Keep old data", 3, 0, 1, 3},
    });
    AddOkCancel();
    BindFloat(Model::IDC_SEARCH_RADIUS, searchRadius, Model::MinSearchRadius, Model::MaxSearchRadius);
    BindInt(Model::IDC_ITERATIONS, iterations, Model::MinIterations, Model::MaxIterations);
    // Bound without limits, unlike the two fields above: a number of either sign is accepted.
    BindFloat(Model::IDC_LIMIT, limit);
    BindCheck(Model::IDC_KEEP_OLD_DATA, keepOldData);
}

bool CQRXSmoothingForm::OnInitDialog()
{
    DialogBase::OnInitDialog();
    // Null if no view was active or it has been deleted since; the form is then not moved.
    if (m_pView)
        MoveToViewTopRight(m_pView, Model::RightInset, Model::AboveViewTop);
    return true;
}
