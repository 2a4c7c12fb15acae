/*
 * Carries the settings through three forms: record to members by CopyFrom, members to a
 * DialogModel by MakeModel, and back again by ReadModel and CopyTo. RunIntraOralOptions runs the
 * whole chain and stops before the copy back when the dialog is cancelled. A setting added here
 * needs a line in each of the four copying methods, or it is lost on the way.
 */
#include "scanners/intraoral/CIOOptionsDlg.h"

#include "core/NumericLocale.h"
#include "platform/Services.h"

void CIOOptionsDlg::CopyFrom(const CORVASettings::IntraOralSettings& record)
{
    m_fMeshMaxSideLen = record.m_fMeshMaxSideLen;
    m_fRegSeachRadFac = record.m_fRegSeachRadFac;
    m_strDataPath = record.m_strDataPath;
    m_nSmoothIter = record.m_nSmoothIter;
    m_nInvNrv = record.m_nInvNrv;
}

void CIOOptionsDlg::CopyTo(CORVASettings::IntraOralSettings& record) const
{
    record.m_fMeshMaxSideLen = m_fMeshMaxSideLen;
    record.m_fRegSeachRadFac = m_fRegSeachRadFac;
    record.m_strDataPath = m_strDataPath;
    record.m_nSmoothIter = m_nSmoothIter;
    record.m_nInvNrv = m_nInvNrv;
}

orvena::platform::DialogModel CIOOptionsDlg::MakeModel() const
{
    orvena::platform::DialogModel model(IDD, Title);
    model.AddFloat(IDC_MAX_SIDE_LENGTH, "Max. Sidelength:", m_fMeshMaxSideLen);
    // Just 1 counts as checked. A stored 2 shows as unchecked and comes back as 0 after OK,
    // because ReadModel writes 0 or 1.
    model.AddBool(IDC_INVERT_NORMALS, "Invert Normals:", m_nInvNrv == 1);
    model.AddInt(IDC_ITERATIONS, "Iterations:", m_nSmoothIter);
    model.AddFloat(IDC_SEARCH_RADIUS, "Search Radius:", m_fRegSeachRadFac);
    model.AddText(IDC_DIRECTORY, "Directory:", m_strDataPath);
    return model;
}

void CIOOptionsDlg::ReadModel(const orvena::platform::DialogModel& model)
{
    m_fMeshMaxSideLen = static_cast<float>(model.GetFloat(IDC_MAX_SIDE_LENGTH));
    m_nInvNrv = model.GetBool(IDC_INVERT_NORMALS) ? 1 : 0;
    m_nSmoothIter = model.GetInt(IDC_ITERATIONS);
    m_fRegSeachRadFac = static_cast<float>(model.GetFloat(IDC_SEARCH_RADIUS));
    m_strDataPath = model.GetText(IDC_DIRECTORY);
}

// Changes the model alone; the members follow when ReadModel runs on it, so cancelling discards
// the defaults too.
void CIOOptionsDlg::SetDefaults(orvena::platform::DialogModel& model)
{
    // The texts a user would have typed, read as the fields read them.
    double maxSide = 0.0, radius = 0.0;
    int iterations = 0;
    NumericLocale::ParseDouble(DefaultMaxSideLength, maxSide);
    NumericLocale::ParseDouble(DefaultSearchRadius, radius);
    NumericLocale::ParseInt(DefaultIterations, iterations);
    model.SetFloat(IDC_MAX_SIDE_LENGTH, maxSide);
    model.SetInt(IDC_ITERATIONS, iterations);
    model.SetFloat(IDC_SEARCH_RADIUS, radius);
    model.SetBool(IDC_INVERT_NORMALS, false);
}

bool CIOOptionsDlg::DoModal()
{
    orvena::platform::DialogModel model = MakeModel();
    // ReadModel is skipped on cancel, so the members keep the values the model was built from.
    if (!orvena::platform::Ui().RunDialog(model))
        return false;
    ReadModel(model);
    return true;
}

namespace orvena::scanners {

bool RunIntraOralOptions(CORVASettings::IntraOralSettings& record)
{
    CIOOptionsDlg dlg;
    dlg.CopyFrom(record);
    if (!dlg.DoModal())
        return false;
    dlg.CopyTo(record);
    return true;
}

}   // namespace orvena::scanners
