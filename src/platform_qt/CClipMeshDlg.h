#pragma once
// The plane of "Clip Mesh" (template 386): a point of the plane in the group
// "Center" and its normal in the group "Normal", three floats each.

#include "platform/StandardDialogs.h"
#include "platform_qt/DialogBase.h"

class CClipMeshDlg : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    static constexpr int IDD = orvena::platform::dlg::ClipMeshTemplate;
    static constexpr int IDC_CENTER_X = orvena::platform::dlg::ClipMeshCenterX;
    static constexpr int IDC_CENTER_Y = orvena::platform::dlg::ClipMeshCenterY;
    static constexpr int IDC_CENTER_Z = orvena::platform::dlg::ClipMeshCenterZ;
    static constexpr int IDC_NORMAL_X = orvena::platform::dlg::ClipMeshNormalX;
    static constexpr int IDC_NORMAL_Y = orvena::platform::dlg::ClipMeshNormalY;
    static constexpr int IDC_NORMAL_Z = orvena::platform::dlg::ClipMeshNormalZ;

    explicit CClipMeshDlg(QWidget* parent = nullptr);

    float centerX = 0.0f;
    float centerY = 0.0f;
    float centerZ = 0.0f;
    float normalX = 0.0f;
    float normalY = 0.0f;
    float normalZ = 1.0f;
};
