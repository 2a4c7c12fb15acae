/*
 * Collects the outlier removal parameters through a temporary model: the members fill it, the user
 * edits it, and only an accepted model is read back.
 */
#include "pointcloud/CEditRemoveOutliersDlg.h"

#include "platform/Services.h"

CEditRemoveOutliersDlg::CEditRemoveOutliersDlg() {}

CEditRemoveOutliersDlg::~CEditRemoveOutliersDlg() {}

orvena::platform::DialogModel CEditRemoveOutliersDlg::MakeModel() const
{
    orvena::platform::DialogModel model(IDD, Title);
    model.AddBool(IDC_KEEP_OLD_DATA, "Keep old data", m_nKeepOldData != 0);
    model.AddInt(IDC_MIN_SIZE, "Minimum Size:", m_nMinSize);
    model.AddFloat(IDC_GROW_RADIUS, "Grow Radius:", m_fGrowRadius);
    return model;
}

void CEditRemoveOutliersDlg::ReadModel(const orvena::platform::DialogModel& model)
{
    // The flag is reduced to 0 or 1, so a preset of 5 shows as ticked and comes back as 1 after
    // OK.
    m_nKeepOldData = model.GetBool(IDC_KEEP_OLD_DATA) ? 1 : 0;
    m_nMinSize = model.GetInt(IDC_MIN_SIZE);
    m_fGrowRadius = static_cast<float>(model.GetFloat(IDC_GROW_RADIUS));
}

bool CEditRemoveOutliersDlg::DoModal()
{
    orvena::platform::DialogModel model = MakeModel();
    if (!orvena::platform::Ui().RunDialog(model))
        return false;
    ReadModel(model);
    return true;
}
