/*
 * Serves three commands with one set of fields: a preset chooses the values and the caption, then
 * DoModal shows them through MakeModel and takes them back with ReadModel after OK. The caption
 * only sets the window title and is not read back.
 */
#include "mesh/meshing/CMeshOrgDlg.h"

#include "platform/Services.h"

CMeshOrgDlg::CMeshOrgDlg() {}

CMeshOrgDlg::~CMeshOrgDlg() {}

// The relative radius and the limited-radius flag are not set here or in PresetPatchMesh, so they
// keep their earlier values, such as -1 and 0 after PresetMeshCloud.
void CMeshOrgDlg::PresetFindBorder(int keepOldData)
{
    m_fSearchRadius = 4.0f;
    m_fMaxAngle = 120.0f;
    m_strCaption = "Find Border";
    m_nPostProcessing = 1;
    m_nKeepOldData = keepOldData;
}

void CMeshOrgDlg::PresetMeshCloud(int keepOldData)
{
    m_fSearchRadius = 4.0f;
    m_fMaxAngle = 120.0f;
    // Only a value below 0 turns the relative radius off, so the 0 of construction has to be
    // replaced.
    m_fRelativeRadius = -1.0f;
    m_nLimitedRadius = 0;
    m_strCaption = "Mesh Cloud";
    m_nPostProcessing = 0;
    m_nKeepOldData = keepOldData;
}

void CMeshOrgDlg::PresetPatchMesh(int keepOldData)
{
    m_fSearchRadius = 2.0f;
    m_fMaxAngle = 120.0f;
    m_strCaption = "Patch Mesh";
    m_nPostProcessing = 0;
    m_nKeepOldData = keepOldData;
}

std::string CMeshOrgDlg::GetTitle() const { return m_strCaption.empty() ? DefaultCaption : m_strCaption; }

orvena::platform::DialogModel CMeshOrgDlg::MakeModel() const
{
    orvena::platform::DialogModel model(IDD, GetTitle());
    model.AddFloat(IDC_SEARCH_RADIUS, "Search Radius:", m_fSearchRadius);
    model.AddFloat(IDC_MAX_ANGLE, "Max. Angle:", m_fMaxAngle);
    model.AddFloat(IDC_RELATIVE_RADIUS, "Relative Radius:", m_fRelativeRadius);
    model.AddBool(IDC_LIMITED_RADIUS, "Limited Radius:", m_nLimitedRadius != 0);
    model.AddBool(IDC_POSTPROCESSING, "Postprocessing:", m_nPostProcessing != 0);
    model.AddBool(IDC_KEEP_OLD_DATA, "Keep old data", m_nKeepOldData != 0);
    return model;
}

void CMeshOrgDlg::ReadModel(const orvena::platform::DialogModel& model)
{
    m_fSearchRadius = static_cast<float>(model.GetFloat(IDC_SEARCH_RADIUS));
    m_fMaxAngle = static_cast<float>(model.GetFloat(IDC_MAX_ANGLE));
    m_fRelativeRadius = static_cast<float>(model.GetFloat(IDC_RELATIVE_RADIUS));
    m_nLimitedRadius = model.GetBool(IDC_LIMITED_RADIUS) ? 1 : 0;
    m_nPostProcessing = model.GetBool(IDC_POSTPROCESSING) ? 1 : 0;
    m_nKeepOldData = model.GetBool(IDC_KEEP_OLD_DATA) ? 1 : 0;
}

bool CMeshOrgDlg::DoModal()
{
    // The title is fixed when the model is built, so a preset or caption must be set before this
    // call.
    orvena::platform::DialogModel model = MakeModel();
    if (!orvena::platform::Ui().RunDialog(model))
        return false;
    ReadModel(model);
    return true;
}
