#pragma once
// The form of "Mesh Cloud" (template 371), the Qt side of CMeshOrgDlg: the
// search radius, the largest angle and the relative radius with their units,
// the checks beside "Limited Radius:" and "Postprocessing:" and "Keep old
// data". The caller presets the members, runs DoModal and reads them back
// after OK. RegisterMeshOrgForm() makes it the window of the template's
// models (the caption of the model becomes the window title).
//
// User-interface thread only.

#include <string>

#include "platform/MeshOrgDialog.h"
#include "platform_qt/DialogBase.h"

namespace orvena::dialogs {

class CMeshOrgForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    static constexpr int IDD = orvena::platform::dlg::MeshOrgTemplate;

    explicit CMeshOrgForm(QWidget* parent = nullptr);

    // The window title; empty keeps "Mesh Cloud".
    void SetCaption(const std::string& caption);

    float searchRadius = 0.0f;   // times the average point distance
    float maxAngle = 0.0f;       // degrees
    float relativeRadius = 0.0f;
    int limitedRadius = 0;
    int postProcessing = 0;
    int keepOldData = 0;
};

// Installs the form as the dialog factory of template 371.
void RegisterMeshOrgForm();

}   // namespace orvena::dialogs
