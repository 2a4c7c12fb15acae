/*
 * Two option forms share one pattern: the factory fills the members from the model, DoModal runs
 * the controls bound to them, and the model is written after OK. Number limits are taken from the
 * Isect and Thin classes rather than repeated here, so a changed limit reaches the form by itself.
 */
#include "dialogs/CEditSectionForms.h"

#include "platform/DialogModel.h"
#include "platform_qt/DialogRegistry.h"
#include "pointcloud/CEditIsectDlg.h"
#include "pointcloud/CThinObjDlg.h"

namespace orvena::dialogs {

using orvena::ui::Ctl;
using Isect = CEditIsectDlg;
using Thin = CThinObjDlg;

CEditIsectForm::CEditIsectForm(QWidget* parent) : DialogBase(Isect::IDD, parent)
{
    setWindowTitle(QString::fromUtf8(Isect::Title));
    AddControls({
        {0, Ctl::Static, "Neighborhood:", 0, 0},
        {Isect::IDC_NEIGHBORHOOD, Ctl::Edit, "", 0, 1},
        {0, Ctl::Static, "* avg Pointdistance", 0, 2},
        {Isect::IDC_KEEP_OLD_DATA, Ctl::Check, "Keep old data", 1, 0, 1, 3},
    });
    AddOkCancel();
    BindCheck(Isect::IDC_KEEP_OLD_DATA, keepOldData);
    // The two bounds belong to the binding, so with the range 0 to 1000 an entry of 1000.5 is
    // refused and the dialog stays open.
    BindFloat(Isect::IDC_NEIGHBORHOOD, neighborhood, Isect::MinNeighborhood, Isect::MaxNeighborhood);
}

CThinObjForm::CThinObjForm(QWidget* parent) : DialogBase(Thin::IDD, parent)
{
    setWindowTitle(QString::fromUtf8(Thin::Title));
    AddControls({
        {0, Ctl::Static, "Thinfactor:", 0, 0},
        {Thin::IDC_THIN_FACTOR, Ctl::Edit, "", 0, 1},
        {Thin::IDC_KEEP_OLD_DATA, Ctl::Check, "Keep old data", 1, 0, 1, 2},
    });
    AddOkCancel();
    // The member starts at 0, which is below the minimum of 1, so a caller has to preset it before
    // DoModal; otherwise an untouched field would be out of range on OK.
    BindInt(Thin::IDC_THIN_FACTOR, thinFactor, Thin::MinFactor, Thin::MaxFactor);
    BindCheck(Thin::IDC_KEEP_OLD_DATA, keepOldData);
}

void RegisterEditSectionForms()
{
    orvena::ui::RegisterDialog(Isect::IDD, [](platform::DialogModel& m, QWidget* parent) {
        CEditIsectForm d(parent);
        d.keepOldData = m.GetBool(Isect::IDC_KEEP_OLD_DATA) ? 1 : 0;
        d.neighborhood = static_cast<float>(m.GetFloat(Isect::IDC_NEIGHBORHOOD));
        if (d.DoModal() != orvena::ui::IDOK)
            return false;
        m.SetBool(Isect::IDC_KEEP_OLD_DATA, d.keepOldData != 0);
        m.SetFloat(Isect::IDC_NEIGHBORHOOD, d.neighborhood);
        return true;
    });
    orvena::ui::RegisterDialog(Thin::IDD, [](platform::DialogModel& m, QWidget* parent) {
        CThinObjForm d(parent);
        d.thinFactor = m.GetInt(Thin::IDC_THIN_FACTOR);
        d.keepOldData = m.GetBool(Thin::IDC_KEEP_OLD_DATA) ? 1 : 0;
        if (d.DoModal() != orvena::ui::IDOK)
            return false;
        m.SetInt(Thin::IDC_THIN_FACTOR, d.thinFactor);
        m.SetBool(Thin::IDC_KEEP_OLD_DATA, d.keepOldData != 0);
        return true;
    });
}

}   // namespace orvena::dialogs
