/*
 * Carries the distance and two flags through a dialog model: Preset sets the members, and DoModal
 * runs the model from MakeModel and lets ReadModel copy it back only after OK.
 */
#include "mesh/dialogs/CUnifyZLevelDlg.h"

#include "platform/Services.h"

CUnifyZLevelDlg::CUnifyZLevelDlg() {}

CUnifyZLevelDlg::~CUnifyZLevelDlg() {}

void CUnifyZLevelDlg::Preset(int keepOldData)
{
    m_fDistance = 10.0f;
    m_nJustClipping = 0;
    m_nKeepOldData = keepOldData;
}

orvena::platform::DialogModel CUnifyZLevelDlg::MakeModel() const
{
    orvena::platform::DialogModel model(IDD, Title);
    model.AddFloat(IDC_DISTANCE, "Distance from PL:", m_fDistance);
    model.AddBool(IDC_JUST_CLIPPING, "Just Clipping", m_nJustClipping != 0);
    model.AddBool(IDC_KEEP_OLD_DATA, "Keep old data", m_nKeepOldData != 0);
    return model;
}

void CUnifyZLevelDlg::ReadModel(const orvena::platform::DialogModel& model)
{
    // Fields are looked up by control id, so each id read here must be one that MakeModel added.
    m_fDistance = static_cast<float>(model.GetFloat(IDC_DISTANCE));
    m_nJustClipping = model.GetBool(IDC_JUST_CLIPPING) ? 1 : 0;
    m_nKeepOldData = model.GetBool(IDC_KEEP_OLD_DATA) ? 1 : 0;
}

bool CUnifyZLevelDlg::DoModal()
{
    orvena::platform::DialogModel model = MakeModel();
    if (!orvena::platform::Ui().RunDialog(model))
        return false;
    ReadModel(model);
    return true;
}
