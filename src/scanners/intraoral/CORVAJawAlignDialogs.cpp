/*
 * Fills a form model from the dialog's members, runs it, and copies the answers back, for two
 * dialogs built the same way. DoModal drives the round trip: MakeModel takes a snapshot of the
 * members, the platform's RunDialog edits that snapshot, and ReadModel stores it. Both directions
 * use the same control ids, so a field added to MakeModel needs its counterpart in ReadModel or
 * its answer is lost.
 */
#include "scanners/intraoral/CORVAJawAlignDialogs.h"

#include "platform/Services.h"

using orvena::platform::DialogModel;

DialogModel CORVAJawAlignFilterDlg::MakeModel() const
{
    // In the order the form shows them.
    DialogModel model(IDD, Title);
    model.AddInt(IDC_SMOOTHING_MASK, "Smoothing Mask:", m_nSmoothingMask);
    model.AddInt(IDC_SKIP, "Skip:", m_nSkip);
    model.AddFloat(IDC_MESHING_FACTOR, "Meshing Factor:", m_fMeshingFactor);
    model.AddInt(IDC_MIN_SIZE_SPLIT, "Min Size Split:", m_nMinSizeSplit);
    // Only the value 1 shows as checked; a member holding 2, say, appears unchecked and comes back
    // as 0.
    model.AddBool(IDC_KEEP_OLD_DATA, "Keep Old Data", m_nKeepOldData == 1);
    return model;
}

void CORVAJawAlignFilterDlg::ReadModel(const DialogModel& model)
{
    m_nSmoothingMask = model.GetInt(IDC_SMOOTHING_MASK);
    m_nSkip = model.GetInt(IDC_SKIP);
    m_fMeshingFactor = static_cast<float>(model.GetFloat(IDC_MESHING_FACTOR));
    m_nMinSizeSplit = model.GetInt(IDC_MIN_SIZE_SPLIT);
    m_nKeepOldData = model.GetBool(IDC_KEEP_OLD_DATA) ? 1 : 0;
}

bool CORVAJawAlignFilterDlg::DoModal()
{
    DialogModel model = MakeModel();
    if (!orvena::platform::Ui().RunDialog(model))
        return false;
    // Reached only after acceptance, so a cancelled dialog leaves the members as the caller set
    // them.
    ReadModel(model);
    return true;
}

DialogModel CORVAJawAlignPartRegiDlg::MakeModel() const
{
    DialogModel model(IDD, Title);
    model.AddBool(IDC_PRE_REGISTRATION, "Pre-Registration:", m_nPreRegistration == 1);
    model.AddBool(IDC_BEST_FIT_REGISTRATION, "Best-Fit-Registration:", m_nBestFitRegistration == 1);
    model.AddBool(IDC_KEEP_OLD_DATA, "Keep old data", m_nKeepOldData == 1);
    return model;
}

void CORVAJawAlignPartRegiDlg::ReadModel(const DialogModel& model)
{
    m_nPreRegistration = model.GetBool(IDC_PRE_REGISTRATION) ? 1 : 0;
    m_nBestFitRegistration = model.GetBool(IDC_BEST_FIT_REGISTRATION) ? 1 : 0;
    m_nKeepOldData = model.GetBool(IDC_KEEP_OLD_DATA) ? 1 : 0;
}

bool CORVAJawAlignPartRegiDlg::DoModal()
{
    DialogModel model = MakeModel();
    if (!orvena::platform::Ui().RunDialog(model))
        return false;
    ReadModel(model);
    return true;
}
