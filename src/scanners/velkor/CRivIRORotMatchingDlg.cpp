/*
 * Asks for the matching mode through a model dialog: MakeModel presets the radio group from mode,
 * and ReadModel stores the chosen index back.
 */
#include "scanners/velkor/CRivIRORotMatchingDlg.h"

#include <string>
#include <vector>

#include "platform/ModelDialog.h"

CRivIRORotMatchingDlg::CRivIRORotMatchingDlg() {}

CRivIRORotMatchingDlg::~CRivIRORotMatchingDlg() {}

orvena::platform::DialogModel CRivIRORotMatchingDlg::MakeModel() const
{
    orvena::platform::DialogModel model(IDD, Title);
    // The order of ModeLabels fixes which number stands for which mode.
    model.AddChoice(IDC_MODE_FIRST, "", std::vector<std::string>(ModeLabels, ModeLabels + ModeCount), mode);
    return model;
}

void CRivIRORotMatchingDlg::ReadModel(const orvena::platform::DialogModel& model)
{
    mode = model.GetChoice(IDC_MODE_FIRST);
}

bool CRivIRORotMatchingDlg::DoModal() { return orvena::platform::RunModelDialog(*this); }
