/*
 * Asks for three plane counts while showing the box's bounds for reference. DoModal copies the
 * members into a model, lets the user interface edit that model, and calls ReadModel only after it
 * was accepted, so Cancel cannot disturb the presets.
 */
#include "pointcloud/CBuildBBoxPlanesDlg.h"

#include "platform/Services.h"

CBuildBBoxPlanesDlg::CBuildBBoxPlanesDlg() {}

CBuildBBoxPlanesDlg::~CBuildBBoxPlanesDlg() {}

orvena::platform::DialogModel CBuildBBoxPlanesDlg::MakeModel() const
{
    orvena::platform::DialogModel model(IDD, Title);
    model.AddInt(IDC_XY_PLANES, "Number of XY-Planes:", m_nXYPlanes);
    model.AddInt(IDC_XZ_PLANES, "Number of XZ-Planes:", m_nXZPlanes);
    model.AddInt(IDC_YZ_PLANES, "Number of YZ-Planes:", m_nYZPlanes);
    // The rows refer to the member strings instead of copying them, so the table is valid only
    // within this call.
    const struct {
        int id;
        const char* label;
        const std::string& text;
    } bounds[] = {{IDC_MIN_X, "Min X:", m_strMinX}, {IDC_MIN_Y, "Min Y:", m_strMinY}, {IDC_MIN_Z, "Min Z:", m_strMinZ},
                  {IDC_MAX_X, "Max X:", m_strMaxX}, {IDC_MAX_Y, "Max Y:", m_strMaxY}, {IDC_MAX_Z, "Max Z:", m_strMaxZ}};
    // Disabling the field keeps the bounds from being edited, which matches ReadModel taking back
    // nothing but the counts.
    for (const auto& b : bounds)
        model.AddText(b.id, b.label, b.text).enabled = false;
    return model;
}

void CBuildBBoxPlanesDlg::ReadModel(const orvena::platform::DialogModel& model)
{
    m_nXYPlanes = model.GetInt(IDC_XY_PLANES);
    m_nXZPlanes = model.GetInt(IDC_XZ_PLANES);
    m_nYZPlanes = model.GetInt(IDC_YZ_PLANES);
}

bool CBuildBBoxPlanesDlg::DoModal()
{
    orvena::platform::DialogModel model = MakeModel();
    if (!orvena::platform::Ui().RunDialog(model))
        return false;
    ReadModel(model);
    return true;
}
