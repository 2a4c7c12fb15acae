/*
 * Edits the four matching parameters in a form that folds its advanced part away. The layout is
 * first measured with everything visible, then the form is positioned and collapsed; the recorded
 * full size later keeps the width steady and gives the expanded form its height. The registered
 * factory copies values from the dialog model into the members, runs the form and writes them back
 * only after OK.
 */
#include "dialogs/CQRXMatchingForm.h"

#include <QLayout>

#include <algorithm>

#include "platform/DialogModel.h"
#include "platform_qt/DialogRegistry.h"
#include "scanners/range/CQRXMatchingDlg.h"

namespace orvena::dialogs {

using orvena::ui::Ctl;
using D = CQRXMatchingDlg;

CQRXMatchingForm::CQRXMatchingForm(QWidget* parent) : DialogBase(D::IDD, parent)
{
    setWindowTitle(QString::fromUtf8(D::Title));
    AddControls({
        {0, Ctl::Static, "Initial searchradius:", 0, 0},
        {D::IDC_SEARCH_RADIUS, Ctl::Edit, "", 0, 1},
        {0, Ctl::Static, "* avg. ptdistance", 0, 2},
        {D::IDC_MORE, Ctl::Button, D::MoreText, 1, 2},
        {D::IDC_ADVANCED_GROUP, Ctl::Group, "Advanced Parameters", 2, 0, 1, 3},
        {D::IDC_SAMPLE_LABEL, Ctl::Static, "Size Of Sample:", 3, 0},
        {D::IDC_SAMPLE_SIZE, Ctl::Edit, "", 3, 1},
        {D::IDC_SAMPLE_UNIT, Ctl::Static, "Points", 3, 2},
        {D::IDC_OVERLAP_LABEL, Ctl::Static, "Overlap Minimum:", 4, 0},
        {D::IDC_OVERLAP, Ctl::Edit, "", 4, 1},
        {D::IDC_OVERLAP_UNIT, Ctl::Static, "Points", 4, 2},
        {D::IDC_PRECISION_LABEL, Ctl::Static, "Precision:", 5, 0},
        {D::IDC_PRECISION, Ctl::Edit, "", 5, 1},
    });
    AddOkCancel();
    BindFloat(D::IDC_SEARCH_RADIUS, searchRadius, D::MinSearchRadius, D::MaxSearchRadius);
    BindInt(D::IDC_SAMPLE_SIZE, sampleSize, D::MinSampleSize, D::MaxSampleSize);
    BindInt(D::IDC_OVERLAP, overlap, D::MinOverlap, D::MaxOverlap);
    BindInt(D::IDC_PRECISION, precision, D::MinPrecision, D::MaxPrecision);
    OnCommand(D::IDC_MORE, [this] { OnMoreLess(); });
}

bool CQRXMatchingForm::OnInitDialog()
{
    DialogBase::OnInitDialog();
    // Forces pending layout work to finish now, so that adjustSize() measures the real
    // arrangement.
    if (layout())
        layout()->activate();
    adjustSize();
    // Must be taken before Collapse() hides the advanced controls, or the collapsed size would be
    // recorded as the full one.
    m_nFullHeight = height();
    m_nFullWidth = width();
    // Positioned at full width; Collapse() restores that width afterwards, so the right edge stays
    // where it was put.
    MoveToViewTopRight(nullptr, 3, 1);
    Collapse();
    return true;
}

void CQRXMatchingForm::ShowAdvanced(bool show)
{
    // Hidden controls are disabled as well, and both states change together for each id in the
    // table. The layout is then activated so that the caller's adjustSize() sees the new set of
    // visible controls.
    for (int id : D::AdvancedControls) {
        EnableControl(id, show);
        ShowControl(id, show);
    }
    if (layout())
        layout()->activate();
}

void CQRXMatchingForm::Collapse()
{
    m_bExpanded = false;
    SetItemText(D::IDC_MORE, D::MoreText);
    ShowAdvanced(false);
    adjustSize();
    // The window keeps its width: only the advanced part drops out.
    resize(std::max(width(), m_nFullWidth), height());
    m_nCollapsedHeight = height();
}

void CQRXMatchingForm::Expand()
{
    m_bExpanded = true;
    SetItemText(D::IDC_MORE, D::LessText);
    ShowAdvanced(true);
    adjustSize();
    // Never smaller than the size measured at opening: if adjustSize() gives a height of 310 and
    // the full height was 320, the form becomes 320 high.
    resize(std::max(width(), m_nFullWidth), std::max(height(), m_nFullHeight));
}

void CQRXMatchingForm::OnMoreLess()
{
    if (m_bExpanded)
        Collapse();
    else
        Expand();
}

void RegisterQRXMatchingForm()
{
    orvena::ui::RegisterDialog(D::IDD, [](platform::DialogModel& m, QWidget* parent) {
        CQRXMatchingForm d(parent);
        // The members must be set before DoModal(), because the form's fields are bound to them.
        d.searchRadius = static_cast<float>(m.GetFloat(D::IDC_SEARCH_RADIUS));
        d.sampleSize = m.GetInt(D::IDC_SAMPLE_SIZE);
        d.overlap = m.GetInt(D::IDC_OVERLAP);
        d.precision = m.GetInt(D::IDC_PRECISION);
        // Returning here leaves the model untouched, so a cancelled form changes nothing in it.
        if (d.DoModal() != orvena::ui::IDOK)
            return false;
        m.SetFloat(D::IDC_SEARCH_RADIUS, d.searchRadius);
        m.SetInt(D::IDC_SAMPLE_SIZE, d.sampleSize);
        m.SetInt(D::IDC_OVERLAP, d.overlap);
        m.SetInt(D::IDC_PRECISION, d.precision);
        return true;
    });
}

}   // namespace orvena::dialogs
