/*
 * Exchanges the cut mode and the keep flag with a dialog model, writing them back only after OK.
 */
#include "pointcloud/CCutObjDlg.h"

#include "platform/Services.h"

CCutObjDlg::CCutObjDlg() {}

CCutObjDlg::~CCutObjDlg() {}

orvena::platform::DialogModel CCutObjDlg::MakeModel() const
{
    orvena::platform::DialogModel model(IDD, Title);
    model.AddBool(IDC_KEEP_OLD_DATA, "Keep old data", m_nKeepOldData != 0);
    model.AddChoice(IDC_INSIDE, "", {"&Inside", "&Outside", "&Split"}, m_nCutMode);
    return model;
}

void CCutObjDlg::ReadModel(const orvena::platform::DialogModel& model)
{
    m_nKeepOldData = model.GetBool(IDC_KEEP_OLD_DATA) ? 1 : 0;
    const int mode = model.GetChoice(IDC_INSIDE);
    // A choice outside 0 to 2 is stored as -1, so 3 becomes -1 and callers meet only the three
    // modes or "none".
    m_nCutMode = mode >= ModeInside && mode <= ModeSplit ? mode : -1;
}

bool CCutObjDlg::DoModal()
{
    orvena::platform::DialogModel model = MakeModel();
    if (!orvena::platform::Ui().RunDialog(model))
        return false;
    ReadModel(model);
    return true;
}
