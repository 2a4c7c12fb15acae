/*
 * Holds the parameters of four switchable filter groups and keeps the dependent controls in step
 * with their check boxes. A toggle enters through OnCheck, which stores the new value and runs the
 * matching handler; the handler records enabled states that the base class then writes into the
 * open model. OnInitDialog runs the same handlers once, so the dialog opens in the state that
 * toggling would produce. After OK, ReadModel fills the members and OnOK then marks unused
 * cylinder lengths with -1.
 */
#include "pointcloud/CSPFilterCloudDlg.h"

namespace dlg = orvena::platform::dlg;
using orvena::platform::DialogModel;

CSPFilterCloudDlg::CSPFilterCloudDlg() {}

CSPFilterCloudDlg::~CSPFilterCloudDlg() {}

void CSPFilterCloudDlg::OnInitDialog()
{
    // The two cylinder handlers are missing here because OnSpaceSampling and OnSmoothing call them
    // when they apply.
    OnRemoveOutliers();
    OnSpaceSampling();
    OnMedianSampling();
    OnSmoothing();
}

void CSPFilterCloudDlg::OnRemoveOutliers()
{
    Enable(dlg::SPFilterCloudGrowRadius, m_nRemoveOutliers != 0);
    Enable(dlg::SPFilterCloudNumberOfPoints, m_nRemoveOutliers != 0);
}

void CSPFilterCloudDlg::OnSpaceSampling()
{
    // Three levels depend on each other: group, cylinder box, length. With the group on, cylinders
    // allowed and the box cleared, the radius and the box are enabled and the length is not.
    const bool on = m_nSpaceSampling != 0;
    Enable(dlg::SPFilterCloudSpaceRadius, on);
    // Without cylinders the box and the length stay off whatever the group says.
    const bool cylinder = on && m_bCylinderAllowed;
    Enable(dlg::SPFilterCloudSpaceUseCylinder, cylinder);
    if (cylinder)
        OnSpaceUseCylinder();
    else
        Enable(dlg::SPFilterCloudSpaceCylinderLength, false);
}

void CSPFilterCloudDlg::OnSpaceUseCylinder()
{
    // Tests the box alone, so it must run only while the group is on and cylinders are allowed;
    // OnSpaceSampling checks both before calling it.
    Enable(dlg::SPFilterCloudSpaceCylinderLength, m_nSpaceUseCylinder != 0);
}

void CSPFilterCloudDlg::OnSmoothing()
{
    const bool on = m_nSmoothing != 0;
    Enable(dlg::SPFilterCloudSmoothRadius, on);
    Enable(dlg::SPFilterCloudIterations, on);
    Enable(dlg::SPFilterCloudMaxDeviation, on);
    // Switching the group off leaves m_nSmoothUseCylinder as it is, so switching it on again
    // brings back the earlier state of the length field.
    const bool cylinder = on && m_bCylinderAllowed;
    Enable(dlg::SPFilterCloudSmoothUseCylinder, cylinder);
    if (cylinder)
        OnSmoothUseCylinder();
    else
        Enable(dlg::SPFilterCloudSmoothCylinderLength, false);
}

void CSPFilterCloudDlg::OnSmoothUseCylinder()
{
    Enable(dlg::SPFilterCloudSmoothCylinderLength, m_nSmoothUseCylinder != 0);
}

void CSPFilterCloudDlg::OnMedianSampling() { Enable(dlg::SPFilterCloudMedianRadius, m_nMedianSampling != 0); }

// Single table from control id to check member, shared by IsChecked, OnCheck and ReadModel. It
// yields a pointer to member, which each caller applies to its own object, and nullptr for an id
// that is no check box of this dialog.
int CSPFilterCloudDlg::*CSPFilterCloudDlg::CheckMember(int id)
{
    switch (id) {
    case dlg::SPFilterCloudRemoveOutliers:
        return &CSPFilterCloudDlg::m_nRemoveOutliers;
    case dlg::SPFilterCloudSpaceSampling:
        return &CSPFilterCloudDlg::m_nSpaceSampling;
    case dlg::SPFilterCloudSpaceUseCylinder:
        return &CSPFilterCloudDlg::m_nSpaceUseCylinder;
    case dlg::SPFilterCloudSmoothing:
        return &CSPFilterCloudDlg::m_nSmoothing;
    case dlg::SPFilterCloudSmoothUseCylinder:
        return &CSPFilterCloudDlg::m_nSmoothUseCylinder;
    case dlg::SPFilterCloudMedianSampling:
        return &CSPFilterCloudDlg::m_nMedianSampling;
    case dlg::SPFilterCloudKeepOldData:
        return &CSPFilterCloudDlg::m_nKeepOldData;
    default:
        return nullptr;
    }
}

bool CSPFilterCloudDlg::IsChecked(int id) const
{
    const auto member = CheckMember(id);
    // The null test has to come first, as applying a null member pointer is undefined.
    return member && this->*member != 0;
}

void CSPFilterCloudDlg::OnCheck(int id, bool checked)
{
    const auto member = CheckMember(id);
    if (!member)
        return;
    // Stored before the switch because the handlers read the member and not the argument.
    this->*member = checked ? 1 : 0;
    switch (id) {
    case dlg::SPFilterCloudRemoveOutliers:
        OnRemoveOutliers();
        break;
    case dlg::SPFilterCloudSpaceSampling:
        OnSpaceSampling();
        break;
    case dlg::SPFilterCloudSpaceUseCylinder:
        OnSpaceUseCylinder();
        break;
    case dlg::SPFilterCloudSmoothing:
        OnSmoothing();
        break;
    case dlg::SPFilterCloudSmoothUseCylinder:
        OnSmoothUseCylinder();
        break;
    case dlg::SPFilterCloudMedianSampling:
        OnMedianSampling();
        break;
    // Reached by the keep-old-data box, which has a member but no dependent controls.
    default:
        break;
    }
}

DialogModel CSPFilterCloudDlg::MakeFields() const
{
    DialogModel model(IDD, "Filter Cloud");
    // As with every box below, the flag is a placeholder that WriteState replaces with the
    // member's value.
    model.AddBool(dlg::SPFilterCloudRemoveOutliers, "Enable Funktion:", false);
    model.AddFloat(dlg::SPFilterCloudGrowRadius, "Grow Radius: ", m_fGrowRadius);
    model.AddInt(dlg::SPFilterCloudNumberOfPoints, "Number of Points:", m_nNumberOfPoints);
    model.AddBool(dlg::SPFilterCloudSpaceSampling, "Enable Funktion:", false);
    model.AddFloat(dlg::SPFilterCloudSpaceRadius, "Sample Radius:", m_fSpaceSampleRadius);
    model.AddFloat(dlg::SPFilterCloudSpaceCylinderLength, "Cylinder Lenght:", m_fSpaceCylinderLength);
    model.AddBool(dlg::SPFilterCloudSpaceUseCylinder, "Use Cylinder:", false);
    model.AddBool(dlg::SPFilterCloudSmoothing, "Enable Funktion:", false);
    model.AddFloat(dlg::SPFilterCloudSmoothRadius, "Search Radius:", m_fSmoothRadius);
    model.AddFloat(dlg::SPFilterCloudSmoothCylinderLength, "Cylinder Lenght:", m_fSmoothCylinderLength);
    model.AddBool(dlg::SPFilterCloudSmoothUseCylinder, "Use Cylinder:", false);
    model.AddInt(dlg::SPFilterCloudIterations, "Iterations:", m_nIterations);
    model.AddFloat(dlg::SPFilterCloudMaxDeviation, "Max. Deviation:", m_fMaxDeviation);
    model.AddBool(dlg::SPFilterCloudMedianSampling, "Enable Funktion:", false);
    model.AddFloat(dlg::SPFilterCloudMedianRadius, "Sample Radius:", m_fMedianSampleRadius);
    model.AddBool(dlg::SPFilterCloudKeepOldData, "Keep Old Data", false);
    return model;
}

void CSPFilterCloudDlg::ReadModel(const DialogModel& model)
{
    m_fGrowRadius = static_cast<float>(model.GetFloat(dlg::SPFilterCloudGrowRadius));
    m_nNumberOfPoints = model.GetInt(dlg::SPFilterCloudNumberOfPoints);
    m_fSpaceSampleRadius = static_cast<float>(model.GetFloat(dlg::SPFilterCloudSpaceRadius));
    m_fSpaceCylinderLength = static_cast<float>(model.GetFloat(dlg::SPFilterCloudSpaceCylinderLength));
    m_fSmoothRadius = static_cast<float>(model.GetFloat(dlg::SPFilterCloudSmoothRadius));
    m_fSmoothCylinderLength = static_cast<float>(model.GetFloat(dlg::SPFilterCloudSmoothCylinderLength));
    m_nIterations = model.GetInt(dlg::SPFilterCloudIterations);
    m_fMaxDeviation = static_cast<float>(model.GetFloat(dlg::SPFilterCloudMaxDeviation));
    m_fMedianSampleRadius = static_cast<float>(model.GetFloat(dlg::SPFilterCloudMedianRadius));
    // Every id listed here needs a case in CheckMember, since the result is used without a null
    // test. No handler runs, so the enabled states stay as they were until OnInitDialog sets them
    // at the next DoModal.
    for (int id : {dlg::SPFilterCloudRemoveOutliers, dlg::SPFilterCloudSpaceSampling,
                   dlg::SPFilterCloudSpaceUseCylinder, dlg::SPFilterCloudSmoothing, dlg::SPFilterCloudSmoothUseCylinder,
                   dlg::SPFilterCloudMedianSampling, dlg::SPFilterCloudKeepOldData})
        this->*CheckMember(id) = model.GetBool(id) ? 1 : 0;
}

void CSPFilterCloudDlg::OnOK()
{
    // A length of -1 stands for no cylinder: 5 with the box cleared becomes -1, while 5 with the
    // box checked and cylinders allowed stays 5. The group switch plays no part in this. Cancel
    // never gets here, so the lengths then keep their values.
    if (!m_nSpaceUseCylinder || !m_bCylinderAllowed)
        m_fSpaceCylinderLength = -1.0f;
    if (!m_nSmoothUseCylinder || !m_bCylinderAllowed)
        m_fSmoothCylinderLength = -1.0f;
}
