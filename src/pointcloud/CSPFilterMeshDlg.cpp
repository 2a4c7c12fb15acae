/*
 * Holds the settings of three mesh filters and keeps a group's fields enabled only while its box
 * is set. MakeFields puts the values into a dialog model, OnCheck stores a changed box in its int
 * member and reruns the handler that depends on it, and ReadModel copies the answers back. The Get
 * functions then fold a box and its value into one number, with a reserved result for a filter
 * that is off.
 */
#include "pointcloud/CSPFilterMeshDlg.h"

namespace dlg = orvena::platform::dlg;
using orvena::platform::DialogModel;

CSPFilterMeshDlg::CSPFilterMeshDlg() {}

CSPFilterMeshDlg::~CSPFilterMeshDlg() {}

void CSPFilterMeshDlg::OnInitDialog()
{
    // The handlers only read members, so running them here brings the enabled states in line with
    // the presets. OnKeepOnlyLargest is reached through OnSmallParts when it applies.
    OnLaplace();
    OnSpike();
    OnSmallParts();
}

void CSPFilterMeshDlg::OnLaplace()
{
    Enable(dlg::SPFilterMeshMaxDeviation, m_nLaplace != 0);
    Enable(dlg::SPFilterMeshIterations, m_nLaplace != 0);
}

void CSPFilterMeshDlg::OnSpike() { Enable(dlg::SPFilterMeshAngle, m_nSpike != 0); }

void CSPFilterMeshDlg::OnSmallParts()
{
    Enable(dlg::SPFilterMeshKeepOnlyLargest, m_nSmallParts != 0);
    // The part size is used only while "Keep only largest:" is clear, so it
    // opens disabled when that box is preset.
    if (m_nSmallParts)
        OnKeepOnlyLargest();
    else
        Enable(dlg::SPFilterMeshMinPartSize, false);
}

void CSPFilterMeshDlg::OnKeepOnlyLargest() { Enable(dlg::SPFilterMeshMinPartSize, m_nKeepOnlyLargest == 0); }

int CSPFilterMeshDlg::GetPartLimit() const
{
    // The group's own box is tested first, so "Keep only largest:" has no effect while it is
    // clear. The defaults give -1; with only the largest-part box cleared the result is 1000.
    if (!m_nSmallParts)
        return -2;
    return m_nKeepOnlyLargest ? -1 : m_nMinPartSize;
}

// 65 degrees give about 1.134. Off gives about -0.0175 and not -1, so a caller has to test the
// sign.
float CSPFilterMeshDlg::GetSpikeAngle() const { return (m_nSpike ? m_fAngle : -1.0f) * DegreesToRadians; }

int CSPFilterMeshDlg::GetIterations() const { return m_nLaplace ? m_nIterations : 0; }

int CSPFilterMeshDlg::*CSPFilterMeshDlg::CheckMember(int id)
{
    switch (id) {
    case dlg::SPFilterMeshLaplace:
        return &CSPFilterMeshDlg::m_nLaplace;
    case dlg::SPFilterMeshSpike:
        return &CSPFilterMeshDlg::m_nSpike;
    case dlg::SPFilterMeshSmallParts:
        return &CSPFilterMeshDlg::m_nSmallParts;
    case dlg::SPFilterMeshKeepOnlyLargest:
        return &CSPFilterMeshDlg::m_nKeepOnlyLargest;
    case dlg::SPFilterMeshKeepOldData:
        return &CSPFilterMeshDlg::m_nKeepOldData;
    default:
        return nullptr;
    }
}

bool CSPFilterMeshDlg::IsChecked(int id) const
{
    const auto member = CheckMember(id);
    return member && this->*member != 0;
}

void CSPFilterMeshDlg::OnCheck(int id, bool checked)
{
    const auto member = CheckMember(id);
    if (!member)
        return;
    // Stored before the switch because the handlers decide from the member, not from the argument.
    this->*member = checked ? 1 : 0;
    switch (id) {
    case dlg::SPFilterMeshLaplace:
        OnLaplace();
        break;
    case dlg::SPFilterMeshSpike:
        OnSpike();
        break;
    case dlg::SPFilterMeshSmallParts:
        OnSmallParts();
        break;
    case dlg::SPFilterMeshKeepOnlyLargest:
        OnKeepOnlyLargest();
        break;
    default:
        break;
    }
}

DialogModel CSPFilterMeshDlg::MakeFields() const
{
    DialogModel model(IDD, "Filter Mesh");
    // The boxes are added as false whatever the members hold; IsChecked is what reports their real
    // state.
    model.AddBool(dlg::SPFilterMeshLaplace, "Enable Funktion:", false);
    model.AddInt(dlg::SPFilterMeshIterations, "Iterations:", m_nIterations);
    model.AddFloat(dlg::SPFilterMeshMaxDeviation, "Max. Deviation:", m_fMaxDeviation);
    model.AddBool(dlg::SPFilterMeshSpike, "Enable Funktion:", false);
    model.AddFloat(dlg::SPFilterMeshAngle, "Angle:", m_fAngle);
    model.AddBool(dlg::SPFilterMeshSmallParts, "Enable Funktion:", false);
    model.AddInt(dlg::SPFilterMeshMinPartSize, "Min. Partsize:", m_nMinPartSize);
    model.AddBool(dlg::SPFilterMeshKeepOnlyLargest, "Keep only largest:", false);
    model.AddBool(dlg::SPFilterMeshKeepOldData, "Keep Old Data", false);
    return model;
}

void CSPFilterMeshDlg::ReadModel(const DialogModel& model)
{
    m_nIterations = model.GetInt(dlg::SPFilterMeshIterations);
    m_fMaxDeviation = static_cast<float>(model.GetFloat(dlg::SPFilterMeshMaxDeviation));
    m_fAngle = static_cast<float>(model.GetFloat(dlg::SPFilterMeshAngle));
    m_nMinPartSize = model.GetInt(dlg::SPFilterMeshMinPartSize);
    // The result of CheckMember is used without a null test here, so an id added to this list
    // needs a case there too.
    for (int id : {dlg::SPFilterMeshLaplace, dlg::SPFilterMeshSpike, dlg::SPFilterMeshSmallParts,
                   dlg::SPFilterMeshKeepOnlyLargest, dlg::SPFilterMeshKeepOldData})
        this->*CheckMember(id) = model.GetBool(id) ? 1 : 0;
}
