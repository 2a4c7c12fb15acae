#pragma once
// The forms of the smoothing and orthogonal-plane parameter dialogs, the Qt
// side of CSmoothLaplaceDlg ("Smooth Laplace", template 402),
// CSmoothGaussDlg (template 300) and CBuildBBoxPlanesDlg ("Orthogonal
// Planes", template 269): labels left, edits, units right, "Keep Old Data"
// below. A negative Laplace radius shows "0" in a disabled field, and 0 comes
// back. The box bounds of the plane form are display only.
// RegisterSmoothingForms() makes them the windows of the templates' models.
//
// User-interface thread only.

#include <string>

#include "platform_qt/DialogBase.h"

namespace orvena::dialogs {

class CSmoothLaplaceForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    explicit CSmoothLaplaceForm(QWidget* parent = nullptr);
    bool OnInitDialog() override;

    int iterations = 0;
    int keepOldData = 0;
    float searchRadius = 0.0f;   // times the average point distance; negative: disabled
};

class CSmoothGaussForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    explicit CSmoothGaussForm(QWidget* parent = nullptr);

    float searchRadius = 0.0f;
    float positiveScale = 0.0f;
    float negativeScale = 0.0f;
    int iterations = 0;
    int keepOldData = 0;
};

class CBuildBBoxPlanesForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    explicit CBuildBBoxPlanesForm(QWidget* parent = nullptr);
    bool OnInitDialog() override;

    int xyPlanes = 0;
    int xzPlanes = 0;
    int yzPlanes = 0;
    std::string minX, minY, minZ, maxX, maxY, maxZ;
};

// Installs the three forms as the dialog factories of their templates.
void RegisterSmoothingForms();

}   // namespace orvena::dialogs
