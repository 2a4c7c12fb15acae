/*
 * Moves one stored integer flag through a platform dialog and back: DoModal builds a model from
 * the member, lets the platform run it, and reads the check box back as 0 or 1 only after
 * acceptance.
 */
#include "fitting/CFCRadSegDlg.h"

#include "platform/Services.h"

CFCRadSegDlg::CFCRadSegDlg() {}

CFCRadSegDlg::~CFCRadSegDlg() {}

orvena::platform::DialogModel CFCRadSegDlg::MakeModel() const
{
    orvena::platform::DialogModel model(IDD, Caption);
    model.AddBool(IDC_RADIAL_SEGMENTATION, RadialSegmentationLabel, m_nRadialSegmentation != 0);
    return model;
}

void CFCRadSegDlg::ReadModel(const orvena::platform::DialogModel& model)
{
    m_nRadialSegmentation = model.GetBool(IDC_RADIAL_SEGMENTATION) ? 1 : 0;
}

bool CFCRadSegDlg::DoModal()
{
    orvena::platform::DialogModel model = MakeModel();
    if (!orvena::platform::Ui().RunDialog(model))
        return false;
    ReadModel(model);
    return true;
}
