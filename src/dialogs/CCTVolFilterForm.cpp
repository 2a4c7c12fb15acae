/*
 * Collects the sub-volume and the settings for filtering a volume. The values sit in form members
 * that the constructor binds to edit fields. The registered factory loads them from the model,
 * shows the form and stores them again after OK, so the model receives either the whole set or no
 * change.
 */
#include "dialogs/CCTVolFilterForm.h"

#include "ct/filters/CCTVolFilterDlg.h"
#include "platform/DialogModel.h"
#include "platform_qt/DialogRegistry.h"

namespace orvena::dialogs {

using orvena::ui::Ctl;

CCTVolFilterForm::CCTVolFilterForm(QWidget* parent) : DialogBase(CCTVolFilterDlg::IDD, parent)
{
    using D = CCTVolFilterDlg;
    setWindowTitle(QString::fromUtf8(D::Title));
    // The numbers at the end of an entry are row and column: each axis takes one row, with its
    // start in column 1 and its end in column 3 on either side of "to". Entries with id 0 are
    // fixed texts that are not addressed later.
    AddControls({
        {0, Ctl::Static, "Segmentation", 0, 0},
        {0, Ctl::Static, "X-Extension:", 1, 0},
        {D::IDC_X_FROM, Ctl::Edit, "", 1, 1},
        {0, Ctl::Static, "to", 1, 2},
        {D::IDC_X_TO, Ctl::Edit, "", 1, 3},
        {0, Ctl::Static, "Y-Extension:", 2, 0},
        {D::IDC_Y_FROM, Ctl::Edit, "", 2, 1},
        {0, Ctl::Static, "to", 2, 2},
        {D::IDC_Y_TO, Ctl::Edit, "", 2, 3},
        {0, Ctl::Static, "Z-Extension:", 3, 0},
        {D::IDC_Z_FROM, Ctl::Edit, "", 3, 1},
        {0, Ctl::Static, "to", 3, 2},
        {D::IDC_Z_TO, Ctl::Edit, "", 3, 3},
        {0, Ctl::Static, "Filter Parameters", 4, 0},
        {0, Ctl::Static, "Threshold:", 5, 0},
        {D::IDC_THRESHOLD, Ctl::Edit, "", 5, 1},
        {0, Ctl::Static, "%", 5, 2},
        {0, Ctl::Static, "Neighbors:", 6, 0},
        {D::IDC_NEIGHBORS, Ctl::Edit, "", 6, 1},
        {0, Ctl::Static, "Pixel", 6, 2},
        {0, Ctl::Static, "Min. Volume:", 7, 0},
        {D::IDC_MIN_VOLUME, Ctl::Edit, "", 7, 1},
        {0, Ctl::Static, "mm³", 7, 2},
    });
    AddOkCancel();
    // The integers are bound without limits, and the form does not compare a start with its end.
    BindInt(D::IDC_X_FROM, xFrom);
    BindInt(D::IDC_X_TO, xTo);
    BindInt(D::IDC_Y_FROM, yFrom);
    BindInt(D::IDC_Y_TO, yTo);
    BindInt(D::IDC_Z_FROM, zFrom);
    BindInt(D::IDC_Z_TO, zTo);
    BindFloat(D::IDC_THRESHOLD, threshold);
    BindInt(D::IDC_NEIGHBORS, neighbors);
    BindFloat(D::IDC_MIN_VOLUME, minVolume);
}

void RegisterCTVolFilterForm()
{
    orvena::ui::RegisterDialog(CCTVolFilterDlg::IDD, [](platform::DialogModel& m, QWidget* parent) {
        using D = CCTVolFilterDlg;
        CCTVolFilterForm d(parent);
        // Pointers and ids pair up by position, so index 1 joins xTo with IDC_X_TO and index 6
        // neighbors with IDC_NEIGHBORS; a change of order must be made in both arrays. The two
        // floats are copied separately.
        int* ints[] = {&d.xFrom, &d.xTo, &d.yFrom, &d.yTo, &d.zFrom, &d.zTo, &d.neighbors};
        const int intIds[] = {D::IDC_X_FROM, D::IDC_X_TO, D::IDC_Y_FROM,   D::IDC_Y_TO,
                              D::IDC_Z_FROM, D::IDC_Z_TO, D::IDC_NEIGHBORS};
        for (int k = 0; k < 7; ++k)
            *ints[k] = m.GetInt(intIds[k]);
        d.threshold = static_cast<float>(m.GetFloat(D::IDC_THRESHOLD));
        d.minVolume = static_cast<float>(m.GetFloat(D::IDC_MIN_VOLUME));
        if (d.DoModal() != orvena::ui::IDOK)
            return false;
        for (int k = 0; k < 7; ++k)
            m.SetInt(intIds[k], *ints[k]);
        m.SetFloat(D::IDC_THRESHOLD, d.threshold);
        m.SetFloat(D::IDC_MIN_VOLUME, d.minVolume);
        return true;
    });
}

}   // namespace orvena::dialogs
