/*
 * Carries the dialog's members into a DialogModel and, once the dialog is accepted, back again,
 * with the same control id naming a value in both directions.
 */
#include "volume/booleans/CNRTOffsetDlg.h"

#include "platform/DialogModel.h"
#include "platform/Services.h"

using orvena::platform::DialogModel;

CNRTOffsetDlg::CNRTOffsetDlg() {}

CNRTOffsetDlg::~CNRTOffsetDlg() {}

bool CNRTOffsetDlg::DoModal()
{
    DialogModel model(IDD, Caption);
    model.AddFloat(IDC_OFFSET_PERCENTAGE, "Offset Percentage:", m_fOffsetPercentage);
    model.AddFloat(IDC_TRANSITION, "Transition:", m_fTransition);
    model.AddFloat(IDC_WALL_THICKNESS, "Wall Thickness:", m_fWallThickness);
    // The integer flags travel as bools: any nonzero value shows as checked and comes back as 1.
    model.AddBool(IDC_SMOOTHING, "Smoothing:", m_nSmoothing != 0);
    model.AddBool(IDC_KEEP, "Keep Old Data", m_nKeep != 0);
    if (!orvena::platform::Ui().RunDialog(model))
        return false;
    m_fOffsetPercentage = static_cast<float>(model.GetFloat(IDC_OFFSET_PERCENTAGE));
    m_fTransition = static_cast<float>(model.GetFloat(IDC_TRANSITION));
    m_fWallThickness = static_cast<float>(model.GetFloat(IDC_WALL_THICKNESS));
    m_nSmoothing = model.GetBool(IDC_SMOOTHING) ? 1 : 0;
    m_nKeep = model.GetBool(IDC_KEEP) ? 1 : 0;
    return true;
}
