/*
 * Edits three subvoxeling settings of a dialog model. A form object lives for just one run of the
 * registered factory: its members are filled from the model before DoModal and read back only if
 * the result is IDOK.
 */
#include "dialogs/CCTOptionsForm.h"

#include "platform/CCTOptionsDlg.h"
#include "platform/DialogModel.h"
#include "platform_qt/DialogRegistry.h"

namespace orvena::dialogs {

using orvena::ui::Ctl;

CCTOptionsForm::CCTOptionsForm(QWidget* parent) : DialogBase(CCTOptionsDlg::IDD, parent)
{
    using D = CCTOptionsDlg;
    setWindowTitle(QString::fromUtf8(D::Title));
    AddControls({
        {0, Ctl::Group, D::Group, 0, 0, 1, 3},
        {0, Ctl::Static, "Global Threshold:", 1, 0},
        {D::IDC_THRESHOLD, Ctl::Edit, "", 1, 1},
        {0, Ctl::Static, "%", 1, 2},
        {0, Ctl::Static, "Neighborhood:", 2, 0},
        {D::IDC_NEIGHBORHOOD, Ctl::Edit, "", 2, 1},
        {0, Ctl::Static, "Cubes", 2, 2},
        {0, Ctl::Static, "Calibration Factor:", 3, 0},
        {D::IDC_CALIBRATION, Ctl::Edit, "", 3, 1},
    });
    AddOkCancel();
    BindFloat(D::IDC_THRESHOLD, threshold);
    // The limits are taken from CCTOptionsDlg and not repeated as numbers, so a changed range
    // needs no edit here; the two float fields are bound without limits.
    BindInt(D::IDC_NEIGHBORHOOD, neighborhood, D::MinNeighborhood, D::MaxNeighborhood);
    BindFloat(D::IDC_CALIBRATION, calibrationFactor);
}

void RegisterCTOptionsForm()
{
    orvena::ui::RegisterDialog(CCTOptionsDlg::IDD, [](platform::DialogModel& m, QWidget* parent) {
        using D = CCTOptionsDlg;
        CCTOptionsForm d(parent);
        d.threshold = static_cast<float>(m.GetFloat(D::IDC_THRESHOLD));
        d.neighborhood = m.GetInt(D::IDC_NEIGHBORHOOD);
        d.calibrationFactor = static_cast<float>(m.GetFloat(D::IDC_CALIBRATION));
        // Returns before the first Set call, so a cancelled dialog leaves the model's three values
        // as they were.
        if (d.DoModal() != orvena::ui::IDOK)
            return false;
        m.SetFloat(D::IDC_THRESHOLD, d.threshold);
        m.SetInt(D::IDC_NEIGHBORHOOD, d.neighborhood);
        m.SetFloat(D::IDC_CALIBRATION, d.calibrationFactor);
        return true;
    });
}

}   // namespace orvena::dialogs
