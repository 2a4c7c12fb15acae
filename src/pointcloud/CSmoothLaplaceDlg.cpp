/*
 * Runs the Laplace parameters through a modal dialog by way of a local model, which is read back
 * only after OK.
 */
#include "pointcloud/CSmoothLaplaceDlg.h"

#include "platform/Services.h"

CSmoothLaplaceDlg::CSmoothLaplaceDlg() {}

CSmoothLaplaceDlg::~CSmoothLaplaceDlg() {}

orvena::platform::DialogModel CSmoothLaplaceDlg::MakeModel() const
{
    orvena::platform::DialogModel model(IDD, Title);
    model.AddInt(IDC_ITERATIONS, "# Iterations:", m_nIterations);
    model.AddBool(IDC_KEEP_OLD_DATA, "Keep Old Data", m_nKeepOldData != 0);
    // Only values below 0 disable the field; a preset of exactly 0 shows the same number but stays
    // editable.
    const bool noRadius = m_fSearchRadius < 0.0f;
    orvena::platform::DialogField& radius =
        model.AddFloat(IDC_SEARCH_RADIUS, "Search radius:", noRadius ? 0.0 : static_cast<double>(m_fSearchRadius));
    radius.enabled = !noRadius;
    return model;
}

void CSmoothLaplaceDlg::ReadModel(const orvena::platform::DialogModel& model)
{
    m_nIterations = model.GetInt(IDC_ITERATIONS);
    m_nKeepOldData = model.GetBool(IDC_KEEP_OLD_DATA) ? 1 : 0;
    // Read even when the field was disabled, so a preset of -1 is 0 after OK but still -1 after
    // Cancel.
    m_fSearchRadius = static_cast<float>(model.GetFloat(IDC_SEARCH_RADIUS));
}

bool CSmoothLaplaceDlg::DoModal()
{
    orvena::platform::DialogModel model = MakeModel();
    if (!orvena::platform::Ui().RunDialog(model))
        return false;
    ReadModel(model);
    return true;
}
