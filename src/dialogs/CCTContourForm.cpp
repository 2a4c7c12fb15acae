/*
 * Shows the contour parameters in a Qt dialog and moves them between its controls and a
 * platform::DialogModel. The constructor lays out the controls and binds the inputs to public
 * members; the registered factory fills those members from the model, runs the form and copies
 * them back after OK. The numeric parameters travel as plain text all the way, so nothing here
 * parses or rounds them.
 */
#include "dialogs/CCTContourForm.h"

#include "ct/contour/CCTContourDlg.h"
#include "platform/DialogModel.h"
#include "platform_qt/DialogRegistry.h"

namespace orvena::dialogs {

using orvena::ui::Ctl;
using D = CCTContourDlg;

CCTContourForm::CCTContourForm(QWidget* parent) : DialogBase(D::IDD, parent)
{
    setWindowTitle(QString::fromUtf8(D::Title));
    AddControls({
        {D::IDC_METHOD_GROUP, Ctl::Group, "Method", 0, 0, 1, 3},
        {D::IDC_MAX_GRADIENT, Ctl::Radio, "Max Gradient Interpolation", 1, 0, 1, 3},
        {D::IDC_LOCAL_THRESHOLD, Ctl::Radio, "Local Threshold", 2, 0, 1, 3},
        {D::IDC_PARAMETER_GROUP, Ctl::Group, "Parameters", 3, 0, 1, 3},
        {0, Ctl::Static, "Normal Radius:", 4, 0},
        {D::IDC_NORMAL_RADIUS, Ctl::Edit, "", 4, 1},
        {0, Ctl::Static, "* Pixelsize", 4, 2},
        {0, Ctl::Static, "Line Half Length:", 5, 0},
        {D::IDC_LINE_HALF_LENGTH, Ctl::Edit, "", 5, 1},
        {0, Ctl::Static, "* Pixelsize", 5, 2},
        {0, Ctl::Static, "Min Dist Line Points:", 6, 0},
        {D::IDC_MIN_DIST, Ctl::Edit, "", 6, 1},
        {0, Ctl::Static, "* Pixelsize", 6, 2},
        {0, Ctl::Static, "Threshold S1:", 7, 0},
        {D::IDC_THRESHOLD_S1, Ctl::Edit, "", 7, 1},
        {0, Ctl::Static, "Threshold S2:", 8, 0},
        {D::IDC_THRESHOLD_S2, Ctl::Edit, "", 8, 1},
        {0, Ctl::Static, "Threshold S3:", 9, 0},
        {D::IDC_THRESHOLD_S3, Ctl::Edit, "", 9, 1},
        {0, Ctl::Static, "Calibration Factor:", 10, 0},
        {D::IDC_CALIBRATION, Ctl::Edit, "", 10, 1},
        {0, Ctl::Static, "(0 < f < 2)", 10, 2},
        {0, Ctl::Static, "Max Buffer Size:", 11, 0},
        {D::IDC_BUFFER_SIZE, Ctl::Edit, "", 11, 1},
        {0, Ctl::Static, "MB", 11, 2},
        {D::IDC_KEEP_OLD_DATA, Ctl::Check, "Keep old data", 12, 0, 1, 3},
    });
    AddOkCancel();
    // The method is held as two separate bools, one per radio button, and not as an index, so both
    // have to be loaded and stored together to match the buttons.
    BindBool(D::IDC_MAX_GRADIENT, maxGradient);
    BindBool(D::IDC_LOCAL_THRESHOLD, localThreshold);
    BindText(D::IDC_NORMAL_RADIUS, normalRadius);
    BindText(D::IDC_LINE_HALF_LENGTH, lineHalfLength);
    BindText(D::IDC_MIN_DIST, minDist);
    BindText(D::IDC_THRESHOLD_S1, s1);
    BindText(D::IDC_THRESHOLD_S2, s2);
    BindText(D::IDC_THRESHOLD_S3, s3);
    BindText(D::IDC_CALIBRATION, calibration);
    BindText(D::IDC_BUFFER_SIZE, bufferSize);
    BindBool(D::IDC_KEEP_OLD_DATA, keepOldData);
}

void RegisterCTContourForm()
{
    orvena::ui::RegisterDialog(D::IDD, [](platform::DialogModel& m, QWidget* parent) {
        CCTContourForm d(parent);
        // Parallel arrays: texts[k] and ids[k] must name the same parameter, so index 3 pairs s1
        // with IDC_THRESHOLD_S1 and index 7 pairs bufferSize with IDC_BUFFER_SIZE. A further
        // parameter goes into both at the same position, and the 8 in both loops grows with them.
        std::string* texts[] = {&d.normalRadius, &d.lineHalfLength, &d.minDist,   &d.s1, &d.s2,
                                &d.s3,           &d.calibration,    &d.bufferSize};
        const int ids[] = {D::IDC_NORMAL_RADIUS, D::IDC_LINE_HALF_LENGTH, D::IDC_MIN_DIST,    D::IDC_THRESHOLD_S1,
                           D::IDC_THRESHOLD_S2,  D::IDC_THRESHOLD_S3,     D::IDC_CALIBRATION, D::IDC_BUFFER_SIZE};
        for (int k = 0; k < 8; ++k)
            *texts[k] = m.GetText(ids[k]);
        // These replace the members' defaults, so the method selected at first is the model's and
        // not the one set in the header.
        d.maxGradient = m.GetBool(D::IDC_MAX_GRADIENT);
        d.localThreshold = m.GetBool(D::IDC_LOCAL_THRESHOLD);
        d.keepOldData = m.GetBool(D::IDC_KEEP_OLD_DATA);
        // On any other result the edits are dropped together with d, and the model keeps its old
        // values.
        if (d.DoModal() != orvena::ui::IDOK)
            return false;
        for (int k = 0; k < 8; ++k)
            m.SetText(ids[k], *texts[k]);
        m.SetBool(D::IDC_MAX_GRADIENT, d.maxGradient);
        m.SetBool(D::IDC_LOCAL_THRESHOLD, d.localThreshold);
        m.SetBool(D::IDC_KEEP_OLD_DATA, d.keepOldData);
        return true;
    });
}

}   // namespace orvena::dialogs
