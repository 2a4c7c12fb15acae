/*
 * Carries five smoothing parameters through one modal run: MakeModel copies the members into a
 * local model, the user interface service runs it, and ReadModel copies the answers back.
 */
#include "pointcloud/CSmoothGaussDlg.h"

#include "platform/Services.h"

CSmoothGaussDlg::CSmoothGaussDlg() {}

CSmoothGaussDlg::~CSmoothGaussDlg() {}

orvena::platform::DialogModel CSmoothGaussDlg::MakeModel() const
{
    orvena::platform::DialogModel model(IDD, Title);
    model.AddFloat(IDC_SEARCH_RADIUS, "Search radius:", m_fSearchRadius);
    model.AddFloat(IDC_POSITIVE_SCALE, "Positive scale:", m_fPositiveScale);
    model.AddFloat(IDC_NEGATIVE_SCALE, "Negative scale:", m_fNegativeScale);
    model.AddInt(IDC_ITERATIONS, "Iterations:", m_nIterations);
    model.AddBool(IDC_KEEP_OLD_DATA, "Keep Old Data", m_nKeepOldData != 0);
    return model;
}

void CSmoothGaussDlg::ReadModel(const orvena::platform::DialogModel& model)
{
    m_fSearchRadius = static_cast<float>(model.GetFloat(IDC_SEARCH_RADIUS));
    m_fPositiveScale = static_cast<float>(model.GetFloat(IDC_POSITIVE_SCALE));
    m_fNegativeScale = static_cast<float>(model.GetFloat(IDC_NEGATIVE_SCALE));
    m_nIterations = model.GetInt(IDC_ITERATIONS);
    // Comes back as exactly 0 or 1, even if the preset was another nonzero number.
    m_nKeepOldData = model.GetBool(IDC_KEEP_OLD_DATA) ? 1 : 0;
}

bool CSmoothGaussDlg::DoModal()
{
    orvena::platform::DialogModel model = MakeModel();
    // The dialog works on the local model, so leaving before ReadModel is what keeps the presets
    // intact on Cancel.
    if (!orvena::platform::Ui().RunDialog(model))
        return false;
    ReadModel(model);
    return true;
}
