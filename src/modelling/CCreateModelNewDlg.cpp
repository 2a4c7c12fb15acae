/*
 * Fills a dialog model from the members, runs it and stores the answers if the run is accepted.
 * The members are both input and output, so Preset comes before DoModal; otherwise the number
 * fields open at 0 and the two choices at -1, which is no position in their lists.
 */
#include "modelling/CCreateModelNewDlg.h"

#include "platform/Services.h"

void CCreateModelNewDlg::Preset(int keepOldData)
{
    m_fRootLength = 10.0f;
    m_fRootAngle = 5.0f;
    m_fDistance = 2.0f;
    m_fEnlargement = 0.5f;
    m_fThickness = 0.5f;
    m_fHoleRadius = 2.0f;
    m_nKeepOldData = keepOldData;
    // Positions in the lists of MakeModel: 0 is "Stump" here, and the 1 below is "RP".
    m_nConeAxis = 0;
    m_nManufacturingType = 1;
}

orvena::platform::DialogModel CCreateModelNewDlg::MakeModel() const
{
    orvena::platform::DialogModel model(IDD, Title);
    model.AddFloat(IDC_ROOT_LENGTH, "Root Length:", m_fRootLength);
    model.AddFloat(IDC_ROOT_ANGLE, "Root Angle:", m_fRootAngle);
    model.AddFloat(IDC_DISTANCE, "Distance:", m_fDistance);
    model.AddFloat(IDC_ENLARGEMENT, "Enlargement:", m_fEnlargement);
    model.AddFloat(IDC_THICKNESS, "Thickness:", m_fThickness);
    model.AddFloat(IDC_HOLE_RADIUS, "Hole Radius:", m_fHoleRadius);
    model.AddBool(IDC_KEEP_OLD_DATA, "Keep Old Data", m_nKeepOldData != 0);
    // The number stored is the entry's position, so reordering a list changes what the presets and
    // the callers' comparisons mean.
    model.AddChoice(IDC_CONE_STUMP, "Cone Axis:", {"Stump", "Z"}, m_nConeAxis);
    model.AddChoice(IDC_MILLING, "Type:", {"Milling", "RP"}, m_nManufacturingType);
    return model;
}

void CCreateModelNewDlg::ReadModel(const orvena::platform::DialogModel& model)
{
    m_fRootLength = static_cast<float>(model.GetFloat(IDC_ROOT_LENGTH));
    m_fRootAngle = static_cast<float>(model.GetFloat(IDC_ROOT_ANGLE));
    m_fDistance = static_cast<float>(model.GetFloat(IDC_DISTANCE));
    m_fEnlargement = static_cast<float>(model.GetFloat(IDC_ENLARGEMENT));
    m_fThickness = static_cast<float>(model.GetFloat(IDC_THICKNESS));
    m_fHoleRadius = static_cast<float>(model.GetFloat(IDC_HOLE_RADIUS));
    m_nKeepOldData = model.GetBool(IDC_KEEP_OLD_DATA) ? 1 : 0;
    m_nConeAxis = model.GetChoice(IDC_CONE_STUMP);
    m_nManufacturingType = model.GetChoice(IDC_MILLING);
}

bool CCreateModelNewDlg::DoModal()
{
    orvena::platform::DialogModel model = MakeModel();
    if (!orvena::platform::Ui().RunDialog(model))
        return false;
    ReadModel(model);
    return true;
}
