/*
 * Carries the members into a platform dialog model, runs it and reads the answers back only after
 * OK, so a cancelled dialog leaves the presets as they were.
 */
#include "scanners/outofcore/CWU_WaxUpDiffDlg.h"

#include "platform/Services.h"

orvena::platform::DialogModel CWU_WaxUpDiffDlg::MakeModel() const
{
    orvena::platform::DialogModel model(IDD, caption.empty() ? std::string(ResourceCaption) : caption);
    model.AddFloat(IDC_VALUE, label, value);
    model.AddBool(IDC_KEEP_OLD_DATA, "Keep old data", keepOld != 0);
    return model;
}

void CWU_WaxUpDiffDlg::ReadModel(const orvena::platform::DialogModel& model)
{
    value = static_cast<float>(model.GetFloat(IDC_VALUE));
    // Any non-zero keepOld ticks the box, but the answer comes back as exactly 0 or 1.
    keepOld = model.GetBool(IDC_KEEP_OLD_DATA) ? 1 : 0;
}

bool CWU_WaxUpDiffDlg::DoModal()
{
    orvena::platform::DialogModel model = MakeModel();
    if (!orvena::platform::Ui().RunDialog(model))
        return false;
    ReadModel(model);
    return true;
}
