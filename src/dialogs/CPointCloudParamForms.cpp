#include "dialogs/CPointCloudParamForms.h"

#include "platform/DialogModel.h"
#include "platform_qt/DialogRegistry.h"
#include "pointcloud/CEditRemoveOutliersDlg.h"
#include "pointcloud/CEditSpaceSamplingDlg.h"
#include "pointcloud/CLOPFilterParamDlg.h"

namespace orvena::dialogs {

using orvena::ui::Ctl;
using Outliers = CEditRemoveOutliersDlg;
using Sampling = CEditSpaceSamplingDlg;
using LOP = CLOPFilterParamDlg;

namespace {
// Pixels between the dialog's right edge and the main window's.
constexpr int kRightInset = 3;
}   // namespace

CEditRemoveOutliersForm::CEditRemoveOutliersForm(QWidget* parent) : DialogBase(Outliers::IDD, parent)
{
    setWindowTitle(QString::fromUtf8(Outliers::Title));
    AddControls({
        {0, Ctl::Static, "Grow Radius:", 0, 0},
        {Outliers::IDC_GROW_RADIUS, Ctl::Edit, "", 0, 1},
        {0, Ctl::Static, "* avg. Pointdistance", 0, 2},
        {0, Ctl::Static, "Minimum Size:", 1, 0},
        {Outliers::IDC_MIN_SIZE, Ctl::Edit, "", 1, 1},
        {0, Ctl::Static, "Points / Triangles", 1, 2},
        {Outliers::IDC_KEEP_OLD_DATA, Ctl::Check, "Keep old data", 2, 0, 1, 3},
    });
    AddOkCancel();
    BindCheck(Outliers::IDC_KEEP_OLD_DATA, keepOldData);
    BindInt(Outliers::IDC_MIN_SIZE, minSize);
    BindFloat(Outliers::IDC_GROW_RADIUS, growRadius);
}

bool CEditRemoveOutliersForm::OnInitDialog()
{
    DialogBase::OnInitDialog();
    MoveToViewTopRight(nullptr, kRightInset);
    return true;
}

CEditSpaceSamplingForm::CEditSpaceSamplingForm(QWidget* parent) : DialogBase(Sampling::IDD, parent)
{
    setWindowTitle(QString::fromUtf8(Sampling::Title));
    AddControls({
        {0, Ctl::Static, "Sample Radius:", 0, 0},
        {Sampling::IDC_SAMPLE_RADIUS, Ctl::Edit, "", 0, 1},
        {0, Ctl::Static, "* avg. Pointdistance", 0, 2},
        {0, Ctl::Static, "Smoothing:", 1, 0},
        {Sampling::IDC_SMOOTHING, Ctl::Check, "", 1, 1},
        {Sampling::IDC_KEEP_OLD_DATA, Ctl::Check, "Keep old data", 2, 0, 1, 3},
    });
    AddOkCancel();
    BindCheck(Sampling::IDC_KEEP_OLD_DATA, keepOldData);
    BindCheck(Sampling::IDC_SMOOTHING, smoothing);
    BindFloat(Sampling::IDC_SAMPLE_RADIUS, sampleRadius);
}

CLOPFilterParamForm::CLOPFilterParamForm(QWidget* parent) : DialogBase(LOP::IDD, parent)
{
    setWindowTitle(QString::fromUtf8(LOP::Title));
    AddControls({
        {0, Ctl::Static, "Sample Radius:", 0, 0},
        {LOP::IDC_SAMPLE_RADIUS, Ctl::Edit, "", 0, 1},
        {0, Ctl::Static, "mm", 0, 2},
        {0, Ctl::Static, "Search Radius:", 1, 0},
        {LOP::IDC_SEARCH_RADIUS, Ctl::Edit, "", 1, 1},
        {0, Ctl::Static, "mm", 1, 2},
        {0, Ctl::Static, "Repulsion:", 2, 0},
        {LOP::IDC_REPULSION, Ctl::Edit, "", 2, 1},
        {0, Ctl::Static, "0 ... 0.5", 2, 2},
        {0, Ctl::Static, "Iterations:", 3, 0},
        {LOP::IDC_ITERATIONS, Ctl::Edit, "", 3, 1},
        {LOP::IDC_KEEP_OLD_DATA, Ctl::Check, "Keep old data", 4, 0, 1, 3},
    });
    AddOkCancel();
    BindInt(LOP::IDC_ITERATIONS, iterations);
    BindFloat(LOP::IDC_REPULSION, repulsion, LOP::MinRepulsion, LOP::MaxRepulsion);
    BindFloat(LOP::IDC_SAMPLE_RADIUS, sampleRadius);
    BindFloat(LOP::IDC_SEARCH_RADIUS, searchRadius);
    BindCheck(LOP::IDC_KEEP_OLD_DATA, keepOldData);
}

void RegisterPointCloudParamForms()
{
    orvena::ui::RegisterDialog(Outliers::IDD, [](platform::DialogModel& m, QWidget* parent) {
        CEditRemoveOutliersForm d(parent);
        d.keepOldData = m.GetBool(Outliers::IDC_KEEP_OLD_DATA) ? 1 : 0;
        d.minSize = m.GetInt(Outliers::IDC_MIN_SIZE);
        d.growRadius = static_cast<float>(m.GetFloat(Outliers::IDC_GROW_RADIUS));
        if (d.DoModal() != orvena::ui::IDOK)
            return false;
        m.SetBool(Outliers::IDC_KEEP_OLD_DATA, d.keepOldData != 0);
        m.SetInt(Outliers::IDC_MIN_SIZE, d.minSize);
        m.SetFloat(Outliers::IDC_GROW_RADIUS, d.growRadius);
        return true;
    });
    orvena::ui::RegisterDialog(Sampling::IDD, [](platform::DialogModel& m, QWidget* parent) {
        CEditSpaceSamplingForm d(parent);
        d.keepOldData = m.GetBool(Sampling::IDC_KEEP_OLD_DATA) ? 1 : 0;
        d.smoothing = m.GetBool(Sampling::IDC_SMOOTHING) ? 1 : 0;
        d.sampleRadius = static_cast<float>(m.GetFloat(Sampling::IDC_SAMPLE_RADIUS));
        if (d.DoModal() != orvena::ui::IDOK)
            return false;
        m.SetBool(Sampling::IDC_KEEP_OLD_DATA, d.keepOldData != 0);
        m.SetBool(Sampling::IDC_SMOOTHING, d.smoothing != 0);
        m.SetFloat(Sampling::IDC_SAMPLE_RADIUS, d.sampleRadius);
        return true;
    });
    orvena::ui::RegisterDialog(LOP::IDD, [](platform::DialogModel& m, QWidget* parent) {
        CLOPFilterParamForm d(parent);
        d.iterations = m.GetInt(LOP::IDC_ITERATIONS);
        d.repulsion = static_cast<float>(m.GetFloat(LOP::IDC_REPULSION));
        d.sampleRadius = static_cast<float>(m.GetFloat(LOP::IDC_SAMPLE_RADIUS));
        d.searchRadius = static_cast<float>(m.GetFloat(LOP::IDC_SEARCH_RADIUS));
        d.keepOldData = m.GetBool(LOP::IDC_KEEP_OLD_DATA) ? 1 : 0;
        if (d.DoModal() != orvena::ui::IDOK)
            return false;
        m.SetInt(LOP::IDC_ITERATIONS, d.iterations);
        m.SetFloat(LOP::IDC_REPULSION, d.repulsion);
        m.SetFloat(LOP::IDC_SAMPLE_RADIUS, d.sampleRadius);
        m.SetFloat(LOP::IDC_SEARCH_RADIUS, d.searchRadius);
        m.SetBool(LOP::IDC_KEEP_OLD_DATA, d.keepOldData != 0);
        return true;
    });
}

}   // namespace orvena::dialogs
