#pragma once
// The form of "Slice Objects" (CAnaSliceObjParamDlg, template 338): the slice
// distance ("Slice distance:", "mm") and the neighbourhood factor
// ("Neighborhood:", "* avg Pointdistance"), the factor's field and both its
// labels disabled for a list of meshes only. A text that is not a number is
// refused with the message of the data exchange and the dialog stays open.
// RegisterAnaSliceObjParamForm() makes it the window of the template's model.
//
// User-interface thread only.

#include "platform_qt/DialogBase.h"

namespace orvena::dialogs {

class CAnaSliceObjParamForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    explicit CAnaSliceObjParamForm(bool onlyMeshes, QWidget* parent = nullptr);

    float sliceDistance = 0.0f;   // mm
    float neighborhood = 0.0f;    // times the average point distance
};

// Installs the form as the dialog factory of template 338.
void RegisterAnaSliceObjParamForm();

}   // namespace orvena::dialogs
