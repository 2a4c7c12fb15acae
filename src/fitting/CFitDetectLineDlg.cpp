/*
 * Copies five line detection parameters into a dialog model, runs it and copies them back after
 * OK. MakeModel and ReadModel must use the same control ids, since these alone tie a field to its
 * member.
 */
#include "fitting/CFitDetectLineDlg.h"

#include "platform/Services.h"

CFitDetectLineDlg::CFitDetectLineDlg() {}

CFitDetectLineDlg::~CFitDetectLineDlg() {}

orvena::platform::DialogModel CFitDetectLineDlg::MakeModel() const
{
    orvena::platform::DialogModel model(IDD, Title);
    model.AddFloat(IDC_MAX_DEVIATION, "Max Deviation: (* avg. pointdistance)", m_fMaxDeviation);
    model.AddInt(IDC_MIN_POINTS, "Min Number Points:", m_nMinPoints);
    model.AddFloat(IDC_GROW_RADIUS, "Grow Radius: (* avg. pointdistance)", m_fGrowRadius);
    model.AddFloat(IDC_INITIAL_RADIUS, "Ini Search Radius: (* avg. pointdistance)", m_fInitialRadius);
    // Any nonzero preset shows as checked; a preset of 5 accepted unchanged comes back as 1.
    model.AddBool(IDC_KEEP_OLD_DATA, "Keep old data", m_nKeepOldData != 0);
    return model;
}

void CFitDetectLineDlg::ReadModel(const orvena::platform::DialogModel& model)
{
    m_fMaxDeviation = static_cast<float>(model.GetFloat(IDC_MAX_DEVIATION));
    m_nMinPoints = model.GetInt(IDC_MIN_POINTS);
    m_fGrowRadius = static_cast<float>(model.GetFloat(IDC_GROW_RADIUS));
    m_fInitialRadius = static_cast<float>(model.GetFloat(IDC_INITIAL_RADIUS));
    m_nKeepOldData = model.GetBool(IDC_KEEP_OLD_DATA) ? 1 : 0;
}

bool CFitDetectLineDlg::DoModal()
{
    orvena::platform::DialogModel model = MakeModel();
    // The dialog edits only the local model, so Cancel needs no restoring of members.
    if (!orvena::platform::Ui().RunDialog(model))
        return false;
    ReadModel(model);
    return true;
}
