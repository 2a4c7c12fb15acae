/*
 * Carries the contour parameters from the members into a dialog model and, once the dialog is
 * accepted, back again. One table of edits drives both directions, so each text is read back into
 * the member it was written from.
 */
#include "ct/contour/CCTContourDlg.h"

#include "core/NumericLocale.h"
#include "platform/Services.h"

namespace {

// The member pointer lets a single loop read or write any of the edits; it fits float members
// only, so the integer settings are handled separately.
struct EditEntry {
    int controlId;
    const char* label;
    float CCTContourDlg::*member;
    const char* format;
};

constexpr EditEntry kEdits[] = {
    {CCTContourDlg::IDC_NORMAL_RADIUS, "Normal Radius:", &CCTContourDlg::m_fNormalRadius, "%.2f"},
    {CCTContourDlg::IDC_LINE_HALF_LENGTH, "Line Half Length:", &CCTContourDlg::m_fLineHalfLength, "%.2f"},
    {CCTContourDlg::IDC_MIN_DIST, "Min Dist Line Points:", &CCTContourDlg::m_fMinDist, "%.2f"},
    {CCTContourDlg::IDC_THRESHOLD_S1, "Threshold S1:", &CCTContourDlg::m_fS1, "%.2f"},
    {CCTContourDlg::IDC_THRESHOLD_S2, "Threshold S2:", &CCTContourDlg::m_fS2, "%.2f"},
    {CCTContourDlg::IDC_THRESHOLD_S3, "Threshold S3:", &CCTContourDlg::m_fS3, "%.2f"},
    {CCTContourDlg::IDC_CALIBRATION, "Calibration Factor:", &CCTContourDlg::m_fCalibration, "%.2f"},
    {CCTContourDlg::IDC_BUFFER_SIZE, "Max Buffer Size:", &CCTContourDlg::m_fBufferSize, "%.0f"},
};

}   // namespace

orvena::platform::DialogModel CCTContourDlg::MakeModel() const
{
    orvena::platform::DialogModel model(IDD, Title);
    model.AddBool(IDC_MAX_GRADIENT, "Max Gradient Interpolation", m_nMethod == 0);
    model.AddBool(IDC_LOCAL_THRESHOLD, "Local Threshold", m_nMethod == 1);
    for (const EditEntry& edit : kEdits)
        model.AddText(edit.controlId, edit.label, NumericLocale::Format(edit.format, double(this->*edit.member)));
    model.AddBool(IDC_KEEP_OLD_DATA, "Keep old data", m_nKeepOldData != 0);
    return model;
}

void CCTContourDlg::ReadModel(const orvena::platform::DialogModel& model)
{
    for (const EditEntry& edit : kEdits) {
        float value = 0.0f;
        if (NumericLocale::ParseFloat(model.GetText(edit.controlId), value))
            this->*edit.member = value;
    }
    m_nKeepOldData = model.GetBool(IDC_KEEP_OLD_DATA) ? 1 : 0;
    // With neither button checked the method keeps its value, so one other than 0 or 1 survives;
    // were both checked, the later test would win and give 1.
    if (model.GetBool(IDC_MAX_GRADIENT))
        m_nMethod = 0;
    if (model.GetBool(IDC_LOCAL_THRESHOLD))
        m_nMethod = 1;
}

bool CCTContourDlg::DoModal()
{
    // The dialog works on this local model, so returning before ReadModel is what keeps the
    // members intact on Cancel.
    orvena::platform::DialogModel model = MakeModel();
    if (!orvena::platform::Ui().RunDialog(model))
        return false;
    ReadModel(model);
    return true;
}
