#pragma once
// The form of "Mesh Unstructured Points" (template 230), the Qt side of
// CTriangulationMSTDlg: the Riemann radius, plane radius, cube size and
// projection radius in average point distances, the smoothing factor held to
// 0 ... 1 (a value outside is refused with the range message and the form
// stays open) and "Keep old data". It opens with its right edge on the main
// window's right edge and its top level with the active view's top.
// RegisterTriangulationMSTForm() makes it the window of the template's
// models.
//
// User-interface thread only.

#include "platform_qt/DialogBase.h"

namespace orvena::dialogs {

class CTriangulationMSTForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    explicit CTriangulationMSTForm(QWidget* parent = nullptr);
    bool OnInitDialog() override;

    int keepOldData = 0;
    float cubeSize = 0.0f;
    float projectionRadius = 0.0f;
    float planeRadius = 0.0f;
    float riemannRadius = 0.0f;
    float smoothingFactor = 0.0f;
};

// Installs the form as the dialog factory of template 230.
void RegisterTriangulationMSTForm();

}   // namespace orvena::dialogs
