#pragma once
// The form of the intraoral "Options" (template 396, scanners/intraoral/
// CIOOptionsDlg.h): the groups "Meshing", "Smoothing", "Aligning" and
// "Data", OK, Cancel and "Defaults", which puts the default texts into the
// numeric edits and clears the check box, the folder untouched. A text that
// is no number keeps the dialog open on its field with the program's
// message. RegisterIOOptionsForm() makes it the window of the template's
// model.
//
// User-interface thread only.

#include <string>

#include "platform_qt/DialogBase.h"

namespace orvena::dialogs {

class CIOOptionsForm : public orvena::ui::DialogBase {
    Q_OBJECT
public:
    explicit CIOOptionsForm(QWidget* parent = nullptr);

    void OnDefaults();

    float maxSideLength = 0.0f;
    int invertNormals = 0;
    int iterations = 0;
    float searchRadius = 0.0f;
    std::string folder;
};

void RegisterIOOptionsForm();

}   // namespace orvena::dialogs
