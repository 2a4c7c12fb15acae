#pragma once
// The form of the meshing pipeline's "Mesh Cloud" (template 393), the Qt
// side of CMeshMetaDlg: the sample radius, the smoothing level (0 to 3; a
// level outside is refused with the range message and the form stays open),
// the tolerance, the largest hole and the split limit with their units, and
// "Keep old data". It moves so that its right edge lies 3 pixels inside the
// main window's and its top one pixel above the active view's.
// RegisterMeshMetaForm() makes it the window of the template's models.
//
// User-interface thread only.

#include "platform_qt/DialogBase.h"

namespace orvena::dialogs {

class CMeshMetaForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    explicit CMeshMetaForm(QWidget* parent = nullptr);
    bool OnInitDialog() override;

    float sampleRadius = 0.0f;   // times the average point distance
    int smoothing = 0;
    float tolerance = 0.0f;   // mm
    int keepOldData = 0;
    float maxHoleSize = 0.0f;   // mm²
    int splitLimit = 0;         // points
};

// Installs the form as the dialog factory of template 393.
void RegisterMeshMetaForm();

}   // namespace orvena::dialogs
