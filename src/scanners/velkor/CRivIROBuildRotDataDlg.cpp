#include "scanners/velkor/CRivIROBuildRotDataDlg.h"

#include <string>

#include "platform/Services.h"
#include "pointcloud/CORVARandom.h"

CRivIROBuildRotDataDlg::CRivIROBuildRotDataDlg() {}

CRivIROBuildRotDataDlg::~CRivIROBuildRotDataDlg() {}

void CRivIROBuildRotDataDlg::DrawZDrifts(int seed)
{
    // CORVARandom takes a range below 1 as 1: every draw is then 0.
    CORVARandom random(randomRange, seed);
    for (int32_t& drift : zDrift)
        drift = randomRange / 2 - random.Draw();
}

orvena::platform::DialogModel CRivIROBuildRotDataDlg::MakeModel() const
{
    orvena::platform::DialogModel model(IDD, Title);
    model.AddFloat(IDC_CAMERA_MOVEMENT, "Camera Movement:", cameraMovement);
    for (int k = 0; k < DriftCount; ++k)
        model.AddInt(IDC_Z_DRIFT[k], "Z-Drift for Scan " + std::to_string(k + 1) + ":", zDrift[k]);
    return model;
}

void CRivIROBuildRotDataDlg::ReadModel(const orvena::platform::DialogModel& model)
{
    cameraMovement = static_cast<float>(model.GetFloat(IDC_CAMERA_MOVEMENT));
    for (int k = 0; k < DriftCount; ++k)
        zDrift[k] = model.GetInt(IDC_Z_DRIFT[k]);
}

bool CRivIROBuildRotDataDlg::DoModal()
{
    // The drawn drifts are what the dialog shows; the members take them only
    // with OK, as any other answer.
    CRivIROBuildRotDataDlg shown = *this;
    shown.DrawZDrifts(static_cast<int>(orvena::platform::Clock().Now()));
    orvena::platform::DialogModel model = shown.MakeModel();
    if (!orvena::platform::Ui().RunDialog(model) || model.FirstOutOfRange())
        return false;
    ReadModel(model);
    return true;
}
