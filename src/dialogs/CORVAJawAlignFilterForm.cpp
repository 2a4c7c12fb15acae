#include "dialogs/CORVAJawAlignFilterForm.h"

#include "platform/DialogModel.h"
#include "platform_qt/DialogRegistry.h"
#include "scanners/intraoral/CORVAJawAlignDialogs.h"

namespace orvena::dialogs {

using orvena::ui::Ctl;
using D = CORVAJawAlignFilterDlg;

CORVAJawAlignFilterForm::CORVAJawAlignFilterForm(QWidget* parent) : DialogBase(D::IDD, parent)
{
    setWindowTitle(QString::fromUtf8(D::Title));
    AddControls({
        {0, Ctl::Static, "Smoothing Mask:", 0, 0},
        {D::IDC_SMOOTHING_MASK, Ctl::Edit, "", 0, 1},
        {0, Ctl::Static, "Pixel", 0, 2},
        {0, Ctl::Static, "Skip:", 1, 0},
        {D::IDC_SKIP, Ctl::Edit, "", 1, 1},
        {0, Ctl::Static, "Pixel", 1, 2},
        {0, Ctl::Static, "Meshing Factor:", 2, 0},
        {D::IDC_MESHING_FACTOR, Ctl::Edit, "", 2, 1},
        {0, Ctl::Static, "Min Size Split:", 3, 0},
        {D::IDC_MIN_SIZE_SPLIT, Ctl::Edit, "", 3, 1},
        {0, Ctl::Static, "Triangles", 3, 2},
        {D::IDC_KEEP_OLD_DATA, Ctl::Check, "Keep Old Data", 4, 0, 1, 3},
    });
    AddOkCancel();
    BindInt(D::IDC_SMOOTHING_MASK, smoothingMask);
    BindInt(D::IDC_SKIP, skip);
    BindFloat(D::IDC_MESHING_FACTOR, meshingFactor);
    BindInt(D::IDC_MIN_SIZE_SPLIT, minSizeSplit);
    BindCheck(D::IDC_KEEP_OLD_DATA, keepOldData);
}

void RegisterJawAlignFilterForm()
{
    orvena::ui::RegisterDialog(D::IDD, [](platform::DialogModel& m, QWidget* parent) {
        CORVAJawAlignFilterForm d(parent);
        d.smoothingMask = m.GetInt(D::IDC_SMOOTHING_MASK);
        d.skip = m.GetInt(D::IDC_SKIP);
        d.meshingFactor = static_cast<float>(m.GetFloat(D::IDC_MESHING_FACTOR));
        d.minSizeSplit = m.GetInt(D::IDC_MIN_SIZE_SPLIT);
        d.keepOldData = m.GetBool(D::IDC_KEEP_OLD_DATA) ? 1 : 0;
        if (d.DoModal() != orvena::ui::IDOK)
            return false;
        m.SetInt(D::IDC_SMOOTHING_MASK, d.smoothingMask);
        m.SetInt(D::IDC_SKIP, d.skip);
        m.SetFloat(D::IDC_MESHING_FACTOR, d.meshingFactor);
        m.SetInt(D::IDC_MIN_SIZE_SPLIT, d.minSizeSplit);
        m.SetBool(D::IDC_KEEP_OLD_DATA, d.keepOldData == 1);
        return true;
    });
}

}   // namespace orvena::dialogs
